; Release to silence - voice 1 holds a sawtooth at full level (attack 0,
; sustain 15, release 0) and the fifth play call clears its gate; nothing
; else sounds.

#define NAME "Release to silence"
#include "psid_header.i"
INIT    lda #$0f            ; volume 15
        sta $d418
        lda #$20            ; frequency $2000
        sta $d401
        lda #$00            ; attack 0, decay 0
        sta $d405
        lda #$f0            ; sustain 15, release 0
        sta $d406
        lda #$21            ; sawtooth, gate
        sta $d404
        lda #0
        sta calls
        rts

play    inc calls
        lda calls
        cmp #5
        bne done
        lda #$20            ; sawtooth, gate off
        sta $d404
done    rts

calls   .byt 0

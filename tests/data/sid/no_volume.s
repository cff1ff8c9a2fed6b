; A tune that never writes the mode/volume register - voice 1 holds a
; sawtooth at full level. A PSID player leaves the volume at 15, so it
; sounds.

#define NAME "No volume write"
#include "psid_header.i"
INIT    lda #$20            ; frequency $2000
        sta $d401
        lda #$00            ; attack 0, decay 0
        sta $d405
        lda #$f0            ; sustain 15
        sta $d406
        lda #$21            ; sawtooth, gate
        sta $d404
play    rts

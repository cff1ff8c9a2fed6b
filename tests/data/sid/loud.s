; Loud - three square waves in unison (440 Hz) through the low pass at
; full resonance with the cutoff on the note, at volume 15. The resonance
; lifts the note far above the unfiltered level.

#define NAME "Loud unison"
#include "psid_header.i"
INIT    ldx #2
voice   ldy voff,x
        lda #$24            ; frequency $1d24 - 440 Hz
        sta $d400,y
        lda #$1d
        sta $d401,y
        lda #$00            ; pulse width $0800 - a square
        sta $d402,y
        lda #$08
        sta $d403,y
        lda #$00            ; attack 0, decay 0
        sta $d405,y
        lda #$f0            ; sustain 15
        sta $d406,y
        lda #$41            ; pulse, gate
        sta $d404,y
        dex
        bpl voice
        lda #$00            ; cutoff $08 - about 440 Hz
        sta $d415
        lda #$08
        sta $d416
        lda #$f7            ; resonance 15, all voices filtered
        sta $d417
        lda #$1f            ; low pass, volume 15
        sta $d418
play    rts

voff    .byt 0, 7, 14

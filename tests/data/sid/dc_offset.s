; Three narrow pulses (width $0100, 1/16 of the period high) held at full
; level, unfiltered - the mix sits far below 0 between the pulses, a DC
; offset the C64's output capacitor takes away.

#define NAME "Narrow pulses"
#include "psid_header.i"
INIT    ldx #2
voice   ldy voff,x
        lda freqhi,x
        sta $d401,y
        lda #$00            ; pulse width $0100
        sta $d402,y
        lda #$01
        sta $d403,y
        lda #$00            ; attack 0, decay 0
        sta $d405,y
        lda #$f0            ; sustain 15
        sta $d406,y
        lda #$41            ; pulse, gate
        sta $d404,y
        dex
        bpl voice
        lda #$0f            ; volume 15
        sta $d418
play    rts

voff    .byt 0, 7, 14
freqhi  .byt $08, $0b, $10

; Combined waveforms - voice 1 plays a 30 Hz note at full level, one
; second (50 play calls) per waveform - sawtooth, triangle, pulse, then
; sawtooth+triangle, pulse+triangle, pulse+sawtooth, all three, and noise
; with the sawtooth. Each second starts with one call's worth of the test
; bit, so every waveform starts at phase 0.

#define NAME "Combined waveforms"
#include "psid_header.i"
INIT    lda #$00            ; frequency $0200
        sta $d400
        lda #$02
        sta $d401
        lda #$00            ; pulse width $0800 - a square
        sta $d402
        lda #$08
        sta $d403
        lda #$00            ; attack 0, decay 0
        sta $d405
        lda #$f0            ; sustain 15
        sta $d406
        lda #$0f            ; volume 15
        sta $d418
        lda #0
        sta section
        sta calls
        lda #$29            ; sawtooth, test, gate
        sta $d404
        rts

play    inc calls
        lda calls
        cmp #50
        bne hold
        lda #0              ; next waveform - test bit for one call
        sta calls
        inc section
        ldx section
        cpx #8
        bcc next
        ldx #0
        stx section
next    lda waves,x
        ora #$08
        sta $d404
        rts
hold    ldx section
        lda waves,x
        sta $d404
        rts

section .byt 0
calls   .byt 0
waves   .byt $21, $11, $41, $31, $51, $61, $71, $a1

; The filter at its lowest cutoff - voice 1 plays a 110 Hz pulse through the
; low pass with both cutoff registers 0. The chip's filter still passes the
; low notes there.

#define NAME "Cutoff 0"
#include "psid_header.i"
INIT    lda #$d3            ; frequency $0753 - about 110 Hz
        sta $d400
        lda #$07
        sta $d401
        lda #$00            ; pulse width $0800 - a square
        sta $d402
        lda #$08
        sta $d403
        lda #$00            ; attack 0, decay 0
        sta $d405
        lda #$f0            ; sustain 15
        sta $d406
        lda #$00            ; cutoff 0
        sta $d415
        sta $d416
        lda #$01            ; voice 1 into the filter, no resonance
        sta $d417
        lda #$1f            ; low pass, volume 15
        sta $d418
        lda #$41            ; pulse, gate
        sta $d404
play    rts

; Two SIDs - the first at $D400 and a second at $D500 - each playing a
; sawtooth on voice 1 at a pitch of its own (frequency $1000 and $1500).
#define NAME "Two SIDs"
#define VERSION 3
#define SID2 $50
#include "psid_header.i"
INIT    ldx #$10
        jsr start
        ldx #$15
        jmp start2
start   stx $d401
        lda #$0f
        sta $d418
        lda #$09
        sta $d405
        lda #$f0
        sta $d406
        lda #$21
        sta $d404
        rts
start2  stx $d501
        lda #$0f
        sta $d518
        lda #$09
        sta $d505
        lda #$f0
        sta $d506
        lda #$21
        sta $d504
        rts
play    rts

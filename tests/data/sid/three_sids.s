; Three SIDs - the first at $D400, a second at $D420 and a third at $DE00 -
; each playing a sawtooth on voice 1 at a pitch of its own (frequency
; $1000, $1500 and $1B00) at full volume.
#define NAME "Three SIDs"
#define VERSION 4
#define SID2 $42
#define SID3 $e0
#include "psid_header.i"
INIT    ldx #$10
        ldy #0
        jsr start
        ldx #$15
        ldy #$20
        jsr start
        ldx #$1b
        ldy #$ff
        jmp start
; Voice 1 of the SID at $D400 + Y (Y = $FF for the one at $DE00) at
; frequency X x 256.
start   cpy #$ff
        beq third
        txa
        sta $d401,y
        lda #$0f
        sta $d418,y
        lda #$09
        sta $d405,y
        lda #$f0
        sta $d406,y
        lda #$21
        sta $d404,y
        rts
third   stx $de01
        lda #$0f
        sta $de18
        lda #$09
        sta $de05
        lda #$f0
        sta $de06
        lda #$21
        sta $de04
        rts
play    rts

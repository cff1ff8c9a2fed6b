; A tune without a play address - init installs an interrupt handler at
; $0314 and enables its source. Song 1 enables timer A's interrupt at 100
; calls a second (9852 cycles, latch 9851) and switches the raster
; interrupt off; song 2, whose header bit says CIA, enables the raster
; interrupt instead, once a frame. The handler acknowledges, plays, and
; returns as the KERNAL's own handler does, taking Y, X and A from the
; stack where the KERNAL's interrupt entry put them.
#define NAME "Interrupt handlers"
#define SPEED 2
#define PLAY 0
#define SONGS 2
#include "psid_header.i"
INIT    sei
        ldx #<irq
        stx $0314
        ldx #>irq
        stx $0315
        ldx #$7f
        stx $dc0d
        cmp #1
        beq raster
        lda #<9851
        sta $dc04
        lda #>9851
        sta $dc05
        lda #$81
        sta $dc0d
        lda #$11
        sta $dc0e
        lda #$00
        sta $d01a
        jmp voice
raster  lda #$f8
        sta $d012
        lda $d011
        and #$7f
        sta $d011
        lda #$01
        sta $d01a
        jmp voice

irq     lda $dc0d
        inc $d019
        jsr play
        pla
        tay
        pla
        tax
        pla
        rti
#include "count_play.i"

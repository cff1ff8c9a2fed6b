; A CIA-timed tune that programs timer A for 200 play calls a second on a
; PAL machine (4926 cycles, latch 4925), stopping the timer first and
; starting it with the latch loaded.
#define NAME "CIA timer at 200 Hz"
#define SPEED 1
#include "psid_header.i"
INIT    lda #$00
        sta $dc0e
        lda #<4925
        sta $dc04
        lda #>4925
        sta $dc05
        lda #$11
        sta $dc0e
        jmp voice
#include "count_play.i"

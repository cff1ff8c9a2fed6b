; A CIA-timed tune that sets no timer, so it plays at the KERNAL's 60 Hz
; (latch $4025 on a PAL machine, 16422 cycles).
#define NAME "CIA timer by default"
#define SPEED 1
#include "psid_header.i"
INIT    jmp voice
#include "count_play.i"

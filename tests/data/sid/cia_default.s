; A CIA-timed tune that sets no timer, so it plays at the KERNAL's 60 Hz
; (latch $4025 on a PAL machine, 16422 cycles).
#define NAME "CIA timer by default"
VERSION = 2
SPEED = 1
FLAGS = 4
SID2 = 0
SID3 = 0
LOAD = $1000
PLAY = play
SONGS = 1
START = 1
#include "psid_header.i"
INIT    jmp voice
#include "count_play.i"

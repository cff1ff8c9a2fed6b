; A tune for an NTSC machine timed by the frame interrupt, 60 calls a
; second; init keeps the PAL/NTSC flag it finds (0 on NTSC).
#define NAME "NTSC frames"
VERSION = 2
SPEED = 0
FLAGS = 8
SID2 = 0
SID3 = 0
LOAD = $1000
PLAY = play
SONGS = 1
START = 1
#include "psid_header.i"
INIT    jmp voice
#include "count_play.i"

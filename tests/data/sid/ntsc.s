; A tune for an NTSC machine timed by the frame interrupt, 60 calls a
; second; init keeps the PAL/NTSC flag it finds (0 on NTSC).
#define NAME "NTSC frames"
#define FLAGS 8
#include "psid_header.i"
INIT    jmp voice
#include "count_play.i"

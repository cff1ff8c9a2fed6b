; The PSID header of a test tune, so that each test tune is one source.
; The including file defines NAME (a string) and the label INIT, and may
; define what differs from these defaults - VERSION, SPEED (bit n set
; times song n + 1 by CIA 1), FLAGS (bits 2-3 the clock, 1 PAL and 2
; NTSC), SID2 and SID3 (header bytes $7A and $7B, a second and third SID
; at $D000 + 16 x the byte), LOAD, PLAY (0 when init installs an
; interrupt handler), SONGS and START. The program follows, at LOAD.
#ifndef VERSION
#define VERSION 2
#endif
#ifndef SPEED
#define SPEED 0
#endif
#ifndef FLAGS
#define FLAGS 4
#endif
#ifndef SID2
#define SID2 0
#endif
#ifndef SID3
#define SID3 0
#endif
#ifndef LOAD
#define LOAD $1000
#endif
#ifndef PLAY
#define PLAY play
#endif
#ifndef SONGS
#define SONGS 1
#endif
#ifndef START
#define START 1
#endif
        * = 0
        .byt "PSID", 0, VERSION, 0, $7c
        .byt 0, 0, >INIT, <INIT, >PLAY, <PLAY
        .byt 0, SONGS, 0, START
        .byt 0, 0, 0, SPEED
        .byt NAME
        .dsb $36-*, 0
        .byt "kalv"
        .dsb $56-*, 0
        .byt "2026 kalv"
        .dsb $76-*, 0
        .byt 0, FLAGS, 0, 0, SID2, SID3
        .word LOAD
        * = LOAD

; The PSID header of a test tune, so that each test tune is one source.
; The including file defines NAME (a string) and sets VERSION, SPEED (bit
; n set times song n + 1 by CIA 1), FLAGS (bits 2-3 the clock, 1 PAL and
; 2 NTSC), SID2 and SID3 (header bytes $7A and $7B, a second and third SID
; at $D000 + 16 x the byte), LOAD, INIT, PLAY (0 when init installs an
; interrupt handler), SONGS and START. The program follows, at LOAD.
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

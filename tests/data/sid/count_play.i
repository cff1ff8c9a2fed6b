; The end of init and the play routine of the timing test tunes. Init
; starts a sawtooth on voice 1 at full volume and keeps the KERNAL's
; PAL/NTSC flag ($02A6) at $C001. Every play call counts itself at $C000
; and sets the voice's pitch from the count, so the rate is heard as the
; speed of the pitch steps.
voice   lda #$0f
        sta $d418
        lda #$09
        sta $d405
        lda #$f0
        sta $d406
        lda #$21
        sta $d404
        lda $02a6
        sta $c001
        rts

play    inc $c000
        lda $c000
        and #$1f
        ora #$08
        sta $d401
        rts

; Kalv Lights - the tune of the default intro, for the kalv SID player.
;
; Three voices - a filtered pulse bass, a pulse lead with vibrato and a
; pulse arpeggio (root, fifth, octave, one note a frame) with a snare made
; of noise. All three pulse widths sweep up and down, the filter cutoff
; sweeps slowly and its routing changes per section. Twenty bars of 16
; steps at 6 frames a step - 38.4 seconds before the song starts over.
;
; Layout - $1000 init, $1003 play (called 50 times a second).
; Step bytes in the patterns - 0 holds the note, 1 releases it, $78 and up
; strike the snare, anything else is a note (semitones from C0; the bass
; and the arpeggio are transposed by the bars chord, the lead is not).

        * = $1000
        jmp init
        jmp play

TEMPO     = 6       ; frames per step
STEPS     = 16      ; steps per pattern
ORDER_LEN = 20      ; bars before the song repeats
SNARE     = $78
ptr       = $fb     ; zero-page pointer

init    ldx #$18
        lda #0
clear   sta $d400,x
        dex
        bpl clear
        sta orderpos
        sta step
        sta tick
        sta frame
        sta arpidx
        sta cutdir
        ldx #2
initv   lda pwinitlo,x
        sta pwlo,x
        lda pwinithi,x
        sta pwhi,x
        lda #0
        sta pwdir,x
        lda #$ff
        sta note,x
        ldy voff,x
        lda ad,x
        sta $d405,y
        lda sr,x
        sta $d406,y
        dex
        bpl initv
        lda #$10
        sta cutoff
        sta $d416
        lda route
        sta $d417
        lda #$1d            ; low pass, volume 13
        sta $d418
        rts

play    dec tick
        bpl effects
        lda #TEMPO-1
        sta tick
        ldx #2
stepv   jsr donote
        dex
        bpl stepv
        inc step
        lda step
        cmp #STEPS
        bne effects
        lda #0
        sta step
        inc orderpos
        lda orderpos
        cmp #ORDER_LEN
        bne effects
        lda #0
        sta orderpos
effects jsr pwsweep
        jsr arp
        jsr vibrato
        jsr fsweep
        rts

; The step byte of voice X for the current bar and step.
donote  lda ordlo,x
        sta ptr
        lda ordhi,x
        sta ptr+1
        ldy orderpos
        lda (ptr),y
        tay
        lda patlo,y
        sta ptr
        lda pathi,y
        sta ptr+1
        ldy step
        lda (ptr),y
        beq dndone
        cmp #1
        bne dnnote
        ldy voff,x          ; release
        lda curwave,x
        and #$fe
        sta $d404,y
dndone  rts
dnnote  cmp #SNARE
        bcc dnpitch
        ldy voff,x          ; snare - a short noise burst
        lda #$08
        sta $d405,y
        lda #$00
        sta $d406,y
        sta $d400,y
        lda #$28
        sta $d401,y
        lda #$80
        sta $d404,y
        lda #$81
        sta curwave,x
        sta $d404,y
        lda #$ff            ; no pitch for the arpeggio to follow
        sta note,x
        rts
dnpitch cpx #1
        beq dnabs
        ldy orderpos
        clc
        adc transpose,y
dnabs   sta note,x
        ldy voff,x
        lda ad,x
        sta $d405,y
        lda sr,x
        sta $d406,y
        lda wave,x
        sta curwave,x
        lda note,x
        tay
        lda freqlo,y
        sta tmp
        lda freqhi,y
        sta tmp2
        cpx #1
        bne dnfreq
        sta vibbaseh        ; the lead keeps its note for the vibrato
        lda tmp
        sta vibbasel
        lda #0
        sta vibcnt
dnfreq  ldy voff,x
        lda tmp2
        sta $d401,y
        lda tmp
        sta $d400,y
        lda curwave,x       ; gate off then on - the envelope restarts
        and #$fe
        sta $d404,y
        lda curwave,x
        sta $d404,y
        rts

; Pulse widths run between $0200 and $0E00 and back, each voice at its own speed.
pwsweep ldx #2
pwloop  lda pwdir,x
        bne pwdown
        clc
        lda pwlo,x
        adc pwspeed,x
        sta pwlo,x
        lda pwhi,x
        adc #0
        sta pwhi,x
        cmp #$0e
        bcc pwwrite
        lda #1
        sta pwdir,x
        bne pwwrite
pwdown  sec
        lda pwlo,x
        sbc pwspeed,x
        sta pwlo,x
        lda pwhi,x
        sbc #0
        sta pwhi,x
        cmp #$02
        bcs pwwrite
        lda #0
        sta pwdir,x
pwwrite ldy voff,x
        lda pwlo,x
        sta $d402,y
        lda pwhi,x
        sta $d403,y
        dex
        bpl pwloop
        rts

; Voice 3 steps through root, fifth and octave, one each frame.
arp     ldx arpidx
        inx
        cpx #3
        bne arpok
        ldx #0
arpok   stx arpidx
        lda note+2
        cmp #$ff
        beq arpdone
        clc
        adc arpoff,x
        tay
        lda freqlo,y
        sta $d40e
        lda freqhi,y
        sta $d40f
arpdone rts

; After 12 frames of a lead note its pitch swings by up to two 256ths of
; itself either way, one step every second frame (a triangle of 16 frames).
vibrato inc vibcnt
        lda vibbasel
        sta tmp
        lda vibbaseh
        sta tmp2
        lda vibcnt
        sec
        sbc #12             ; the swing starts from the note itself
        bcc vibset
        lsr
        and #7
        tay
        ldx vibshape,y
        beq vibset
viblp   lda vibsign,y
        bne vibsub
        clc
        lda tmp
        adc vibbaseh
        sta tmp
        lda tmp2
        adc #0
        sta tmp2
        jmp vibnext
vibsub  sec
        lda tmp
        sbc vibbaseh
        sta tmp
        lda tmp2
        sbc #0
        sta tmp2
vibnext dex
        bne viblp
vibset  lda tmp
        sta $d407
        lda tmp2
        sta $d408
        rts

; The cutoff moves one unit every second frame between $08 and $38; the
; routing and resonance follow the bar.
fsweep  inc frame
        lda frame
        and #1
        bne fsroute
        lda cutdir
        bne fsdown
        inc cutoff
        lda cutoff
        cmp #$38
        bcc fswrite
        lda #1
        sta cutdir
        bne fswrite
fsdown  dec cutoff
        lda cutoff
        cmp #$08
        bcs fswrite
        lda #0
        sta cutdir
fswrite lda cutoff
        sta $d416
fsroute ldy orderpos
        lda route,y
        sta $d417
        rts

; Variables.
orderpos .byt 0
step    .byt 0
tick    .byt 0
frame   .byt 0
arpidx  .byt 0
cutoff  .byt 0
cutdir  .byt 0
tmp     .byt 0
tmp2    .byt 0
vibcnt  .byt 0
vibbasel .byt 0
vibbaseh .byt 0
note    .byt 0,0,0
curwave .byt 0,0,0
pwlo    .byt 0,0,0
pwhi    .byt 0,0,0
pwdir   .byt 0,0,0

; Instruments - bass, lead, arpeggio.
voff     .byt 0,7,14
wave     .byt $41,$41,$41
ad       .byt $09,$2a,$04
sr       .byt $a9,$9b,$63
pwinitlo .byt $00,$00,$00
pwinithi .byt $04,$08,$06
pwspeed  .byt $30,$18,$40
arpoff   .byt 0,7,12
vibshape .byt 0,1,2,1,0,1,2,1
vibsign  .byt 0,0,0,0,0,1,1,1

; Per bar - the chords transposition (bass and arpeggio) and the filter
; routing (resonance in the high nibble, filtered voices in the low one).
;                Am  F   C   G   Am  F   C   G   Am  F   C   G   Dm  Am  E   Am  Am  F   C   G
transpose .byt   0,252,  3,254,  0,252,  3,254,  0,252,  3,254,  5,  0,251,  0,  0,252,  3,254
route     .byt $c1,$c1,$c1,$c1,$a1,$a1,$a1,$a1,$a1,$a1,$a1,$a1,$81,$81,$81,$81,$e3,$e3,$e3,$e3

; Pattern numbers per bar and voice - intro, theme twice, a turn to D
; minor and E, and a filtered last round.
ordlo   .byt <ordbass,<ordlead,<ordarp
ordhi   .byt >ordbass,>ordlead,>ordarp
ordbass .byt 0,0,0,0, 1,1,1,1, 1,1,1,1, 1,1,1,1, 0,0,0,2
ordlead .byt 3,3,3,3, 4,5,6,7, 8,9,10,11, 12,13,14,15, 16,17,16,18
ordarp  .byt 19,19,19,19, 20,20,20,20, 20,20,20,20, 20,20,20,21, 19,19,19,21

patlo   .byt <b0,<b1,<b2,<lrest,<l0,<l1,<l2,<l3,<l4,<l5,<l6,<l7,<l8,<l9,<l10,<l11,<l12,<l13,<l14,<a0,<a1,<a2
pathi   .byt >b0,>b1,>b2,>lrest,>l0,>l1,>l2,>l3,>l4,>l5,>l6,>l7,>l8,>l9,>l10,>l11,>l12,>l13,>l14,>a0,>a1,>a2

; Bass (root A1 = 21).
b0      .byt 21,0,33,1, 21,0,33,1, 21,0,33,21, 0,33,21,1
b1      .byt 21,21,33,21, 0,21,33,0, 21,21,33,21, 28,0,31,0
b2      .byt 21,0,0,0, 33,0,0,0, 28,0,31,0, 33,0,0,1
; Lead.
lrest   .byt 1,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0
l0      .byt 64,0,0,0, 62,0,60,0, 57,0,0,0, 60,0,62,0
l1      .byt 65,0,0,0, 64,0,62,0, 60,0,0,0, 57,0,0,1
l2      .byt 64,0,0,0, 67,0,0,0, 72,0,0,0, 71,0,67,0
l3      .byt 67,0,0,0, 0,0,62,0, 59,0,0,0, 62,0,0,1
l4      .byt 69,0,67,0, 64,0,0,0, 62,0,64,0, 60,0,57,0
l5      .byt 60,0,0,0, 65,0,0,0, 64,0,62,0, 60,0,0,0
l6      .byt 64,0,67,0, 72,0,71,0, 67,0,64,0, 67,0,0,0
l7      .byt 71,0,0,0, 0,0,0,0, 67,0,69,0, 71,0,0,1
l8      .byt 62,0,65,0, 69,0,0,0, 67,0,65,0, 64,0,62,0
l9      .byt 64,0,0,0, 60,0,0,0, 57,0,0,0, 0,0,0,1
l10     .byt 59,0,0,0, 68,0,0,0, 71,0,0,0, 68,0,64,0
l11     .byt 69,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,1
l12     .byt 57,0,0,0, 0,0,0,0, 64,0,0,0, 0,0,0,0
l13     .byt 60,0,0,0, 0,0,0,0, 65,0,0,0, 64,0,0,0
l14     .byt 62,0,0,0, 0,0,0,0, 59,0,0,0, 0,0,0,1
; Arpeggio (root A3 = 45) and snare.
a0      .byt 45,0,0,1, 45,0,0,1, 45,0,0,1, 45,0,1,0
a1      .byt 45,0,0,0, SNARE,0,45,0, 45,0,0,0, SNARE,0,45,SNARE
a2      .byt 45,0,SNARE,0, 45,SNARE,0,SNARE, 45,0,SNARE,SNARE, SNARE,0,SNARE,SNARE

; Frequency register values for semitones from C0, PAL clock.
freqlo
        .byt $16,$27,$39,$4b,$5f,$74,$8a,$a1,$ba,$d4,$f0,$0e
        .byt $2d,$4e,$71,$96,$be,$e7,$14,$42,$74,$a9,$e0,$1b
        .byt $5a,$9c,$e2,$2d,$7b,$cf,$27,$85,$e8,$51,$c1,$37
        .byt $b4,$38,$c4,$59,$f7,$9d,$4e,$0a,$d0,$a2,$81,$6d
        .byt $67,$70,$89,$b2,$ed,$3b,$9c,$13,$a0,$45,$02,$da
        .byt $ce,$e0,$11,$64,$da,$76,$39,$26,$40,$89,$04,$b4
        .byt $9c,$c0,$23,$c8,$b4,$eb,$72,$4c,$80,$12,$08,$68
        .byt $39,$80,$45,$90,$68,$d6,$e3,$99,$00,$24,$10,$ff
freqhi
        .byt $01,$01,$01,$01,$01,$01,$01,$01,$01,$01,$01,$02
        .byt $02,$02,$02,$02,$02,$02,$03,$03,$03,$03,$03,$04
        .byt $04,$04,$04,$05,$05,$05,$06,$06,$06,$07,$07,$08
        .byt $08,$09,$09,$0a,$0a,$0b,$0c,$0d,$0d,$0e,$0f,$10
        .byt $11,$12,$13,$14,$15,$17,$18,$1a,$1b,$1d,$1f,$20
        .byt $22,$24,$27,$29,$2b,$2e,$31,$34,$37,$3a,$3e,$41
        .byt $45,$49,$4e,$52,$57,$5c,$62,$68,$6e,$75,$7c,$83
        .byt $8b,$93,$9c,$a5,$af,$b9,$c4,$d0,$dd,$ea,$f8,$ff

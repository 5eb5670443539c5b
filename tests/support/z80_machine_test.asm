; Small routines whose timings and effects the Z80 machine's tests know.
        org 8000h

        public countdown, handler, halt_loop, busy_di, border, counter, store, page

; 7 + 9 * 13 + 8 + 10 = 142 T-states, from the call's jump to the return.
countdown:
        ld b,10
countdown_loop:
        djnz countdown_loop
        ret

; The frame interrupt's handler: counts into `counter`.
handler:
        push af
        ld a,(counter)
        inc a
        ld (counter),a
        pop af
        ei
        ret

halt_loop:
        im 1
        ei
halt_again:
        halt
        jr halt_again

busy_di:
        di
busy_again:
        jr busy_again

border:
        ld a,5
        out (0feh),a
        ret

; 7 + 10 T-states: one write to (HL), the code itself out of contended memory.
store:
        ld (hl),a
        ret

; A to the 128K's paging port.
page:
        ld bc,7FFDh
        out (c),a
        ret

counter:
        db 0

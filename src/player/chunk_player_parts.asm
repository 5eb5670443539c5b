; chunk_player_parts: what the 48K and the 128K chunk players share, each
; part a macro that the player places where its memory map wants it (this
; file itself assembles to nothing). Include it before the player's code:
;
;         include "chunk_player_parts.asm"
;
; A player using the parts defines TABLES (the four 256-byte pattern
; tables, 256-aligned), player_routines (the 256 byte routines, 16 bytes
; apart, when it makes them), thread_set (a routine in the 16-byte slot
; before the thread's other routines), PAD_STEPS, frame_start, the words
; ticks, due and thread_end and the byte frame_pad.
;
;   pad_to ADDRESS       fills up to ADDRESS, an error where the code is past it
;   turn_wait            play_wait: waits for the frame's turn (the tick in due,
;                        then frame_pad units of 252 T-states), on to
;                        frame_start
;   thread_steps         the thread's row routines and its end, one in each
;                        16-byte slot after thread_set's
;   routines_maker       make_routines: the 256 byte routines from the tables
;   tables_maker         make_tables and the dither patterns it reads
;   thread_runner        draw_thread: runs the thread at HL
;   raw_drawer           draw_frame: draws the raw frame at HL
;   interrupt_handler    frame_interrupt: the tick, and the care of the word
;                        an interrupt pushes over a frame being read

; Fills up to a fixed address (the vector table's, the handler's): pasmo
; only warns of a DS below zero, so the overrun is made an error here.
pad_to  macro address
        if $ > address
        .error the code runs past a fixed address
        endif
        ds address - $
        endm

; Waits for the tick count to reach due (a late frame at once), then
; frame_pad units of PAD_STEPS turns of a DJNZ (252 T-states each).
turn_wait macro
play_wait:
        ; Draw when the tick count reaches due (a late frame at once).
        ld hl,(ticks)
        ld de,(due)
        or a
        sbc hl,de
        bit 7,h
        jr z,play_pad
        halt
        jr play_wait
play_pad:
        ld a,(frame_pad)
        or a
        jr z,frame_start
play_pad_unit:
        ld b,PAD_STEPS
        djnz $
        dec a
        jr nz,play_pad_unit
        endm

; The thread's row routines and its end, one in each 16-byte slot of the
; page after the byte routines, so that frame_interrupt knows a routine's
; start from any address in it.
thread_steps macro
thread_row_even:                ; four lines down, back to the row's first byte
        ld a,l
        sub 32
        ld l,a
        set 2,h
        ld d,h
        ret
        ds thread_row_even + 16 - $
thread_row_odd:                 ; the next character row (L is there already)
        res 2,h
        ld d,h
        ret
        ds thread_row_odd + 16 - $
thread_row_third:               ; the next third (L wrapped to 0)
        ld a,h
        add a,4
        ld h,a
        ld d,a
        ret
        ds thread_row_third + 16 - $
thread_exit:                    ; the word after it is the thread's end
        ld (thread_end),sp
thread_exit_sp:
        ld sp,0
        ret
        ds thread_exit + 16 - $
        endm

; The 256 byte routines at player_routines, from the tables: routine v
; stores line k of byte v, T0..T3[v], down the four lines, then goes back
; to the first line (D) and on to the next byte.
routines_maker macro
make_routines:
        ld hl,player_routines
        ld de,TABLES
make_routines_one:
        ld d,high TABLES
        ld b,4
make_routines_line:
        ld (hl),36h             ; ld (hl),n
        inc hl
        ld a,(de)
        ld (hl),a
        inc hl
        ld (hl),24h             ; inc h
        inc hl
        inc d
        djnz make_routines_line
        dec hl
        ld (hl),62h             ; ld h,d over the last inc h
        inc hl
        ld (hl),2Ch             ; inc l
        inc hl
        ld (hl),0C9h            ; ret
        ld a,l
        or 15
        ld l,a
        inc hl
        inc e
        jr nz,make_routines_one
        ret
        endm

; T0..T3 at TABLES: byte v of table k is the pattern line k of the cell in
; v's low nibble (the left one) in the high four pixels and of the cell in
; the high nibble in the low four. Then the patterns it reads.
tables_maker macro
make_tables:
        ld hl,TABLES
        ld de,patterns
make_tables_line:
        ld a,l
        and 15
        call pattern_nibble
        rlca
        rlca
        rlca
        rlca
        ld b,a
        ld a,l
        rrca
        rrca
        rrca
        rrca
        and 15
        call pattern_nibble
        or b
        ld (hl),a
        inc l
        jr nz,make_tables_line
        ld a,e
        add a,16
        ld e,a
        inc h
        ld a,h
        cp (high TABLES) + 4
        jr nz,make_tables_line
        ret

; A = the pattern nibble of level A on the line DE points at (DE 16-aligned).
pattern_nibble:
        push de
        or e
        ld e,a
        ld a,(de)
        pop de
        ret

; The dither pattern of each level, line by line (16 levels a line); bit 3
; is the leftmost pixel. Aligned to 64 bytes for make_tables.
        ds (64 - ($ and 63)) and 63
patterns:
        include "dither_patterns.asm"   ; written at build time from the pictures' patterns
        endm

; Runs the thread at HL with interrupts on: see frame_interrupt.
thread_runner macro
draw_thread:
        ld (thread_exit_sp+1),sp
        di
        ld sp,hl
        ei
        ret                     ; into the first routine; no interrupt comes before it
        endm

; Draws the frame at HL (1536 bytes, the .chk order: 48 rows of 32 bytes,
; the left cell of each byte in its low nibble) into the bitmap at
; draw_screen+1 (4000h; the 128K player sets it, and draw_end+1 to the
; high byte of the bitmap's end, C0h and D8h for bank 7's at C000h).
; Each chunk row is four pixel lines, 256 bytes apart on the screen, and the
; four tables are 256 bytes apart too: a byte's four lookups walk down both
; together, the next byte's walk back up. Uses AF, BC, DE, HL.
raw_drawer macro
draw_frame:
        ld (draw_exit+1),sp
        dec hl
        ld b,(hl)
        dec hl
        ld c,(hl)               ; BC = the word below the frame, as if just read
        inc hl
        inc hl
        ld sp,hl
draw_screen:
        ld hl,4000h
        ld d,high TABLES
        and a                   ; an even row first
        jp draw_row

; After an even row: back to its first byte, four lines down, for the odd
; row. It lies before draw_row so that it falls into it.
draw_after_even:
        ld a,l
        sub 32
        ld l,a
        set 2,h
        scf                     ; for the odd row

; One chunk row: HL its first screen byte, D the first table, the carry
; set for an odd row (nothing in the row touches it). It ends with L 32
; further on (the next character row, 0 after a third's last) and H, D as
; they were; an even row (H's bit 2 clear) is followed by the odd one four
; lines down, an odd one by the next character row's even row.
draw_row:
        rept 16
        pop bc
        ld e,c
        ld a,(de)
        ld (hl),a
        inc d
        inc h
        ld a,(de)
        ld (hl),a
        inc d
        inc h
        ld a,(de)
        ld (hl),a
        inc d
        inc h
        ld a,(de)
        ld (hl),a
        inc l
        ld e,b
        ld a,(de)
        ld (hl),a
        dec d
        dec h
        ld a,(de)
        ld (hl),a
        dec d
        dec h
        ld a,(de)
        ld (hl),a
        dec d
        dec h
        ld a,(de)
        ld (hl),a
        inc l
        endm
        jp nc,draw_after_even
        ; After an odd row: the last INC L left Z set if L wrapped, at the
        ; end of a third; neither RES nor CCF touches it.
        res 2,h
        ccf                     ; clear, for an even row
        jp nz,draw_row          ; the next character row of this third
        ld a,h
        add a,8
        ld h,a
draw_end:
        cp 58h                  ; the attributes' first line
        ccf                     ; clear below the attributes
        jp nz,draw_row
draw_exit:
        ld sp,0
        ret
        endm

; The frame interrupt. The draws read the frame with POP or RET, so the
; return address the processor has just pushed may lie on the word last
; read, which the handler writes back: in a thread (the interrupted address
; in a routine's slot) the routine's own address, or the screen address
; thread_set has just taken into HL; elsewhere BC, the word draw_frame has
; just read. Anywhere else the word under the stack pointer is free, and
; writing there does no harm. It counts the tick in the alternate HL and
; keeps AF in the alternate AF, which nothing else uses.
interrupt_handler macro
frame_interrupt:
        ex (sp),hl              ; HL = the interrupted address; HL on the stack
        ld (interrupt_return+1),hl
        ex af,af'
        ld a,h
        sub high player_routines
        cp 1 + (high thread_exit) - (high player_routines)
        jr nc,interrupt_bc
        ld a,l
        and 0F0h
        cp l
        ld l,a
        jr z,interrupt_put      ; at a routine's start
        cp low thread_set
        jr nz,interrupt_put
        ld a,h
        cp high thread_set
        jr nz,interrupt_put
        pop hl                  ; in thread_set: the word was its screen address, HL's
        jr interrupt_tick
interrupt_bc:
        ld h,b
        ld l,c
interrupt_put:
        ex (sp),hl              ; the word back; HL as it was
        inc sp
        inc sp
interrupt_tick:
        ex af,af'
        exx
        ld hl,(ticks)
        inc hl
        ld (ticks),hl
        exx
        ei
interrupt_return:
        jp 0                    ; the interrupted instruction
        endm

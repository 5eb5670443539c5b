; chunk_player: plays 64 x 48 chunk frames on a 48K ZX Spectrum, each frame
; drawn into the screen bitmap through the 16 dither patterns exactly as
; "blokaro-cli to-screen" expands a chunk picture, at a steady rate timed by
; the 50 Hz frame interrupt, looping for ever.
;
; Assemble with pasmo (pasmo --bin chunk_player.asm player.bin). The code
; lies at the top of memory, from 64256 (FB00h), out of the memory the ULA
; contends; the frames go below it, from 24320 (5F00h); the four pattern
; tables are built at run time in 5B00h-5EFFh, where BASIC's variables and
; program lie while a tape loads, so the player never returns.
;
; "blokaro-cli program anim.chk anim.tap" builds a tape or snapshot around it.
; To build a program yourself with frames from "blokaro-cli export anim.chk
; anim.asm" (the packed layout, 1536 bytes a frame, labels anim_0, anim_1,
; ..., anim_FRAMES; add --pack=zx0 for ZX0 streams, one a frame):
;
;         org 5F00h
;         include "anim.asm"              ; the frames, one after another
; start:  ld hl,anim_FRAMES
;         ld (param_frames),hl
;         ld hl,anim_0
;         ld (param_first),hl
;         ; ld a,1 : ld (param_packed),a  for frames exported with --pack=zx0
;         jp play                         ; never returns
;         include "chunk_player.asm"      ; from FB00h; unpack_zx0.asm beside it
;
; assemble it (pasmo --bin main.asm main.bin), load main.bin at 24320 and
; run start (RANDOMIZE USR start), or play (64256) with the parameters set
; in the bytes. Frames may reach up to player_frames_end, packed ones up to
; param_buffer. param_fps, param_border and the attributes are set the same
; way. draw_frame on its own draws the frame at HL once make_tables has
; run; it keeps interrupts on but reads the frame with POP, so a frame
; interrupt handler of yours must first write BC back over the word the
; interrupt pushed, as frame_interrupt does.

TABLES          equ 5B00h       ; T0..T3: the screen byte of each chunk byte on pattern line 0..3
SCREEN          equ 4000h
ATTRIBUTES      equ 5800h
FRAME_SIZE      equ 1536
player_frames   equ 5F00h       ; the frames' place, below the code
player_frames_end equ 0FB00h    ; the code's: 26 raw frames fit below it

        public play, make_tables, draw_frame, frame_interrupt, unpack_zx0
        public param_frames, param_first, param_packed, param_buffer, param_fps, param_border
        public param_fill, param_attribute, ticks, shown, player_frames, player_frames_end, player_end, frame_drawn

        org player_frames_end

; The IM 2 vector table, 257 bytes from FB00h: whatever the data bus holds
; when the interrupt is acknowledged, the word read is VECTOR * 257, the
; handler's address. Until play has set up, these bytes hold its start-up
; code, which ends by filling them.
VECTOR          equ 0FEh
vectors:

; The entry point (RANDOMIZE USR 64256).
play:
        di
        ld sp,player_stack
        call make_tables
        ld a,(param_fill)
        or a
        jr z,attributes_set
        ld hl,ATTRIBUTES
        ld de,ATTRIBUTES+1
        ld bc,767
        ld a,(param_attribute)
        ld (hl),a
        ldir
attributes_set:
        ld a,(param_border)
        and 7
        out (0FEh),a
        ld a,high vectors
        ld i,a
        im 2
        ld hl,0
        ld (ticks),hl
        ld (due),hl
        ld (shown),hl
        xor a
        ld (rate_error),a
        jp play_set_vectors

; T0..T3 at TABLES: byte v of table k is the pattern line k of the cell in
; v's low nibble (the left one) in the high four pixels and of the cell in
; the high nibble in the low four.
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
        db 0,1,5,5,5,5,5,5,13,7,15,15,15,15,15,15
        db 0,0,0,0,2,2,10,10,10,10,10,10,11,11,15,15
        db 0,4,4,5,5,5,5,5,5,13,13,15,15,15,15,15
        db 0,0,0,0,0,8,8,10,10,10,10,10,10,14,14,15

        ds vectors + 257 - $    ; (an error if the start-up code is too long)

; ---- the parameters the image builder (or your code) fills in ----
param_frames:   dw 1            ; frames to play, 1 or more
param_first:    dw player_frames ; the first frame (raw) or stream (packed)
param_packed:   db 0            ; 0: raw frames of FRAME_SIZE bytes; 1: ZX0 streams
param_buffer:   dw player_frames_end - FRAME_SIZE ; packed frames are unpacked here
param_fps:      db 25           ; frames a second, 1..50
param_border:   db 0            ; border colour, 0..7
param_fill:     db 1            ; 1: fill the attributes with param_attribute; 0: they are set already
param_attribute: db 71          ; bright white ink on black paper

; ---- the state ----
ticks:          dw 0            ; frame interrupts counted since play began
due:            dw 0            ; the tick at which the next frame may be drawn
shown:          dw 0            ; frames drawn so far (wraps at 65536)
rate_error:     db 0            ; the interval's remainder, in fiftieths
next_source:    dw 0
frames_left:    dw 0

; The start-up code's end: the vector table over it, then the frames.
play_set_vectors:
        ld hl,vectors
        ld de,vectors+1
        ld bc,256
        ld (hl),VECTOR
        ldir
        ei
        jp play_from_start

; DE = interrupts until the next frame: 50/fps on average, as whole ticks.
next_interval:
        ld de,0
        ld a,(param_fps)
        ld b,a
        ld a,(rate_error)
        add a,50
next_interval_count:
        cp b
        jr c,next_interval_done
        sub b
        inc de
        jr next_interval_count
next_interval_done:
        ld (rate_error),a
        ret


play_from_start:
        ld hl,(param_first)
        ld (next_source),hl
        ld hl,(param_frames)
        ld (frames_left),hl
play_next:
        ld hl,(next_source)
        ld a,(param_packed)
        or a
        jr nz,play_unpack
        push hl
        ld de,FRAME_SIZE
        add hl,de
        ld (next_source),hl
        pop hl
        jr play_wait
play_unpack:
        ld de,(param_buffer)
        call unpack_zx0
        ld (next_source),hl
        ld hl,(param_buffer)
play_wait:
        ; Draw when the tick count reaches due; a frame that took longer to
        ; prepare is drawn at once. Either way the next one is due an
        ; interval after this one started.
        push hl
play_halt:
        ld hl,(ticks)
        ld de,(due)
        or a
        sbc hl,de
        bit 7,h
        jr z,play_due
        halt
        jr play_halt
play_due:
        ld hl,(ticks)
        call next_interval
        add hl,de
        ld (due),hl
        pop hl
        call draw_frame
frame_drawn:
        ld hl,(shown)
        inc hl
        ld (shown),hl
        ld hl,(frames_left)
        dec hl
        ld (frames_left),hl
        ld a,h
        or l
        jr nz,play_next
        jr play_from_start

; Draws the frame at HL (FRAME_SIZE bytes, the .chk order: 48 rows of 32
; bytes, the left cell of each byte in its low nibble) into the bitmap.
; Each chunk row is four pixel lines, 256 bytes apart on the screen, and the
; four tables are 256 bytes apart too: a byte's four lookups walk down both
; together, the next byte's walk back up. Uses AF, BC, DE, HL.
draw_frame:
        ld (draw_exit+1),sp
        dec hl
        ld b,(hl)
        dec hl
        ld c,(hl)               ; BC = the word below the frame, as if just read
        inc hl
        inc hl
        ld sp,hl
        ld hl,SCREEN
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
        cp high ATTRIBUTES
        ccf                     ; clear below the attributes
        jp nz,draw_row
draw_exit:
        ld sp,0
        ret

; The stack, in what is left before the handler: the main code goes at
; most 8 bytes deep (the call of the decompressor and its 6 bytes), and an
; interrupt pushes 2 more.
        ds 10
player_stack:

        ds VECTOR * 257 - $     ; the handler's address, as the vector table gives it

; The frame interrupt. The draw reads the frame with POP, so the return
; address the processor has just pushed may lie on the frame's last word
; read, which BC still holds: the handler takes the address off and writes
; BC back in its place. Anywhere else the word under the stack pointer is
; free, and writing BC there does no harm. It counts the tick in the
; alternate HL, which nothing else uses, and touches no flags.
frame_interrupt:
        ex (sp),hl
        ld (interrupt_return+1),hl
        pop hl
        push bc                 ; the word the interrupt landed on, back
        pop bc
        exx
        ld hl,(ticks)
        inc hl
        ld (ticks),hl
        exx
        ei
interrupt_return:
        jp 0                    ; the interrupted instruction

        include "unpack_zx0.asm"
; One past the last byte, which must lie at 10000h or below: the player's
; end wraps to 0 when it is at 10000h exactly.
player_end:

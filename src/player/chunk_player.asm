; chunk_player: plays 64 x 48 chunk frames on a 48K ZX Spectrum, each frame
; drawn into the screen bitmap through the 16 dither patterns exactly as
; "blokaro-cli to-screen" expands a chunk picture, each shown a set number
; of 50 Hz frame interrupts after the one before, looping for ever.
;
; Assemble with pasmo (pasmo --bin chunk_player.asm player.bin). The code
; lies at the top of memory, from 63488 (F800h), out of the memory the ULA
; contends; the frames go below it, from 24320 (5F00h); the four pattern
; tables are built at run time in 5B00h-5EFFh, where BASIC's variables and
; program lie while a tape loads, so the player never returns.
;
; Each frame is a record: its form (a byte), its delay (a byte: the
; interrupts from the one in whose TV frame the frame before was finished
; to the one that starts its own draw), a wait before it is drawn (a byte,
; in units of 252 T-states), then its data in that form:
;   FORM_RAW     the frame itself, 1536 bytes (the .chk order), drawn
;                through the tables: 93 T-states a byte
;   FORM_ZX0     the frame as a ZX0 stream, unpacked into param_buffer and
;                drawn from there as a raw one
;   FORM_LZ4     the frame as an LZ4 block and its end mark (unpack_lz4.asm),
;                unpacked as FORM_ZX0 is, at about half its cost on a thread
;   FORM_THREAD  (or FORM_THREAD_ZX0, FORM_THREAD_LZ4, packed as FORM_ZX0 and FORM_LZ4 are) a thread: the addresses of routines, run one after another
;                by RET with SP walking the thread. A routine of the 256 at
;                player_routines (16 bytes apart, made at run time when
;                param_routines is 1) stores one chunk byte's four screen
;                bytes, 70 T-states; thread_set (followed by a screen address)
;                moves to another place, the row routines to the next chunk
;                row, thread_exit ends the frame. A whole frame is 3,172 bytes
;                and about 109,000 T-states; a frame that changes few bytes
;                from the one on the screen names only those, 6 bytes and
;                94 T-states for a byte alone.
;
; "blokaro-cli program anim.chk anim.tap" builds a tape or snapshot around it.
; To build a program yourself with raw frames from "blokaro-cli export
; anim.chk anim.asm" (the packed layout, 1536 bytes a frame, labels anim_0,
; anim_1, ..., anim_FRAMES), give each frame its three bytes:
;
;         org 5F00h
; frame0: db FORM_RAW,1,0                 ; ends 2 TV frames after its turn: every 3rd
;         incbin "frame0.chk"             ; or the export's bytes
; frame1: db FORM_RAW,1,0
;         incbin "frame1.chk"
; start:  ld hl,2
;         ld (param_frames),hl
;         ld (param_loop_frames),hl
;         ld hl,frame0
;         ld (param_first),hl
;         ld (param_loop),hl
;         jp play                         ; never returns
;         include "chunk_player.asm"      ; from F800h; unpack_zx0.asm and unpack_lz4.asm beside it
;
; assemble it (pasmo --bin main.asm main.bin), load main.bin at 24320 and
; run start (RANDOMIZE USR start), or play (64000) with the parameters set
; in the bytes. Frames may reach up to player_frames_end, or up to
; player_routines when param_routines is 1; packed ones up to param_buffer.
; param_border and the attributes are set the same way. After the last
; record the player goes on from param_loop for param_loop_frames records
; (a thread that changes the last frame back into the first, say). A raw
; frame's draw ends two TV frames after its turn's (a delay of 1 then shows
; a frame every third TV frame), a whole thread's one after (delay 1: every
; second); frames that end in the TV frame they start in take delay n for
; a frame every nth.
;
; draw_frame on its own draws the frame at HL once make_tables has run; it
; keeps interrupts on but reads the frame with POP, so a frame interrupt
; handler of yours must first write BC back over the word the interrupt
; pushed, as frame_interrupt does (and restore a thread's entry, see there).

TABLES          equ 5B00h       ; T0..T3: the screen byte of each chunk byte on pattern line 0..3
SCREEN          equ 4000h
ATTRIBUTES      equ 5800h
FRAME_SIZE      equ 1536
FORM_RAW        equ 0
FORM_ZX0        equ 1
FORM_THREAD     equ 2
FORM_THREAD_ZX0 equ 3           ; a thread as a ZX0 stream, unpacked into param_buffer and run there
FORM_LZ4        equ 5           ; bit 2 of a packed form: the fast one, LZ4
FORM_THREAD_LZ4 equ 7
PAD_STEPS       equ 18          ; a wait unit's DJNZ count
PLAYER          equ 0F800h
player_frames   equ 5F00h       ; the frames' place, below the code
player_frames_end equ PLAYER    ; the code's: 25 raw frames fit below it
player_routines equ PLAYER - 4096 ; the thread's byte routines, when they are made

        public play, make_tables, draw_frame, draw_thread, frame_interrupt, unpack_zx0, unpack_lz4, make_routines
        public param_frames, param_first, param_loop, param_loop_frames, param_buffer, param_border
        public param_fill, param_attribute, param_routines, ticks, shown, player_frames, player_frames_end
        public player_routines, player_end, frame_drawn, frame_start, thread_set, thread_row_even, thread_row_odd
        public thread_row_third, thread_exit, play_wait, frame_pad

        org PLAYER

; The thread's own routines, one in each 16-byte slot of the page after the
; byte routines, so that frame_interrupt knows a routine's start from any
; address in it.
thread_set:                     ; the next word is the screen address to go on at
        pop hl
        ld d,h
        ret
        ds thread_set + 16 - $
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

; The 256 byte routines at player_routines, from the tables: routine v
; stores line k of byte v, T0..T3[v], down the four lines, then goes back
; to the first line (D) and on to the next byte.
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

; The records from next_source, for frames_left of them, then from the loop.
play_from_start:
        ld hl,(param_first)
        ld (next_source),hl
        ld hl,(param_frames)
play_count:
        ld (frames_left),hl
play_next:
        ld hl,(next_source)
        ld a,(hl)               ; the form
        ld (frame_form),a
        inc hl
        ld e,(hl)               ; the delay
        inc hl
        ld d,(hl)               ; the wait
        inc hl
        ld (frame_data),hl
        ld a,d
        ld (frame_pad),a
        ld d,0
        ld hl,(due)
        add hl,de
        ld (due),hl
        ld hl,(frame_data)
        ld a,(frame_form)
        rrca
        jr nc,play_not_packed
        ld de,(param_buffer)
        bit 1,a                 ; the form's bit 2
        jr nz,play_lz4
        call unpack_zx0
play_unpacked:
        ld (next_source),hl
        ld hl,(param_buffer)
        ld (frame_data),hl
        jr play_wait
play_lz4:
        call unpack_lz4
        jr play_unpacked
play_not_packed:
        ; A thread's end tells where the next record is; a raw frame's size.
        ld de,FRAME_SIZE
        add hl,de
        ld (next_source),hl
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
frame_start:
        ld hl,(frame_data)
        ld a,(frame_form)
        bit 1,a
        jr nz,play_thread
        call draw_frame
        jr frame_drawn
play_thread:
        call draw_thread
        ld a,(frame_form)
        cp FORM_THREAD
        jr nz,frame_drawn
        ld hl,(thread_end)      ; the next record follows the thread
        ld (next_source),hl
frame_drawn:
        ld hl,(ticks)           ; the next frame's delay counts from the TV frame this one ended in
        ld (due),hl
        ld hl,(shown)
        inc hl
        ld (shown),hl
        ld hl,(frames_left)
        dec hl
        ld a,h
        or l
        jp nz,play_count
        ld hl,(param_loop)
        ld (next_source),hl
        ld hl,(param_loop_frames)
        jp play_count

        ds (256 - ($ and 255)) and 255

; The IM 2 vector table, 257 bytes from here: whatever the data bus holds
; when the interrupt is acknowledged, the word read is VECTOR * 257, the
; handler's address. Until play has set up, these bytes hold its start-up
; code, which ends by filling them.
VECTOR          equ 0FDh
vectors:

; The entry point (RANDOMIZE USR 64000).
play:
        di
        ld sp,player_stack
        call make_tables
        ld a,(param_routines)
        or a
        call nz,make_routines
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
        include "dither_patterns.asm"   ; written at build time from the pictures' patterns


        ds vectors + 257 - $    ; (an error if the start-up code is too long)

; ---- the parameters the image builder (or your code) fills in ----
param_frames:   dw 1            ; records to play first, 1 or more
param_first:    dw player_frames ; the first record
param_loop:     dw player_frames ; then, for ever, param_loop_frames records from here
param_loop_frames: dw 1
param_buffer:   dw player_frames_end - FRAME_SIZE ; packed frames are unpacked here
param_routines: db 0            ; 1: make the thread's byte routines at player_routines
param_border:   db 0            ; border colour, 0..7
param_fill:     db 1            ; 1: fill the attributes with param_attribute; 0: they are set already
param_attribute: db 71          ; bright white ink on black paper

; ---- the state ----
ticks:          dw 0            ; frame interrupts counted since play began
due:            dw 0            ; the tick at which the next frame is drawn
shown:          dw 0            ; frames drawn so far (wraps at 65536)
next_source:    dw 0
frames_left:    dw 0
frame_data:     dw 0
frame_form:     db 0
frame_pad:      db 0
thread_end:     dw 0

; The start-up code's end: the vector table over it, then the frames.
play_set_vectors:
        ld hl,vectors
        ld de,vectors+1
        ld bc,256
        ld (hl),VECTOR
        ldir
        ei
        jp play_from_start

; Runs the thread at HL with interrupts on: see frame_interrupt.
draw_thread:
        ld (thread_exit_sp+1),sp
        di
        ld sp,hl
        ei
        ret                     ; into the first routine; no interrupt comes before it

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

; The frame interrupt. The draws read the frame with POP or RET, so the
; return address the processor has just pushed may lie on the word last
; read, which the handler writes back: in a thread (the interrupted address
; in a routine's slot) the routine's own address, or the screen address
; thread_set has just taken into HL; elsewhere BC, the word draw_frame has
; just read. Anywhere else the word under the stack pointer is free, and
; writing there does no harm. It counts the tick in the alternate HL and
; keeps AF in the alternate AF, which nothing else uses.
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

        include "unpack_zx0.asm"
        include "unpack_lz4.asm"
; One past the last byte, which must lie at 10000h or below: the player's
; end wraps to 0 when it is at 10000h exactly.
player_end:

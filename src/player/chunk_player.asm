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

        include "chunk_player_parts.asm" ; the parts the 128K player shares

        org PLAYER

; The thread's own routines, one in each 16-byte slot of the page after the
; byte routines, so that frame_interrupt knows a routine's start from any
; address in it.
thread_set:                     ; the next word is the screen address to go on at
        pop hl
        ld d,h
        ret
        ds thread_set + 16 - $
        thread_steps

        routines_maker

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
        turn_wait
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

        tables_maker


        pad_to vectors + 257 ; (an error if the start-up code is too long)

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

        thread_runner
        raw_drawer

; The stack, in what is left before the handler: the main code goes at
; most 8 bytes deep (the call of the decompressor and its 6 bytes), and an
; interrupt pushes 2 more.
        ds 10
player_stack:

        pad_to VECTOR * 257 ; the handler's address, as the vector table gives it

        interrupt_handler

        include "unpack_zx0.asm"
        include "unpack_lz4.asm"
; One past the last byte, which must lie at 10000h or below: the player's
; end wraps to 0 when it is at 10000h exactly.
player_end:

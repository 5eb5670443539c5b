; chunk_player_128: plays 64 x 48 chunk frames on a ZX Spectrum 128, each
; frame drawn into the screen not on show (bank 7 while bank 5 shows, and
; back) and shown whole by one OUT to port 7FFD at the frame interrupt after
; its draw, looping for ever. The patterns, the draws, the thread's routines
; and the interrupt's care of the word it pushes are the 48K player's, from
; chunk_player_parts.asm.
;
; The code (the unpackers, unpack_zx0.asm and, after the tape's loader,
; unpack_lz4.asm, included), its vectors,
; stack, the thread's routines (when a program has threads) and the buffer
; a frame is drawn from lie in bank 2 (8000h-BFFFh), out of the paged slot
; and out of contended memory; the tables are built at 5B00h-5EFFh. Frames may lie anywhere: in bank 2 below the buffer,
; in bank 5 from 5F00h, in banks 0, 1, 3, 4 and 6 and in bank 7 above its
; screen (DB00h-FFFFh), each paged at C000h in its turn.
;
; Each frame is a record: its delay (the interrupts from the one at which
; the frame before was shown to the one that starts its own draw), a wait
; before it is drawn (units of 252 T-states), the next record's address and
; bank, its form (a FORM_ value: a row of forms), its data's length, then
; the data: 1536 bytes in the .chk order, or a thread (its screen addresses
; those of bank 5's screen; it draws into either), or either of them as a
; ZX0 stream (FORM_ZX0, FORM_THREAD_ZX0) or an LZ4 block and its end mark
; (FORM_LZ4, FORM_THREAD_LZ4). At its turn the data is copied,
; or unpacked, into the buffer (its bank paged at C000h), the hidden
; screen's bank paged in, the frame drawn there, and at the next interrupt
; the screens swap. The loader sets both screens' bitmaps (the first frame
; in both where the records are changes from it, the first showing frame 1)
; and bank 5's attributes, which the player copies to bank 7's.

TABLES          equ 5B00h
FRAME_SIZE      equ 1536
PAD_STEPS       equ 18
ROM_48          equ 10h         ; port 7FFD bit 4: the 48 BASIC ROM
SHOW_7          equ 08h         ; port 7FFD bit 3: bank 7's screen on show
FORM_RAW        equ 0
FORM_ZX0        equ 1           ; the frame as a ZX0 stream, unpacked into the buffer
FORM_THREAD     equ 2
FORM_THREAD_ZX0 equ 3           ; a thread as a ZX0 stream
FORM_LZ4        equ 5           ; the frame as an LZ4 block and its end mark
FORM_THREAD_LZ4 equ 7           ; a thread as one
PLAYER          equ 0B800h
player_routines equ PLAYER - 4096 ; the thread's byte routines, when they are made
player_frames   equ 8000h       ; bank 2's frames, below the buffer
VECTOR          equ 0BDh

        public play, draw_frame, draw_thread, frame_interrupt, frame_start, frame_drawn, frame_shown, play_wait
        public unpack_zx0, unpack_lz4, frame_fetch
        public param_first, param_first_bank, param_border, param_fill, param_attribute, param_buffer
        public param_routines, ticks, shown, shown_screen, player_frames, player_end, frame_pad
        public tape_load, tape_banks, player_routines, thread_set, thread_row_even, thread_row_odd, thread_row_third, thread_exit

        include "chunk_player_parts.asm" ; the parts the 48K player shares

        org PLAYER

; The thread's own routines, one in each 16-byte slot of the page after the
; byte routines, as chunk_player has them but for thread_set, which takes
; its address as bank 5's screen's and moves it to the screen being drawn
; (B: 00h for bank 5's, 80h for bank 7's at C000h), so that a thread draws
; into either screen. A thread is drawn from the buffer, copied afresh at
; each turn, so the word an interrupt pushes over it needs no mending.
thread_set:
        pop hl
        ld a,h
        or b
        ld h,a
        ld d,a
        ret
        ds thread_set + 16 - $
        thread_steps

; The entry point.
play:
        di
        ld sp,player_stack
        ld a,(param_border)
        and 7
        out (0FEh),a
        ld a,7                  ; bank 7, whose screen the loader has set
        ld (paged),a
        call page
        ld a,(param_fill)
        or a
        jr z,play_copy_attributes
        ld hl,5800h
        ld de,5801h
        ld bc,767
        ld a,(param_attribute)
        ld (hl),a
        ldir
play_copy_attributes:
        ld hl,5800h             ; bank 7's attributes as bank 5's
        ld de,0D800h
        ld bc,768
        ldir
        call make_tables
        ld a,(param_routines)
        or a
        call nz,make_routines
        ld hl,vectors
        ld de,vectors+1
        ld bc,256
        ld (hl),VECTOR
        ldir
        ld a,high vectors
        ld i,a
        im 2
        ld hl,(param_first)
        ld (next_source),hl
        ld a,(param_first_bank)
        ld (next_bank),a
        ld hl,0
        ld (ticks),hl
        ld (shown),hl
        inc hl                  ; the first draw starts at an interrupt, as every other does
        ld (due),hl
        ei

; The record at next_source in next_bank.
play_next:
        ld a,(next_bank)
        ld (paged),a
        call page
        ld hl,(next_source)
        ld e,(hl)               ; the delay
        inc hl
        ld a,(hl)               ; the wait
        ld (frame_pad),a
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        ld (next_source),bc
        ld a,(hl)
        ld (next_bank),a
        inc hl
        ld a,(hl)
        ld (frame_form),a
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        ld (frame_length),bc
        ld (frame_data),hl
        ld d,0
        ld hl,(due)
        add hl,de
        ld (due),hl
        turn_wait
frame_start:
        ld a,(frame_form)       ; its row of forms: the fetch, then the draw
        add a,a
        add a,a
        ld e,a
        ld d,0
        ld hl,forms
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (frame_fetch+1),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (frame_draw_call+1),de
        ld hl,(frame_data)
        ld de,(param_buffer)
        ld bc,(frame_length)
frame_fetch:
        call 0                  ; the data into the buffer: HL the data, DE the buffer, BC its length
        ld a,(shown_screen)
        or a
        jr nz,frame_into_5
        ld a,7
        ld (paged),a
        call page
        ld hl,0C000h
        ld a,0D8h
        jr frame_draw
frame_into_5:
        ld hl,4000h
        ld a,58h
frame_draw:
        ld (draw_screen+1),hl
        ld (draw_end+1),a
        ld hl,(param_buffer)
frame_draw_call:
        call 0                  ; the buffer drawn into the screen at draw_screen
frame_drawn:
        halt                    ; the next interrupt: the screens swap
        ld a,(shown_screen)
        xor SHOW_7
        ld (shown_screen),a
        call page
frame_shown:
        ld hl,(ticks)           ; the next frame's delay counts from this one's showing
        ld (due),hl
        ld hl,(shown)
        inc hl
        ld (shown),hl
        jp play_next

; Port 7FFD: the bank in paged at C000h, the screen in shown_screen.
page:
        ld a,(shown_screen)
        or ROM_48
        ld b,a
        ld a,(paged)
        or b
        ld bc,7FFDh
        out (c),a
        ret

; The forms, by their FORM_ value: how a record's data reaches the buffer
; (copied, or unpacked by the packer's unpacker: HL the data, DE the
; buffer, BC the data's length), then how the buffer is drawn into the
; screen at draw_screen. A new packed form is a row here and its unpacker.
forms:
        dw fetch_copy, draw_frame       ; FORM_RAW
        dw unpack_zx0, draw_frame       ; FORM_ZX0
        dw fetch_copy, draw_thread_into ; FORM_THREAD
        dw unpack_zx0, draw_thread_into ; FORM_THREAD_ZX0
        dw 0, 0                         ; 4: no form
        dw unpack_lz4, draw_frame       ; FORM_LZ4
        dw 0, 0                         ; 6: no form
        dw unpack_lz4, draw_thread_into ; FORM_THREAD_LZ4

fetch_copy:
        ldir
        ret

; A thread into the screen at draw_screen: B = 00h or 80h for thread_set.
draw_thread_into:
        ld a,(draw_screen+2)    ; 40h or C0h
        and 80h
        ld b,a
        jp draw_thread

        thread_runner
        routines_maker
        tables_maker
        raw_drawer

        include "unpack_zx0.asm"

        ds 16
player_stack:

        pad_to VECTOR * 257

        interrupt_handler

        ds (256 - ($ and 255)) and 255
vectors:
        ds 257

; ---- the parameters the image builder fills in ----
param_first:    dw 0
param_first_bank: db 0
param_border:   db 0
param_fill:     db 1
param_attribute: db 71
param_buffer:   dw PLAYER - FRAME_SIZE ; where a frame is copied to be drawn
param_routines: db 0            ; 1: make the thread's byte routines
tape_banks:     ds 19, 0FFh      ; up to six banks for tape_load, each its number and length

; ---- the state ----
ticks:          dw 0
due:            dw 0
shown:          dw 0
next_source:    dw 0
next_bank:      db 0
paged:          db 0
shown_screen:   db 0            ; 0: bank 5's screen on show; SHOW_7: bank 7's
frame_data:     dw 0
frame_pad:      db 0
frame_form:     db 0
frame_length:   dw 0
thread_end:     dw 0

; The tape's loader, which the BASIC line runs (from 128 BASIC: the 48
; BASIC ROM is paged in while a statement runs) once bank 5's screen and
; frames and bank 2 are loaded: each bank named in tape_banks, paged at
; C000h, from a headerless block (flag FFh) by the ROM's LD-BYTES; then play.
LD_BYTES        equ 0556h
BANKM           equ 5B5Ch       ; the 128 ROM's copy of port 7FFD
tape_load:
        di
        ld hl,tape_banks
tape_load_next:
        ld a,(hl)               ; a bank, or FFh after the last
        inc hl
        cp 0FFh
        jp z,play
        ld e,(hl)
        inc hl
        ld d,(hl)               ; DE = its bytes from C000h
        inc hl
        push hl
        or ROM_48
        ld (BANKM),a
        ld bc,7FFDh
        out (c),a
        ld ix,0C000h
        ld a,0FFh
        scf
        call LD_BYTES
        pop hl
        jr c,tape_load_next
        ld a,ROM_48             ; bank 0 back for BASIC, then its report
        ld (BANKM),a
        ld bc,7FFDh
        out (c),a
        rst 8
        db 1Ah                  ; R Tape loading error

        include "unpack_lz4.asm" ; in the room left below C000h
player_end:

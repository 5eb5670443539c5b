; unpack_zx0: unpacks a ZX0 stream (format version 2).
;
;   in:   HL = the stream, DE = where its bytes go
;   out:  HL = just past the stream, DE = just past the bytes written
;   uses: AF, BC, DE, HL; IX is kept; 6 bytes of stack besides the call
;
; It assembles alike with pasmo and z80asm. Include it anywhere in your code
; and call it, for example on a stream from "blokaro-cli export anim.chk
; anim.zx0" loaded at 8000h (incbin "anim.zx0" in either assembler):
;
;         ld hl,8000h             ; the stream
;         ld de,0C000h            ; room for the bytes it holds
;         call unpack_zx0
;         ...
;         include "unpack_zx0.asm"
;
; IX's halves are loaded on their own (LD IXH,B and LD IXL,C, instructions
; every Z80 runs though Zilog did not document them).
;
; The routine is position independent (relative jumps only), so its
; assembled bytes can also be copied to any address and called at their
; first one. The output may not overlap the stream's unread part.
;
; The stream interleaves bytes (literals, the low part of each new offset)
; with bytes of bits read most significant first; A holds the bits not yet
; used followed by a marker 1, so A becomes 0 exactly when the next bit needs
; a new byte: then the marker, shifted out into the carry, goes in at the
; bottom of the new byte (RLA) as its first bit comes out. The refills are
; out of the common path, which only adds A to itself and falls through. The
; last offset is kept negative in IX, ready to be added to DE.
;
; Each length and offset is an interlaced Elias gamma code read into BC
; (which holds the value so far), written out at each place it is read
; (z80asm's macros cannot hold labels): after a code bit, the carry holds
; it: 1 ends the code, 0 says a value bit follows.

unpack_zx0:
        push ix
        ld ix,0FFFFh            ; the last offset starts at 1
        ld a,80h                ; no bits yet
        jr zx0_literals
; Out of the common path: the longer lengths and the refills.
zx0_done:
        pop ix
        ret
zx0_offset_long:
        ; The rest of the high part, its value bits stored inverted: starting
        ; from the complement of 1, C ends as the complement of the part, and
        ; one more makes its negative, 256 (the end marker) giving 0.
        ; The first code bit was 0; B's bits do not matter here.
        ld c,0FEh
zx0_high_more:
        add a,a                 ; a value bit
        jr z,zx0_refill_high_value
zx0_high_value:
        rl c
        add a,a                 ; the next code bit
        jr z,zx0_refill_high_code
zx0_high_code:
        jr nc,zx0_high_more
        inc c
        jr z,zx0_done
        ld b,c
        jr zx0_offset_low
zx0_refill_high_value:
        ld a,(hl)
        inc hl
        rla
        jr zx0_high_value
zx0_refill_high_code:
        ld a,(hl)
        inc hl
        rla
        jr zx0_high_code
zx0_refill_offset:
        ld a,(hl)
        inc hl
        rla
        jr zx0_offset_bit
zx0_refill_length_value:
        ld a,(hl)
        inc hl
        rla
        jr zx0_length_value
zx0_refill_length_code:
        ld a,(hl)
        inc hl
        rla
        jr zx0_length_code
zx0_refill_after_copy:
        ld a,(hl)
        inc hl
        rla
        jr zx0_after_copy_bit
zx0_new_offset:
        ; The high part's first code bit: 1 is the part 1 (offsets up to
        ; 128, the common case), whose negative is 0FFh.
        add a,a
        jr z,zx0_refill_offset
zx0_offset_bit:
        jr nc,zx0_offset_long
        ld b,0FFh
zx0_offset_low:
        ; B:C = (-high part) : low byte, shifted right with a 1 coming in on
        ; top, is the negative offset; the low byte's bit 0 falls into the
        ; carry, the length's first code bit: 1 says a copy of two bytes.
        ld c,(hl)
        inc hl
        scf
        rr b
        rr c
        ld ixh,b                ; the last offset from now on
        ld ixl,c
        jr c,zx0_new_two
        push bc                 ; the offset, taken back by the copy
        ld bc,1
        ; The rest of the length - 1, as the code read at zx0_repeat_more with
        ; the first code bit known to be 0 and the refills out of the way.
zx0_length_more:
        add a,a                 ; a value bit
        jr z,zx0_refill_length_value
zx0_length_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr z,zx0_refill_length_code
zx0_length_code:
        jr nc,zx0_length_more
        inc bc
        ex (sp),hl              ; HL the offset, the stream's place kept
        add hl,de
        ldir
        pop hl
zx0_after_copy:
        add a,a                 ; 0: literals, 1: a new offset
        jr z,zx0_refill_after_copy
zx0_after_copy_bit:
        jr c,zx0_new_offset
zx0_literals:
        ; The length's first code bit: 1 is a single literal, the common case.
        add a,a
        jr z,zx0_refill_literals
zx0_literals_bit:
        jr nc,zx0_literals_long
        ldi
zx0_after_literals:
        add a,a                 ; 0: a copy from the last offset, 1: a new offset
        jr z,zx0_refill_after_literals
zx0_after_literals_bit:
        jr c,zx0_new_offset
        ld bc,1                 ; a copy from the last offset
        add a,a                 ; the code's first bit
        jr nz,zx0_repeat_more
        ld a,(hl)
        inc hl
        rla
zx0_repeat_more:
        jr c,zx0_repeat_done
        add a,a                 ; a value bit
        jr z,zx0_repeat_value_refill
zx0_repeat_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr nz,zx0_repeat_more
        ld a,(hl)
        inc hl
        rla
        jr zx0_repeat_more
zx0_repeat_value_refill:
        ld a,(hl)
        inc hl
        rla
        jr zx0_repeat_value
zx0_repeat_done:
        push hl
        push ix
        pop hl
        add hl,de
        ldir
        pop hl
        jr zx0_after_copy
zx0_new_two:
        push hl
        ld h,b
        ld l,c
        add hl,de
        ldi
        ldi
        pop hl
        jr zx0_after_copy
zx0_literals_long:
        ld bc,1                 ; the first code bit was 0: the rest
zx0_run_more:
        add a,a                 ; a value bit
        jr z,zx0_refill_run_value
zx0_run_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr z,zx0_refill_run_code
zx0_run_code:
        jr nc,zx0_run_more
        ldir
        jr zx0_after_literals
zx0_refill_run_value:
        ld a,(hl)
        inc hl
        rla
        jr zx0_run_value
zx0_refill_run_code:
        ld a,(hl)
        inc hl
        rla
        jr zx0_run_code
zx0_refill_literals:
        ld a,(hl)
        inc hl
        rla
        jr zx0_literals_bit
zx0_refill_after_literals:
        ld a,(hl)
        inc hl
        rla
        jr zx0_after_literals_bit

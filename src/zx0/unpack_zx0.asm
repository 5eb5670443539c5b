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
; Each length and offset is an interlaced Elias gamma code, read into BC
; (which holds the value so far) by the same code written out at each of its
; four places (z80asm's macros cannot hold labels): after its first bit,
; the carry holds the code's bit just read: 1 ends the code, 0 says a value
; bit follows.

unpack_zx0:
        push ix
        ld ix,0FFFFh            ; the last offset starts at 1
        ld a,80h                ; no bits yet
zx0_literals:
        ld bc,1
        add a,a                 ; the code's first bit
        jr nz,zx0_literals_length_more
        ld a,(hl)
        inc hl
        rla
zx0_literals_length_more:
        jr c,zx0_literals_length_done
        add a,a                 ; a value bit
        jr z,zx0_literals_length_value_refill
zx0_literals_length_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr nz,zx0_literals_length_more
        ld a,(hl)
        inc hl
        rla
        jr zx0_literals_length_more
zx0_literals_length_value_refill:
        ld a,(hl)
        inc hl
        rla
        jr zx0_literals_length_value
zx0_literals_length_done:
        ldir
        add a,a                 ; 0: a copy from the last offset, 1: a new offset
        jr z,zx0_refill_after_literals
zx0_after_literals:
        jr c,zx0_new_offset
        ld bc,1
        add a,a                 ; the code's first bit
        jr nz,zx0_copy_length_more
        ld a,(hl)
        inc hl
        rla
zx0_copy_length_more:
        jr c,zx0_copy_length_done
        add a,a                 ; a value bit
        jr z,zx0_copy_length_value_refill
zx0_copy_length_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr nz,zx0_copy_length_more
        ld a,(hl)
        inc hl
        rla
        jr zx0_copy_length_more
zx0_copy_length_value_refill:
        ld a,(hl)
        inc hl
        rla
        jr zx0_copy_length_value
zx0_copy_length_done:
zx0_copy:
        push hl
        push ix
        pop hl
        add hl,de
        ldir
        pop hl
        add a,a                 ; 0: literals, 1: a new offset
        jr z,zx0_refill_after_copy
zx0_after_copy:
        jr nc,zx0_literals
zx0_new_offset:
        ; The high part, its value bits stored inverted: starting from the
        ; complement of 1, C ends as the complement of the part, and one more
        ; makes its negative, 256 (the end marker) giving 0.
        ld c,0FEh
        add a,a                 ; the code's first bit
        jr nz,zx0_offset_high_more
        ld a,(hl)
        inc hl
        rla
zx0_offset_high_more:
        jr c,zx0_offset_high_done
        add a,a                 ; a value bit
        jr z,zx0_offset_high_value_refill
zx0_offset_high_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr nz,zx0_offset_high_more
        ld a,(hl)
        inc hl
        rla
        jr zx0_offset_high_more
zx0_offset_high_value_refill:
        ld a,(hl)
        inc hl
        rla
        jr zx0_offset_high_value
zx0_offset_high_done:
        inc c
        jr z,zx0_done
        ; B:C = (-high part) : low byte, shifted right with a 1 coming in on
        ; top, is the negative offset; the low byte's bit 0 falls into the
        ; carry, the length's first code bit.
        ld b,c
        ld c,(hl)
        inc hl
        scf
        rr b
        rr c
        push bc
        pop ix
        ld bc,1                 ; the length - 1, its first bit read
zx0_offset_length_more:
        jr c,zx0_offset_length_done
        add a,a                 ; a value bit
        jr z,zx0_offset_length_value_refill
zx0_offset_length_value:
        rl c
        rl b
        add a,a                 ; the next code bit
        jr nz,zx0_offset_length_more
        ld a,(hl)
        inc hl
        rla
        jr zx0_offset_length_more
zx0_offset_length_value_refill:
        ld a,(hl)
        inc hl
        rla
        jr zx0_offset_length_value
zx0_offset_length_done:
        inc bc
        jr zx0_copy
zx0_refill_after_literals:
        ld a,(hl)
        inc hl
        rla
        jr zx0_after_literals
zx0_refill_after_copy:
        ld a,(hl)
        inc hl
        rla
        jr zx0_after_copy
zx0_done:
        pop ix
        ret

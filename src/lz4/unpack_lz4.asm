; unpack_lz4: unpacks an LZ4 block (the block format of LZ4's own
; documentation) followed by an end mark of two zero bytes.
;
;   in:   HL = the block, DE = where its bytes go
;   out:  HL = just past the end mark, DE = just past the bytes written
;   uses: AF, BC, DE, HL; 2 bytes of stack besides the call
;
; It assembles alike with pasmo and z80asm, and is position independent
; (relative jumps only). "blokaro-cli program" writes each frame of this
; form as such a block and its end mark; an LZ4 block of your own needs only
; the two zero bytes after it, where the next copy's offset would be:
;
;         ld hl,8000h             ; the block, then 0,0
;         ld de,0C000h            ; room for the bytes it holds
;         call unpack_lz4
;         ...
;         include "unpack_lz4.asm"
;
; A sequence is a token (the literals' count in its high four bits, the
; copy's length less 4 in its low four; 15 in either: bytes follow, added
; while they are 255), the literals, the copy's offset (two bytes, low
; first) and its length's further bytes. Literals and copies go by LDIR
; (21 T-states a byte), about 220 T-states more a sequence: the token waits
; on the stack while the literals are copied, and its place there takes the
; stream's while the copy runs. Each LDIR leaves BC at 0, so a count below
; 15 goes into C alone. The copy's source may overlap what it writes (LDIR
; goes byte by byte); the output may not overlap the stream's unread part.

unpack_lz4:
        ld b,0
lz4_sequence:
        ld a,(hl)               ; the token
        inc hl
        push af
        and 0F0h
        jr z,lz4_offset         ; no literals
        cp 0F0h
        jr z,lz4_long_literals
        rrca
        rrca
        rrca
        rrca
        ld c,a
        ldir
lz4_offset:
        ld c,(hl)
        inc hl
        ld a,(hl)
        inc hl
        ld b,a
        or c                    ; (the carry clear, for SBC)
        jr z,lz4_end            ; offset 0: the end mark
        ex (sp),hl              ; the stream's place kept, H = the token
        ld a,h
        ld h,d
        ld l,e
        sbc hl,bc               ; the copy's source
        and 0Fh
        cp 0Fh
        jr z,lz4_long_copy
        add a,4
        ld c,a
        ld b,0
        ldir
        pop hl
        jr lz4_sequence

lz4_end:
        pop af
        ret

; 15 literals or more: BC = 15 plus each further byte (255: more follow).
lz4_long_literals:
        ld c,15
lz4_literals_more:
        ld a,(hl)
        inc hl
        inc a
        jr z,lz4_literals_255
        dec a
        add a,c
        ld c,a
        jr nc,lz4_literals_copy
        inc b
lz4_literals_copy:
        ldir
        jr lz4_offset
lz4_literals_255:
        inc b                   ; BC + 255
        dec bc
        jr lz4_literals_more

; A copy of 19 bytes or more, its length's bytes read from the stream while
; the source waits on the stack.
lz4_long_copy:
        ex (sp),hl
        ld bc,19
lz4_copy_more:
        ld a,(hl)
        inc hl
        inc a
        jr z,lz4_copy_255
        dec a
        add a,c
        ld c,a
        jr nc,lz4_copy_go
        inc b
lz4_copy_go:
        ex (sp),hl
        ldir
        pop hl
        jr lz4_sequence
lz4_copy_255:
        inc b
        dec bc
        jr lz4_copy_more

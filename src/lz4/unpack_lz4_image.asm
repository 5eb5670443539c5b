; unpack_lz4 on its own, for loading at any address (it is position independent).
        org 0
        public unpack_lz4
        include "unpack_lz4.asm"

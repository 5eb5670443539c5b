; unpack_zx0 on its own, for loading at any address (it is position independent).
        org 0
        public unpack_zx0
        include "unpack_zx0.asm"

; DOS hello world
        .model  small
        .stack  100h
COMMENT ^ a comment block
          over several lines ^
        .data
msg     db      "Hello, world!", 0Dh, 0Ah, '$'
count   dw      1010b, 777o, 0x1F, 12
        .code
start:  mov     ax, @data
        mov     ds, ax
        lea     dx, msg          ; load the address
        mov     ah, 09h
        int     21h
@@loop: dec     cx
        jnz     @@loop
        mov     eax, [ebx+esi*4+8]
        mov     ax, 4C00h
        int     21h
        end     start

; boot sector
        org 0x7c00
start:  mov ax, 0x07C0      ; set up segments
        mov ds, ax
        mov si, msg
.loop:  lodsb
        or al, al
        jz .done
        int 10h
        jmp .loop
.done:  hlt
msg     db "Hello, world", 13, 10, 0
        times 510-($-$$) db 0
        dw 0AA55h

; The volume boot sector that replaces an infected one: it starts DOS from a FAT12 or FAT16 volume.
;
; The parameter block describes a 1.44 MB floppy disk, but the cleaner may put the volume's own in its place, so the
; code takes every figure from it. DOS requires IO.SYS and MSDOS.SYS to be the first two entries of the root folder.
; The first three sectors of IO.SYS are started at 0070:0000 with the media byte in CH, the drive in DL, the first
; sector of the data area in AX:BX and the root folder's first sector still at 0000:0500.

        cpu     386
        bits    16

LOAD_ADDRESS    equ 0x7C00
ROOT_ADDRESS    equ 0x0500
SYSTEM_SEGMENT  equ 0x0070
SYSTEM_SECTORS  equ 3

ENTRY_SIZE      equ 32
ENTRY_NAME_SIZE equ 11
ENTRY_CLUSTER   equ 26
FIRST_CLUSTER   equ 2

        org     LOAD_ADDRESS

        jmp     short start
        nop

                     times 8 db 0       ; OEM name
bytes_per_sector:    dw 512
sectors_per_cluster: db 1
reserved_sectors:    dw 1
fat_count:           db 2
root_entries:        dw 224
                     dw 2880            ; sectors
media:               db 0xF0
sectors_per_fat:     dw 9
sectors_per_track:   dw 18
heads:               dw 2
hidden_sectors:      dd 0
                     dd 0               ; sectors, when they do not fit 16 bits
drive:               db 0
                     db 0
                     db 0x29            ; extended boot signature
                     dd 0x4F58454C      ; volume serial number
                     times 11 db 0      ; volume label
                     times 8 db 0       ; file-system type

start:  cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, LOAD_ADDRESS
        sti
        cld
        mov     [drive], dl

        ; The root folder follows the reserved sectors and the FATs.
        movzx   eax, byte [fat_count]
        movzx   ecx, word [sectors_per_fat]
        mul     ecx
        mov     cx, [reserved_sectors]
        add     eax, ecx
        add     eax, [hidden_sectors]
        mov     bx, ROOT_ADDRESS
        call    read_sector
        mov     ebp, eax

        mov     si, system_files
        mov     di, bx
        call    expect_name
        lea     di, [bx + ENTRY_SIZE]
        call    expect_name

        ; The data area follows the root folder.
        movzx   eax, word [root_entries]
        imul    eax, ENTRY_SIZE
        mov     cx, [bytes_per_sector]
        lea     eax, [eax + ecx - 1]
        cdq
        div     ecx
        add     ebp, eax

        movzx   eax, word [bx + ENTRY_CLUSTER]
        sub     ax, FIRST_CLUSTER
        movzx   cx, byte [sectors_per_cluster]
        mul     ecx
        add     eax, ebp
        mov     bx, SYSTEM_SEGMENT * 16
        mov     cx, SYSTEM_SECTORS
.load:  call    read_sector
        inc     eax
        add     bx, [bytes_per_sector]
        loop    .load

        push    ebp
        pop     bx
        pop     ax
        mov     ch, [media]
        mov     dl, [drive]
        jmp     SYSTEM_SEGMENT:0

; Compares the folder entry at DI with the name at SI, and moves SI on to the next name.
expect_name:
        mov     cx, ENTRY_NAME_SIZE
        repe    cmpsb
        jne     fail
        ret

; Reads sector EAX of the drive to 0000:BX. Keeps every register.
read_sector:
        pushad
        xor     edx, edx
        movzx   ecx, word [sectors_per_track]
        div     ecx
        inc     dx
        mov     si, dx                  ; the sector within its track
        xor     dx, dx
        mov     cx, [heads]
        div     ecx
        mov     dh, dl                  ; the head
        mov     dl, [drive]
        xchg    al, ah                  ; the cylinder's top two bits go above the sector
        shl     al, 6
        or      ax, si
        mov     cx, ax
        mov     di, 5                   ; tries, as a floppy motor needs time
.try:   mov     ax, 0x0201
        int     0x13
        jnc     .done
        xor     ax, ax
        int     0x13
        dec     di
        jnz     .try
        jmp     fail
.done:  popad
        ret

fail:   mov     si, text_failed
.print: lodsb
        test    al, al
        jz      .wait
        mov     ah, 0x0E
        mov     bx, 7
        int     0x10
        jmp     .print
.wait:  xor     ax, ax
        int     0x16
        int     0x19

text_failed:
        db      13, 10, "Non-System disk or disk error", 13, 10, "Replace and press any key when ready", 13, 10, 0
system_files:
        db      "IO      SYS", "MSDOS   SYS"

        times   510 - ($ - $$) db 0
        dw      0xAA55

; The master boot record that replaces an infected one: it starts the volume boot sector of the active partition.
; The BIOS enters with the boot drive in DL. The disk signature and the partition table are filled in by the cleaner.

        cpu     386
        bits    16

LOAD_ADDRESS    equ 0x7C00              ; where the BIOS puts us, and where a volume boot sector expects to run
OWN_ADDRESS     equ 0x0600
SIGNATURE       equ 0xAA55

ENTRY_SIZE      equ 16
ENTRY_COUNT     equ 4
ENTRY_ACTIVE    equ 0x80
ENTRY_HEAD      equ 1
ENTRY_SECTOR    equ 2                   ; sector and cylinder, packed as the BIOS takes them
ENTRY_LBA       equ 8

        org     OWN_ADDRESS

        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, LOAD_ADDRESS
        sti
        cld
        mov     si, sp                  ; make room for the sector that we load
        mov     di, OWN_ADDRESS
        mov     cx, 256
        rep     movsw
        jmp     0:find_active

; Leaves the one active entry in BP.
find_active:
        mov     [drive], dl
        xor     bp, bp
        mov     si, partition_table
        mov     cx, ENTRY_COUNT
.entry: cmp     byte [si], 0
        je      .next
        cmp     byte [si], ENTRY_ACTIVE
        jne     invalid_table
        test    bp, bp
        jnz     invalid_table           ; a second active one
        mov     bp, si
.next:  add     si, ENTRY_SIZE
        loop    .entry
        test    bp, bp
        jnz     load
        int     0x18                    ; nothing to start here: the BIOS tries its next device
        jmp     halt

load:   call    read_first_sector
        jnc     .loaded
        xor     ax, ax                  ; reset the drive and try again
        mov     dl, [drive]
        int     0x13
        dec     byte [tries]
        jnz     load
        mov     si, text_load_error
        jmp     fail
.loaded:
        mov     si, text_missing
        cmp     word [LOAD_ADDRESS + 510], SIGNATURE
        jne     fail
        mov     si, bp                  ; a volume boot sector finds its entry at DS:SI
        mov     dl, [drive]
        jmp     0:LOAD_ADDRESS

; Reads the first sector of the partition at BP, by block number where the BIOS can. Carry set on failure.
read_first_sector:
        mov     ah, 0x41
        mov     bx, 0x55AA
        mov     dl, [drive]
        int     0x13
        mov     dl, [drive]
        jc      .by_geometry
        cmp     bx, SIGNATURE
        jne     .by_geometry
        test    cl, 1
        jz      .by_geometry
        mov     eax, [bp + ENTRY_LBA]
        mov     [packet.block], eax
        mov     word [packet.count], 1  ; a failed read overwrites it
        mov     si, packet
        mov     ah, 0x42
        int     0x13
        ret
.by_geometry:
        mov     ax, 0x0201
        mov     bx, LOAD_ADDRESS
        mov     cx, [bp + ENTRY_SECTOR]
        mov     dh, [bp + ENTRY_HEAD]
        int     0x13
        ret

invalid_table:
        mov     si, text_invalid

; Prints the text at SI and stops.
fail:   lodsb
        test    al, al
        jz      halt
        mov     ah, 0x0E
        mov     bx, 7
        int     0x10
        jmp     fail
halt:   hlt
        jmp     halt

drive:  db      0
tries:  db      5

        align   4, db 0
packet: dw      16
.count: dw      1
        dw      LOAD_ADDRESS, 0
.block: dq      0

text_invalid:    db "Invalid partition table", 0
text_load_error: db "Error loading operating system", 0
text_missing:    db "Missing operating system", 0

        times   440 - ($ - $$) db 0
        dd      0                       ; disk signature
        dw      0
partition_table:
        times   ENTRY_COUNT * ENTRY_SIZE db 0
        dw      SIGNATURE

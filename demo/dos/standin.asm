; STANDIN.COM: a DOS stand-in for the game, for the demo and the tests that
; run DOS programs through an emulator. It is not the game: it records how it
; was started and plays a round from prepared files, nothing more.
;
; Record: every run appends to STANDIN.REC in the current directory these
; lines, each ending in CR LF:
;   start
;   size N          the length byte of the command tail (PSP offset 80h), decimal
;   tail BYTES      the command tail as it stands from 81h up to its CR,
;                   at most 127 bytes, every byte as it is
;   cwd X:\DIR      the current drive and its current directory (X:\ at a root)
;   copy SRC DST    one for each prepared file copied (see below)
;   end
;
; Round: for each pair below, when SRC can be opened in the current directory
; DST is created (or emptied) and SRC copied into it byte for byte; SRC stays.
;   NEW.KDV -> WINNERS.KDV, NEW.TOP -> WINNERS.TOP, NEW.CFG -> KDV.CFG
;
; Serial mode: when SERIAL.CTL opens in the current directory, its first
; byte is the end key and the rest of it (at most 64 bytes) the greeting.
; The program then drives COM1's UART directly (ports 3F8h to 3FFh, no BIOS,
; no interrupts): 115200 baud 8N1, DTR and RTS raised, then it waits a
; moment (up to 5 s for DSR, then 2 ticks more) as a game's start-up does,
; sends the greeting and echoes every byte it reads, byte for byte, until it
; has echoed the end key or DSR drops (the caller's line is gone). Before it
; goes on it waits for its transmitter to empty and a little more: the
; emulator drops what it has not sent yet when it ends. It records, after
; the cwd line:
;   msr HH          the modem status register before the greeting, hex
;   echo N HOW      the bytes echoed, decimal, and why it stopped: key or dsr
;
; Exit code 0 when the record was written, 1 when the record file could not
; be opened or written.
;
; Assemble with: nasm -f bin -o STANDIN.COM standin.asm

        bits    16
        org     100h

TAIL_SIZE       equ     80h
TAIL_TEXT       equ     81h
TAIL_MAX        equ     127
CR              equ     13
LF              equ     10

start:
        cld
        ; Take the tail out of the PSP first: the default transfer area lies
        ; over it and nothing below may disturb it.
        mov     al, [TAIL_SIZE]
        mov     [tail_size], al
        mov     si, TAIL_TEXT
        mov     di, tail_text
        xor     cx, cx
.take:  cmp     cx, TAIL_MAX
        je      .taken
        lodsb
        cmp     al, CR
        je      .taken
        stosb
        inc     cx
        jmp     .take
.taken: mov     [tail_length], cx

        call    open_record
        jc      failed

        mov     si, txt_start
        call    put_line
        mov     si, txt_size
        call    put_text
        mov     al, [tail_size]
        call    put_number
        call    put_line_end
        mov     si, txt_tail
        call    put_text
        mov     dx, tail_text
        mov     cx, [tail_length]
        call    put_bytes
        call    put_line_end
        call    put_cwd
        call    serial_mode

        mov     si, new_kdv
        mov     di, winners_kdv
        call    copy_file
        mov     si, new_top
        mov     di, winners_top
        call    copy_file
        mov     si, new_cfg
        mov     di, kdv_cfg
        call    copy_file

        mov     si, txt_end
        call    put_line
        mov     bx, [record]
        mov     ah, 3Eh                 ; close
        int     21h
        cmp     byte [write_failed], 0
        jne     failed
        mov     ax, 4C00h
        int     21h

failed:
        mov     ax, 4C01h
        int     21h

; Opens STANDIN.REC for writing at its end, creating it when missing.
; CF set when neither works.
open_record:
        mov     dx, rec_name
        mov     ax, 3D01h               ; open, write only
        int     21h
        jnc     .opened
        mov     dx, rec_name
        mov     ah, 3Ch                 ; create
        xor     cx, cx
        int     21h
        jc      .done
.opened:
        mov     [record], ax
        mov     bx, ax
        mov     ax, 4202h               ; seek to the end
        xor     cx, cx
        xor     dx, dx
        int     21h
.done:  ret

; Writes CX bytes at DS:DX to the record; a short write is remembered.
put_bytes:
        jcxz    .done
        push    cx
        mov     bx, [record]
        mov     ah, 40h
        int     21h
        pop     cx
        jc      .bad
        cmp     ax, cx
        je      .done
.bad:   mov     byte [write_failed], 1
.done:  ret

; Writes the zero-terminated text at DS:SI.
put_text:
        mov     dx, si
        xor     cx, cx
.count: lodsb
        test    al, al
        jz      .write
        inc     cx
        jmp     .count
.write: jmp     put_bytes

put_line_end:
        mov     dx, line_end
        mov     cx, 2
        jmp     put_bytes

; Writes the zero-terminated text at DS:SI and a line end.
put_line:
        call    put_text
        jmp     put_line_end

; Writes AL in decimal.
put_number:
        mov     di, number + 3
        xor     ah, ah
        mov     bl, 10
.digit: div     bl                      ; AL = quotient, AH = remainder
        add     ah, '0'
        dec     di
        mov     [di], ah
        xor     ah, ah
        test    al, al
        jnz     .digit
        mov     dx, di
        mov     cx, number + 3
        sub     cx, di
        jmp     put_bytes

; Writes "cwd X:\DIR" and a line end.
put_cwd:
        mov     ah, 19h                 ; current drive, 0 = A:
        int     21h
        add     al, 'A'
        mov     [cwd_text], al
        mov     ah, 47h                 ; current directory of the current drive
        xor     dl, dl
        mov     si, cwd_text + 3
        int     21h
        jnc     .have
        mov     byte [cwd_text + 3], 0
.have:  mov     si, txt_cwd
        call    put_text
        mov     si, cwd_text
        jmp     put_line

; Copies the file named at SI over the file named at DI when SI opens, and
; records "copy SRC DST".
copy_file:
        mov     [copy_source], si
        mov     [copy_target], di
        mov     dx, si
        mov     ax, 3D00h               ; open, read only
        int     21h
        jc      .done
        mov     [source], ax
        mov     dx, [copy_target]
        mov     ah, 3Ch                 ; create or empty
        xor     cx, cx
        int     21h
        jc      .close_source
        mov     [target], ax
.more:  mov     bx, [source]
        mov     ah, 3Fh                 ; read
        mov     cx, copy_buffer_size
        mov     dx, copy_buffer
        int     21h
        jc      .close_target
        test    ax, ax
        jz      .close_target
        mov     cx, ax
        mov     bx, [target]
        mov     ah, 40h                 ; write
        mov     dx, copy_buffer
        int     21h
        jnc     .more
.close_target:
        mov     bx, [target]
        mov     ah, 3Eh
        int     21h
        mov     si, txt_copy
        call    put_text
        mov     si, [copy_source]
        call    put_text
        mov     si, txt_blank
        call    put_text
        mov     si, [copy_target]
        call    put_line
.close_source:
        mov     bx, [source]
        mov     ah, 3Eh
        int     21h
.done:  ret

;; The serial mode, when SERIAL.CTL opens.
COM1            equ     3F8h
LSR_DATA        equ     01h
LSR_THRE        equ     20h
LSR_TEMT        equ     40h
MSR_DSR         equ     20h
GREETING_MAX    equ     64

serial_mode:
        mov     dx, serial_ctl
        mov     ax, 3D00h               ; open, read only
        int     21h
        jc      .none
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, 1 + GREETING_MAX
        mov     dx, serial_key
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
        popf
        jc      .none
        test    ax, ax
        jz      .none
        dec     ax
        mov     [greeting_length], ax

        mov     dx, COM1 + 1            ; no interrupts
        xor     al, al
        out     dx, al
        mov     dx, COM1 + 3            ; divisor latch
        mov     al, 80h
        out     dx, al
        mov     dx, COM1
        mov     al, 1                   ; 115200 baud
        out     dx, al
        inc     dx
        xor     al, al
        out     dx, al
        mov     dx, COM1 + 3            ; 8 bits, no parity, 1 stop bit
        mov     al, 03h
        out     dx, al
        mov     dx, COM1 + 2            ; no FIFO
        xor     al, al
        out     dx, al
        mov     dx, COM1 + 4            ; DTR and RTS
        mov     al, 03h
        out     dx, al

        ; A moment: until DSR comes, 5 s at most, then 2 ticks more.
        call    ticks_now
        mov     [wait_from], ax
.dsr:   mov     dx, COM1 + 6
        in      al, dx
        test    al, MSR_DSR
        jnz     .settle
        call    ticks_now
        sub     ax, [wait_from]
        cmp     ax, 91
        jb      .dsr
.settle:
        mov     cx, 2
        call    wait_ticks
        mov     dx, COM1 + 6
        in      al, dx
        mov     [msr_seen], al

        mov     si, serial_greeting
        mov     cx, [greeting_length]
        jcxz    .echo
.greet: lodsb
        call    com_put
        loop    .greet

.echo:  mov     dx, COM1 + 6
        in      al, dx
        test    al, MSR_DSR
        jz      .dropped
        mov     dx, COM1 + 5
        in      al, dx
        test    al, LSR_DATA
        jz      .echo
        mov     dx, COM1
        in      al, dx
        push    ax
        call    com_put
        inc     word [echoed]
        pop     ax
        cmp     al, [serial_key]
        jne     .echo
        mov     word [stop_text], txt_key
        jmp     .drain
.dropped:
        mov     word [stop_text], txt_dsr

        ; The transmitter empty, then a little more for the emulator.
.drain: mov     dx, COM1 + 5
        in      al, dx
        test    al, LSR_TEMT
        jz      .drain
        mov     cx, 4
        call    wait_ticks

        mov     si, txt_msr
        call    put_text
        mov     al, [msr_seen]
        call    put_hex
        call    put_line_end
        mov     si, txt_echo
        call    put_text
        mov     ax, [echoed]
        call    put_number16
        mov     si, txt_blank
        call    put_text
        mov     si, [stop_text]
        call    put_line
.none:  ret

; Sends AL once the transmitter holds nothing.
com_put:
        push    ax
        mov     dx, COM1 + 5
.wait:  in      al, dx
        test    al, LSR_THRE
        jz      .wait
        pop     ax
        mov     dx, COM1
        out     dx, al
        ret

; AX = the BIOS tick count's low word (18.2 a second).
ticks_now:
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:046Ch]
        pop     es
        ret

; Waits CX ticks.
wait_ticks:
        call    ticks_now
        mov     [wait_from], ax
.wait:  call    ticks_now
        sub     ax, [wait_from]
        cmp     ax, cx
        jb      .wait
        ret

; Writes AL as two hex digits.
put_hex:
        mov     ah, al
        shr     al, 4
        call    .digit
        mov     [number], al
        mov     al, ah
        and     al, 0Fh
        call    .digit
        mov     [number + 1], al
        mov     dx, number
        mov     cx, 2
        jmp     put_bytes
.digit: add     al, '0'
        cmp     al, '9'
        jbe     .done
        add     al, 'A' - '9' - 1
.done:  ret

; Writes AX in decimal.
put_number16:
        mov     di, number16 + 5
        mov     bx, 10
.digit: xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    ax, ax
        jnz     .digit
        mov     dx, di
        mov     cx, number16 + 5
        sub     cx, di
        jmp     put_bytes

serial_ctl      db      "SERIAL.CTL", 0
txt_msr         db      "msr ", 0
txt_echo        db      "echo ", 0
txt_key         db      "key", 0
txt_dsr         db      "dsr", 0
echoed          dw      0

rec_name        db      "STANDIN.REC", 0
new_kdv         db      "NEW.KDV", 0
winners_kdv     db      "WINNERS.KDV", 0
new_top         db      "NEW.TOP", 0
winners_top     db      "WINNERS.TOP", 0
new_cfg         db      "NEW.CFG", 0
kdv_cfg         db      "KDV.CFG", 0
txt_start       db      "start", 0
txt_size        db      "size ", 0
txt_tail        db      "tail ", 0
txt_cwd         db      "cwd ", 0
txt_copy        db      "copy ", 0
txt_blank       db      " ", 0
txt_end         db      "end", 0
line_end        db      CR, LF
cwd_text        db      "?:\"
                times   65 db 0
write_failed    db      0

        section .bss
copy_buffer_size equ    512
record          resw    1
source          resw    1
target          resw    1
copy_source     resw    1
copy_target     resw    1
tail_size       resb    1
tail_length     resw    1
number          resb    3
tail_text       resb    TAIL_MAX
number16        resb    5
serial_key      resb    1
serial_greeting resb    GREETING_MAX
greeting_length resw    1
wait_from       resw    1
msr_seen        resb    1
stop_text       resw    1
copy_buffer     resb    copy_buffer_size

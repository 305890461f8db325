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
copy_buffer     resb    copy_buffer_size

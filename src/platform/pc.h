// The PC services that the program calls: the video teletype for console text, the keyboard,
// the speaker, a delay and the time of day.
#pragma once

#include <cstdint>

// Registers for int86. Only the byte registers that the video teletype reads are named.
struct byteregs {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
struct wordregs {
    uint16_t ax, bx, cx, dx;
};
union REGS {
    wordregs x;
    byteregs h;
};

// Interrupt 10h, function 0Eh (AH) writes the character in AL at the console's cursor.
int16_t int86(int16_t intno, REGS* inregs, REGS* outregs);

// bioskey(0) waits for a keystroke, removes it and returns its code: character in the low
// byte (0 for keys without one), PC scan code in the high byte. bioskey(1) returns non-zero
// when a keystroke is waiting, without removing it, and 0 when none is.
int16_t bioskey(int16_t cmd);

void sound(uint16_t frequency);
void nosound();
void delay(uint16_t milliseconds);

struct timeofday {
    uint8_t ti_min;
    uint8_t ti_hour;
    uint8_t ti_hund;
    uint8_t ti_sec;
};
void gettime(timeofday* t);

// The program's entry routine, called by the process start-up with the words that remain
// after the start-up's own options. Its result is the exit status.
int16_t cardmain(int16_t count, char* words[]);

// The run sequence from entry to exit, and console text output.
#pragma once

#include <cstdint>

// The driver and mode handed to initgraph; afterwards the ones in use.
extern int16_t graphdriver;
extern int16_t graphmode;
// graphresult right after initgraph.
extern int16_t grerror;

extern const char crlf[];

// Registers every linked display driver with the graphics library.
void registerdrivers();

// Sends each byte of text, up to its NUL, to the video teletype.
void ttyputs(const char* text);

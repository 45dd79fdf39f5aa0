// The run's globals and console text output: what the selection and the card share with the
// run sequence. This header includes nothing of the program's own, so every part of the
// program may include it without including the run sequence back.
#pragma once

#include <cstdint>

// The driver and mode handed to initgraph; afterwards the ones in use.
extern int16_t graphdriver;
extern int16_t graphmode;
// graphresult right after initgraph.
extern int16_t grerror;

extern const char crlf[];

// Sends each byte of text, up to its NUL, to the video teletype.
void ttyputs(const char* text);

// Choosing the adapter and mode: from the command line, from two menus, or auto-detection.
#pragma once

#include <cstdint>

// selectgraph's and askdriver's result when the run goes on; any other result is the exit
// status that ends the run (0 after ESC in the driver menu, -1 after a bad name).
constexpr int16_t SELECTED = 1;
// The status after "Bad driver name" or "Bad mode name".
constexpr int16_t BADNAME = -1;

// 0 when the command-line word matches the name, whatever the case of its letters, else 1.
// The comparison runs through the name's terminator, where the word may hold a NUL or a
// space; it reads nothing beyond either terminator.
int16_t namecmp(const char* arg, const char* name);

// The command line's words: word 1 an adapter name or "ASK", word 2 a mode name; further
// words are ignored.
constexpr int16_t driverword = 1;
constexpr int16_t modeword = 2;

// 1 when a command line of count words (word 0 the program) names a mode by its mode word,
// else 0. The process start-up asks before the run: it gives VGA's default mode another size
// only where no mode is named.
int16_t namesmode(int16_t count);

// After selectgraph ended the run with BADNAME: the word that named no row, driverword when
// word 1 is neither "ASK" nor an adapter, else modeword. The process start-up asks, to say
// where the names are listed.
int16_t badnameword(int16_t count, char* const words[]);

int16_t selectgraph(int16_t count, char* words[]);
int16_t askdriver();
void askmode();

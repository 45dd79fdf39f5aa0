/*
 * Settles graphdriver and graphmode from the command line's words or, when word 1 is ASK, from two
 * keyboard menus. The driver comes first and brings its default mode, which the mode menu or a
 * mode word may then replace. Without a driver word both globals keep the values they had.
 */
#include "select/select.h"

#include "main/run.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "select/tables.h"

namespace {

constexpr int16_t enterkey = 13;
constexpr int16_t esckey = 27;
constexpr int16_t modepause = 300; // milliseconds after the mode menu's answer

// The character code of the next keystroke; keys without one give 0.
int16_t readchar() {
    return static_cast<int16_t>(bioskey(0) & 0xFF);
}

// The first drivertable row whose name matches the word, or -1.
int16_t finddriver(const char* word) {
    for (int16_t row = 0; row < drivercount; ++row)
        if (namecmp(word, drivertable[row].name) == 0)
            return row;
    return -1;
}

// The first modetable row whose name matches the word, or -1.
int16_t findmode(const char* word) {
    for (int16_t row = 0; row < modecount; ++row)
        if (namecmp(word, modetable[row].name) == 0)
            return row;
    return -1;
}

// The mode menu's row for a key: digits 0 to 9, then letters A to S; -1 for any other key.
int16_t moderowforkey(int16_t key) {
    if (key >= '0' && key <= '9')
        return static_cast<int16_t>(key - '0');
    // 'A' is 65 and gives row 10, 'S' is 83 and gives row 28, the last of modetable.
    if (key >= 'A' && key <= 'S')
        return static_cast<int16_t>(key - 55);
    return -1;
}

void echo(const char* name) {
    ttyputs(name);
    ttyputs(crlf);
}

} // namespace

int16_t namecmp(const char* arg, const char* name) {
    for (int16_t i = 0;; ++i) {
        const int16_t a = static_cast<unsigned char>(arg[i]);
        const int16_t n = static_cast<unsigned char>(name[i]);
        // 223 masks out bit 32, the one that tells 'a' (97) from 'A' (65). A word shorter than the
        // name puts its 0 against a letter or digit, which differs in other bits, so the loop
        // stops there.
        if (((a ^ n) & 223) != 0)
            return 1;
        if (n == 0)
            return 0;
    }
}

int16_t namesmode(int16_t count) {
    return count > modeword ? 1 : 0;
}

int16_t badnameword(int16_t count, char* const words[]) {
    if (count > driverword && namecmp(words[driverword], "ASK") != 0 &&
        finddriver(words[driverword]) < 0)
        return driverword;
    return modeword;
}

int16_t selectgraph(int16_t count, char* words[]) {
    if (count > driverword) {
        if (namecmp(words[driverword], "ASK") == 0) {
            // ESC gives 0, which ends the selection here before the mode menu is shown.
            const int16_t answer = askdriver();
            if (answer != SELECTED)
                return answer;
            askmode();
        } else {
            const int16_t row = finddriver(words[driverword]);
            if (row < 0) {
                ttyputs("Bad driver name\r\n");
                return BADNAME;
            }
            graphdriver = drivertable[row].driver;
            graphmode = drivertable[row].defmode;
        }
    }
    // Also runs after the menus: with ASK and a mode word, the word replaces the mode picked
    // there.
    if (namesmode(count) != 0) {
        const int16_t row = findmode(words[modeword]);
        if (row < 0) {
            ttyputs("Bad mode name\r\n");
            return BADNAME;
        }
        graphmode = modetable[row].mode;
    }
    return SELECTED;
}

int16_t askdriver() {
    ttyputs(drivermenu);
    // Keys without a meaning are skipped silently and the menu waits for the next one.
    for (;;) {
        const int16_t key = readchar();
        if (key == esckey)
            return 0;
        if (key >= '0' && key <= '9') {
            // Ten digits meet ten rows, so the index stays inside the table; '5' picks IBM8514.
            const driverrow& row = drivertable[key - '0'];
            graphdriver = row.driver;
            graphmode = row.defmode;
            echo(row.name);
            return SELECTED;
        }
        if (key == enterkey) {
            graphdriver = DETECT;
            graphmode = 0;
            ttyputs("DETECT\r\n");
            return SELECTED;
        }
    }
}

void askmode() {
    ttyputs(modemenu);
    for (;;) {
        int16_t key = readchar();
        // moderowforkey knows capitals only: 's' (115) becomes 'S' (83).
        if (key >= 'a' && key <= 'z')
            key = static_cast<int16_t>(key - 32);
        const int16_t row = moderowforkey(key);
        if (row >= 0) {
            graphmode = modetable[row].mode;
            echo(modetable[row].name);
            break;
        }
        // Unlike in the driver menu, ESC does not end the run: graphmode keeps the default that
        // askdriver set.
        if (key == enterkey || key == esckey) {
            ttyputs("DEFAULT\r\n");
            break;
        }
    }
    delay(modepause);
}

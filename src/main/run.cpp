/*
 * Holds the run's shared globals and prints text byte by byte through video interrupt 10h.
 */
#include "main/run.h"

#include "platform/pc.h"

int16_t graphdriver = 0; // DETECT until the selection
int16_t graphmode = 0;
int16_t grerror = 0;

const char crlf[] = "\r\n";

namespace {

constexpr uint8_t teletype_function = 0x0E;

void ttyputc(char c) {
    // Zeroing also leaves BH, the display page, at 0.
    REGS regs{};
    regs.h.ah = teletype_function;
    regs.h.al = static_cast<uint8_t>(c);
    regs.h.bl = 0;
    int86(0x10, &regs, &regs);
}

} // namespace

void ttyputs(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        ttyputc(*p);
}

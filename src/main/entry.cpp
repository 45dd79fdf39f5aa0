#include "main/entry.h"

#include "card/card.h"
#include "card/geometry.h"
#include "live/clock.h"
#include "live/melody.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "select/select.h"

namespace {

// Returns 0 when graphics mode is on, else the library's error code after its message.
int16_t startgraphics() {
    initgraph(&graphdriver, &graphmode, "");
    grerror = graphresult();
    if (grerror != 0) {
        ttyputs(" Graphics System Error: ");
        ttyputs(grapherrormsg(grerror));
        ttyputs(crlf);
    }
    return grerror;
}

} // namespace

// Every display driver is linked into the program, so no driver file is ever read.
void registerdrivers() {
    registerfarbgidriver(&att_driver);
    registerfarbgidriver(&cga_driver);
    registerfarbgidriver(&egavga_driver);
    registerfarbgidriver(&herc_driver);
    registerfarbgidriver(&ibm8514_driver);
    registerfarbgidriver(&pc3270_driver);
}

int16_t cardmain(int16_t count, char* words[]) {
    registerdrivers();
    graphdriver = DETECT;
    graphmode = 0;
    const int16_t selection = selectgraph(count, words);
    if (selection != SELECTED)
        return selection;
    if (startgraphics() != 0)
        return grerror;
    initgeometry();
    drawcard();
    playmelody();
    return runclock();
}

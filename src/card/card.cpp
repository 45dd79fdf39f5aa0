/*
 * Paints the whole card, back layer first.
 */
#include "card/card.h"

void drawcard() {
    drawframe();
    drawstrips();
    // Its lower white line needs the colour drawstrips leaves set.
    drawbands();
    drawcentre();
}

#include "select/tables.h"

// The row index is the driver menu's key.
// clang-format off
const driverrow drivertable[drivercount] = {
    {"CGA",     1,  1},
    {"MCGA",    2,  1},
    {"EGA",     3,  1},
    {"EGA64",   4,  1},
    {"EGAMONO", 5,  0},
    {"IBM8514", 6,  1},
    {"HGC",     7,  0},
    {"ATT400",  8,  1},
    {"VGA",     9,  2},
    {"PC3270",  10, 0},
};

// The mode menu's key is the digit for rows 0 to 9 and the letters A to S for rows 10 to 28.
const moderow modetable[modecount] = {
    {"CGAC0",     0}, // 0
    {"CGAC1",     1}, // 1
    {"CGAC2",     2}, // 2
    {"CGAC3",     3}, // 3
    {"CGAHI",     4}, // 4
    {"MCGAC0",    0}, // 5
    {"MCGAC1",    1}, // 6
    {"MCGAC2",    2}, // 7
    {"MCGAC3",    3}, // 8
    {"MCGAMED",   4}, // 9
    {"MCGAHI",    5}, // A
    {"EGALO",     0}, // B
    {"EGAHI",     1}, // C
    {"EGA64LO",   0}, // D
    {"EGA64HI",   1}, // E
    {"EGAMONOHI", 0}, // F
    {"HGCHI",     0}, // G
    {"ATT400C0",  0}, // H
    {"ATT400C1",  1}, // I
    {"ATT400C2",  2}, // J
    {"ATT400C3",  3}, // K
    {"ATT400MED", 4}, // L
    {"ATT400HI",  5}, // M
    {"VGALO",     0}, // N
    {"VGAMED",    1}, // O
    {"VGAHI",     2}, // P
    {"PC3270HI",  0}, // Q
    {"IBM8514LO", 0}, // R
    {"IBM8514HI", 1}, // S
};
// clang-format on

const char* drivername(int16_t driver) {
    for (int16_t row = 0; row < drivercount; row++)
        if (drivertable[row].driver == driver)
            return drivertable[row].name;
    return nullptr;
}

// The menus as they appear on the screen, a line of source per line of text.
// clang-format off
const char drivermenu[] =
    "\r\n"
    "        Select graph driver:\r\n"
    "0. CGA       1. MCGA      2. EGA       3. EGA64     4. EGAMONO\r\n"
    "5. IBM8514   6. HGC       7. ATT400    8. VGA       9. PC3270\r\n"
    "        Enter # of the item or ENTER to detect: ";

const char modemenu[] =
    "\r\n"
    "        Select graph mode:\r\n"
    "0. CGAC0     1. CGAC1     2. CGAC2     3. CGAC3     4. CGAHI\r\n"
    "5. MCGAC0    6. MCGAC1    7. MCGAC2    8. MCGAC3    9. MCGAMED\r\n"
    "A. MCGAHI    B. EGALO     C. EGAHI     D. EGA64LO   E. EGA64HI\r\n"
    "F. EGAMONOHI G. HGCHI     H. ATT400C0  I. ATT400C1  J. ATT400C2\r\n"
    "K. ATT400C3  L. ATT400MED M. ATT400HI  N. VGALO     O. VGAMED\r\n"
    "P. VGAHI     Q. PC3270HI  R. IBM8514LO S. IBM8514HI\r\n"
    "        Enter # of the item or ENTER for default: ";
// clang-format on

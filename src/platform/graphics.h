// The graphics library that the program draws with: a BGI-style interface of free functions
// with integer arguments. The surface holds colour numbers; showing or saving them is the
// business of the back ends (backend.h), never of these calls.
#pragma once

#include <cstdint>

// Driver numbers.
constexpr int16_t DETECT = 0;

// Error codes returned by graphresult.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grNoLoadMem = -5;
constexpr int16_t grInvalidMode = -10;
constexpr int16_t grError = -11;

// A display driver linked into the program. Registering it makes its adapters available to
// initgraph without any driver file.
struct bgidriver {
    const char* name;
};
extern const bgidriver att_driver;
extern const bgidriver cga_driver;
extern const bgidriver egavga_driver;
extern const bgidriver herc_driver;
extern const bgidriver ibm8514_driver;
extern const bgidriver pc3270_driver;

// Returns a non-negative number on success, or grInvalidDriver for an unknown driver.
int16_t registerfarbgidriver(const bgidriver* driver);

void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver);
void restorecrtmode();
int16_t graphresult();
const char* grapherrormsg(int16_t errorcode);

int16_t getmaxx();
int16_t getmaxy();
int16_t getmaxcolor();
void getaspectratio(int16_t* xasp, int16_t* yasp);

void settextstyle(int16_t font, int16_t direction, int16_t charsize);
void setlinestyle(int16_t linestyle, uint16_t upattern, int16_t thickness);
void setcolor(int16_t color);
void setfillstyle(int16_t pattern, int16_t color);
void setfillpattern(const uint8_t* upattern, int16_t color);

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void putpixel(int16_t x, int16_t y, int16_t color);
void ellipse(int16_t x, int16_t y, int16_t stangle, int16_t endangle, int16_t xradius,
             int16_t yradius);
void fillellipse(int16_t x, int16_t y, int16_t xradius, int16_t yradius);
void floodfill(int16_t x, int16_t y, int16_t border);
void outtextxy(int16_t x, int16_t y, const char* textstring);

// The run sequence from entry to exit. The globals and console output it shares with the
// selection and the card are in main/run.h.
#pragma once

#include "main/run.h"

// Registers every linked display driver with the graphics library.
void registerdrivers();

// What passes between the program and the measurement module (crtcard_measure.so), which the
// start-up loads with dlopen only for --measure, so that no other run loads the capture
// readers (libpng, libjpeg).
//
// The start-up renders the reference card (startup/reference_card.h: it runs the card
// program, which the module does not hold) and prepares the annotated copy's file; the module
// reads the capture, measures it and writes the report. Both sides are built from the same
// sources at the same time; the version number only guards against a stale module left beside
// a newer program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/measure/reference.h"

namespace measure_module {

constexpr int interface_version = 3;

// The file in the program's module folder, and the symbol the start-up looks up in it.
constexpr const char* file_name = "crtcard_measure.so";
constexpr const char* entry_name = "crtcard_measure_module";

// A card the start-up draws: an adapter's mode as the tables name it, or (width and height
// above 0) VGA's mode of that size.
struct CardName {
    const char* adapter;
    const char* mode;
    int width;
    int height;
};

struct HostServices {
    int version;
    // Puts the annotated copy (a PNG's bytes) in the file that --annotate named, prepared at
    // start-up; false when it could not be written, the reason already on standard error.
    bool (*write_annotation)(const uint8_t* bytes, size_t size);
    // Puts the report where it belongs: on standard output, or on standard error when the
    // annotated copy goes to standard output; false when it could not be written (also when
    // standard output was closed), the reason already on standard error.
    bool (*write_report)(const char* text, size_t size);
    // The modes of the mode table in its order: those a capture is tried against.
    const CardName* modes;
    int mode_count;
    // Draws the card named; false when the tables name no such card.
    bool (*draw_card)(const CardName* card, measure::Reference* reference);
    // The built-in 8 by 8 font for the annotated copy's legend: char_count glyphs of eight row
    // bytes from first_char on, bit 7 the leftmost pixel.
    const uint8_t (*font_glyphs)[8];
    int font_first_char;
    int font_char_count;
};

struct MeasureRequest {
    const char* capture_path;
    bool json;       // --json: the report as one JSON object
    bool levels;     // --levels: colours after a per-channel fit
    bool annotate;   // --annotate: hand the annotated copy to write_annotation
    bool csv;        // --csv: the report as a line of comma-separated values
    bool csv_header; // the CSV's header line before it (not with --no-header)
};

struct MeasureModule {
    // Reads the capture, finds the card in it and hands the report to write_report; returns
    // the process's exit status (0 measured; 1 no card, the words name another card, or no
    // capture). named is the card the words (or --size) name, or nullptr when they name none:
    // then the capture's own texts name it, or every mode is tried.
    int (*measure)(const MeasureRequest* request, const measure::Reference* named);
};

using EntryFunction = const MeasureModule* (*)(const HostServices* services);

} // namespace measure_module

// The module's one exported symbol (the module hides all others). nullptr when the versions
// disagree.
extern "C" __attribute__((visibility("default"))) const measure_module::MeasureModule*
crtcard_measure_module(const measure_module::HostServices* services);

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

constexpr int interface_version = 2;

// The file in the program's module folder, and the symbol the start-up looks up in it.
constexpr const char* file_name = "crtcard_measure.so";
constexpr const char* entry_name = "crtcard_measure_module";

struct HostServices {
    int version;
    // Puts the annotated copy (a PNG's bytes) in the file that --annotate named, prepared at
    // start-up; false when it could not be written, the reason already on standard error.
    bool (*write_annotation)(const uint8_t* bytes, size_t size);
    // Puts the report where it belongs: on standard output, or on standard error when the
    // annotated copy goes to standard output; false when it could not be written (also when
    // standard output was closed), the reason already on standard error.
    bool (*write_report)(const char* text, size_t size);
};

struct MeasureRequest {
    const char* capture_path;
    bool json;     // --json: the report as one JSON object
    bool levels;   // --levels: colours after a per-channel fit
    bool annotate; // --annotate: hand the annotated copy to write_annotation
};

struct MeasureModule {
    // Reads the capture, finds the reference in it and hands the report to write_report;
    // returns the process's exit status (0 measured, 1 no card or no capture).
    int (*measure)(const MeasureRequest* request, const measure::Reference* reference);
};

using EntryFunction = const MeasureModule* (*)(const HostServices* services);

} // namespace measure_module

// The module's one exported symbol (the module hides all others). nullptr when the versions
// disagree.
extern "C" __attribute__((visibility("default"))) const measure_module::MeasureModule*
crtcard_measure_module(const measure_module::HostServices* services);

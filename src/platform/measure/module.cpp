// The measurement module's entry: the one table it offers the start-up, and the run of one
// --measure request, from reading the capture to the exit status.
#include "platform/measure/module_interface.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/measure/annotation.h"
#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "platform/measure/mode_search.h"
#include "platform/terminal/printable.h"

namespace {

constexpr int status_measured = 0;
constexpr int status_not_found = 1;

// Adapts the host's plain-pointer request to the measuring code. The entry call stores the host's
// table here before it hands out the module's own; only the pointer is kept, so that table must
// outlive any annotating request.
const measure_module::HostServices* services = nullptr;

// As every message of the start-up: nothing it quotes can steer the terminal.
void complain(const std::string& message) {
    std::fprintf(stderr, "crtcard: %s\n", terminal::printable(message).c_str());
}

// The modes the start-up offers, and its drawing of one.
std::vector<measure::CardName> listed_modes() {
    std::vector<measure::CardName> modes;
    for (int i = 0; i < services->mode_count; ++i)
        modes.push_back({services->modes[i].adapter, services->modes[i].mode,
                         services->modes[i].width, services->modes[i].height});
    return modes;
}

std::optional<measure::Reference> draw_card(const measure::CardName& card) {
    const measure_module::CardName name{card.adapter.c_str(), card.mode.c_str(), card.width,
                                        card.height};
    measure::Reference reference;
    if (!services->draw_card(&name, &reference))
        return std::nullopt;
    return reference;
}

std::string report_of(const measure_module::MeasureRequest* request,
                      const measure::Report& report) {
    if (request->csv)
        return measure::report_csv(report, request->capture_path, request->csv_header);
    return request->json ? measure::report_json(report) : measure::report_text(report);
}

// Reads the capture, finds the card in it and writes the report (on standard output, or
// standard error when the annotated copy takes standard output); when asked, also the
// annotated copy when the card was found. The process's exit status: 0 measured, 1 no card
// found, the words name another card, or the capture or an output could not be written.
int measure_and_report(const measure_module::MeasureRequest* request,
                       const measure::Reference* named) {
    measure::Measured measured;
    std::optional<measure::Capture> capture =
        measure::read_capture(request->capture_path, measured.report.reason);
    if (!capture) {
        // Not a measurement: an error, said as every other one is. JSON and CSV still get
        // their forms.
        complain(measured.report.reason);
        if (request->json || request->csv) {
            const std::string text = report_of(request, measured.report);
            services->write_report(text.data(), text.size());
        }
        return status_not_found;
    }
    measured = measure::measure_any(*capture, named, listed_modes(), draw_card, request->levels);
    const measure::Report& report = measured.report;
    const std::string text = report_of(request, report);
    const bool reported = services->write_report(text.data(), text.size());
    if (report.found && request->annotate) {
        const measure::LegendFont font{services->font_glyphs, services->font_first_char,
                                       services->font_char_count};
        const std::vector<uint8_t> bytes = measure::encode_png(measure::annotated(
            *capture, *measured.reference, measured.located->placement, report, font));
        if (bytes.empty()) {
            complain("the annotated picture could not be encoded");
            return status_not_found;
        }
        if (!services->write_annotation(bytes.data(), bytes.size()))
            return status_not_found;
    }
    if (!reported)
        return status_not_found;
    return report.found ? status_measured : status_not_found;
}

// No exception leaves the module: the readers turn their own failures into reasons, and
// whatever the measurement's later steps cannot allocate ends it here with a message.
int measure_request(const measure_module::MeasureRequest* request,
                    const measure::Reference* named) {
    try {
        return measure_and_report(request, named);
    } catch (const std::bad_alloc&) {
        std::fputs("crtcard: out of memory while measuring the capture\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crtcard: the measurement failed: %s\n",
                     terminal::printable(error.what()).c_str());
    }
    return status_not_found;
}

const measure_module::MeasureModule module_table{measure_request};

} // namespace

extern "C" const measure_module::MeasureModule*
crtcard_measure_module(const measure_module::HostServices* host_services) {
    // The null test comes first because version is read through the pointer; a refused call leaves
    // services unchanged.
    if (host_services == nullptr || host_services->version != measure_module::interface_version)
        return nullptr;
    services = host_services;
    return &module_table;
}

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
#include "platform/terminal/printable.h"

namespace {

constexpr int status_measured = 0;
constexpr int status_not_found = 1;

const measure_module::HostServices* services = nullptr;

// As every message of the start-up: nothing it quotes can steer the terminal.
void complain(const std::string& message) {
    std::fprintf(stderr, "crtcard: %s\n", terminal::printable(message).c_str());
}

// Reads the capture, measures it against the reference and writes the report (on standard
// output, or standard error when the annotated copy takes standard output); when asked, also the
// annotated copy when the card was found. The process's exit status: 0 measured, 1 no card found
// or the capture or an output could not be written.
int measure_and_report(const measure_module::MeasureRequest* request,
                       const measure::Reference* reference) {
    measure::Report report;
    measure::Placement placement;
    std::optional<measure::Capture> capture =
        measure::read_capture(request->capture_path, report.reason);
    if (!capture) {
        // Not a measurement: an error, said as every other one is. JSON still gets its object.
        complain(report.reason);
        if (request->json) {
            const std::string json = measure::report_json(report);
            services->write_report(json.data(), json.size());
        }
        return status_not_found;
    }
    report = measure::measure_capture(*capture, *reference, request->levels, &placement);
    const std::string text =
        request->json ? measure::report_json(report) : measure::report_text(report);
    const bool reported = services->write_report(text.data(), text.size());
    if (report.found && request->annotate) {
        const std::vector<uint8_t> bytes =
            measure::encode_png(measure::annotated(*capture, *reference, placement));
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
                    const measure::Reference* reference) {
    try {
        return measure_and_report(request, reference);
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
    if (host_services == nullptr || host_services->version != measure_module::interface_version)
        return nullptr;
    services = host_services;
    return &module_table;
}

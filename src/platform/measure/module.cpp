// The measurement module's entry: the one table it offers the start-up.
#include "platform/measure/module_interface.h"

#include "platform/measure/measure.h"

namespace {

// Adapts the host's plain-pointer request to the measuring code. The entry call stores the host's
// table here before it hands out the module's own; only the pointer is kept, so that table must
// outlive any annotating request.
const measure_module::HostServices* services = nullptr;

bool write_annotation(const std::vector<uint8_t>& bytes) {
    return services->write_annotation(bytes.data(), bytes.size());
}

int measure_request(const measure_module::MeasureRequest* request,
                    const measure::Reference* reference) {
    measure::Request wanted;
    wanted.capture_path = request->capture_path;
    wanted.json = request->json;
    wanted.levels = request->levels;
    // Without annotate the writer is null, so services is not used.
    return measure::measure_and_report(wanted, *reference,
                                       request->annotate ? write_annotation : nullptr);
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

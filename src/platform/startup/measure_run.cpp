#include "platform/startup/measure_run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include <strings.h>

#include "platform/files/output_file.h"
#include "platform/measure/module_interface.h"
#include "platform/startup/complain.h"
#include "platform/startup/module_loader.h"
#include "platform/startup/name_hint.h"
#include "platform/startup/output_files.h"
#include "platform/startup/reference_card.h"
#include "platform/startup/standard_output.h"
#include "platform/terminal/terminal.h"

namespace startup::measure_run {

namespace {

constexpr int status_not_measured = 1;
constexpr int status_usage = 2;

// The --annotate file, prepared before anything is drawn.
std::optional<files::OutputFile> annotation;

bool write_annotation(const uint8_t* bytes, size_t size) {
    std::string error;
    if (annotation && annotation->commit({bytes, size}, error))
        return true;
    complain(annotation ? error : "no file was prepared for the annotated copy");
    return false;
}

// The report's stream: standard output, unless the annotated copy goes there.
std::FILE* report_stream = stdout;

bool write_report(const char* text, size_t size) {
    return standard_output::write({text, size}, report_stream);
}

const measure_module::HostServices measure_services{
    measure_module::interface_version,
    write_annotation,
    write_report,
};

// The measurement module, or nullptr with the reason said. It stays loaded until the process
// ends.
const measure_module::MeasureModule* load_measure_module() {
    std::string failure;
    const measure_module::MeasureModule* module =
        module_loader::load<measure_module::MeasureModule>("measurement", measure_module::file_name,
                                                           measure_module::entry_name, failure,
                                                           &measure_services);
    if (module == nullptr)
        complain(failure);
    return module;
}

// The console text of the program (its error messages) on standard error, without the
// carriage returns of the PC's line ends.
void pass_on_console(const std::string& console) {
    std::string text;
    for (const char c : console)
        if (c != '\r')
            text += c;
    std::fputs(text.c_str(), stderr);
}

} // namespace

// The words name the mode of the card in the capture, as for a run that shows it; ASK is
// refused, since nothing is read from the keyboard.
int run(const command_line::Options& options) {
    reference_card::Request wanted;
    for (size_t i = 1; i < options.words.size(); ++i)
        wanted.words.emplace_back(options.words[i]);
    if (!wanted.words.empty() && strcasecmp(wanted.words[0].c_str(), "ASK") == 0) {
        complain("--measure needs the adapter and mode named: ASK reads the keyboard");
        return status_usage;
    }
    if (options.size)
        wanted.size = std::make_pair(options.size->width, options.size->height);

    const measure_module::MeasureModule* module = load_measure_module();
    if (module == nullptr)
        return status_not_measured;
    if (options.annotate_path) {
        annotation = output_files::prepare_file(*options.annotate_path);
        if (!annotation)
            return status_not_measured;
        // The picture alone goes to standard output, by whatever name: "-", /dev/stdout or
        // the file that standard output is redirected to.
        if (files::OutputFile::is_standard_output(*options.annotate_path))
            report_stream = stderr;
    }

    measure::Reference reference;
    std::string console;
    int status = 0;
    try {
        status = reference_card::render(wanted, reference, console);
    } catch (const std::bad_alloc&) {
        terminal::restore();
        complain("out of memory while drawing the card to measure against");
        return status_not_measured;
    }
    terminal::restore();
    if (status != 0) {
        pass_on_console(console);
        name_hint::after_run(options, status);
        return status;
    }
    const measure_module::MeasureRequest request{options.measure_path->c_str(),
                                                 options.measure_json, options.measure_levels,
                                                 options.annotate_path.has_value()};
    const int measured = module->measure(&request, &reference);
    annotation.reset();
    return measured;
}

} // namespace startup::measure_run

#include "platform/startup/measure_run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <strings.h>

#include "platform/command_line/listing.h"
#include "platform/files/output_file.h"
#include "platform/measure/module_interface.h"
#include "platform/raster/font8x8.h"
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

// The modes of the mode table, as --list names them, for the module to try.
std::vector<measure_module::CardName> card_names() {
    std::vector<measure_module::CardName> names;
    for (const command_line::listing::ListedMode& mode : command_line::listing::listed_modes())
        names.push_back({mode.adapter, mode.mode, 0, 0});
    return names;
}

// The card named, drawn as for a run that shows it; false for a name the tables do not hold,
// or when there is no memory to draw it.
bool draw_card(const measure_module::CardName* card, measure::Reference* reference) {
    reference_card::Request request;
    request.words = {card->adapter};
    if (card->width > 0 && card->height > 0)
        request.size = std::make_pair(card->width, card->height);
    else
        request.words.emplace_back(card->mode);
    std::string console;
    int status = 0;
    try {
        status = reference_card::render(request, *reference, console);
    } catch (const std::bad_alloc&) {
        status = -1;
    }
    terminal::restore();
    return status == 0;
}

// Made when the module is loaded: the tables are not read before the program starts.
const measure_module::HostServices& measure_services() {
    static const std::vector<measure_module::CardName> modes = card_names();
    static const measure_module::HostServices services{
        measure_module::interface_version,
        write_annotation,
        write_report,
        modes.data(),
        static_cast<int>(modes.size()),
        draw_card,
        raster::font8x8.glyphs,
        raster::font8x8.first_char,
        raster::font8x8.char_count,
    };
    return services;
}

// The measurement module, or nullptr with the reason said. It stays loaded until the process
// ends.
const measure_module::MeasureModule* load_measure_module() {
    std::string failure;
    const measure_module::MeasureModule* module =
        module_loader::load<measure_module::MeasureModule>("measurement", measure_module::file_name,
                                                           measure_module::entry_name, failure,
                                                           &measure_services());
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

// The words name the mode of the card in the capture, as for a run that shows it (without
// them the module finds it); ASK is refused, since nothing is read from the keyboard.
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

    // The card the words (or --size) name, drawn first, so that a name the tables do not hold
    // ends the run as it would one that shows the card; none when they name nothing.
    std::optional<measure::Reference> named;
    if (!wanted.words.empty() || wanted.size) {
        named.emplace();
        std::string console;
        int status = 0;
        try {
            status = reference_card::render(wanted, *named, console);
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
    }
    const measure_module::MeasureRequest request{
        options.measure_path->c_str(),     options.measure_json, options.measure_levels,
        options.annotate_path.has_value(), options.measure_csv,  options.csv_header};
    const int measured = module->measure(&request, named ? &*named : nullptr);
    annotation.reset();
    return measured;
}

} // namespace startup::measure_run

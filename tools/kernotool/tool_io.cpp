// The subcommands' shared plumbing. Writing is in one function so that every
// output (CSV, SVG, weights, headers, standard output) is checked alike.
#include "tool_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "definition_check.h"
#include "engine/network_state.h"
#include "platform/platform.h"
#include "text/formatted_input.h"
#include "text/text_mode.h"
#include "text/weights_file.h"
#include "weights_check.h"

namespace kerno::tool {

// Turns a subcommand's command line into options, loads the definition and weights files it names,
// and writes its results. parse_arguments sorts the words into an arguments object, which has,
// value and set_learning_parameters then read; the last of these stores the rate and momentum in
// the engine's globals, where learning_parameters_note finds them again. Loaders print their own
// failure through problem and hand its exit status back by reference, so a caller only has to
// return it. Results leave through write_output, while messages go to standard error and so stay
// out of piped data.
int usage_error(const std::string &message, const char *help) {
    std::fprintf(stderr, "kernotool: %s\n\n%s", message.c_str(), help);
    return status_usage;
}

// Returns the status as well as printing, so that a caller can report a failure and set its exit
// status in one expression.
int problem(const std::string &message) {
    std::fprintf(stderr, "kernotool: %s\n", message.c_str());
    return status_problem;
}

void note(const std::string &message) {
    std::fprintf(stderr, "kernotool: %s\n", message.c_str());
}

// Flags are stored as typed, so the name asked for must include its leading dashes.
bool arguments::has(const std::string &flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// An absent option and one given the fallback's own text look the same here; a caller that must
// tell them apart looks in values itself, as set_learning_parameters does.
std::string arguments::value(const std::string &option, const std::string &fallback) const {
    const auto found = values.find(option);
    return found == values.end() ? fallback : found->second;
}

// Accepts both "--name=value" and "--name value". A repeated option keeps its last value. On
// failure why is set, and parsed still holds whatever came before the bad argument.
bool parse_arguments(const std::vector<std::string> &given,
                     const std::vector<std::string> &value_options,
                     const std::vector<std::string> &flag_options, arguments &parsed,
                     std::string &why) {
    auto listed = [](const std::vector<std::string> &list, const std::string &name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (std::size_t k = 0; k < given.size(); ++k) {
        const std::string &argument = given[k];
        // Only a double dash marks an option, so "-" (standard output to write_output) and "-x"
        // are positional.
        if (argument.size() < 2 || argument.rfind("--", 0) != 0) {
            parsed.positional.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Without an equals sign, equals is npos and substr yields the whole argument.
        const std::string name = argument.substr(0, equals);
        if (listed(value_options, name)) {
            if (equals != std::string::npos) {
                parsed.values[name] = argument.substr(equals + 1);
            } else if (k + 1 < given.size() && given[k + 1].rfind("--", 0) == 0) {
                // "--csv --log" is a forgotten value, not a file named "--log".
                why = name + " needs a value, and \"" + given[k + 1] +
                      "\" is an option (for a file of that name write " + name + "=" +
                      given[k + 1] + ")";
                return false;
            } else if (k + 1 < given.size()) {
                // The increment consumes the value, so the loop does not meet it again as a
                // positional argument. A single dash is let through: "--momentum -1" arrives as
                // "-1" and is left to the range check.
                parsed.values[name] = given[++k];
            } else {
                why = name + " needs a value";
                return false;
            }
            // Catches both "--csv=" and an empty word after "--csv", so a successful parse never
            // leaves an empty value behind.
            if (parsed.values[name].empty()) {
                why = name + " needs a value";
                return false;
            }
        } else if (listed(flag_options, argument)) {
            parsed.flags.push_back(argument);
        } else {
            why = "unknown option \"" + argument + "\"";
            return false;
        }
    }
    return true;
}

// The end pointer must reach the terminator, so "12x" is refused. strtol turns a number too large
// for long into LONG_MAX, which the range check refuses for any smaller high. value is overwritten
// even when the result is false.
bool whole_number(const std::string &text, long low, long high, long &value) {
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

// Both names must be among the value options given to parse_arguments, or it would refuse them
// before set_learning_parameters could read them.
std::vector<std::string> with_learning_options(std::vector<std::string> options) {
    options.emplace_back("--rate");
    options.emplace_back("--momentum");
    return options;
}

namespace {

// The float nearest to the decimal (or hexadecimal) number `text`, which
// must be all of the text. strtof rounds correctly to nearest.
bool float_number(const std::string &text, float &value) {
    // strtof would skip leading white space and accept " 0.5", so it is turned away first. Words
    // such as "nan" and "inf" do parse, and are left to the caller's range check.
    if (text.empty() || is_white_space(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char *end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return *end == '\0';
}

} // namespace

// An option not given means the program's default, not the value now in the global. The globals
// are assigned only after both numbers pass, so a refusal leaves them as they were.
bool set_learning_parameters(const arguments &args, std::string &why) {
    float rate = program_learn_rate;
    float momentum_value = program_momentum;
    const bool rate_read =
        args.values.count("--rate") == 0 || float_number(args.value("--rate"), rate);
    const bool momentum_read = args.values.count("--momentum") == 0 ||
                               float_number(args.value("--momentum"), momentum_value);
    if (!rate_read || !momentum_read || !learning_parameters_admitted(rate, momentum_value)) {
        // Written as a negated range so that a NaN, for which every comparison is false, counts as
        // a bad rate. If both options are wrong, only the rate is reported.
        why = !rate_read || !(rate > 0.0f && rate <= most_learn_rate)
                  ? "--rate takes a number above 0 and at most " +
                        shortest_decimal(most_learn_rate) + " (kerno: 0.5)"
                  : "--momentum takes a number from 0 up to, not including, 1 (kerno: 0.9)";
        return false;
    }
    learn_rate = rate;
    momentum = momentum_value;
    return true;
}

std::string shortest_decimal(float value) {
    char text[48];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        // Nine digits always read back as the same float.
        if (digits == 9 || std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

// An empty result means both parameters are the defaults. Exact comparison works because
// set_learning_parameters copies those same constants when the options are absent.
std::string learning_parameters_note() {
    if (learn_rate == program_learn_rate && momentum == program_momentum) {
        return "";
    }
    return "rate " + shortest_decimal(learn_rate) + ", momentum " + shortest_decimal(momentum) +
           " (kerno trains with 0.5 and 0.9)";
}

// status is written only on failure, when the message has already been printed.
bool load_definition(const std::string &path, int &status) {
    const definition_report report = check_definition(path);
    if (!report.opened) {
        status = problem("cannot open the definition file \"" + printable(path) + "\"");
        return false;
    }
    if (!report.read) {
        status = problem(printable(path) + ": kerno refuses this file: " + report.kerno_message);
        return false;
    }
    return true;
}

// why completes the sentence after "so" in the message. train is tested only after the load has
// succeeded, since before that it need not describe this file.
bool load_definition_with_targets(const std::string &path, const char *why, int &status) {
    if (!load_definition(path, status)) {
        return false;
    }
    if (train != 1) {
        status = problem(printable(path) + ": the type word is not \"train\", so " + why);
        return false;
    }
    return true;
}

// An empty result means the file was opened and read; whether its contents suit the network is a
// separate question, which load_exact_weights puts to weights_fit.
std::string unreadable_weights(const weights_report &report, const std::string &path) {
    if (!report.opened) {
        return "cannot open the weights file \"" + printable(path) + "\"";
    }
    if (report.read_failed_at >= 0) {
        std::string why = describe_weights_problems(report);
        // pop_back needs a non-empty description. It drops the last character, and problem adds
        // the line end itself.
        why.pop_back();
        return "cannot read the weights file \"" + printable(path) + "\": " + why;
    }
    return "";
}

bool load_exact_weights(const std::string &path, int &status) {
    const weights_report report = inspect_weights(path, true);
    if (const std::string why = unreadable_weights(report, path); !why.empty()) {
        status = problem(why);
        return false;
    }
    if (!weights_fit(report)) {
        std::string why = describe_weights_problems(report);
        why.pop_back();
        status = problem(printable(path) + " does not hold exactly the network's weights:\n" + why);
        return false;
    }
    return true;
}

bool write_output(const std::string &path, const std::string &contents) {
    // A regular file is replaced whole, as kerno saves weights: until the new
    // file is complete the old one stays as it was. Files get the host's line
    // ends; standard output, like kerno's console, gets the bytes as they are.
    const bool to_standard_output = path == "-";
    platform::stream *file = to_standard_output ? platform::standard_output_as_file()
                                                : platform::open_for_replacing(path.c_str());
    if (file == nullptr) {
        problem("cannot open \"" + printable(path) + "\" for writing");
        return false;
    }
    if (to_standard_output) {
        platform::write_bytes(file, contents.data(), contents.size());
    } else {
        write_text(file, contents.data(), contents.size());
    }
    // The write calls above are not checked one by one; the verdict on the whole output comes from
    // here, for standard output too. Every outcome but failed returns within the switch, and
    // failed drops to the general message below, which makes no promise about the old file.
    switch (platform::finish_writing(file)) {
    case platform::write_end::complete:
        return true;
    case platform::write_end::no_room_old_file_kept:
        problem("no room on the disk for \"" + printable(path) + "\"; the old file was kept");
        return false;
    case platform::write_end::permissions_not_kept:
        problem("the new \"" + printable(path) +
                "\" could not be given the old file's owner and permissions; the old file was "
                "kept");
        return false;
    case platform::write_end::attributes_not_kept:
        problem("the new \"" + printable(path) +
                "\" could not be given the old file's access list and extended attributes; the "
                "old file was kept");
        return false;
    case platform::write_end::replace_refused:
        problem("the system refused to replace \"" + printable(path) +
                "\" with the new file; the old file was kept");
        return false;
    case platform::write_end::failed:
        break;
    }
    problem(to_standard_output ? std::string("cannot write to standard output")
                               : "cannot write \"" + printable(path) + "\" completely");
    return false;
}

bool goes_to_standard_output(const std::string &path) {
    return path == "-" || (!path.empty() && platform::is_standard_output(path.c_str()));
}

// With output_taken the report goes to standard error, so that it does not mix with data already
// bound for standard output. Otherwise write_output has printed any failure, and only the status
// is left to pass on.
int write_report(const std::string &report, bool output_taken) {
    if (output_taken) {
        std::fputs(report.c_str(), stderr);
        return status_ok;
    }
    return write_output("-", report) ? status_ok : status_problem;
}

std::string weights_text() {
    std::string text;
    // The lambda captures nothing and reaches the string through context. Pieces are appended by
    // length, so they need no terminator.
    write_weights_text(
        [](void *context, const char *piece, std::size_t length) {
            static_cast<std::string *>(context)->append(piece, length);
        },
        &text);
    return text;
}

} // namespace kerno::tool

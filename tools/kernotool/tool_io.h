// What every subcommand shares: its arguments, its messages and exit status,
// loading the two input files, and the one place where output is written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "weights_check.h"

namespace kerno::tool {

inline constexpr int status_ok = 0;
inline constexpr int status_problem = 1;
inline constexpr int status_usage = 2;

// "kernotool: message" on standard error, then the subcommand's help.
int usage_error(const std::string &message, const char *help);
// "kernotool: message" on standard error.
int problem(const std::string &message);
void note(const std::string &message);

// Options that take a value ("--csv FILE" or "--csv=FILE") and options that
// are flags; anything else is positional ("-" included). Returns false and
// says why in `why` for an unknown option or a value that is missing; a word
// starting with "--" is never taken as the value of the option before it
// (only "--csv=--log" names such a file).
struct arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    bool has(const std::string &flag) const;
    std::string value(const std::string &option, const std::string &fallback = "") const;
};
bool parse_arguments(const std::vector<std::string> &given,
                     const std::vector<std::string> &value_options,
                     const std::vector<std::string> &flag_options, arguments &parsed,
                     std::string &why);

// A whole number in [low, high] from `text`; false when it is not one.
bool whole_number(const std::string &text, long low, long high, long &value);

// The learning rate and momentum of a tool run: "--rate R" and "--momentum M",
// the options every subcommand that may train takes. `options` with the two
// appended, for parse_arguments.
std::vector<std::string> with_learning_options(std::vector<std::string> options);
// Reads the two options (each the float nearest to the number as typed), and
// when both are admitted sets kerno::learn_rate and kerno::momentum to them
// (the program's 0.5 and 0.9 when not given). Otherwise says why, naming the
// admitted range, and leaves the state alone.
bool set_learning_parameters(const arguments &args, std::string &why);
// A float in the fewest significant digits (up to nine) that read back as
// exactly that float: 0.5, 0.25, 0.9 (the float nearest to 0.9), 16.
std::string shortest_decimal(float value);
// Empty while the run learns with kerno's rate and momentum; otherwise, e.g.,
// "rate 0.25, momentum 0.5 (kerno trains with 0.5 and 0.9)".
std::string learning_parameters_note();

// Reads a definition once, as kerno does; on failure says why (status 1).
bool load_definition(const std::string &path, int &status);
// The same for a definition that must carry targets (type word "train");
// `why` ends the message when it does not.
bool load_definition_with_targets(const std::string &path, const char *why, int &status);
// Loads a weights file that must hold exactly the network's weights, whole;
// otherwise says what is wrong (status 1).
bool load_exact_weights(const std::string &path, int &status);
// What to say where kerno could not open or read a weights file (kerno stops
// as for a missing file), or empty where it read the file.
std::string unreadable_weights(const weights_report &report, const std::string &path);

// Every file the tool writes goes through here: "-" is standard output, a
// regular file is replaced whole or not at all. A failed write is a message on
// standard error, and false.
bool write_output(const std::string &path, const std::string &contents);
// Whether an output named `path` lands on standard output: "-", or a name of
// the same file (/dev/stdout, /dev/fd/1, the file it is redirected to). A
// subcommand whose chart or table goes there sends its report to standard
// error instead, so as not to spoil it.
bool goes_to_standard_output(const std::string &path);
// The report: on standard output, or on standard error when `output_taken`.
int write_report(const std::string &report, bool output_taken);

// The weights file as kerno writes it, by kerno's own writer ("%f " values;
// line ends are the writer's).
std::string weights_text();

} // namespace kerno::tool

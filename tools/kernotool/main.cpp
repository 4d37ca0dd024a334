// kernotool: the companion of kerno, built from the same engine. Subcommands
// check a definition file, write seeded starting weights, train without the
// dialogue to plot the learning curve, and export a trained network as C.
// Exit status: 0 success, 1 a problem found, 2 wrong usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "curve.h"
#include "definition_check.h"
#include "definition_reader.h"
#include "export_c.h"
#include "generator.h"
#include "network_state.h"
#include "platform.h"
#include "training_loop.h"
#include "weights_file.h"

namespace {

using namespace kerno;
using namespace kerno::tool;

constexpr int status_ok = 0;
constexpr int status_problem = 1;
constexpr int status_usage = 2;

const char *const main_help = R"(usage: kernotool SUBCOMMAND [ARGUMENTS]

The companion tool of kerno, built from the same engine.

subcommands:
  check FILE.net                 tell how kerno reads a definition file and
                                 every problem found in it
  weights --seed N FILE.net      write starting weights for the network,
                                 drawn as kerno draws them, from seed N
  curve FILE.net WEIGHTS [--csv OUT.csv] [--svg OUT.svg]
                                 train as kerno does and write the error of
                                 every cycle
  export-c FILE.net WEIGHTS      write a C header that computes the network

"kernotool SUBCOMMAND --help" describes one subcommand;
"kernotool --version" prints the version.
Exit status: 0 success, 1 a problem found, 2 wrong usage.
)";

const char *const check_help = R"(usage: kernotool check FILE.net

Reads FILE.net exactly as kerno would and tells what it saw: the three
layers, the number of examples and the type word, then every problem with
its line and column: a field that is not a number (it stays 0, and every
later number fails at the same place), a number with a leading zero read in
octal, the file ending before a pattern value, values left over after the
last one needed, a refusal kerno would make, and a target outside 0 to 1.
Exit status 0 when kerno reads the file as its author most likely meant, 1
otherwise (or when the file cannot be opened), 2 on wrong usage.
)";

const char *const weights_help = R"(usage: kernotool weights --seed N FILE.net

Writes to standard output a weights file for the network of FILE.net, drawn
exactly as kerno draws its starting weights (same generator, same order,
same values) but from the seed N (0 to 65535) instead of the clock. Load it
at kerno's first question to make a run repeatable.
)";

const char *const curve_help =
    R"(usage: kernotool curve FILE.net WEIGHTS [--csv OUT.csv] [--svg OUT.svg]

Loads WEIGHTS into the network of FILE.net (which must be of type "train")
and trains it as kerno does (same engine, same arithmetic, same stop rule),
without the dialogue. Writes the error of every cycle as CSV (cycle,error)
and as a line chart in a standalone SVG file, and prints the outcome. The
errors equal those kerno prints every 100 cycles for the same files.
)";

const char *const export_help = R"(usage: kernotool export-c FILE.net WEIGHTS

Loads WEIGHTS into the network of FILE.net and writes to standard output a
self-contained C header: the weights as constants and a function
kerno_network_outputs(inputs, outputs) that computes the output activations
for an input pattern with exactly the program's forward-pass arithmetic.
Compile it with -ffp-contract=off and link with -lm.
)";

int usage_error(const std::string &message, const char *help) {
    std::fprintf(stderr, "kernotool: %s\n\n%s", message.c_str(), help);
    return status_usage;
}

int problem(const std::string &message) {
    std::fprintf(stderr, "kernotool: %s\n", message.c_str());
    return status_problem;
}

bool asks_for_help(const std::vector<std::string> &arguments) {
    for (const std::string &argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

// Reads a definition as kerno does; on failure says why and returns false.
bool load_definition(const std::string &path, int &status) {
    const definition_report report = check_definition(path);
    if (!report.opened) {
        status = problem("cannot open the definition file \"" + path + "\"");
        return false;
    }
    if (!report.read) {
        status = problem(path + ": kerno refuses this file: " + report.kerno_message);
        return false;
    }
    return true;
}

bool load_weights_into(const std::string &path, int &status) {
    if (!load_weights(path.c_str())) {
        status = problem("cannot open the weights file \"" + path + "\"");
        return false;
    }
    return true;
}

int run_check(const std::vector<std::string> &arguments) {
    if (arguments.size() != 1) {
        return usage_error("check takes one definition file", check_help);
    }
    const std::string &path = arguments[0];
    const definition_report report = check_definition(path);
    if (!report.opened) {
        return problem("cannot open the definition file \"" + path + "\"");
    }
    std::printf("%s: %s\n", path.c_str(), describe_layers().c_str());
    const int examples = num_of_train_egs > 0 ? num_of_train_egs : 0;
    if (report.type_word_read) {
        std::printf("%s: %d example%s, type word \"%s\": %s\n", path.c_str(), examples,
                    examples == 1 ? "" : "s", report.type_word.c_str(),
                    train == 1 ? "kerno trains this network"
                               : "kerno only runs this network, without targets or training");
    } else {
        std::printf("%s: %d example%s, no type word\n", path.c_str(), examples,
                    examples == 1 ? "" : "s");
    }
    for (const finding &each : report.problems) {
        if (each.line > 0) {
            std::printf("%s:%lld:%lld: %s\n", path.c_str(), each.line, each.column,
                        each.text.c_str());
        } else {
            std::printf("%s: %s\n", path.c_str(), each.text.c_str());
        }
    }
    if (report.problems.empty()) {
        std::printf("%s: no problems found\n", path.c_str());
        return status_ok;
    }
    std::printf("%s: %zu problem%s found\n", path.c_str(), report.problems.size(),
                report.problems.size() == 1 ? "" : "s");
    return status_problem;
}

int run_weights(const std::vector<std::string> &arguments) {
    std::string seed_text;
    std::string path;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k] == "--seed" && k + 1 < arguments.size()) {
            seed_text = arguments[++k];
        } else if (arguments[k].rfind("--seed=", 0) == 0) {
            seed_text = arguments[k].substr(7);
        } else if (path.empty() && arguments[k].rfind("--", 0) != 0) {
            path = arguments[k];
        } else {
            return usage_error("unexpected argument \"" + arguments[k] + "\"", weights_help);
        }
    }
    char *end = nullptr;
    const long seed = seed_text.empty() ? -1 : std::strtol(seed_text.c_str(), &end, 10);
    if (seed_text.empty() || *end != '\0' || seed < 0 || seed > 65535) {
        return usage_error("weights needs --seed N with N from 0 to 65535", weights_help);
    }
    if (path.empty()) {
        return usage_error("weights needs a definition file", weights_help);
    }
    int status = status_ok;
    if (!load_definition(path, status)) {
        return status;
    }
    seed_generator(static_cast<unsigned>(seed));
    draw_initial_weights();
    // The same writer as kerno's, so the layout and line breaks are the same.
    if (!write_weights(platform::standard_output_as_file())) {
        return problem("cannot write the weights to standard output");
    }
    return status_ok;
}

struct curve_options {
    std::string definition, weights, csv, svg;
};

bool write_file(const std::string &path, const std::string &contents) {
    std::ofstream file(path, std::ios::binary);
    file << contents;
    file.close();
    return static_cast<bool>(file);
}

int run_curve(const std::vector<std::string> &arguments) {
    curve_options options;
    std::vector<std::string> positional;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if ((arguments[k] == "--csv" || arguments[k] == "--svg") && k + 1 < arguments.size()) {
            (arguments[k] == "--csv" ? options.csv : options.svg) = arguments[k + 1];
            ++k;
        } else if (arguments[k].rfind("--", 0) == 0) {
            return usage_error("unknown option \"" + arguments[k] + "\"", curve_help);
        } else {
            positional.push_back(arguments[k]);
        }
    }
    if (positional.size() != 2) {
        return usage_error("curve takes a definition file and a weights file", curve_help);
    }
    int status = status_ok;
    if (!load_definition(positional[0], status) || !load_weights_into(positional[1], status)) {
        return status;
    }
    if (train != 1) {
        return problem(positional[0] + ": the type word is not \"train\", so there is nothing "
                                       "to train");
    }
    std::vector<float> errors;
    errors.reserve(num_of_learn_cycles);
    const int completed_at = train_until_done(
        [](void *context, int, float cycle_error, bool) {
            static_cast<std::vector<float> *>(context)->push_back(cycle_error);
        },
        &errors);
    if (!options.csv.empty() && !write_file(options.csv, curve_csv(errors))) {
        return problem("cannot write \"" + options.csv + "\"");
    }
    if (!options.svg.empty() && !write_file(options.svg, curve_svg(errors, positional[0]))) {
        return problem("cannot write \"" + options.svg + "\"");
    }
    if (completed_at > 0) {
        std::printf("Training completed at %d cycles.\nLeast squared error = %f.\n", completed_at,
                    static_cast<double>(error));
    } else {
        std::printf("Training stopped at %d learning cycles.\nTraining set NOT learnt.\n"
                    "Last error = %f.\n",
                    num_of_learn_cycles, static_cast<double>(error));
    }
    return status_ok;
}

int run_export(const std::vector<std::string> &arguments) {
    if (arguments.size() != 2) {
        return usage_error("export-c takes a definition file and a weights file", export_help);
    }
    int status = status_ok;
    if (!load_definition(arguments[0], status) || !load_weights_into(arguments[1], status)) {
        return status;
    }
    const std::string header = export_c_header(arguments[0]);
    if (std::fwrite(header.data(), 1, header.size(), stdout) != header.size() ||
        std::fflush(stdout) != 0) {
        return problem("cannot write the header to standard output");
    }
    return status_ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        return usage_error("a subcommand is needed", main_help);
    }
    const std::string command = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(main_help, stdout);
        return status_ok;
    }
    if (command == "--version") {
        std::fputs("kernotool (The Kerno) " KERNO_VERSION "\n", stdout);
        return status_ok;
    }
    const struct {
        const char *name;
        const char *help;
        int (*run)(const std::vector<std::string> &arguments);
    } subcommands[] = {{"check", check_help, run_check},
                       {"weights", weights_help, run_weights},
                       {"curve", curve_help, run_curve},
                       {"export-c", export_help, run_export}};
    for (const auto &subcommand : subcommands) {
        if (command == subcommand.name) {
            if (asks_for_help(arguments)) {
                std::fputs(subcommand.help, stdout);
                return status_ok;
            }
            return subcommand.run(arguments);
        }
    }
    return usage_error("unknown subcommand \"" + command + "\"", main_help);
}

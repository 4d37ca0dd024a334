// kernotool: the companion of kerno, built from the same engine. Subcommands
// check a definition file, write seeded starting weights, train without the
// dialogue to plot the learning curve, and export a trained network as C.
// Exit status: 0 success, 1 a problem found, 2 wrong usage.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "curve.h"
#include "definition_check.h"
#include "engine/forward_pass.h"
#include "engine/generator.h"
#include "engine/network_state.h"
#include "engine/starting_weights.h"
#include "export_c.h"
#include "held_out.h"
#include "platform/platform.h"
#include "show.h"
#include "sweep.h"
#include "tool_io.h"
#include "trace.h"
#include "weights_check.h"

namespace {

using namespace kerno;
using namespace kerno::tool;

const char *const main_help = R"(usage: kernotool SUBCOMMAND [ARGUMENTS]

The companion tool of kerno, built from the same engine.

subcommands:
  check FILE.net [--weights WEIGHTS]
                                 tell how kerno reads a definition file and
                                 every problem found in it
  weights --seed N FILE.net      write starting weights for the network,
                                 drawn as kerno draws them, from seed N
  curve FILE.net WEIGHTS... [--csv OUT.csv] [--svg OUT.svg] [--log]
        [--save OUT.wts] [--seed N] [--cycles N] [--stop E]
        [--rate R] [--momentum M]
                                 train as kerno does and write the error of
                                 every cycle
  export-c FILE.net WEIGHTS [--prefix NAME]
                                 write a C header that computes the network
  show FILE.net WEIGHTS [--svg OUT.svg] [--rate R] [--momentum M]
                                 what the network learnt: its weights and
                                 every example's activations
  test FILE.net WEIGHTS [--rate R] [--momentum M]
                                 outputs beside targets for held-out examples
  sweep FILE.net --seeds A-B [--svg OUT.svg] [--jobs N] [--cycles N]
        [--stop E] [--rate R] [--momentum M]
                                 train from each seed's starting weights and
                                 tell how many learnt and how fast
  trace FILE.net WEIGHTS [--cycle N] [--example K] [--weight FROM-TO]
        [--node N] [--rate R] [--momentum M]
                                 one learning cycle step by step, every
                                 number as the program stores it

"kernotool help SUBCOMMAND" or "kernotool SUBCOMMAND --help" describes one
subcommand. A file name "-" means standard output. --rate R and --momentum M
set the learning rate (0 < R <= 16) and the momentum (0 <= M < 1) of the
cycles a subcommand runs, instead of kerno's 0.5 and 0.9.
"kernotool --version" prints the version.
Exit status: 0 success, 1 a problem found, 2 wrong usage.
)";

const char *const check_help = R"(usage: kernotool check FILE.net [--weights WEIGHTS]

Reads FILE.net exactly as kerno would and tells what it saw: the three
layers, the number of examples and the type word, then every problem with
its line and column: a field that is not a number (it stays 0, and every
later number fails at the same place), a number with a leading zero read in
octal, a pattern row with a value missing or one too many, the file ending
before a pattern value, values left over after the last one needed, a
refusal kerno would make, an empty layer, a negative number of examples, an
input that is not finite and a target outside 0 to 1. Notes (such as a
description after the last value that starts with a number) are harmless.
With --weights, also says whether WEIGHTS holds exactly the network's number
of weights, and where it does not.
Exit status 0 when kerno reads the files as their author most likely meant,
1 otherwise (or when a file cannot be opened), 2 on wrong usage.
)";

const char *const weights_help = R"(usage: kernotool weights --seed N FILE.net

Writes to standard output a weights file for the network of FILE.net, drawn
exactly as kerno draws its starting weights (same generator, same order,
same values) but from the seed N (0 to 65535) instead of the clock. Load it
at kerno's first question to make a run repeatable.
)";

const char *const curve_help =
    R"(usage: kernotool curve FILE.net WEIGHTS... [--csv OUT.csv] [--svg OUT.svg] [--log]
                      [--save OUT.wts] [--seed N] [--cycles N] [--stop E]
                      [--rate R] [--momentum M]

Loads WEIGHTS into the network of FILE.net (which must be of type "train")
and trains it as kerno does (same engine, same arithmetic, same stop rule),
without the dialogue. Writes the error of every cycle as CSV (cycle,error)
and as a line chart in a standalone SVG file, and prints the outcome. The
errors equal those kerno prints every 100 cycles for the same files.
  several WEIGHTS   one curve each, in one chart, to compare starting points
  --log             the error axis on a log scale
  --save OUT.wts    write the trained weights (one WEIGHTS only)
  --seed N          a weights file holding fewer numbers than the network's
                    weights leaves the rest at their starting values, as in
                    kerno; those are drawn from seed N (default 0)
  --cycles N        at most N cycles (kerno: 10000)
  --stop E          done when a cycle's error is below E (kerno: 0.2)
  --rate R          learning rate R, above 0 and at most 16 (kerno: 0.5)
  --momentum M      momentum M, from 0 up to, not including, 1 (kerno: 0.9)
Each of R and M is stored as the float nearest to the number typed, and
printed back in the fewest digits that read back as that float.
The chart, the CSV and the text say when --cycles, --stop, --rate or
--momentum differ from kerno's.
)";

const char *const export_help = R"(usage: kernotool export-c FILE.net WEIGHTS [--prefix NAME]

Loads WEIGHTS into the network of FILE.net and writes to standard output a
self-contained C header: the weights as constants and a function
kerno_network_outputs(inputs, outputs) that computes the output activations
for an input pattern with exactly the program's forward-pass arithmetic.
WEIGHTS must hold exactly the network's number of weights. --prefix NAME (a
C identifier) names everything NAME_... and NAME_INPUTS instead of kerno_...
and KERNO_INPUTS, so that several networks can live in one program.
Compile it with -ffp-contract=off and link with -lm.
)";

const char *const show_help =
    R"(usage: kernotool show FILE.net WEIGHTS [--svg OUT.svg] [--rate R] [--momentum M]

Loads WEIGHTS (exactly the network's number of weights) into the network of
FILE.net, runs every example forward with the program's arithmetic and shows
what the network learnt: both weight blocks, and for every example the
hidden and output activations with its targets beside the outputs. Writes
the text to standard output; --svg draws the weights as Hinton diagrams
(square area for magnitude, white positive, black negative) and the
activations as a grid shaded from white (0) to black (1).
--rate and --momentum are taken as by curve; show runs no learning cycle, so
they change nothing here.
)";

const char *const test_help = R"(usage: kernotool test FILE.net WEIGHTS [--rate R] [--momentum M]

Runs the network of WEIGHTS on the examples of FILE.net, a definition whose
patterns carry targets (type word "train"), typically examples held out of
training. Reports for every example the outputs beside the targets and the
squared error, and their sum (kerno's error measure). Where every example's
targets are one-hot (one above 0.5, the rest below), also the winning output
node, the accuracy and a confusion table.
--rate and --momentum are taken as by curve; test runs no learning cycle, so
they change nothing here.
)";

const char *const sweep_help =
    R"(usage: kernotool sweep FILE.net --seeds A-B [--svg OUT.svg] [--jobs N]
                      [--cycles N] [--stop E] [--rate R] [--momentum M]

Trains the network of FILE.net (type "train") once for every seed from A to
B (0 to 65535), each time from the starting weights kerno draws when the low
16 bits of its clock are that seed, with the same engine and stop rule.
Reports how many runs learnt, the cycles they took (min, median, max), the
final errors, a histogram of the cycles and the seeds that did not learn;
--svg writes the histogram as a chart. The runs share N processes (default:
the machine's cores); the figures do not depend on N. --cycles, --stop,
--rate and --momentum are as for curve.
)";

const char *const trace_help =
    R"(usage: kernotool trace FILE.net WEIGHTS [--cycle N] [--example K]
                      [--weight FROM-TO] [--node N] [--rate R] [--momentum M]

Loads WEIGHTS (exactly the network's number of weights) into the network of
FILE.net (type "train"), trains N - 1 cycles as kerno does, momentum
included, and prints cycle N (default 1) step by step, in the notation of
the manual's chapter on how the network learns: for every example, each
hidden and output node's net input as its sum of weight * activation terms
with the numbers written in, and its sigmoid; each output and hidden node's
error terms; each weight's gradient summed over the examples, its change
rate * g + momentum * previous change, and its new value; and the error sum
E of the cycle. Every number is the float the program stores, printed "%f"
as kerno prints, followed in brackets by the fewest digits that read back
as that float wherever six decimals do not; the trace is checked against the
engine's own cycle before it is printed. Plain text, for a terminal or paper.
  --cycle N         the cycle to trace, 1 to 10000; kerno must not have
                    completed its training before it
  --example K       the forward pass and error terms of example K only
                    (the gradients are still summed over every example)
  --weight FROM-TO  follow one weight: its gradient term by term (each
                    example's term and the running sum), change, new weight
  --node N          follow one node: its net input, its error terms, the
                    weights into and out of it
  --rate R, --momentum M
                    as for curve (kerno: 0.5 and 0.9)
)";

bool parse_stop_rule(const arguments &args, stop_rule &rule, std::string &why) {
    long cycles = rule.cycles;
    if (!whole_number(args.value("--cycles", std::to_string(cycles)), 1, 1000000, cycles)) {
        why = "--cycles takes a number from 1 to 1000000";
        return false;
    }
    rule.cycles = static_cast<int>(cycles);
    if (args.values.count("--stop") != 0) {
        char *end = nullptr;
        const std::string text = args.value("--stop");
        rule.stop = std::strtof(text.c_str(), &end);
        if (*end != '\0' || !(rule.stop > 0.0f) || !std::isfinite(rule.stop)) {
            why = "--stop takes a positive number";
            return false;
        }
    }
    return true;
}

// show and test run the network forward only: the options are taken, so that
// one set serves every subcommand, but a given one is said to change nothing.
void note_learning_options_unused(const arguments &args, const char *subcommand) {
    if (args.values.count("--rate") != 0 || args.values.count("--momentum") != 0) {
        note(std::string(subcommand) +
             " runs no learning cycle: --rate and --momentum change nothing here");
    }
}

int run_check(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(given, {"--weights"}, {}, args, why)) {
        return usage_error(why, check_help);
    }
    if (args.positional.size() != 1) {
        return usage_error("check takes one definition file", check_help);
    }
    const std::string path = args.positional[0];
    const std::string shown = printable(path);
    const definition_report report = check_definition(path);
    if (!report.opened) {
        return problem("cannot open the definition file \"" + shown + "\"");
    }
    std::string out = shown + ": " + describe_layers() + "\n";
    const int examples = num_of_train_egs > 0 ? num_of_train_egs : 0;
    const std::string counted = std::to_string(examples) + " example" + (examples == 1 ? "" : "s");
    if (report.type_word_read) {
        out += shown + ": " + counted + ", type word \"" + report.type_word + "\": " +
               (train == 1 ? "kerno trains this network"
                           : "kerno only runs this network, without targets or training") +
               "\n";
    } else {
        out += shown + ": " + counted + ", no type word\n";
    }
    std::size_t problems = 0;
    for (const finding &each : report.problems) {
        const std::string text = (each.note ? "note: " : "") + each.text;
        out += each.line > 0 ? shown + ":" + std::to_string(each.line) + ":" +
                                   std::to_string(each.column) + ": " + text + "\n"
                             : shown + ": " + text + "\n";
        problems += each.note ? 0 : 1;
    }
    if (args.values.count("--weights") != 0) {
        const std::string weights = args.value("--weights");
        if (!report.read) {
            out += printable(weights) + ": not checked, as kerno refuses the definition\n";
            ++problems;
        } else {
            const weights_report fit = inspect_weights(weights);
            if (!fit.opened) {
                out += printable(weights) + ": cannot be opened\n";
                ++problems;
            } else if (weights_fit(fit)) {
                out += printable(weights) + ": holds exactly the network's " +
                       std::to_string(fit.expected) + " weights\n";
            } else {
                const std::string lines = describe_weights_problems(fit);
                for (std::size_t from = 0; from < lines.size();) {
                    const std::size_t end = lines.find('\n', from);
                    out += printable(weights) + ": " + lines.substr(from, end - from) + "\n";
                    from = end + 1;
                    ++problems;
                }
            }
        }
    }
    if (problems == 0) {
        out += shown + ": no problems found\n";
    } else {
        out += shown + ": " + std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") +
               " found\n";
    }
    if (!write_output("-", out)) {
        return status_problem;
    }
    return problems == 0 ? status_ok : status_problem;
}

int run_weights(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(given, {"--seed"}, {}, args, why)) {
        return usage_error(why, weights_help);
    }
    long seed = 0;
    if (!whole_number(args.value("--seed"), 0, 65535, seed)) {
        return usage_error("weights needs --seed N with N from 0 to 65535", weights_help);
    }
    if (args.positional.size() != 1) {
        return usage_error("weights needs one definition file", weights_help);
    }
    int status = status_ok;
    if (!load_definition(args.positional[0], status)) {
        return status;
    }
    seed_generator(static_cast<unsigned>(seed));
    draw_initial_weights();
    return write_output("-", weights_text()) ? status_ok : status_problem;
}

int run_curve(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(
            given,
            with_learning_options({"--csv", "--svg", "--save", "--seed", "--cycles", "--stop"}),
            {"--log"}, args, why) ||
        !set_learning_parameters(args, why)) {
        return usage_error(why, curve_help);
    }
    if (args.positional.size() < 2) {
        return usage_error("curve takes a definition file and a weights file", curve_help);
    }
    const std::string definition = args.positional[0];
    const std::vector<std::string> starts(args.positional.begin() + 1, args.positional.end());
    chart about{definition, kernos_stop_rule(), args.has("--log")};
    long seed = 0;
    if (!whole_number(args.value("--seed", "0"), 0, 65535, seed)) {
        return usage_error("--seed takes a number from 0 to 65535", curve_help);
    }
    if (!parse_stop_rule(args, about.rule, why)) {
        return usage_error(why, curve_help);
    }
    if (args.values.count("--save") != 0 && starts.size() != 1) {
        return usage_error("--save needs exactly one weights file", curve_help);
    }
    int status = status_ok;
    if (!load_definition(definition, status)) {
        return status;
    }
    if (train != 1) {
        return problem(printable(definition) +
                       ": the type word is not \"train\", so there is nothing to train");
    }
    std::vector<curve> curves;
    std::string outcomes;
    for (const std::string &start : starts) {
        // As kerno: starting weights drawn first, the file's numbers over them.
        std::memset(old_weight_diff, 0, sizeof old_weight_diff);
        seed_generator(static_cast<unsigned>(seed));
        draw_initial_weights();
        const weights_report fit = inspect_weights(start, true);
        if (!fit.opened) {
            return problem("cannot open the weights file \"" + printable(start) + "\"");
        }
        if (!weights_fit(fit)) {
            std::string why_not = describe_weights_problems(fit);
            why_not.pop_back();
            note(printable(start) + ": " + why_not +
                 (fit.numbers < fit.expected
                      ? " (starting values drawn from seed " + std::to_string(seed) + ")"
                      : ""));
        }
        curve run{start, {}, 0};
        run.completed_at = train_with(about.rule, &run.errors);
        curves.push_back(run);
        if (starts.size() > 1) {
            outcomes += printable(start) + ": ";
        }
        if (run.completed_at > 0) {
            outcomes +=
                "Training completed at " + std::to_string(run.completed_at) +
                " cycles.\nLeast squared error = " + format("%f", static_cast<double>(error)) +
                ".\n";
        } else {
            outcomes += "Training stopped at " + std::to_string(about.rule.cycles) +
                        " learning cycles.\nTraining set NOT learnt.\nLast error = " +
                        format("%f", static_cast<double>(error)) + ".\n";
        }
    }
    const std::string differences = differences_from_kerno(about.rule);
    if (!differences.empty()) {
        outcomes += "Not kerno's run: " + differences + ".\n";
    }
    if (args.values.count("--save") != 0 && !write_output(args.value("--save"), weights_text())) {
        return status_problem;
    }
    if (args.values.count("--csv") != 0 &&
        !write_output(args.value("--csv"), curve_csv(curves, about))) {
        return status_problem;
    }
    if (args.values.count("--svg") != 0 &&
        !write_output(args.value("--svg"), curve_svg(curves, about))) {
        return status_problem;
    }
    // With a chart or table on standard output, the outcome goes to standard
    // error so as not to spoil it.
    const bool output_taken =
        args.value("--csv") == "-" || args.value("--svg") == "-" || args.value("--save") == "-";
    if (output_taken) {
        std::fputs(outcomes.c_str(), stderr);
        return status_ok;
    }
    return write_output("-", outcomes) ? status_ok : status_problem;
}

// Definition and exactly fitting weights, every example run forward.
bool load_and_run(const std::string &definition, const std::string &weights, int &status) {
    if (!load_definition(definition, status) || !load_exact_weights(weights, status)) {
        return false;
    }
    forward_pass_all_examples();
    return true;
}

int run_show(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(given, with_learning_options({"--svg"}), {}, args, why) ||
        !set_learning_parameters(args, why)) {
        return usage_error(why, show_help);
    }
    note_learning_options_unused(args, "show");
    if (args.positional.size() != 2) {
        return usage_error("show takes a definition file and a weights file", show_help);
    }
    int status = status_ok;
    if (!load_and_run(args.positional[0], args.positional[1], status)) {
        return status;
    }
    if (args.values.count("--svg") != 0 &&
        !write_output(args.value("--svg"), show_svg(args.positional[0]))) {
        return status_problem;
    }
    if (args.value("--svg") == "-") {
        return status_ok;
    }
    return write_output("-", show_text(printable(args.positional[0]))) ? status_ok : status_problem;
}

int run_test(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(given, with_learning_options({}), {}, args, why) ||
        !set_learning_parameters(args, why)) {
        return usage_error(why, test_help);
    }
    note_learning_options_unused(args, "test");
    if (args.positional.size() != 2) {
        return usage_error("test takes a definition file and a weights file", test_help);
    }
    int status = status_ok;
    if (!load_and_run(args.positional[0], args.positional[1], status)) {
        return status;
    }
    if (train != 1) {
        return problem(printable(args.positional[0]) +
                       ": the type word is not \"train\", so the patterns carry no targets");
    }
    return write_output("-", held_out_report(printable(args.positional[0]))) ? status_ok
                                                                             : status_problem;
}

int run_sweep(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(
            given, with_learning_options({"--seeds", "--svg", "--jobs", "--cycles", "--stop"}), {},
            args, why) ||
        !set_learning_parameters(args, why)) {
        return usage_error(why, sweep_help);
    }
    if (args.positional.size() != 1) {
        return usage_error("sweep takes one definition file", sweep_help);
    }
    const std::string seeds = args.value("--seeds");
    const std::size_t dash = seeds.find('-');
    long first = 0, last = 0;
    if (dash == std::string::npos || !whole_number(seeds.substr(0, dash), 0, 65535, first) ||
        !whole_number(seeds.substr(dash + 1), first, 65535, last)) {
        return usage_error("sweep needs --seeds A-B with 0 <= A <= B <= 65535", sweep_help);
    }
    long jobs = worker_processes_available();
    if (!whole_number(args.value("--jobs", std::to_string(jobs)), 1, 256, jobs)) {
        return usage_error("--jobs takes a number from 1 to 256", sweep_help);
    }
    stop_rule rule = kernos_stop_rule();
    if (!parse_stop_rule(args, rule, why)) {
        return usage_error(why, sweep_help);
    }
    const std::string definition = args.positional[0];
    int status = status_ok;
    if (!load_definition(definition, status)) {
        return status;
    }
    if (train != 1) {
        return problem(printable(definition) +
                       ": the type word is not \"train\", so there is nothing to train");
    }
    std::fflush(nullptr); // nothing buffered may be written twice by the workers
    std::vector<seed_run> runs;
    if (!sweep_seeds(static_cast<int>(first), static_cast<int>(last), static_cast<int>(jobs), rule,
                     runs)) {
        return problem("a worker process failed; no figures");
    }
    if (args.values.count("--svg") != 0 &&
        !write_output(args.value("--svg"), sweep_svg(runs, definition, rule))) {
        return status_problem;
    }
    const std::string summary = sweep_summary(runs, printable(definition), rule);
    if (args.value("--svg") == "-") {
        std::fputs(summary.c_str(), stderr);
        return status_ok;
    }
    return write_output("-", summary) ? status_ok : status_problem;
}

// "FROM-TO", two node numbers.
bool weight_named(const std::string &text, int &from, int &to) {
    const std::size_t dash = text.find('-');
    long first = 0, second = 0;
    if (dash == std::string::npos || !whole_number(text.substr(0, dash), 0, highest_node, first) ||
        !whole_number(text.substr(dash + 1), 0, highest_node, second)) {
        return false;
    }
    from = static_cast<int>(first);
    to = static_cast<int>(second);
    return true;
}

int run_trace(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(given,
                         with_learning_options({"--cycle", "--example", "--weight", "--node"}), {},
                         args, why) ||
        !set_learning_parameters(args, why)) {
        return usage_error(why, trace_help);
    }
    if (args.positional.size() != 2) {
        return usage_error("trace takes a definition file and a weights file", trace_help);
    }
    trace_request request;
    long number = 0;
    if (!whole_number(args.value("--cycle", "1"), 1, num_of_learn_cycles, number)) {
        return usage_error(
            "--cycle takes a number from 1 to " + std::to_string(num_of_learn_cycles), trace_help);
    }
    request.cycle = static_cast<int>(number);
    if (!whole_number(args.value("--example", "0"), args.values.count("--example") != 0 ? 1 : 0,
                      most_examples, number)) {
        return usage_error("--example takes an example number from 1", trace_help);
    }
    request.example = static_cast<int>(number);
    if (args.values.count("--weight") != 0 &&
        !weight_named(args.value("--weight"), request.weight_from, request.weight_to)) {
        return usage_error("--weight takes two node numbers, FROM-TO", trace_help);
    }
    if (args.values.count("--node") != 0) {
        if (!whole_number(args.value("--node"), 0, highest_node, number)) {
            return usage_error("--node takes a node number from 0 to 29", trace_help);
        }
        request.node = static_cast<int>(number);
    }
    if (request.weight_from >= 0 && request.node >= 0) {
        return usage_error("trace follows one weight or one node, not both", trace_help);
    }
    const std::string definition = printable(args.positional[0]);
    request.from_file = printable(args.positional[1]);
    int status = status_ok;
    if (!load_definition(args.positional[0], status) ||
        !load_exact_weights(args.positional[1], status)) {
        return status;
    }
    if (train != 1) {
        return problem(definition +
                       ": the type word is not \"train\", so there is nothing to train");
    }
    if (request.example > num_of_train_egs) {
        return problem(definition + " has " + std::to_string(num_of_train_egs) +
                       " examples: there is no example " + std::to_string(request.example));
    }
    auto layer = [](int node) {
        return node >= first_node_in_input && node <= last_node_in_input     ? 0
               : node >= first_node_in_hidden && node <= last_node_in_hidden ? 1
               : node >= first_node_in_output && node <= last_node_in_output ? 2
                                                                             : -1;
    };
    if (request.node >= 0 && layer(request.node) < 0) {
        return problem(definition + " has no node " + std::to_string(request.node) + " (" +
                       describe_layers() + ")");
    }
    if (request.weight_from >= 0 && !(layer(request.weight_from) >= 0 &&
                                      layer(request.weight_to) == layer(request.weight_from) + 1)) {
        return problem(definition + " has no weight from node " +
                       std::to_string(request.weight_from) + " to node " +
                       std::to_string(request.weight_to) + " (" + describe_layers() + ")");
    }
    std::string text;
    if (!trace_cycle(request, definition, text, why)) {
        return problem(why);
    }
    return write_output("-", text) ? status_ok : status_problem;
}

int run_export(const std::vector<std::string> &given) {
    arguments args;
    std::string why;
    if (!parse_arguments(given, {"--prefix"}, {}, args, why)) {
        return usage_error(why, export_help);
    }
    if (args.positional.size() != 2) {
        return usage_error("export-c takes a definition file and a weights file", export_help);
    }
    const std::string prefix = args.value("--prefix", "kerno");
    const bool identifier = !prefix.empty() && prefix.size() <= 32 &&
                            !(prefix[0] >= '0' && prefix[0] <= '9') &&
                            std::all_of(prefix.begin(), prefix.end(), [](char c) {
                                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                       (c >= '0' && c <= '9') || c == '_';
                            });
    if (!identifier) {
        return usage_error("--prefix takes a C identifier of at most 32 characters", export_help);
    }
    int status = status_ok;
    if (!load_definition(args.positional[0], status) ||
        !load_exact_weights(args.positional[1], status)) {
        return status;
    }
    return write_output("-", export_c_header(args.positional[0], prefix)) ? status_ok
                                                                          : status_problem;
}

struct subcommand {
    const char *name;
    const char *help;
    int (*run)(const std::vector<std::string> &arguments);
};

const subcommand subcommands[] = {
    {"check", check_help, run_check}, {"weights", weights_help, run_weights},
    {"curve", curve_help, run_curve}, {"export-c", export_help, run_export},
    {"show", show_help, run_show},    {"test", test_help, run_test},
    {"sweep", sweep_help, run_sweep}, {"trace", trace_help, run_trace}};

const subcommand *find_subcommand(const std::string &name) {
    for (const subcommand &each : subcommands) {
        if (name == each.name) {
            return &each;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        return usage_error("a subcommand is needed", main_help);
    }
    const std::string command = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        if (arguments.empty()) {
            return write_output("-", main_help) ? status_ok : status_problem;
        }
        const subcommand *asked = find_subcommand(arguments[0]);
        if (asked == nullptr || arguments.size() > 1) {
            return usage_error("no help on \"" + printable(arguments[0]) + "\"", main_help);
        }
        return write_output("-", asked->help) ? status_ok : status_problem;
    }
    if (command == "--version") {
        return write_output("-", "kernotool (The Kerno) " KERNO_VERSION "\n") ? status_ok
                                                                                : status_problem;
    }
    const subcommand *chosen = find_subcommand(command);
    if (chosen == nullptr) {
        return usage_error("unknown subcommand \"" + printable(command) + "\"", main_help);
    }
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](const std::string &a) { return a == "--help" || a == "-h"; })) {
        return write_output("-", chosen->help) ? status_ok : status_problem;
    }
    return chosen->run(arguments);
}

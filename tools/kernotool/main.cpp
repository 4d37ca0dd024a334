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
#include "engine/training_loop.h"
#include "export_c.h"
#include "held_out.h"
#include "pictures.h"
#include "platform/platform.h"
#include "show.h"
#include "sweep.h"
#include "tool_io.h"
#include "trace.h"
#include "weights_check.h"

namespace {

using namespace kerno;
using namespace kerno::tool;

// Turns a command line into one run of a kerno network and an exit status. main looks the first
// word up in a table and hands the remaining words to the function found there, which reads its
// options through open_subcommand, loads the network and writes text, CSV, SVG or C. The network
// lives in global engine state (weights, activations, error, layer bounds) and is not passed
// around, so order matters: the definition is loaded first, weights after it, and a forward pass
// comes before anything that reads activations. Options are checked before a network is loaded, so
// wrong usage ends a run before any work is done.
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
        [--test HELD.net] [--per-example] [--rate R] [--momentum M]
                                 train as kerno does and write the error of
                                 every cycle
  export-c FILE.net WEIGHTS [--prefix NAME]
                                 write a C header that computes the network
  show FILE.net WEIGHTS [--svg OUT.svg] [--grid WxH] [--diagram OUT.svg]
       [--example K] [--surface OUT.svg] [--at C1,C2,...]
       [--rate R] [--momentum M]
                                 what the network learnt: its weights and
                                 every example's activations, drawn as
                                 pictures, and snapshots of one run
  test FILE.net WEIGHTS [--rate R] [--momentum M]
                                 outputs beside targets for held-out examples
  sweep FILE.net --seeds A-B|A [--svg OUT.svg] [--csv OUT.csv] [--jobs N]
        [--rate R|R1,R2,...|A:B:N] [--momentum M|M1,M2,...|A:B:N]
        [--cycles N] [--stop E]
                                 train from each seed's starting weights and
                                 tell how many learnt and how fast; over
                                 many rates and momenta, a heat map of where
                                 learning works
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

// Printed for "check --help" and also after a wrong use of check, since open_subcommand passes the
// shape's help to usage_error. The other help texts serve both purposes in the same way.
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

// The seed range in this text is written out by hand; run_weights holds the same 0 to 65535 in its
// own check, so the two must change together.
const char *const weights_help = R"(usage: kernotool weights --seed N FILE.net

Writes to standard output a weights file for the network of FILE.net, drawn
exactly as kerno draws its starting weights (same generator, same order,
same values) but from the seed N (0 to 65535) instead of the clock. Load it
at kerno's first question to make a run repeatable.
)";

// The limits named here are enforced in different places: cycles and the stopping error in
// parse_stop_rule, the seed and the single file for --save in run_curve, rate and momentum through
// open_subcommand. A changed limit has to be changed here too.
const char *const curve_help =
    R"(usage: kernotool curve FILE.net WEIGHTS... [--csv OUT.csv] [--svg OUT.svg]
                      [--log] [--save OUT.wts] [--seed N] [--cycles N]
                      [--stop E] [--test HELD.net] [--per-example]
                      [--rate R] [--momentum M]

Loads WEIGHTS into the network of FILE.net (which must be of type "train")
and trains it as kerno does (same engine, same arithmetic, same stop rule),
without the dialogue. Writes the error of every cycle as CSV (cycle,error)
and as a line chart in a standalone SVG file, and prints the outcome. The
errors equal those kerno prints every 100 cycles for the same files. Every
chart marks the stopping error with a dashed line. A chart thins a curve of
more cycles than it has room for to each pixel column's lowest and highest
point; the CSV keeps every cycle.
  several WEIGHTS   one curve each, in one chart, to compare starting points
  --test HELD.net   also the error on the examples of HELD.net (a "train"
                    definition of the same layers, held out of training)
                    with the weights after every cycle: a dashed line and a
                    "held-out error" column, and its last value in the
                    outcome
  --per-example     also each example's error in every cycle (its share of
                    the cycle's error): a thin line and an "error of example
                    K" column each
  --log             the error axis on a log scale
  --save OUT.wts    write the trained weights (one WEIGHTS only)
  --seed N          a weights file holding fewer numbers than the network's
                    weights leaves the rest at their starting values, as in
                    kerno; those are drawn from seed N (default 0)
  --cycles N        at most N cycles, 1 to 1000000 (kerno: 10000)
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
    R"(usage: kernotool show FILE.net WEIGHTS [--svg OUT.svg] [--grid WxH]
                     [--diagram OUT.svg] [--example K] [--surface OUT.svg]
                     [--at C1,C2,...] [--rate R] [--momentum M]

Loads WEIGHTS (exactly the network's number of weights) into the network of
FILE.net, runs every example forward with the program's arithmetic and shows
what the network learnt: both weight blocks, and for every example the
hidden and output activations with its targets beside the outputs. Writes
the text to standard output, and the pictures asked for as SVG files:
  --svg OUT.svg      the weights as Hinton diagrams (square area for
                     magnitude) and every example's activations as a grid
  --grid WxH         on the --svg picture, each hidden node's incoming
                     weights as an image on an input grid of W columns and H
                     rows (inputs in node order, row by row; any left over in
                     a row below), and each example's input pattern as a
                     picture beside its activations
  --diagram OUT.svg  the network as a diagram: the nodes in their layers,
                     a link per weight with its width for its magnitude, each
                     node filled by its activation for example K
  --example K        the diagram's example (default 1)
  --surface OUT.svg  the decision surface, for a network whose inputs vary
                     in two dimensions across the examples (the others
                     constant): the output the program computes over their
                     plane, the examples marked with their targets and each
                     hidden node's zero line (where its net input is 0)
  --at C1,C2,...     snapshots of one run instead: trains as kerno does from
                     WEIGHTS and draws every picture asked for at each of
                     these cycles (0 is before the first; "end", last, is where
                     training stops), side by side; the text is given for
                     each snapshot
  --rate R, --momentum M
                     the learning rate and momentum of the run --at takes
                     snapshots of, as for curve; without --at, show runs no
                     learning cycle and they change nothing
Every picture shades alike: white for an activation of 1 and a positive
weight, black for 0 and a negative weight, grey between.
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

// The job limit of 256 is checked in run_sweep, and --cycles and --stop go through the same
// parse_stop_rule as curve. Seeds, rates and momenta are read by read_sweep_plan, because they may
// be lists or ranges.
const char *const sweep_help =
    R"(usage: kernotool sweep FILE.net --seeds A-B|A [--svg OUT.svg] [--csv OUT.csv]
                      [--jobs N] [--rate R|R1,R2,...|A:B:N]
                      [--momentum M|M1,M2,...|A:B:N] [--cycles N] [--stop E]

Trains the network of FILE.net (type "train") once for every seed from A to
B (0 to 65535; --seeds A: that seed alone), each time from the starting
weights kerno draws when the low 16 bits of its clock are that seed, with
the same engine and stop rule.
Reports how many runs learnt, the cycles they took (min, median, max), the
final errors, a histogram of the cycles and the seeds that did not learn;
--svg writes the histogram as a chart, --csv a row per seed (seed, cycles to
learn, final error). The runs share N processes (--jobs, 1 to 256; default:
the machine's cores); the figures do not depend on N. --cycles and --stop
are as for curve. On a terminal, a run longer than a second shows its
progress on standard error.
  --rate R --momentum M   train every seed at that learning rate (above 0,
                          at most 16) and momentum (0 up to but not
                          including 1) instead of kerno's 0.5 and 0.9
  --rate A:B:N            N rates evenly from A to B (ends included), or a
  --momentum A:B:N        list R1,R2,...: with more than one rate or
                          momentum, every seed is trained at every pair, and
                          the report is a heat map of where learning works:
                          per pair, how many seeds learnt and the median
                          cycles of those that did, as text tables, --svg a
                          heat map (colour: fraction learnt, number: median
                          cycles) and --csv a row per pair (rate, momentum,
                          seeds, learnt, fraction learnt, median cycles to
                          learn). Each pair's figures are those of single
                          runs at that seed, rate and momentum.
N is at least 2, a list has at most 200 values, and a sweep makes at most
10000000 runs (pairs times seeds). Values are read as floats (the nearest to
what is written) and printed as stored.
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

// The opening every subcommand shares: its options read, its positional
// arguments counted (most 0: no upper bound), and wrong usage told with its
// help. Returns status_ok or the exit status.
struct subcommand_shape {
    // The shapes are filled by position in braces, so the order of these fields is part of every
    // call: help, options with a value, flags, lowest and highest count, message, and last the
    // optional learning switch.
    const char *help;
    std::vector<std::string> value_options;
    std::vector<std::string> flag_options;
    std::size_t least_positional;
    // Zero lifts the upper bound. curve uses 2 and 0, so one file is refused and a definition with
    // five weights files is accepted; check uses 1 and 1, so a second file is refused.
    std::size_t most_positional;
    const char *count_message;
    // Takes --rate and --momentum and sets them for the run.
    bool learning = false;
};

// Parsing runs first and the learning parameters are set only if it succeeded, because the
// condition stops at the first failure. A caller must return at once on any result but status_ok,
// as usage_error has then already given the exit status.
int open_subcommand(const std::vector<std::string> &given, const subcommand_shape &shape,
                    arguments &args) {
    std::string why;
    // A shape with learning set need not list --rate and --momentum itself. sweep leaves the
    // switch off and lists both by hand, since there their text can hold several values that one
    // setting for the run could not take.
    const std::vector<std::string> value_options =
        shape.learning ? with_learning_options(shape.value_options) : shape.value_options;
    if (!parse_arguments(given, value_options, shape.flag_options, args, why) ||
        (shape.learning && !set_learning_parameters(args, why))) {
        return usage_error(why, shape.help);
    }
    // The upper bound is tested only when it is above zero; without that guard a shape with no
    // bound would refuse every file.
    if (args.positional.size() < shape.least_positional ||
        (shape.most_positional > 0 && args.positional.size() > shape.most_positional)) {
        return usage_error(shape.count_message, shape.help);
    }
    return status_ok;
}

// Changes only what was given: rule must come in holding the defaults, which stay where an option
// is absent. On false, rule may already hold a refused value, so the caller has to give up and not
// go on with it.
bool parse_stop_rule(const arguments &args, stop_rule &rule, std::string &why) {
    // The present limit is turned into text and read back as the default, so a given and an absent
    // --cycles take the same path through the range check.
    long cycles = rule.cycles;
    if (!whole_number(args.value("--cycles", std::to_string(cycles)), 1, 1000000, cycles)) {
        why = "--cycles takes a number from 1 to 1000000";
        return false;
    }
    // The range check above keeps the number at 1000000 or less, so the narrowing to int loses
    // nothing.
    rule.cycles = static_cast<int>(cycles);
    if (args.values.count("--stop") != 0) {
        char *end = nullptr;
        const std::string text = args.value("--stop");
        rule.stop = std::strtof(text.c_str(), &end);
        // Three refusals in one: text left after the number ("0.2x"), a value not above zero, and
        // an infinite one. Writing !(stop > 0) and not stop <= 0 also catches NaN, for which every
        // ordering comparison is false. An empty text converts to 0 and a huge number such as 1e50
        // to infinity, so both end here as well.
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
    // The values have been through set_learning_parameters by now, so an unusable rate is still
    // wrong usage even where a usable one has no effect.
    if (args.values.count("--rate") != 0 || args.values.count("--momentum") != 0) {
        note(std::string(subcommand) +
             " runs no learning cycle: --rate and --momentum change nothing here");
    }
}

// Gathers the whole report in one string and counts problems on the way: those of the definition
// come from describe_check, those of the weights file are added here. The exit status follows from
// that one count, so a new kind of problem must raise it to be noticed by scripts.
int run_check(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(
            given, {check_help, {"--weights"}, {}, 1, 1, "check takes one definition file"}, args);
        status != status_ok) {
        return status;
    }
    const std::string path = args.positional[0];
    // The printable form is for messages; the file itself is opened by the path as it was typed.
    const std::string shown = printable(path);
    const definition_report report = check_definition(path);
    if (!report.opened) {
        return problem("cannot open the definition file \"" + shown + "\"");
    }
    if (report.read_failed) {
        // Nothing was read that could be described.
        return problem("cannot read the definition file \"" + shown +
                       "\": kerno stops with: " + report.kerno_message);
    }
    std::size_t problems = 0;
    std::string out = describe_check(shown, report, problems);
    if (args.values.count("--weights") != 0) {
        const std::string weights = args.value("--weights");
        // The weights can be compared only with a network that was accepted. A refused definition
        // gives no count to compare with, and the unchecked weights file then counts as a further
        // problem.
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
                // Gives each line the file's name in front and counts it as one problem. For the
                // text "a\nb\n", the first pass takes "a" and moves from to 2, the second takes
                // "b" and moves it to 4, the length, which ends the loop. This relies on every
                // line, the last one too, ending in a newline.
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
    // A report that could not be written is a failure of its own, whatever the check found.
    if (!write_output("-", out)) {
        return status_problem;
    }
    return problems == 0 ? status_ok : status_problem;
}

// Draws starting weights and prints them, without any training. The definition is loaded before
// the draw because the weights drawn are those of the network then in the state.
int run_weights(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(
            given, {weights_help, {"--seed"}, {}, 1, 1, "weights needs one definition file"}, args);
        status != status_ok) {
        return status;
    }
    long seed = 0;
    // No default is passed, so leaving --seed out is wrong usage here, whereas curve falls back to
    // seed 0.
    if (!whole_number(args.value("--seed"), 0, 65535, seed)) {
        return usage_error("weights needs --seed N with N from 0 to 65535", weights_help);
    }
    int status = status_ok;
    if (!load_definition(args.positional[0], status)) {
        return status;
    }
    // Seeding must come directly before the draw: the values depend on where the generator stands,
    // and any number taken in between would shift them all.
    seed_generator(static_cast<unsigned>(seed));
    draw_initial_weights();
    return write_output("-", weights_text()) ? status_ok : status_problem;
}

// Trains the same network once per weights file and collects the curves, then writes the files and
// last the outcome. All runs share the global engine state, so each pass of the loop resets what
// the previous run left, and whatever a run has to report is taken before the next one starts.
int run_curve(const std::vector<std::string> &given) {
    arguments args;
    if (const int status =
            open_subcommand(given,
                            {curve_help,
                             {"--csv", "--svg", "--save", "--seed", "--cycles", "--stop", "--test"},
                             {"--log", "--per-example"},
                             2,
                             0,
                             "curve takes a definition file and a weights file",
                             true},
                            args);
        status != status_ok) {
        return status;
    }
    std::string why;
    const std::string definition = args.positional[0];
    // The lower bound of two positional arguments guarantees a definition and at least one start,
    // so this range is valid and not empty.
    const std::vector<std::string> starts(args.positional.begin() + 1, args.positional.end());
    chart about{definition, kernos_stop_rule(), args.has("--log")};
    long seed = 0;
    if (!whole_number(args.value("--seed", "0"), 0, 65535, seed)) {
        return usage_error("--seed takes a number from 0 to 65535", curve_help);
    }
    if (!parse_stop_rule(args, about.rule, why)) {
        return usage_error(why, curve_help);
    }
    // weights_text writes the network as it stands, and after the loop that is the last run. With
    // several starts the others would be gone, hence the limit to one.
    if (args.values.count("--save") != 0 && starts.size() != 1) {
        return usage_error("--save needs exactly one weights file", curve_help);
    }
    int status = status_ok;
    // The held-out examples are read first and kept aside; the training
    // definition then fills the state.
    static example_set held;
    const std::string held_name = args.value("--test");
    // Keeps the layer bounds of the held-out definition, because loading the training definition
    // afterwards replaces the ones in the engine state.
    int held_layers[6] = {};
    if (!held_name.empty()) {
        if (!load_definition_with_targets(held_name, "its patterns carry no targets", status)) {
            return status;
        }
        // Must happen before the second load, which puts the training examples where the held-out
        // ones are now.
        keep_examples(held);
        held.name = held_name;
        const int layers[6] = {first_node_in_input, last_node_in_input,   first_node_in_hidden,
                               last_node_in_hidden, first_node_in_output, last_node_in_output};
        std::copy(std::begin(layers), std::end(layers), held_layers);
        about.held_out = held_name;
    }
    if (!load_definition_with_targets(definition, "there is nothing to train", status)) {
        return status;
    }
    const int layers[6] = {first_node_in_input, last_node_in_input,   first_node_in_hidden,
                           last_node_in_hidden, first_node_in_output, last_node_in_output};
    // Compares the first and last node number of all three layers and not just their sizes, so two
    // networks with equally large layers under different node numbers count as different.
    if (!held_name.empty() && !std::equal(std::begin(layers), std::end(layers), held_layers)) {
        return problem(printable(held_name) + " has other layers than " + printable(definition) +
                       ": its examples cannot be run on this network");
    }
    // After each cycle, the held-out error with the weights it left; before
    // each, every example's error from the activations the cycle learns from
    // (a forward pass of the engine's, the same the cycle makes).
    struct watch : cycle_watch {
        // Aimed at the current run before each training starts. It is a member because a class
        // declared inside a function cannot use that function's ordinary local variables; held can
        // be used directly since it is static.
        curve *run = nullptr;
        bool per_example = false;
        void before_cycle() override {
            if (per_example) {
                forward_pass_all_examples();
                // The engine counts examples from 1 and the vector from 0, hence the shift by one:
                // example 1 goes to entry 0.
                for (int example = 1; example <= num_of_train_egs; ++example) {
                    run->per_example[static_cast<std::size_t>(example - 1)].push_back(
                        example_error(example));
                }
            }
        }
        void after_cycle() override {
            // The name doubles as the sign that --test was given; it is set only after the
            // held-out examples have been kept.
            if (!held.name.empty()) {
                run->held_out.push_back(error_on(held));
            }
        }
    } watching;
    watching.per_example = args.has("--per-example");
    std::vector<curve> curves;
    std::string outcomes;
    for (const std::string &start : starts) {
        // As kerno: starting weights drawn first, the file's numbers over them.
        std::memset(old_weight_diff, 0, sizeof old_weight_diff);
        // Seeded again for every start, so that files which are too short are completed with the
        // same values, wherever they stand on the command line.
        seed_generator(static_cast<unsigned>(seed));
        draw_initial_weights();
        // This call also brings in the file's numbers, as no other load follows before the
        // training; the draw above must therefore come first or it would overwrite them.
        const weights_report fit = inspect_weights(start, true);
        if (const std::string unread = unreadable_weights(fit, start); !unread.empty()) {
            return problem(unread);
        }
        // A file of the wrong length is only noted here and the run goes on, unlike in show, test,
        // trace and export-c, which insist on an exact fit.
        if (!weights_fit(fit)) {
            std::string why_not = describe_weights_problems(fit);
            // Drops the newline that ends the last problem line, so that the note can go on in the
            // same line. The text is not empty at this point, because the weights were just found
            // not to fit.
            why_not.pop_back();
            note(printable(start) + ": " + why_not +
                 (fit.numbers < fit.expected
                      ? " (starting values drawn from seed " + std::to_string(seed) + ")"
                      : ""));
        }
        curve run{start, {}, 0, {}, {}};
        if (watching.per_example) {
            // One error series per example must exist before the first cycle, since before_cycle
            // adds to them by index. A negative count is raised to zero first; converted to size_t
            // as it is, it would become an enormous size.
            run.per_example.resize(static_cast<std::size_t>(std::max(0, num_of_train_egs)));
        }
        watching.run = &run;
        // The run's errors are filled cycle by cycle while the watch adds the per-example and
        // held-out series to the same run.
        run.completed_at = train_with(about.rule, &run.errors, &watching);
        // Stores a copy; run itself ends with this pass of the loop, and the watch is aimed at a
        // new one in the next.
        curves.push_back(run);
        if (starts.size() > 1) {
            outcomes += printable(start) + ": ";
        }
        // A positive value is the cycle in which the error fell below the limit. Anything else
        // means that all allowed cycles went by, which is why the other branch prints the limit as
        // the number of cycles.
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
        if (!run.held_out.empty()) {
            outcomes += "Held-out error after the last cycle (" + printable(held_name) +
                        ") = " + format("%f", static_cast<double>(run.held_out.back())) + ".\n";
        }
    }
    const std::string differences = differences_from_kerno(about.rule);
    if (!differences.empty()) {
        outcomes += "Not kerno's run: " + differences + ".\n";
    }
    // The outputs are written one after another and the first failure ends the run, so files
    // written before it stay behind and the outcome is not printed.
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
    // Tells write_report whether one of the files asked for has already gone to standard output,
    // so that the outcome need not be mixed into it.
    return write_report(outcomes, goes_to_standard_output(args.value("--csv")) ||
                                      goes_to_standard_output(args.value("--svg")) ||
                                      goes_to_standard_output(args.value("--save")));
}

// Definition and exactly fitting weights, every example run forward.
bool load_and_run(const std::string &definition, const std::string &weights, int &status) {
    // The order matters: whether the weights fit exactly can be judged only once the definition
    // has set the network's layers. A refused definition stops the condition before the weights
    // are opened.
    if (!load_definition(definition, status) || !load_exact_weights(weights, status)) {
        return false;
    }
    // Fills the activations of all examples. held_out_report reads them as they stand and would
    // otherwise describe outputs that do not belong to these weights.
    forward_pass_all_examples();
    return true;
}

// The cycles of --at: whole numbers in increasing order, "end" last if at
// all (the cycle where training stops). -1 stands for "end".
bool parse_snapshot_cycles(const std::string &text, std::vector<long> &cycles) {
    std::size_t from = 0;
    // The comparison includes the end of the text, so a list ending in a comma still yields a
    // last, empty item, which is put to the test like any other and not silently dropped.
    while (from <= text.size()) {
        // When no comma is left, find gives the largest size_t value; the minimum turns it into
        // the end of the text, so the last item needs no case of its own.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        long cycle = 0;
        // The marker for "end" is the one negative value that gets stored, so a negative last
        // entry shows that "end" has been read and nothing may follow.
        if (!cycles.empty() && cycles.back() < 0) {
            return false; // nothing after "end"
        }
        if (item == "end") {
            cycle = -1;
        } else if (!whole_number(item, 0, num_of_learn_cycles, cycle) ||
                   (!cycles.empty() && cycle <= cycles.back())) {
            return false;
        }
        cycles.push_back(cycle);
        from = comma + 1;
    }
    return !cycles.empty();
}

// The pictures show draws, each into its file.
struct show_picture {
    // Serves as the key to the picture's file name in the arguments as well, so it must match the
    // option's spelling exactly.
    const char *option;
    std::string title;
    std::vector<std::string> legend;
    // All pictures are drawn through this one signature, so the drawing loop in run_show need not
    // know which picture it has in hand.
    panel (*draw)(const show_options &options);
    // One panel per snapshot, in the order of the captions; without --at there is a single panel.
    std::vector<panel> panels;
};

// Kept outside run_show because a picture's draw function receives nothing but the options.
// plane_inputs sets them before anything is drawn.
int plane_x = 0, plane_y = 0; // the decision surface's inputs

// Adapts surface_panel, which wants two node numbers, to the signature the picture table needs.
panel surface_of(const show_options & /*options*/) {
    return surface_panel(plane_x, plane_y);
}

// Works in two passes. The first trains as far as each snapshot, adds its text and puts a copy of
// the network aside; the second puts each copy back into the engine state and draws it. The split
// is needed because the common weight scale is known only after the last snapshot.
int run_show(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(
            given,
            {show_help,
             {"--svg", "--diagram", "--surface", "--grid", "--example", "--at"},
             {},
             2,
             2,
             "show takes a definition file and a weights file",
             true},
            args);
        status != status_ok) {
        return status;
    }
    if (args.values.count("--at") == 0) {
        note_learning_options_unused(args, "show without --at");
    }
    std::string why;
    const std::string definition = args.positional[0];
    show_options options;
    long number = 0;
    const bool grid = args.values.count("--grid") != 0;
    if (grid) {
        const std::string size = args.value("--grid");
        const std::size_t by = size.find('x');
        long columns = 0, rows = 0;
        // For "4x5" the x stands at position 1, giving 4 columns and 5 rows. Here the numbers are
        // only held within the engine's node slots; whether they suit this network is asked by
        // grid_fits after the definition is loaded.
        if (by == std::string::npos || !whole_number(size.substr(0, by), 1, node_slots, columns) ||
            !whole_number(size.substr(by + 1), 1, node_slots, rows)) {
            return usage_error("--grid takes WxH, two whole numbers such as 4x5", show_help);
        }
        if (args.values.count("--svg") == 0) {
            return usage_error("--grid draws on the picture of --svg", show_help);
        }
        options.grid_width = static_cast<int>(columns);
        options.grid_height = static_cast<int>(rows);
    }
    // Checks against the most examples any definition can have; the number this definition really
    // has is not known until it is loaded, and is compared further down.
    if (args.values.count("--example") != 0 &&
        !whole_number(args.value("--example"), 1, most_examples, number)) {
        return usage_error("--example takes an example number", show_help);
    }
    options.example = args.values.count("--example") != 0 ? static_cast<int>(number) : 1;
    std::vector<long> at;
    if (args.values.count("--at") != 0 && !parse_snapshot_cycles(args.value("--at"), at)) {
        return usage_error("--at takes cycles from 0 to " + std::to_string(num_of_learn_cycles) +
                               " in increasing order, separated by commas, \"end\" last",
                           show_help);
    }
    const picture_heading weights = weights_heading(definition);
    const picture_heading diagram = diagram_heading(definition);
    const picture_heading surface = surface_heading(definition);
    // Starts with every picture show can draw; the loop below takes out those not asked for, so
    // the rest of the function deals with the wanted ones alone.
    std::vector<show_picture> pictures = {
        {"--svg", weights.title, weights.legend, weights_panel, {}},
        {"--diagram", diagram.title, diagram.legend, diagram_panel, {}},
        {"--surface", surface.title, surface.legend, surface_of, {}}};
    int to_standard_output = 0;
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (args.values.count(it->option) == 0) {
            // erase returns the entry after the removed one, so the iterator must not be advanced
            // again, or a picture would be skipped.
            it = pictures.erase(it);
            continue;
        }
        to_standard_output += goes_to_standard_output(args.value(it->option)) ? 1 : 0;
        ++it;
    }
    for (show_picture &picture : pictures) {
        // The option is made a string for the comparison; two plain character pointers would be
        // compared by address and not by content. With a single snapshot there is no common scale
        // to explain.
        if (at.size() > 1 && std::string(picture.option) != "--surface") {
            picture.legend.emplace_back("every snapshot's weights on one scale, the largest of "
                                        "them all drawn full size");
        }
    }
    // Two SVG documents one after the other in the same stream would not form one readable
    // picture.
    if (to_standard_output > 1) {
        return usage_error("only one picture can go to standard output", show_help);
    }
    int status = status_ok;
    if (!load_and_run(definition, args.positional[1], status)) {
        return status;
    }
    const int examples = std::max(0, num_of_train_egs);
    // The default example 1 is checked only if the diagram needs it. A definition without examples
    // can therefore still have its weights drawn by --svg.
    if ((args.values.count("--diagram") != 0 || args.values.count("--example") != 0) &&
        options.example > examples) {
        return problem(printable(definition) + " has " + std::to_string(examples) + " example" +
                       (examples == 1 ? "" : "s") + "; there is no example " +
                       std::to_string(options.example) + " to draw");
    }
    if (grid && !grid_fits(options.grid_width, options.grid_height, why)) {
        return problem(why);
    }
    // Chooses the two inputs that span the surface and leaves them in plane_x and plane_y, so this
    // must have succeeded before surface_of is called.
    if (args.values.count("--surface") != 0 && !plane_inputs(plane_x, plane_y, why)) {
        return problem(printable(definition) + ": " + why);
    }
    // Training needs targets; without --at the network is just run forward and any type of
    // definition will do.
    if (!at.empty() && train != 1) {
        return problem(printable(definition) +
                       ": the type word is not \"train\", so there is no run to take snapshots of");
    }
    // One run, as kerno trains (momentum carried from cycle to cycle), drawn
    // at each cycle asked; without --at, the weights as loaded.
    std::string text;
    std::vector<std::string> captions;
    // One snapshot of what the pictures are drawn from. The arrays must have the same dimensions
    // as the engine's, since they are copied whole, by the engine arrays' size in bytes.
    struct network_drawn {
        float weights[node_slots][node_slots];
        float hidden[example_rows][node_slots];
        float outputs[example_rows][node_slots];
    };
    std::vector<network_drawn> states;
    int cycle = 0;
    bool stopped = false, completed = false;
    // Runs at least once, so that show without --at describes the loaded weights through the same
    // code, with no cycle trained.
    for (std::size_t k = 0; k < std::max<std::size_t>(1, at.size()); ++k) {
        const long wanted = at.empty() ? 0 : at[k];
        // Training goes on from where the previous snapshot stopped. For "0,50,end" the first pass
        // trains nothing, the second 50 cycles, and the third, where wanted is -1, continues until
        // training stops. If the network has learnt at cycle 30, the second pass ends there and
        // the third adds no cycles.
        while (!stopped && (wanted < 0 || cycle < wanted)) {
            error = learning_cycle();
            ++cycle;
            completed = error < stopping_error; // strictly, as kerno: equal goes on
            stopped = completed || cycle >= num_of_learn_cycles;
        }
        // The learning cycle has changed the weights after computing its activations, so they are
        // computed afresh; otherwise a snapshot would show new weights beside old outputs.
        forward_pass_all_examples();
        if (!at.empty()) {
            std::string caption = snapshot_caption(cycle, error, completed, stopped);
            // Holds when training stopped before the cycle asked for, so the caption gives both:
            // the cycle drawn and, in brackets, the one wanted. "end" is negative and never gets
            // this addition.
            if (wanted > cycle) {
                caption += " (asked: " + std::to_string(wanted) + ")";
            }
            captions.push_back(caption);
            text += (k == 0 ? "" : "\n") + caption + "\n";
        }
        text += show_text(printable(definition));
        states.emplace_back();
        std::memcpy(states.back().weights, w, sizeof w);
        std::memcpy(states.back().hidden, h, sizeof h);
        std::memcpy(states.back().outputs, o, sizeof o);
        // Takes the largest weight over all snapshots so far. Drawing inside this loop would give
        // the earlier pictures a scale that a later one may exceed.
        options.scale = std::max(options.scale, largest_weight_magnitude());
    }
    // Drawn once the run is over, so that every snapshot's weights are on
    // the scale of the largest weight of them all.
    for (const network_drawn &state : states) {
        // The drawing functions read the engine's own arrays, so the copy goes back there first.
        // The state left at the end is that of the last snapshot.
        std::memcpy(w, state.weights, sizeof w);
        std::memcpy(h, state.hidden, sizeof h);
        std::memcpy(o, state.outputs, sizeof o);
        for (show_picture &picture : pictures) {
            picture.panels.push_back(picture.draw(options));
        }
    }
    for (const show_picture &picture : pictures) {
        if (!write_output(args.value(picture.option),
                          compose(picture.title, picture.legend, picture.panels, captions))) {
            return status_problem;
        }
    }
    // The text was gathered while each snapshot was current and is written last, after all
    // pictures are out.
    return write_report(text, to_standard_output > 0);
}

// Needs exact weights and a completed forward pass before the report, both provided by
// load_and_run; the report itself only reads what is then in the state.
int run_test(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(
            given, {test_help, {}, {}, 2, 2, "test takes a definition file and a weights file", true},
            args);
        status != status_ok) {
        return status;
    }
    note_learning_options_unused(args, "test");
    int status = status_ok;
    if (!load_and_run(args.positional[0], args.positional[1], status)) {
        return status;
    }
    // A definition without targets loads and runs forward without complaint, so the type has to be
    // asked for here before outputs are set beside targets.
    if (train != 1) {
        return problem(printable(args.positional[0]) +
                       ": the type word is not \"train\", so the patterns carry no targets");
    }
    return write_output("-", held_out_report(printable(args.positional[0]))) ? status_ok
                                                                             : status_problem;
}

// Plans first, then loads, then lets worker processes do the runs, and finally words the results.
// Whether the plan holds one pair of rate and momentum or several decides at each output between
// the seed report and the heat map, so the text, the CSV and the SVG must follow the same is_grid.
int run_sweep(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(
            given,
            {sweep_help,
             {"--seeds", "--svg", "--csv", "--jobs", "--cycles", "--stop", "--rate", "--momentum"},
             {},
             1,
             1,
             "sweep takes one definition file"},
            args);
        status != status_ok) {
        return status;
    }
    std::string why;
    long jobs = worker_processes_available();
    if (!whole_number(args.value("--jobs", std::to_string(jobs)), 1, 256, jobs)) {
        return usage_error("--jobs takes a number from 1 to 256", sweep_help);
    }
    sweep_plan plan;
    // parse_stop_rule overwrites only what was given, so the plan needs kerno's own limits before
    // it is called.
    plan.rule = kernos_stop_rule();
    if (!parse_stop_rule(args, plan.rule, why)) {
        return usage_error(why, sweep_help);
    }
    // Many rates or momenta make a heat map; one of each, a seed sweep at
    // those values.
    const std::string rates = args.value("--rate"), momenta = args.value("--momentum");
    // A null pointer says that the option is absent, which an empty string could not tell apart
    // from an option given with an empty value. The pointers lead to the two strings above, which
    // outlive the call.
    if (!read_sweep_plan(args.value("--seeds"), args.values.count("--rate") != 0 ? &rates : nullptr,
                         args.values.count("--momentum") != 0 ? &momenta : nullptr, plan, why)) {
        return usage_error(why, sweep_help);
    }
    const std::string definition = args.positional[0];
    int status = status_ok;
    if (!load_definition_with_targets(definition, "there is nothing to train", status)) {
        return status;
    }
    // A single pair is put into the engine's globals before the workers start, so the code that
    // names differences from kerno's settings sees the values really used. With a grid there is no
    // one pair to put there.
    if (!plan.is_grid()) { // the run's one rate and momentum, told as not kerno's
        learn_rate = plan.rates[0];
        momentum = plan.momenta[0];
    }
    // A new process made by copying this one also copies its unwritten output buffers, and each
    // copy would write them out again when it ends.
    std::fflush(nullptr); // nothing buffered may be written twice by the workers
    std::vector<seed_run> runs;
    // The progress display is given the total number of runs, pairs times seeds: 3 rates and 2
    // momenta over 100 seeds make 600.
    if (!sweep_runs(plan, static_cast<int>(jobs), terminal_progress(plan.cells() * plan.seeds()),
                    runs)) {
        return problem("a worker process failed; no figures");
    }
    const std::string svg = args.value("--svg"), csv = args.value("--csv");
    // An empty name means that the option was not given, so no file is written.
    if (!svg.empty() && !write_output(svg, plan.is_grid() ? grid_svg(runs, definition, plan)
                                                          : sweep_svg(runs, definition, plan))) {
        return status_problem;
    }
    if (!csv.empty() &&
        !write_output(csv, plan.is_grid() ? grid_csv(runs, plan) : seeds_csv(runs, plan))) {
        return status_problem;
    }
    const std::string summary = plan.is_grid() ? grid_summary(runs, printable(definition), plan)
                                               : sweep_summary(runs, printable(definition), plan);
    return write_report(summary, goes_to_standard_output(svg) || goes_to_standard_output(csv));
}

// "FROM-TO", two node numbers.
bool weight_named(const std::string &text, int &from, int &to) {
    // Splits at the first dash: "3-12" gives 3 and 12. A second dash would stay in the right half
    // and has to pass as part of a number there.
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

// Settles the request in two stages: the form and range of the numbers before any file is opened,
// then their meaning for this network, once its layers and examples are loaded. trace_cycle is
// thus reached only with nodes, weights and examples that exist.
int run_trace(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(given,
                                           {trace_help,
                                            {"--cycle", "--example", "--weight", "--node"},
                                            {},
                                            2,
                                            2,
                                            "trace takes a definition file and a weights file",
                                            true},
                                           args);
        status != status_ok) {
        return status;
    }
    std::string why;
    trace_request request;
    long number = 0;
    if (!whole_number(args.value("--cycle", "1"), 1, num_of_learn_cycles, number)) {
        return usage_error(
            "--cycle takes a number from 1 to " + std::to_string(num_of_learn_cycles), trace_help);
    }
    request.cycle = static_cast<int>(number);
    // Zero is the inner sign for all examples and must not be typed. The lower limit is therefore
    // 1 when the option is given and 0 when the default "0" passes through the same check.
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
    // Both fields stay negative until their option sets them, so two values from zero up mean that
    // both options were given.
    if (request.weight_from >= 0 && request.node >= 0) {
        return usage_error("trace follows one weight or one node, not both", trace_help);
    }
    const std::string definition = printable(args.positional[0]);
    // A form for display only; the weights are loaded below by the path as typed.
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
    // An example of 0, meaning all of them, passes this test for any count from zero up.
    if (request.example > num_of_train_egs) {
        return problem(definition + " has " + std::to_string(num_of_train_egs) +
                       " examples: there is no example " + std::to_string(request.example));
    }
    // Numbers the layers 0 for input, 1 for hidden and 2 for output, with -1 for a node in none of
    // them. Because they are consecutive, "next layer" becomes a simple plus one. A layer whose
    // last node lies before its first matches nothing.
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
    // A weight must lead from one layer to the next, so input to output or hidden to hidden is
    // refused. The first test is not redundant: a node in no layer has -1, and -1 + 1 equals the
    // input layer's 0, so a link from nowhere to an input node would otherwise pass.
    if (request.weight_from >= 0 && !(layer(request.weight_from) >= 0 &&
                                      layer(request.weight_to) == layer(request.weight_from) + 1)) {
        return problem(definition + " has no weight from node " +
                       std::to_string(request.weight_from) + " to node " +
                       std::to_string(request.weight_to) + " (" + describe_layers() + ")");
    }
    std::string text;
    // The text is complete before anything is printed; on failure why holds the reason, and
    // standard output stays empty.
    if (!trace_cycle(request, definition, text, why)) {
        return problem(why);
    }
    return write_output("-", text) ? status_ok : status_problem;
}

// Writes the header from the loaded definition and weights alone, with no forward pass, since the
// weights and not the activations are exported.
int run_export(const std::vector<std::string> &given) {
    arguments args;
    if (const int status = open_subcommand(given,
                                           {export_help,
                                            {"--prefix"},
                                            {},
                                            2,
                                            2,
                                            "export-c takes a definition file and a weights file"},
                                           args);
        status != status_ok) {
        return status;
    }
    const std::string prefix = args.value("--prefix", "kerno");
    // The prefix becomes part of names in the generated C, so it has to be usable there: not
    // empty, not starting with a digit, and made of letters, digits and underscores. "net_2"
    // passes, "2net" and "my-net" do not. The characters are compared directly because library
    // tests such as isalnum depend on the locale.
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

// One entry of the dispatch table. The three parts belong together: main finds the entry by name,
// prints its help or calls run with the words after the name.
struct subcommand {
    const char *name;
    const char *help;
    // Receives the words after the subcommand's name and returns the exit status of the whole
    // program.
    int (*run)(const std::vector<std::string> &arguments);
};

// The one place that makes a subcommand callable. The list in main_help is separate text, so a new
// entry has to be described there as well.
const subcommand subcommands[] = {
    {"check", check_help, run_check}, {"weights", weights_help, run_weights},
    {"curve", curve_help, run_curve}, {"export-c", export_help, run_export},
    {"show", show_help, run_show},    {"test", test_help, run_test},
    {"sweep", sweep_help, run_sweep}, {"trace", trace_help, run_trace}};

// Looks for an exact match, so abbreviations and other capitals are not found. The pointer leads
// into the constant table and stays valid throughout; null means unknown, and both callers test
// for it.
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
    // With a subcommand and nothing after it, both ends of the range are equal and the list is
    // empty.
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    // Asked before the table is searched, so these words cannot serve as subcommand names. All
    // three spellings take an optional subcommand: "--help curve" gives the same text as "help
    // curve".
    if (command == "--help" || command == "-h" || command == "help") {
        if (arguments.empty()) {
            return write_output("-", main_help) ? status_ok : status_problem;
        }
        const subcommand *asked = find_subcommand(arguments[0]);
        if (asked == nullptr) {
            return usage_error("no help on \"" + printable(arguments[0]) + "\"", main_help);
        }
        // The first word is looked up before extra ones are counted, so for "help nosuch curve"
        // the message is about the unknown name.
        if (arguments.size() > 1) {
            return usage_error("help takes one subcommand, and \"" + printable(arguments[1]) +
                                   "\" is one word too many",
                               main_help);
        }
        return write_output("-", asked->help) ? status_ok : status_problem;
    }
    if (command == "--version") {
        // KERNO_VERSION must be a string literal, because it is joined to its neighbours at
        // compile time.
        return write_output("-", "kernotool (The Kerno) " KERNO_VERSION "\n") ? status_ok
                                                                              : status_problem;
    }
    const subcommand *chosen = find_subcommand(command);
    if (chosen == nullptr) {
        return usage_error("unknown subcommand \"" + printable(command) + "\"", main_help);
    }
    // Looked for anywhere among the words and before the subcommand reads them, so help is given
    // even when the files it needs are missing from the line. A consequence is that "-h" cannot be
    // passed as a file name or an option's value.
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](const std::string &a) { return a == "--help" || a == "-h"; })) {
        return write_output("-", chosen->help) ? status_ok : status_problem;
    }
    return chosen->run(arguments);
}

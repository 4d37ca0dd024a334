// The companion tool: the check's findings on a table of files (in process,
// on the scripted platform), and each subcommand of the real kernotool binary
// against the program itself: seeded weights, learning curve, C export.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "definition_check.h"
#include "fake_platform.h"
#include "engine/network_state.h"
#include "refusals.h"
#include "run_helpers.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

using test_helpers::contains;

// ---- check ----

struct check_case {
    const char *name;
    const char *definition;
    std::vector<std::string> findings; // each must appear, in this order
};

// The check's finding for a definition kerno refuses: kerno's own message on
// one line.
std::string kerno_refuses(std::string message) {
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    return "kerno refuses this file: " + message;
}

TEST(KernotoolCheck, FindsEachKindOfProblemWithItsPlace) {
    const check_case cases[] = {
        {"clean", "0 1 2 2 3 3 2 train\n1 0\n0 1\n0.9 0.1\nA note.\n", {}},
        {"letter in a pattern",
         "0 1 2 2 3 3 2 train\n1 O\n0 1\n0.9 0.1\n",
         {"net:2:3: the input value of example 1, node 1 is not a number (\"O\")",
          "net:2:3: 4 later field(s) fail at this same place"}},
        {"octal",
         "0 1 2 2 010 010 1 test 1 1",
         {"net:1:9: the first output node \"010\" has a leading zero: it is read in octal, as 8",
          "net:1:13: the last output node \"010\" has a leading zero"}},
        // The 8 becomes the number of examples, and the type word "1" leaves
        // "test" where the first input value should be.
        {"zero eight",
         "0 1 2 2 3 08 1 test 1 1",
         {"net:1:11: the last output node \"08\" has a leading zero: it is read in octal as 0 "
          "(from \"0\"), and the 8 that follows becomes the next field",
          "net:1:16: the input value of example 1, node 0 is not a number (\"test\")",
          "net:1:16: 15 later field(s) fail at this same place",
          "net:1:9: the range 3 to 0 is empty (its first node is above its last), so there is no "
          "output node"}},
        {"zero one eight",
         "0 1 2 2 3 3 018 train",
         {"net:1:13: the number of examples \"018\" has a leading zero: it is read in octal as 1 "
          "(from \"01\"), and the 8 that follows becomes the next field",
          "net:1:17: the input value of example 1, node 0 is not a number (\"train\")",
          "net:1:17: 1 later field(s) fail"}},
        {"infinite input",
         "0 1 2 2 3 3 1 train\n1e999 0\n0.5\n",
         {"net:2:1: the input value of example 1, node 0 \"1e999\" is not a finite number"}},
        // kerno reads across the short row, so the end of the file is where
        // the shift shows; the row is where to mend it.
        {"row one short",
         "0 2 3 5 6 6 4\ntrain\n0 0 1\n0 1\n1 0 1\n1 1 1\n\n0.1\n0.9\n0.9\n0.1\n",
         {"net:4:1: the input row of example 2 holds 2 values where each row holds 3: a value "
          "is missing"}},
        {"row one long",
         "0 2 3 5 6 6 4\ntrain\n0 0 1\n0 1 1\n1 0 1\n1 1 1\n\n0.1\n0.9 0.2\n0.9\n0.1\nxor\n",
         {"net:9:1: the target row of example 2 holds 2 values where each row holds 1: there "
          "is a value too many"}},
        {"empty hidden range",
         "0 1 5 4 6 6 1 train\n1 0\n0.5\n",
         {"net:1:5: the range 5 to 4 is empty (its first node is above its last), so there is no "
          "hidden node"}},
        {"negative number of examples",
         "0 1 2 2 3 3 -2 train\n",
         {"net:1:13: the number of examples is -2: kerno reads it as no examples at all"}},
        {"description starting with a digit",
         "0 1 2 2 3 3 1 train\n1 0\n0.5\n7-segment display, one example\n",
         {"net:4:1: note: the text after the last value starts with a number (\"7-segment\")"}},
        // One value short kerno fills with 0; two short it refuses: only the
        // refusal is true.
        {"two values short",
         "0 1 2 2 3 3 2 train\n1 0\n0 1\n",
         {kerno_refuses(refusals::short_target_patterns("net"))}},
        {"byte-order mark",
         "\xef\xbb\xbf"
         "0 1 2 2 3 3 1 train 1 0 0.5",
         {"net:1:1: the first input node is not a number (\"\\xef\\xbb\\xbf0\")", "byte-order mark",
          "later field(s) fail"}},
        {"typographic minus",
         "0 1 2 2 3 3 1 train\n\xe2\x88\x92"
         "1 0\n0.5\n",
         {"net:2:1: the input value of example 1, node 0 is not a number "
          "(\"\\xe2\\x88\\x921\"): it stays 0, and every later number fails at the same "
          "place: a typographic minus sign (U+2212)",
          "net:2:1: 2 later field(s) fail"}},
        {"one value short",
         "0 1 2 2 3 3 1 train\n1 0\n",
         {"net:3:1: the file ends before the target value of example 1, node 3: kerno gives no "
          "message and uses 0"}},
        {"leftover values",
         "0 1 2 2 3 3 1 train\n1 0 0.5\n0.25 0.75\n",
         {"net:3:1: values are left over after the last one needed (from \"0.25\")"}},
        {"leftover values, then Ctrl-Z and text that kerno never reads",
         "0 1 2 2 3 3 1 train\r\n1 0 0.5\r\n0.25 0.75\x1a notes",
         {"net:3:1: values are left over after the last one needed (from \"0.25\")"}},
        {"refusal",
         "0 3 3 4 5 5 1 train",
         {kerno_refuses(refusals::layers_overlap("input", 0, 3, "hidden", 3, 4))}},
        // kerno's refusal speaks of node numbers the file never gave.
        {"blank",
         " \r\n\n",
         {"the file holds no values (it is empty or blank): every node number is 0",
          kerno_refuses(refusals::layers_overlap("input", 0, 0, "hidden", 0, 0))}},
        {"ends inside the targets",
         "0 1 2 2 3 3 2 train 1 0 0 1 0.5",
         {kerno_refuses(refusals::short_target_patterns("net"))}},
        {"target outside 0 to 1",
         "0 1 2 2 3 3 1 train\r\n1 0\r\n1.5\r\n",
         {"net:3:1: the target value of example 1, node 3 \"1.5\" lies outside 0 to 1"}},
        {"type word in capitals",
         "0 1 2 2 3 3 1 Train 1 0",
         {"net:1:15: the type word \"Train\" is not exactly \"train\""}},
        {"no type word", "0 1 2 2 3 3 0", {"the file ends before the type word"}},
        {"type word typo", "0 1 2 2 3 3 1 trian 1 0", {"the type word \"trian\" is not exactly"}},
        {"type word typo", "0 1 2 2 3 3 1 traning 1 0", {"the type word \"traning\""}},
        {"type word typo", "0 1 2 2 3 3 1 tain 1 0", {"the type word \"tain\""}},
        {"run only, as meant", "0 1 2 2 3 3 1 test 1 0", {}},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.name);
        [&] { // a failed ASSERT ends this row only
            fake::reset();
            fake::set_file("net", c.definition);
            const tool::definition_report report = tool::check_definition("net");
            ASSERT_TRUE(report.opened);
            std::string listed;
            for (const tool::finding &each : report.problems) {
                const std::string text = (each.note ? "note: " : "") + each.text;
                listed += each.line > 0 ? "net:" + std::to_string(each.line) + ":" +
                                              std::to_string(each.column) + ": " + text + "\n"
                                        : text + "\n";
            }
            EXPECT_EQ(report.problems.size(), c.findings.size()) << listed;
            std::size_t from = 0;
            for (const std::string &finding : c.findings) {
                const std::size_t at = listed.find(finding, from);
                EXPECT_NE(at, std::string::npos) << finding << "\nin:\n" << listed;
                from = at == std::string::npos ? from : at;
            }
        }();
    }
}

// The check reads with kerno's reader: the state it leaves is the state
// kerno's init leaves, before the weights are drawn.
TEST(KernotoolCheck, LeavesTheStateKernoReads) {
    for (const char *definition : {"010 011 0x0 0x1 012 012 02 train 1 0 0 1 0.5 0.5",
                                   "0 1 2 2 3 3 2 train 1 x 0 1 0.9 0.1", "1 0 5 4 0 0 1 train"}) {
        SCOPED_TRACE(definition);
        test_helpers::run_definition(definition, "n n\n");
        float inputs[example_rows][node_slots];
        float targets[example_rows][node_slots];
        std::copy(&i[0][0], &i[0][0] + example_rows * node_slots, &inputs[0][0]);
        std::copy(&t[0][0], &t[0][0] + example_rows * node_slots, &targets[0][0]);
        const int ranges[] = {
            first_node_in_input,  last_node_in_input,  first_node_in_hidden, last_node_in_hidden,
            first_node_in_output, last_node_in_output, num_of_train_egs,     train};
        fake::reset();
        fake::set_file("net", definition);
        tool::check_definition("net");
        const int checked[] = {
            first_node_in_input,  last_node_in_input,  first_node_in_hidden, last_node_in_hidden,
            first_node_in_output, last_node_in_output, num_of_train_egs,     train};
        EXPECT_TRUE(std::equal(std::begin(ranges), std::end(ranges), std::begin(checked)));
        EXPECT_EQ(std::memcmp(inputs, i, sizeof i), 0);
        EXPECT_EQ(std::memcmp(targets, t, sizeof t), 0);
    }
}

// A read that fails: after kerno's last value it only ends the look-ahead
// (nothing of it is kept as text); before it, kerno takes the file as one it
// cannot open.
TEST(KernotoolCheck, AFailedReadEndsTheLookAheadAndRefusesWhereKernoReadsIt) {
    const std::string definition = "0 1 2 2 3 3 1 train\n1 0 0.5\n0.25 0.75 ";
    fake::reset();
    fake::set_file("net", definition);
    fake::fail_reading_after("net", definition.size());
    tool::definition_report report = tool::check_definition("net");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].text.rfind("values are left over after the last one needed "
                                            "(from \"0.25\")",
                                            0),
              0u)
        << report.problems[0].text;
    EXPECT_EQ(report.problems[0].line, 3);

    fake::reset();
    fake::set_file("net", definition);
    fake::fail_reading_after("net", 22);
    report = tool::check_definition("net");
    EXPECT_FALSE(report.read);
    EXPECT_EQ(report.kerno_message, "The file \"net\" does not exist in the current directory (a "
                                    "read failed after 22 bytes)");
}

TEST(KernotoolCheck, EveryShippedExampleIsClean) {
    for (const auto &entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".net" || entry.path().filename() == "xor_typo.net") {
            continue; // the typo is on purpose, for the manual's check example
        }
        const command_result result = run(kernotool + " check " + entry.path().string());
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(contains(result.output, "no problems found")) << result.output;
    }
}

// ---- usage ----

TEST(KernotoolUsage, HelpAndWrongUsage) {
    const struct {
        const char *arguments;
        int status;
        const char *in_output; // on standard output; empty for errors
    } cases[] = {
        {"--help", 0, "export-c FILE.net WEIGHTS"},
        {"check --help", 0, "usage: kernotool check FILE.net"},
        {"weights --help", 0, "usage: kernotool weights --seed N FILE.net"},
        {"curve --help", 0, "[--csv OUT.csv] [--svg OUT.svg]"},
        {"export-c --help", 0, "kerno_network_outputs"},
        {"--version", 0, "kernotool (The Kerno) 1.2\n"},
        {"", 2, ""},
        {"frobnicate", 2, ""},
        {"check", 2, ""},
        {"weights --seed 70000 x.net", 2, ""},
        {"weights x.net", 2, ""},
        {"curve only_one.net", 2, ""},
        {"curve a.net b.wts --png out.png", 2, ""},
        {"check /no/such/file.net", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        const command_result result = run(kernotool + " " + c.arguments + " 2>/dev/null");
        EXPECT_EQ(result.status, c.status);
        if (c.in_output[0] != '\0') {
            EXPECT_TRUE(contains(result.output, c.in_output)) << result.output;
        } else {
            EXPECT_EQ(result.output, ""); // errors go to standard error only
        }
    }
}

// ---- weights ----

// The seeded file is what kerno draws when the low 16 bits of its clock are
// the seed; loading it twice gives two identical runs.
TEST(KernotoolWeights, SeededWeightsAreKernosDrawAndMakeRunsRepeatable) {
    const std::filesystem::path folder = scratch_folder();
    const std::string definition = (examples / "xor.net").string();
    const command_result seeded = run(kernotool + " weights --seed 4321 " + definition);
    ASSERT_EQ(seeded.status, 0);

    // kerno on the scripted platform with its clock at 65536 * 3 + 4321.
    test_helpers::run_definition(read_file(examples / "xor.net"), "n y drawn.wts\n", {},
                                 65536LL * 3 + 4321);
    // Training moves the weights, so compare with a test-only copy of the
    // definition: the same ranges, no training.
    std::string untrained = read_file(examples / "xor_test.net");
    test_helpers::run_definition(untrained, "n y drawn.wts\n", {}, 65536LL * 3 + 4321);
    EXPECT_EQ(seeded.output, fake::file("drawn.wts"));

    // Appended to a file, the weights follow what was there.
    std::ofstream(folder / "appended.wts") << "kept\n";
    ASSERT_EQ(run(kernotool + " weights --seed 4321 " + definition + " >> " +
                  (folder / "appended.wts").string())
                  .status,
              0);
    EXPECT_EQ(read_file(folder / "appended.wts"), "kept\n" + seeded.output);

    std::ofstream(folder / "seeded.wts", std::ios::binary) << seeded.output;
    std::filesystem::copy_file(examples / "xor.net", folder / "xor.net");
    const std::string session = "cd " + folder.string() +
                                " && printf 'xor.net y seeded.wts n\\n' | "
                                "KERNO_NO_PAUSE=1 " +
                                kerno_program;
    const command_result first = run(session);
    const command_result second = run(session);
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(contains(first.output, "Training completed at"));
    EXPECT_EQ(first.output, second.output);
    std::filesystem::remove_all(folder);
}

// ---- curve ----

// The CSV holds every cycle's error; at every hundredth cycle it equals the
// progress line kerno prints for the same files.
TEST(KernotoolCurve, ErrorsEqualKernosProgressLines) {
    const std::filesystem::path folder = scratch_folder();
    const std::filesystem::path cases = std::filesystem::path(KERNO_TESTS_DIR) / "transcripts";
    const std::filesystem::path net = cases / "not_learnt" / "files" / "two_hidden.net";
    const std::filesystem::path weights = cases / "not_learnt" / "files" / "start.wts";
    const command_result result =
        run(kernotool + " curve " + net.string() + " " + weights.string() + " --csv " +
            (folder / "curve.csv").string() + " --svg " + (folder / "curve.svg").string());
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.output, "Training stopped at 10000 learning cycles."));

    const std::string kerno_output = read_file(cases / "not_learnt" / "expected.out");
    std::istringstream csv(read_file(folder / "curve.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "cycle,error");
    int rows = 0;
    int compared = 0;
    while (std::getline(csv, line)) {
        ++rows;
        const int cycle = std::atoi(line.c_str());
        EXPECT_EQ(cycle, rows);
        if (cycle % 100 == 0) {
            const float cycle_error = std::strtof(line.c_str() + line.find(',') + 1, nullptr);
            char progress[96];
            std::snprintf(progress, sizeof progress, "Number of Cycles = %d Error = %f\n", cycle,
                          static_cast<double>(cycle_error));
            EXPECT_TRUE(contains(kerno_output, progress)) << progress;
            ++compared;
        }
    }
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(compared, 100);
    const std::string svg = read_file(folder / "curve.svg");
    EXPECT_TRUE(contains(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(contains(svg, "stopping error 0.2"));
    EXPECT_TRUE(contains(svg, "Learning curve of " + net.string()));
    std::filesystem::remove_all(folder);
}

// ---- export-c ----

// The generated header, compiled by the machine's C compiler, answers every
// example exactly as kerno's output report does, digit for digit.
TEST(KernotoolExport, CompiledHeaderMatchesTheOutputReport) {
    for (const char *name : {"char123", "letters", "parity3"}) {
        SCOPED_TRACE(name);
        [&] { // a failed ASSERT ends this row only
            const std::filesystem::path folder = scratch_folder();
            // Train with the shipped weights and save them; then report on the
            // saved (six-decimal) weights with a copy of the definition that
            // does not train, as the export uses the saved weights too.
            std::string definition = read_file(examples / (std::string(name) + ".net"));
            fake::reset();
            fake::set_file("net", definition);
            fake::set_file("start.wts", read_file(examples / (std::string(name) + ".wts")));
            fake::set_console_input("net y start.wts y trained.wts\n");
            ASSERT_EQ(fake::run_program({}), 0);
            const std::string trained = fake::file("trained.wts");
            const std::size_t type_word = definition.find("\ntrain\n");
            ASSERT_NE(type_word, std::string::npos);
            definition.replace(type_word, 7, "\ntest\n");
            test_helpers::run_definition(definition, "y trained.wts n\n", {}, 0,
                                         {{"trained.wts", trained}});
            const std::string output = fake::console_output();
            const std::string report = output.substr(output.find("Network Output\n\n") + 16,
                                                     output.find("Do you want to save") -
                                                         output.find("Network Output\n\n") - 16);
            std::ofstream(folder / "trained.wts", std::ios::binary) << trained;

            const command_result header =
                run(kernotool + " export-c " + (examples / (std::string(name) + ".net")).string() +
                    " " + (folder / "trained.wts").string());
            ASSERT_EQ(header.status, 0);
            std::ofstream(folder / "network.h") << header.output;
            std::ofstream(folder / "report.c") << R"(#include <stdio.h>
#include <stdlib.h>
#include "network.h"
/* Reads input patterns from standard input, prints the output report. */
int main(void)
{
    float inputs[KERNO_INPUTS + 1], outputs[KERNO_OUTPUTS + 1];
    int example = 0, k;
    for (;;) {
        for (k = 0; k < KERNO_INPUTS; ++k)
            if (scanf("%f", &inputs[k]) != 1)
                return 0;
        kerno_network_outputs(inputs, outputs);
        printf("Training example %i \n", ++example);
        for (k = 0; k < KERNO_OUTPUTS; ++k)
            printf("%f ", outputs[k]);
        printf("\n\n");
    }
}
)";
            // The input patterns as kerno read them, nine digits each (exact).
            std::string patterns;
            for (int e = 1; e <= num_of_train_egs; ++e) {
                for (int n = first_node_in_input; n <= last_node_in_input; ++n) {
                    char value[32];
                    std::snprintf(value, sizeof value, "%.9g ", static_cast<double>(i[e][n]));
                    patterns += value;
                }
            }
            std::ofstream(folder / "patterns.txt") << patterns;
            const std::string compile = "cd " + folder.string() +
                                        " && cc -std=c99 -O2 -ffp-contract=off -Wall -Werror "
                                        "report.c -o report -lm 2>&1";
            const command_result compiled = run(compile);
            ASSERT_EQ(compiled.status, 0) << compiled.output;
            const command_result ran = run("cd " + folder.string() + " && ./report < patterns.txt");
            EXPECT_EQ(ran.output, report);
            std::filesystem::remove_all(folder);
        }();
    }
}

} // namespace
} // namespace kerno

// The tool's faults, each as it was met: options taken as values, file names
// breaking CSV rows, reports mixed into a chart on standard output, charts of
// a million points, a wrong blame for the example count, endless weights
// files, a sweep whose workers wait on their pipes or outlive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "csv.h"
#include "curve.h"
#include "sweep.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

const std::string xor_net = quoted((examples / "xor.net").string());
const std::string xor_wts = quoted((examples / "xor.wts").string());

// A word starting with "--" after an option that needs a value is refused
// with a message, in every subcommand, and no file of that name appears;
// "--csv=--log" still names one on purpose.
TEST(KernotoolMends, AnOptionIsNeverTakenAsAValue) {
    const std::filesystem::path folder = scratch_folder();
    const struct {
        std::string arguments;
        std::string option;
    } cases[] = {
        {"curve " + xor_net + " " + xor_wts + " --csv --log", "--csv"},
        {"curve " + xor_net + " " + xor_wts + " --svg --log", "--svg"},
        {"show " + xor_net + " " + xor_wts + " --svg --log", "--svg"},
        {"sweep " + xor_net + " --seeds 1-2 --svg --jobs 1", "--svg"},
        {"check " + xor_net + " --weights --log", "--weights"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        const command_result result = run("cd " + quoted(folder.string()) + " && " + kernotool +
                                          " " + c.arguments + " 2>&1; echo status $?; ls -A");
        EXPECT_TRUE(holds(result.output, "kernotool: " + c.option + " needs a value, and \"--"))
            << result.output;
        EXPECT_TRUE(holds(result.output, "status 2\n")) << result.output;
        EXPECT_FALSE(holds(result.output, "\n--log\n") || holds(result.output, "\n--jobs\n"))
            << "a file named after the option was written";
    }
    const command_result named = run("cd " + quoted(folder.string()) + " && " + kernotool +
                                     " curve " + xor_net + " " + xor_wts + " --csv=--log && ls -A");
    EXPECT_EQ(named.status, 0);
    EXPECT_TRUE(holds(named.output, "\n--log\n")) << named.output;
    std::filesystem::remove_all(folder);
}

TEST(KernotoolMends, HelpSaysWhatIsWrong) {
    const command_result extra = run(kernotool + " help curve extra 2>&1");
    EXPECT_EQ(extra.status, 2);
    EXPECT_TRUE(holds(extra.output, "kernotool: help takes one subcommand, and \"extra\" is one "
                                    "word too many"))
        << extra.output;
    const command_result unknown = run(kernotool + " help frobnicate 2>&1");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(holds(unknown.output, "kernotool: no help on \"frobnicate\"")) << unknown.output;
}

TEST(KernotoolMends, SweepOfOneSeed) {
    const command_result one = run(kernotool + " sweep " + xor_net + " --seeds 5");
    EXPECT_EQ(one.status, 0);
    const std::string first_line = one.output.substr(0, one.output.find('\n') + 1);
    EXPECT_EQ(first_line, (examples / "xor.net").string() + ": seed 5, 1 run\n") << one.output;
    EXPECT_TRUE(holds(one.output, "learnt: 1 of 1\n")) << one.output;
    EXPECT_EQ(one.output, run(kernotool + " sweep " + xor_net + " --seeds 5-5").output);
    EXPECT_EQ(run(kernotool + " sweep " + xor_net + " --seeds 7-5 2>/dev/null").status, 2);
}

// The summary fits 80 columns however many seeds: a full bin's bar had one #
// per run (2964 of them for seeds 0-3000), and the unlearnt seeds were one
// line. Bars scale to 50 #, and the seeds wrap, consecutive ones as A-B.
TEST(KernotoolMends, SweepTextFitsEightyColumns) {
    const command_result many = run(kernotool + " sweep " + xor_net + " --seeds 0-1000");
    ASSERT_EQ(many.status, 0);
    EXPECT_TRUE(holds(many.output, "runs per bin (the longest bar is ")) << many.output;
    EXPECT_TRUE(holds(many.output, " " + std::string(50, '#') + "\n")) << many.output;
    const command_result short_runs =
        run(kernotool + " sweep " + xor_net + " --seeds 0-400 --cycles 60");
    ASSERT_EQ(short_runs.status, 0);
    EXPECT_TRUE(holds(short_runs.output, "not learnt in 60 cycles: seeds 0-400\n"))
        << short_runs.output;
    const command_result scattered =
        run(kernotool + " sweep " + xor_net + " --seeds 0-400 --cycles 100");
    ASSERT_EQ(scattered.status, 0);
    EXPECT_TRUE(holds(scattered.output, "\n  ")) << scattered.output; // a continued list
    for (const std::string &output : {many.output, short_runs.output, scattered.output}) {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

// RFC 4180: a field holding a comma, a double quote or a line break is
// quoted, its quotes doubled; a text field that a spreadsheet would take for
// a formula gets an apostrophe first. Numbers stay as they are.
TEST(KernotoolMends, CsvFieldsAreQuotedAndNeverFormulas) {
    const struct {
        const char *text;
        const char *field;
    } cases[] = {
        {"plain.wts", "plain.wts"},
        {"a,b.wts", "\"a,b.wts\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=1+2", "\"'=1+2\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tlead", "\"'\tlead\""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tool::csv_text(c.text), c.field);
    }
    // curve's header, end to end, with names that broke its rows.
    const std::filesystem::path folder = scratch_folder();
    std::filesystem::copy_file(examples / "xor.wts", folder / "a,b.wts");
    std::filesystem::copy_file(examples / "xor.wts", folder / "two\nlines.wts");
    const command_result curve =
        run("cd " + quoted(folder.string()) + " && " + kernotool + " curve " + xor_net +
            " a,b.wts 'two\nlines.wts' --cycles 3 --csv - 2>/dev/null");
    EXPECT_EQ(curve.status, 0);
    EXPECT_EQ(curve.output.substr(0, curve.output.find("\n1,")),
              "# not kerno's run: at most 3 cycles (kerno: 10000)\n"
              "cycle,\"error a,b.wts\",\"error two\nlines.wts\"")
        << curve.output;
    std::filesystem::remove_all(folder);
}

// A chart sent to standard output under any name gets it alone: the report
// goes to standard error, as with "-".
TEST(KernotoolMends, ChartOnStandardOutputByAnyNameStaysClean) {
    const std::filesystem::path folder = scratch_folder();
    const struct {
        std::string arguments;
        std::string report; // a line of the report, now on standard error
    } cases[] = {
        {"curve " + xor_net + " " + xor_wts + " --svg /dev/stdout", "Training completed at"},
        {"curve " + xor_net + " " + xor_wts + " --csv /dev/stdout", "Training completed at"},
        {"show " + xor_net + " " + xor_wts + " --svg /dev/stdout", "activations, one row"},
        {"sweep " + xor_net + " --seeds 1-4 --svg /dev/stdout", "learnt: 4 of 4"},
        {"curve " + xor_net + " " + xor_wts + " --svg /dev/fd/1", "Training completed at"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string out = (folder / "out").string();
        const std::string said = (folder / "said").string();
        const command_result result =
            run(kernotool + " " + c.arguments + " > " + quoted(out) + " 2> " + quoted(said));
        EXPECT_EQ(result.status, 0);
        const std::string written = read_file(out);
        EXPECT_FALSE(holds(written, c.report)) << written.substr(0, 300);
        EXPECT_TRUE(holds(read_file(said), c.report)) << read_file(said);
        if (holds(c.arguments, "--svg")) {
            EXPECT_EQ(run("xmllint --noout " + quoted(out) + " 2>&1 && echo ok").output, "ok\n");
        }
    }
    std::filesystem::remove_all(folder);
}

// The points a chart draws are thinned to its width, keeping each pixel
// column's lowest and highest error, so a one-cycle spike still shows; the
// CSV keeps every cycle.
TEST(KernotoolMends, LongCurvesAreThinnedToTheChartsWidth) {
    std::vector<float> errors(100000, 0.5f);
    errors[54321] = 3.0f; // a spike, one cycle wide
    errors[77777] = 0.25f;
    const tool::chart about{"spike.net", tool::kernos_stop_rule(), false};
    const std::string svg = tool::curve_svg({{"a.wts", errors, 0}}, about);
    const std::size_t points_at = svg.find("points=\"");
    ASSERT_NE(points_at, std::string::npos);
    const std::string points =
        svg.substr(points_at + 8, svg.find('"', points_at + 8) - points_at - 8);
    std::vector<double> ys;
    for (std::size_t at = points.find(','); at != std::string::npos;
         at = points.find(',', at + 1)) {
        ys.push_back(std::stod(points.substr(at + 1)));
    }
    EXPECT_LE(ys.size(), 2u * 696 + 2) << "at most two points per pixel column";
    EXPECT_GE(ys.size(), 696u);
    // y of an error e: 70 + 350 * (1 - e / axis top); the axis tops at 3.
    auto y_of = [](double e) { return 70 + 350 * (1 - e / 3.0); };
    const double spike = y_of(3.0), dip = y_of(0.25);
    EXPECT_NEAR(*std::min_element(ys.begin(), ys.end()), spike, 0.01);
    EXPECT_NEAR(*std::max_element(ys.begin(), ys.end()), dip, 0.01);

    const std::filesystem::path folder = scratch_folder();
    const std::string csv = (folder / "c.csv").string();
    const std::string svg_file = (folder / "c.svg").string();
    const command_result long_run =
        run(kernotool + " curve " + xor_net + " " + xor_wts + " --cycles 20000 --stop 1e-30 " +
            "--csv " + quoted(csv) + " --svg " + quoted(svg_file));
    EXPECT_EQ(long_run.status, 0);
    const std::string rows = read_file(csv);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 20000 + 2);
    EXPECT_LT(std::filesystem::file_size(svg_file), 100000u);
    EXPECT_EQ(run("xmllint --noout " + quoted(svg_file) + " 2>&1 && echo ok").output, "ok\n");
    std::filesystem::remove_all(folder);
}

// A count of examples that differs from the rows laid out is blamed on the
// count, with the line of the count and the lines of the rows.
TEST(KernotoolMends, CheckBlamesTheExampleCount) {
    const std::filesystem::path folder = scratch_folder();
    const struct {
        const char *name;
        const char *definition;
        const char *finding;
    } cases[] = {
        {"more rows", "0 1 2 2 3 3 3 train\n1 0\n0 1\n1 1\n0 0\n\n0.1\n0.9\n0.9\n0.1\n",
         ":1:13: the number of examples is 3, but the rows are laid out for 4 examples (input "
         "rows on lines 2 to 5, target rows on lines 7 to 10): the count and the rows disagree"},
        {"fewer rows, no blank line",
         "0 1 2 2 3 3 5 train\n1 0\n0 1\n1 1\n0 0\n0.1\n0.9\n0.9\n0.1\n",
         ":1:13: the number of examples is 5, but the rows are laid out for 4 examples (input "
         "rows on lines 2 to 5, target rows on lines 6 to 9): the count and the rows disagree"},
        {"untrained", "0 1 2 2 3 3 2 run\n1 0\n0 1\n1 1\n",
         ":1:13: the number of examples is 2, but the rows are laid out for 3 examples (input "
         "rows on lines 2 to 4): the count and the rows disagree"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(folder / "count.net", c.definition);
        const command_result checked =
            run(kernotool + " check " + quoted((folder / "count.net").string()));
        EXPECT_EQ(checked.status, 1);
        EXPECT_TRUE(holds(checked.output, c.finding)) << checked.output;
        EXPECT_FALSE(holds(checked.output, "holds 3 values")) << checked.output;
    }
    // A row with a value too many is still named as such.
    write_file(folder / "row.net", "0 1 2 2 3 3 3 train\n1 0\n0 1 1\n1 1\n\n0.1\n0.9\n0.9\n");
    const command_result row = run(kernotool + " check " + quoted((folder / "row.net").string()));
    EXPECT_TRUE(holds(row.output, ":3:1: the input row of example 2 holds 3 values")) << row.output;
    std::filesystem::remove_all(folder);
}

// A weights file of endless non-blank bytes ends at once with a message in
// every subcommand that reads one.
TEST(KernotoolMends, EndlessWeightsFilesEnd) {
    for (const std::string &command :
         {" check " + xor_net + " --weights /dev/zero", " show " + xor_net + " /dev/zero",
          " test " + xor_net + " /dev/zero", " export-c " + xor_net + " /dev/zero",
          " curve " + xor_net + " /dev/zero --cycles 2"}) {
        SCOPED_TRACE(command);
        const command_result result = run("timeout 20 " + kernotool + command + " 2>&1");
        EXPECT_NE(result.status, 124) << "still reading after 20 s";
        EXPECT_TRUE(holds(result.output, "\"\\x00\\x00\\x00")) << result.output;
    }
}

// The sweep reads every worker's pipe as records arrive. Here the first
// writer waits until the second has written more than a pipe holds: a reader
// that drains the pipes in turn waits on the first for ever while the second
// waits on its full pipe (the alarm ends such a run).
TEST(KernotoolMends, SweepReadsEveryPipeAsResultsArrive) {
    int first[2], second[2], go[2];
    ASSERT_EQ(::pipe(first) | ::pipe(second) | ::pipe(go), 0);
    constexpr long long records = 40000; // 320 KB, beyond what a pipe holds
    const pid_t waiting = ::fork();
    if (waiting == 0) {
        ::close(first[0]);
        ::close(second[0]);
        ::close(second[1]);
        ::close(go[1]);
        char signal_byte = 0;
        const bool told = ::read(go[0], &signal_byte, 1) == 1;
        const long long last = -1;
        ::_exit(told && ::write(first[1], &last, sizeof last) == sizeof last ? 0 : 1);
    }
    const pid_t busy = ::fork();
    if (busy == 0) {
        ::close(first[0]);
        ::close(first[1]);
        ::close(second[0]);
        ::close(go[0]);
        bool written = true;
        for (long long k = 0; k < records && written; ++k) {
            written = ::write(second[1], &k, sizeof k) == sizeof k;
        }
        ::_exit(written && ::write(go[1], "x", 1) == 1 ? 0 : 1);
    }
    ::close(first[1]);
    ::close(second[1]);
    ::close(go[0]);
    ::close(go[1]);
    ::alarm(120); // only a reader that waits for ever meets it
    long long got = 0, sum = 0;
    const bool whole = tool::gather_records(
        {first[0], second[0]}, sizeof(long long),
        [&](const char *bytes) {
            long long value = 0;
            std::memcpy(&value, bytes, sizeof value);
            ++got;
            sum += value;
        },
        [] { return false; });
    ::alarm(0);
    EXPECT_TRUE(whole);
    EXPECT_EQ(got, records + 1);
    EXPECT_EQ(sum, records * (records - 1) / 2 - 1);
    int status = 0;
    EXPECT_EQ(::waitpid(waiting, &status, 0), waiting);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(::waitpid(busy, &status, 0), busy);
    EXPECT_EQ(status, 0);
    ::close(first[0]);
    ::close(second[0]);
}

// SIGTERM to a sweep ends its workers and reaps them before the tool ends
// by that signal: none of them trains on. The signal waits until both workers
// have started, which a loaded machine can delay.
TEST(KernotoolMends, SweepEndsItsWorkersWhenEnded) {
    const std::string script =
        kernotool + " sweep " + xor_net + " --seeds 0-65535 --jobs 2 >/dev/null 2>&1 &\n" +
        "parent=$!; workers=\n"
        "for i in $(seq 400); do workers=$(pgrep -P $parent); "
        "[ $(echo $workers | wc -w) -ge 2 ] && break; "
        "sleep 0.05; done\n"
        "echo workers $(echo $workers | wc -w)\n"
        "kill -TERM $parent; wait $parent; echo status $?\n"
        "for w in $workers; do kill -0 $w 2>/dev/null && echo alive $w && kill -KILL $w; done\n"
        "true\n";
    const command_result result = run("sh -c " + quoted(script));
    EXPECT_EQ(result.output, "workers 2\nstatus 143\n");
}

} // namespace
} // namespace kerno

// Bad input of every kind a student may produce: each case ends either with a
// message that begins "ERROR:" and exit status 1, or as a defined normal run
// that ends with the closing line. The sanitizer build runs the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_helpers.h"

namespace kerno {
namespace {

using test_helpers::contains;
using test_helpers::ends_with_message;

enum class save_target { writable, refused, full_after_ten_bytes };

struct bad_input {
    std::string name;
    std::string definition;
    std::string answers; // typed after the definition's name "net"
    std::string weights; // the contents of "in.wts"
    std::string message; // empty: a normal run
    save_target save = save_target::writable;
    bool own_definition_name = false; // answers start at the definition prompt
};

const std::string long_name(10000, 'n');
// Input 0..1, hidden 2..3, output 4..5, one example, training.
const std::string good = "0 1 2 3 4 5 1 train 1 1 1 1";

std::vector<bad_input> header_field_cases() {
    // For each header field and each value, the refusal it must give (empty:
    // the layer becomes empty and the run is normal).
    const char *const in_range = "must lie within the node numbers 0 to 29.";
    const char *const units = "The number of units cannot exceed 30.";
    const char *const expected[6][3] = {
        // -1        30        99999
        {in_range, "", ""},       // first input: 30 > 1 leaves it empty
        {"", in_range, in_range}, // last input: -1 leaves it empty
        {in_range, "", ""},       // first hidden
        {"", in_range, in_range}, // last hidden
        {in_range, "", ""},       // first output
        {"", units, units},       // last output: the units check
    };
    const char *const values[3] = {"-1", "30", "99999"};
    std::vector<bad_input> cases;
    for (int field = 0; field < 6; ++field) {
        for (int value = 0; value < 3; ++value) {
            std::string fields[6] = {"0", "1", "2", "3", "4", "5"};
            fields[field] = values[value];
            std::string definition;
            for (const std::string &each : fields) {
                definition += each + " ";
            }
            cases.push_back({"field " + std::to_string(field + 1) + " = " + values[value],
                             definition + "1 train 1 1 1 1", "n n", "", expected[field][value]});
        }
    }
    return cases;
}

std::vector<bad_input> all_cases() {
    std::vector<bad_input> cases = {
        {"empty file", "", "n n", "", "share node numbers."},
        {"binary garbage", std::string("\x00\xff\x13\x1b[2J\x80", 8), "n n", "",
         "share node numbers."},
        // The token saturates the first field; the other layers are node 0.
        {"one very long token", std::string(100000, '7'), "n n", "", "share node numbers."},
        {"commas as decimal separators", "0 1 2 2 3 3 1 train 0,5 1,0 0,9", "n n", "", ""},
        {"letter inside a pattern", "0 1 2 2 3 3 1 train 1 O 1", "n n", "", ""},
        {"overlapping layers", "0 3 3 4 5 5 1 train", "n n", "", "share node numbers."},
        {"30 examples", "0 1 2 3 4 4 30 train", "n n", "", "cannot exceed 29."},
        {"100000 examples", "0 1 2 3 4 4 100000 train", "n n", "", "cannot exceed 29."},
        {"header cut short", "0 1 2", "n n", "", "share node numbers."},
        {"value too large for a float", "0 0 1 1 2 2 1 train 1e999 0.5", "n n", "", ""},
        {"inputs that overflow the weights", "0 0 1 1 2 2 2 train 3e38 -3e38 0.9 0.1", "n n", "",
         ""},
        {"long name at the definition prompt", "", long_name, "",
         "The file name is 10000 characters long; it cannot exceed 4095", save_target::writable,
         true},
        {"long name at the weights prompt", good, "y " + long_name, "",
         "The file name is 10000 characters long; it cannot exceed 4095"},
        {"long name at the save prompt", good, "y in.wts y " + long_name, "0 0 0 0 0 0 0 0",
         "The file name is 10000 characters long; it cannot exceed 4095"},
        {"name with blanks", good, "y in wts n", "",
         "The file \"in\" does not exist in the current directory"},
        {"input ends at the definition prompt", "", "", "",
         "The input ended before a file name was given", save_target::writable, true},
        {"input ends at the first question", good, "", "", ""},
        {"input ends at the weights prompt", good, "y", "",
         "The input ended before a file name was given"},
        {"input ends at the second question", good, "y in.wts", "0 0 0 0 0 0 0 0", ""},
        {"input ends at the save prompt", good, "y in.wts y", "0 0 0 0 0 0 0 0",
         "The input ended before a file name was given"},
        {"weights of garbage", good, "y in.wts n", "\x01garbage", ""},
        {"too few weights", good, "y in.wts n", "0.5 0.5", ""},
        {"too many weights", good, "y in.wts n", "1 2 3 4 5 6 7 8 9 10 11 12", ""},
        {"NaN and infinity weights", good, "y in.wts n", "nan -inf infinity NAN 1e999 0 0 0", ""},
        // One row for every reason a save can be refused: the scripted platform
        // only refuses, so a folder, a missing folder and a read-only file all
        // look alike here; the transcripts and real_saves.sh meet each for real.
        {"save refused by the platform", good, "y in.wts y out.wts", "0 0 0 0 0 0 0 0",
         "Cannot open the file \"out.wts\" for writing", save_target::refused},
        // The new file is written beside the old one: where that needs more
        // room than the disk has, the old file is what the user keeps.
        {"save over a file on a full disk", good, "y in.wts y out.wts", "0 0 0 0 0 0 0 0",
         "There is no room on the disk for the new weights file \"out.wts\"; the old file was "
         "kept",
         save_target::full_after_ten_bytes},
        {"save of a new file to a full disk", good, "y in.wts y new.wts", "0 0 0 0 0 0 0 0",
         "Cannot write the weights completely to the file \"new.wts\"",
         save_target::full_after_ten_bytes},
        {"save to the program's standard input", good, "y in.wts y answers", "0 0 0 0 0 0 0 0",
         "The file \"answers\" is the program's standard input; saving would overwrite the "
         "answers"},
        {"NUL in the name to save to", good, std::string("y in.wts y out\0.wts", 19),
         "0 0 0 0 0 0 0 0", "The file name holds a NUL character, which no file name can hold"},
        {"NUL in the definition's name", "", std::string("net\0x", 5), "",
         "The file name holds a NUL character, which no file name can hold", save_target::writable,
         true},
        // A read that fails is never the end of the file: no random weights
        // pass for loaded ones, no empty definition for a real one.
        {"weights file is a folder", good, "y folder n", "",
         "The file \"folder\" does not exist in the current directory"},
        {"definition is a folder", "", "folder n n", "",
         "The file \"folder\" does not exist in the current directory", save_target::writable,
         true},
        // The reader stops inside the patterns; the failed read, not the
        // short pattern block, is what the user is told.
        {"device error inside the definition", "", "damaged.net n n", "",
         "The file \"damaged.net\" does not exist in the current directory", save_target::writable,
         true},
        {"device error inside the weights file", good, "y damaged.wts n", "",
         "The file \"damaged.wts\" does not exist in the current directory"},
    };
    const std::vector<bad_input> fields = header_field_cases();
    cases.insert(cases.end(), fields.begin(), fields.end());
    return cases;
}

TEST(BadInput, EveryCaseEndsWithAnErrorOrANormalRun) {
    for (const bad_input &c : all_cases()) {
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::set_file("net", c.definition);
        fake::set_file("in.wts", c.weights);
        fake::set_file("out.wts", "earlier weights");
        fake::set_folder("folder");
        fake::set_file("damaged.net", good);
        fake::fail_reading_after("damaged.net", 22); // inside the input patterns
        fake::set_file("damaged.wts", "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5");
        fake::fail_reading_after("damaged.wts", 10); // inside the third weight
        fake::set_standard_input_file("answers");
        if (c.save == save_target::refused) {
            fake::refuse_writing("out.wts");
        } else if (c.save == save_target::full_after_ten_bytes) {
            fake::fill_disk_after("out.wts", 10);
            fake::fill_disk_after("new.wts", 10);
        }
        fake::set_console_input(c.own_definition_name ? c.answers : "net " + c.answers);
        const int status = fake::run_program({});
        const std::string &out = fake::console_output();
        if (c.message.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(out.ends_with("fi12002\n")) << out;
            EXPECT_FALSE(contains(out, "ERROR"));
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(contains(out, "\n\nERROR: ")) << out.substr(0, 300);
            EXPECT_TRUE(ends_with_message(out, c.message))
                << out.substr(out.size() > 300 ? out.size() - 300 : 0);
            EXPECT_FALSE(contains(out, "fi12002"));
            EXPECT_EQ(fake::pauses(), std::vector<int>{5});
        }
        if (status != 0) {
            // Whatever failed, the old file is as it was and nothing new is
            // left behind.
            EXPECT_EQ(fake::file("out.wts"), "earlier weights");
            EXPECT_EQ(fake::file_names(),
                      (std::vector<std::string>{"damaged.net", "damaged.wts", "folder", "in.wts",
                                                "net", "out.wts"}));
        }
        EXPECT_EQ(fake::open_files(), 0);
    }
}

} // namespace
} // namespace kerno

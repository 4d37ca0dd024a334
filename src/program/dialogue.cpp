// The dialogue: the fixed order of one run, with no menu and no loop.
// The definition's file name and the two yes-or-no questions are asked here;
// the weights files' names in weights_file.cpp, by the unit that acts on them;
// console.cpp reads every answer.
#include "program/dialogue.h"

#include <cstring>

#include "text/console.h"
#include "text/definition_reader.h"
#include "engine/network_state.h"
#include "program/output_report.h"
#include "platform/platform.h"
#include "engine/starting_weights.h"
#include "engine/training_loop.h"
#include "text/weights_file.h"

namespace kerno {

namespace {
constexpr int closing_pause_seconds = 2;

void first_time_hint() {
    if (beginner != 0) {
        say("\nIf this is the first time enter \"n\" at this prompt and press enter.\n");
    }
}

void title() {
    say("\n\nThe Kerno V1.2\n");
    say("==================\n\n");
}

void display_beginner() {
    say("Welcome to \"The Kerno\"\n");
}

// The normal end: the closing line, then a short pause so that a window that
// closes with the program stays readable. "fi12002" is the program's fixed
// sign-off: scripts look for it as the mark of a run that ended normally.
void end_msg() {
    say("fi12002\n");
    pause_before_end(closing_pause_seconds);
}
} // namespace

// The asking is the dialogue's; the answer is read by console.cpp, the file by
// definition_reader.cpp, and the weights are drawn by starting_weights.cpp.
void init() {
    if (beginner != 0) {
        say("\nIf this is the first time you have run this and want to view the\n");
        say("demo enter \"char123.net\" at this prompt followed by enter.  This\n");
        say("will follow the tutorial described in the file \"kerno12s.doc\"\n");
        say("which trains the network to recognise the numerals 1, 2 and 3.\n\n");
    }
    say("Please enter the filename where the data is stored: ");
    char file_name[file_name_capacity];
    read_file_name(file_name);
    read_definition_file(file_name);
    seed_and_draw_initial_weights();
}

int run(int argc, char **argv) {
    title();
    // Only the first argument is looked at, and only the exact word counts.
    if (argc > 1 && std::strcmp(argv[1], "beginner") == 0) {
        beginner = 1;
    }
    if (beginner != 0) {
        display_beginner();
    }
    init();
    first_time_hint();
    say("Do you want to read in the weights(y or n)? ");
    if (read_answer()) {
        get_weights();
    }
    if (train == 1) {
        train_phase();
    }
    say("\n");
    print_output();
    first_time_hint();
    say("Do you want to save the current weights(y or n)? ");
    if (read_answer()) {
        print_weights();
    }
    // Output that never arrived (a full disk, a closed terminal) is no normal
    // end: neither the closing line nor status 0 would be true.
    if (!check_standard_output()) {
        return 1;
    }
    end_msg();
    return check_standard_output() ? 0 : 1;
}

} // namespace kerno

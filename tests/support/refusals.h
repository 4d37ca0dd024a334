// Every refusal of the program, once: its exact message, spelt out here and
// nowhere else in the unit and tool tests, and the table of scripted runs
// that end with one. bad_input_test.cpp runs the table; other tests take their
// messages from here. The transcripts and the saving scripts meet the same
// messages on the real program.
#pragma once

#include <string>
#include <vector>

#include "fake_platform.h"

namespace kerno::refusals {

// ---- the messages, exactly as printed after "\n\nERROR: " ----

inline std::string missing_file(const std::string &name) {
    return "The file \"" + name + "\" does not exist in the current directory\n\n";
}
// The one message that ends with a single line break.
inline std::string too_many_units() {
    return "The number of units cannot exceed 30.\n";
}
inline std::string outside_node_numbers(const std::string &layer, long long first, long long last) {
    return "The " + layer + " nodes " + std::to_string(first) + " to " + std::to_string(last) +
           " must lie within the node numbers 0 to 29.\n\n";
}
inline std::string layers_overlap(const std::string &layer, long long first, long long last,
                                  const std::string &other, long long other_first,
                                  long long other_last) {
    return "The " + layer + " nodes " + std::to_string(first) + " to " + std::to_string(last) +
           " and the " + other + " nodes " + std::to_string(other_first) + " to " +
           std::to_string(other_last) + " share node numbers.\n\n";
}
inline std::string too_many_examples() {
    return "The number of training examples cannot exceed 29.\n\n";
}
inline std::string short_input_patterns(const std::string &name) {
    return "Wrong number of input patterns in file \"" + name + "\"\n\n";
}
inline std::string short_target_patterns(const std::string &name) {
    return "Wrong number of input or output patterns in file \"" + name + "\"\n\n";
}
inline std::string cannot_open_for_writing(const std::string &name) {
    return "Cannot open the file \"" + name + "\" for writing\n\n";
}
inline std::string cannot_write_completely(const std::string &name) {
    return "Cannot write the weights completely to the file \"" + name + "\"\n\n";
}
inline std::string no_room_old_file_kept(const std::string &name) {
    return "There is no room on the disk for the new weights file \"" + name +
           "\"; the old file was kept\n\n";
}
inline std::string is_standard_input(const std::string &name) {
    return "The file \"" + name +
           "\" is the program's standard input; saving would overwrite the answers\n\n";
}
inline std::string name_holds_nul() {
    return "The file name holds a NUL character, which no file name can hold\n\n";
}
inline std::string input_ended_at_file_name() {
    return "The input ended before a file name was given\n\n";
}
// Told as soon as the word passes 4095 characters: it is never read to its end.
inline std::string file_name_too_long() {
    return "The file name is more than 4095 characters long; it cannot exceed 4095\n\n";
}
inline std::string answer_too_long() {
    return "The answer is more than 4095 characters long; it cannot exceed 4095\n\n";
}
// On the error stream, when standard output could not be written; not a
// refusal of input, so it is no row of the table (see dialogue_test.cpp).
inline std::string output_not_written() {
    return "The output could not be written completely\n\n";
}

// ---- the scripted world every row runs in ----

// The prompt that the message follows directly: nothing is asked after a
// refusal, and a refused definition is refused before any question.
enum class stage {
    definition_prompt,
    weights_question,
    weights_prompt,
    save_question,
    save_prompt
};
inline const char *prompt(stage at) {
    switch (at) {
    case stage::weights_question:
        return "Do you want to read in the weights(y or n)? ";
    case stage::save_question:
        return "Do you want to save the current weights(y or n)? ";
    case stage::definition_prompt:
        return "Please enter the filename where the data is stored: ";
    case stage::weights_prompt:
        return "Please enter the name of the file to read weights from ";
    case stage::save_prompt:
        break;
    }
    return "Please enter the name of the file to write weights to ";
}

enum class save_target { writable, refused, full_after_ten_bytes };

// The files every run finds: "net" (the definition), "in.wts" (weights to
// load), "out.wts" (an earlier save), a folder, and a definition and a
// weights file whose reading fails part way; standard input is the file
// "answers".
inline const std::string good_definition = "0 1 2 3 4 5 1 train 1 1 1 1";
inline void set_up(const std::string &definition, const std::string &weights,
                   const std::string &answers, save_target save) {
    fake::reset();
    fake::set_file("net", definition);
    fake::set_file("in.wts", weights);
    fake::set_file("out.wts", "earlier weights");
    fake::set_folder("folder");
    fake::set_file("damaged.net", good_definition);
    fake::fail_reading_after("damaged.net", 22); // inside the input patterns
    fake::set_file("damaged.wts", "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5");
    fake::fail_reading_after("damaged.wts", 10); // inside the third weight
    fake::set_standard_input_file("answers");
    if (save == save_target::refused) {
        fake::refuse_writing("out.wts");
    } else if (save == save_target::full_after_ten_bytes) {
        fake::fill_disk_after("out.wts", 10);
        fake::fill_disk_after("new.wts", 10);
    }
    fake::set_console_input(answers);
}
// The names set_up leaves, which a refused run must leave as they were.
inline const std::vector<std::string> scripted_file_names = {
    "damaged.net", "damaged.wts", "folder", "in.wts", "net", "out.wts"};

// ---- the table ----

struct refusal {
    std::string name;
    std::string definition; // the file "net"
    std::string answers;    // all of standard input, the definition's name first
    std::string weights;    // the file "in.wts"
    stage at;
    std::string message;
    save_target save = save_target::writable;
};

inline std::vector<refusal> table() {
    using enum stage;
    const std::string good = good_definition;
    const std::string zeros = "0 0 0 0 0 0 0 0";
    const std::string long_name(10000, 'n');
    return {
        // Definitions that do not fit the state, refused before any array is
        // written; the units check comes first.
        {"last output 30", "0 1 2 3 4 30 1 train", "net n n", "", definition_prompt,
         too_many_units()},
        {"last output huge", "0 1 2 3 4 99999999999 1 t", "net n n", "", definition_prompt,
         too_many_units()},
        {"input below 0", "-1 1 2 3 4 5 1 t", "net n n", "", definition_prompt,
         outside_node_numbers("input", -1, 1)},
        {"hidden beyond 29", "0 1 2 30 4 5 1 t", "net n n", "", definition_prompt,
         outside_node_numbers("hidden", 2, 30)},
        {"output below 0", "0 1 2 3 -4 5 1 t", "net n n", "", definition_prompt,
         outside_node_numbers("output", -4, 5)},
        {"overlapping layers", "0 3 3 4 5 5 1 t", "net n n", "", definition_prompt,
         layers_overlap("input", 0, 3, "hidden", 3, 4)},
        {"30 examples", "0 1 2 3 4 5 30 t", "net n n", "", definition_prompt, too_many_examples()},
        {"100000 examples", "0 1 2 3 4 4 100000 train", "net n n", "", definition_prompt,
         too_many_examples()},
        // Header fields that cannot be read stay 0, so the layers overlap.
        {"empty file", "", "net n n", "", definition_prompt,
         layers_overlap("input", 0, 0, "hidden", 0, 0)},
        {"binary garbage", std::string("\x00\xff\x13\x1b[2J\x80", 8), "net n n", "",
         definition_prompt, layers_overlap("input", 0, 0, "hidden", 0, 0)},
        {"header cut short", "0 1 2", "net n n", "", definition_prompt,
         layers_overlap("input", 0, 1, "output", 0, 0)},
        // The token saturates the first field; the other layers are node 0.
        {"one very long token", std::string(100000, '7'), "net n n", "", definition_prompt,
         layers_overlap("hidden", 0, 0, "output", 0, 0)},
        // (Pattern blocks that end early are the shortage rule's rows, in
        // definition_reader_test.cpp, with the messages above.)

        // Files that cannot be read. A read that fails is never the end of
        // the file: no random weights pass for loaded ones, no empty
        // definition for a real one.
        {"missing definition", "", "nowhere.net n n", "", definition_prompt,
         missing_file("nowhere.net")},
        {"missing weights file", good, "net y nowhere.wts n", "", weights_prompt,
         missing_file("nowhere.wts")},
        {"name with blanks", good, "net y in wts n", "", weights_prompt, missing_file("in")},
        {"definition is a folder", "", "folder n n", "", definition_prompt, missing_file("folder")},
        {"weights file is a folder", good, "net y folder n", "", weights_prompt,
         missing_file("folder")},
        // The reader stops inside the patterns; the failed read, not the
        // short pattern block, is what the user is told.
        {"device error inside the definition", "", "damaged.net n n", "", definition_prompt,
         missing_file("damaged.net")},
        {"device error inside the weights file", good, "net y damaged.wts n", "", weights_prompt,
         missing_file("damaged.wts")},

        // File names that cannot be used, at each prompt.
        {"long name at the definition prompt", "", long_name, "", definition_prompt,
         file_name_too_long()},
        {"long name at the weights prompt", good, "net y " + long_name, "", weights_prompt,
         file_name_too_long()},
        {"long name at the save prompt", good, "net y in.wts y " + long_name, zeros, save_prompt,
         file_name_too_long()},
        {"name of 4096 characters", "", std::string(4096, 'n'), "", definition_prompt,
         file_name_too_long()},
        {"long answer to the first question", good, "net " + long_name, "", weights_question,
         answer_too_long()},
        {"long answer to the second question", good, "net n " + long_name, zeros,
         save_question, answer_too_long()},
        {"input ends at the definition prompt", "", "", "", definition_prompt,
         input_ended_at_file_name()},
        {"input ends at the weights prompt", good, "net y", "", weights_prompt,
         input_ended_at_file_name()},
        {"input ends at the save prompt", good, "net y in.wts y", zeros, save_prompt,
         input_ended_at_file_name()},
        {"NUL in the definition's name", "", std::string("net\0x", 5), "", definition_prompt,
         name_holds_nul()},
        {"NUL in the name to save to", good, std::string("net y in.wts y out\0.wts", 23), zeros,
         save_prompt, name_holds_nul()},

        // Saves. The scripted platform only refuses, so a folder, a missing
        // folder and a read-only file all look alike here; the transcripts
        // and real_saves.sh meet each for real.
        {"save refused by the platform", good, "net y in.wts y out.wts", zeros, save_prompt,
         cannot_open_for_writing("out.wts"), save_target::refused},
        // The new file is written beside the old one: where that needs more
        // room than the disk has, the old file is what the user keeps.
        {"save over a file on a full disk", good, "net y in.wts y out.wts", zeros, save_prompt,
         no_room_old_file_kept("out.wts"), save_target::full_after_ten_bytes},
        {"save of a new file to a full disk", good, "net y in.wts y new.wts", zeros, save_prompt,
         cannot_write_completely("new.wts"), save_target::full_after_ten_bytes},
        {"save to the program's standard input", good, "net y in.wts y answers", zeros, save_prompt,
         is_standard_input("answers")},
    };
}

} // namespace kerno::refusals

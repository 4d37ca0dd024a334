// Console output and the two kinds of console answers.
#include "text/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/formatted_input.h"
#include "platform/environment.h"
#include "platform/platform.h"

namespace kerno {

namespace {
// Standard input keeps its look-ahead character between reads, as one stream.
text_input console_state{nullptr};

text_input &console() {
    if (console_state.source == nullptr) {
        console_state.source = platform::console_input();
        console_state.text_file = false;
    }
    return console_state;
}

constexpr int fatal_pause_seconds = 5;
} // namespace

void say(const char *text) {
    platform::write_console(text, std::strlen(text));
}

void say_format(const char *format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0) {
        platform::write_console(text, std::strlen(text));
    }
}

namespace {
// Ends the program once a typed word has passed the longest file name, the
// moment the limit is passed: an endless word (standard input from a device
// of zeros) is never read to its end. `what` is "file name" or "answer".
void refuse_longer_than_a_name(long long length, const char *what) {
    if (length > static_cast<long long>(longest_file_name)) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "The %s is more than %zu characters long; it cannot exceed %zu\n\n", what,
                      longest_file_name, longest_file_name);
        end_with_error(message);
    }
}
} // namespace

bool read_answer() {
    char first[2] = "";
    const long long length =
        read_word(console(), first, sizeof first, static_cast<long long>(longest_file_name));
    if (length < 0) {
        return false;
    }
    refuse_longer_than_a_name(length, "answer");
    return first[0] == 'y' || first[0] == 'Y';
}

void read_file_name(char *buffer) {
    long long length = read_word(console(), buffer, file_name_capacity,
                                 static_cast<long long>(longest_file_name));
    if (length < 0) {
        end_with_error("The input ended before a file name was given\n\n");
    }
    refuse_longer_than_a_name(length, "file name");
    // A NUL would cut the name short where the system reads it: another file.
    if (std::strlen(buffer) != static_cast<std::size_t>(length)) {
        end_with_error("The file name holds a NUL character, which no file name can hold\n\n");
    }
}

void reset_console_input() {
    console_state = text_input{nullptr};
}

void pause_before_end(int seconds) {
    if (platform::environment_switch_on("KERNO_NO_PAUSE")) {
        return;
    }
    platform::pause_seconds(seconds);
}

void end_with_error(const char *message, const char *file_name, const char *message_end) {
    say("\n\nERROR: ");
    say(message);
    say(file_name);
    say(message_end);
    check_standard_output();
    pause_before_end(fatal_pause_seconds);
    platform::end_program(1);
}

bool check_standard_output() {
    if (platform::standard_output_complete()) {
        return true;
    }
    const char message[] = "\n\nERROR: The output could not be written completely\n\n";
    platform::write_error_console(message, sizeof message - 1);
    return false;
}

void end_with_missing_file(const char *file_name) {
    end_with_error("The file \"", file_name, "\" does not exist in the current directory\n\n");
}

} // namespace kerno

// The console side of the dialogue: printing texts and numbers, reading a
// yes-or-no answer or a file name from standard input, and the fatal-error end
// (message already printed, 5-second pause, exit status 1).
#pragma once

#include <cstddef>

namespace kerno {

void say(const char *text);
// printf-style; the result of one call must fit in 512 characters. The
// attribute lets GCC and clang check the arguments; other compilers ignore it.
[[gnu::format(printf, 1, 2)]] void say_format(const char *format, ...);

// Reads one word; yes exactly when its first character is y or Y. Standard
// input that has ended gives no word and counts as no. An answer longer than
// the longest file name ends the program with an error message.
bool read_answer();

// The longest file name accepted; longer names are refused rather than cut.
inline constexpr std::size_t longest_file_name = 4095;
inline constexpr std::size_t file_name_capacity = longest_file_name + 1;

// Reads one word as a file name into buffer (file_name_capacity bytes). Ends
// the program with an error message when standard input has ended or the name
// is too long (as soon as it passes the limit, without reading it to its end).
void read_file_name(char *buffer);

// Forgets the look-ahead character and end-of-input state of standard input;
// for tests and fuzz targets that script several runs in one process.
void reset_console_input();

// Ends the program after an error: prints "\n\nERROR: " and the message, whose
// pieces stand around a file name, pauses 5 seconds and exits with status 1.
// A pause of whole seconds before the program ends, skipped when the
// environment holds KERNO_NO_PAUSE=1 (for scripts and the transcript tests),
// whatever the platform.
void pause_before_end(int seconds);

[[noreturn]] void end_with_error(const char *message, const char *file_name = "",
                                 const char *message_end = "");
// Whether everything printed reached standard output; when it did not, says so
// on the error stream (the run must then end with status 1, without claiming
// a normal end).
bool check_standard_output();
// The error for a definition or weights file that cannot be opened for reading.
[[noreturn]] void end_with_missing_file(const char *file_name);

} // namespace kerno

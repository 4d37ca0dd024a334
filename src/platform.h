// The thin platform layer: console, text files in DOS text mode, clock,
// 15-bit generator, pauses and the end of the program. The engine touches the
// outside world only through these functions; the real program links
// platform_posix.cpp (platform_windows.cpp on Windows), the tests and fuzz
// targets link a scripted fake.
#pragma once

#include <cstddef>

namespace kerno::platform {

// An open stream: a text file, or standard input. Opaque to the engine.
struct stream;

// Value returned by read_byte at the end of a stream.
inline constexpr int end_of_stream = -1;

// ---- console ----
// Writes to standard output and flushes at once, so that every prompt is on the
// screen before the answer is read and every message before a pause.
void write_console(const char *text, std::size_t length);
// Standard input as a byte stream (no text-mode translation).
stream *console_input();

// ---- text files (DOS text mode) ----
// Reading drops carriage returns and treats a byte 26 (Ctrl-Z) as the end of
// the file. Writing stores every line break as CR LF.
// Both return nullptr when the file cannot be opened.
stream *open_for_reading(const char *name);
stream *open_for_writing(const char *name);
// Standard output as a text file of its own (line breaks stored as CR LF),
// for writing a weights file to a pipe or a redirection without reopening
// it by name. Closing it flushes it and reports write errors; it stays open.
stream *standard_output_as_file();
// Next byte (0..255) or end_of_stream.
int read_byte(stream *from);
// Returns false once any write to this stream has failed.
bool write_text(stream *to, const char *text, std::size_t length);
// Closes a file stream. For a written file: true only when every byte reached
// the file (buffers flushed, no write error, close succeeded).
bool close_file(stream *file);

// ---- clock and generator ----
// Calendar time in whole seconds.
long long calendar_seconds();
// 15-bit pseudo-random generator: seeded with 16 bits, yields 0..32767.
void seed_generator(unsigned seed);
int next_random();

// ---- pauses and the end ----
void pause_seconds(int seconds);
[[noreturn]] void end_program(int status);

} // namespace kerno::platform

// A scripted platform for tests and fuzz targets: files live in memory and a
// written file replaces the old one only when it is finished whole, as on the
// real platform; the console is a string in and a string out, the clock is
// pinned, pauses are recorded instead of waited, and the end of the program
// throws.
#pragma once

#include <string>
#include <vector>

namespace kerno::fake {

// Thrown by end_program; run_program catches it.
struct program_ended {
    int status;
};

// Back to an empty world: no files, no console input or output, clock 0, and
// the network state and console look-ahead as at program start.
void reset();

void set_file(const std::string &name, const std::string &bytes);
bool has_file(const std::string &name);
// Every file's name, in sorted order.
std::vector<std::string> file_names();
std::string file(const std::string &name);
// A name that opens but cannot be read or written, as a folder.
void set_folder(const std::string &name);
// Reads of this file fail after `bytes` bytes, as on a device error.
void fail_reading_after(const std::string &name, std::size_t bytes);
// A name that cannot be opened for writing (a read-only file, a directory).
void refuse_writing(const std::string &name);
// Every write to this name fails after `room` bytes, as on a full disk.
void fill_disk_after(const std::string &name, std::size_t room);
// The host's line end that text files store; "\n" until set.
void set_line_end(const std::string &line_end);
// A name that is the object standard input reads from.
void set_standard_input_file(const std::string &name);
// Every write to standard output fails from now on; what the program said on
// the error stream is kept apart.
void fail_console_output();
const std::string &error_output();
// Files open at this moment (the console not counted).
int open_files();

void set_console_input(const std::string &text);
// Echo every byte taken from standard input into the console output, as a
// terminal shows what is typed: the output then reads like the screen.
void set_echo(bool on);
const std::string &console_output();
void set_clock(long long seconds);
const std::vector<int> &pauses();

// Runs the whole dialogue with these arguments after the program name and
// returns the exit status, whether the run ended normally or by a fatal error.
int run_program(const std::vector<std::string> &arguments);

} // namespace kerno::fake

// The thin platform layer: console, files as bytes, clock, pauses and the end
// of the program; only what differs between machines. The engine touches the
// outside world only through these functions; the real program links
// platform_posix.cpp (platform_windows.cpp on Windows), the tests and fuzz
// targets link a scripted fake.
#pragma once

#include <cstddef>

namespace kerno::platform {

// An open stream: a file, or standard input or output. Opaque to the engine.
struct stream;

// Returned by read_byte at the end of a stream, and when a read failed (a
// folder, a device error): a failed read is never the end of the file.
inline constexpr int end_of_stream = -1;
inline constexpr int read_failed = -2;

// Files open at once, besides standard input and output. kerno holds one at a
// time; kernotool holds a definition twice (its text and the reader). An open
// beyond the limit fails as a file that cannot be opened.
inline constexpr int open_file_limit = 2;

// ---- console ----
// Writes to standard output and flushes at once, so that every prompt is on the
// screen before the answer is read and every message before a pause.
void write_console(const char *text, std::size_t length);
// Writes to the error stream, unbuffered.
void write_error_console(const char *text, std::size_t length);
// Flushes standard output; false when anything written to it, by
// write_console, by a file stream on it or by the C library, failed to arrive.
bool standard_output_complete();
// Standard input as a byte stream.
stream *console_input();

// ---- files, as bytes ----
// The host's line end, which a text file stores for each line break: "\n" on
// POSIX systems, "\r\n" where the text mode stores CR LF.
const char *line_end();

// nullptr when the file cannot be opened.
stream *open_for_reading(const char *name);
// Next byte (0..255), end_of_stream or read_failed.
int read_byte(stream *from);
// Closes a stream opened for reading.
void close_file(stream *file);

// Whether name is the object standard input reads from (a terminal, which
// takes input and output alike, excepted): writing it would overwrite the
// answers still to be read.
bool is_standard_input(const char *name);
// Whether name is the object standard output writes to, by file identity
// (/dev/stdout, /dev/fd/1, or the file the shell redirected it to).
bool is_standard_output(const char *name);

// Opens name to be written whole. A regular file, or a name that does not
// exist yet, is written to a new temporary file in the same folder, which
// finish_writing puts in place by a rename: until then the old file is as it
// was, and a reader sees the old file or the new one, never a mix. The new
// file keeps the old one's permissions, owner, access list and extended
// attributes, or the old file stays (see write_end); a symbolic link stays a
// link and the file it points to is replaced. A file that the process holds
// open for writing (standard output or error, any other open descriptor) is
// written through that open descriptor, never reopened by name; any other
// target (a device, a FIFO) is written directly. nullptr when the file cannot
// be opened or created.
stream *open_for_replacing(const char *name);
// Standard output as a file of its own, written through the open stream.
stream *standard_output_as_file();
// Returns false once any write to this stream has failed.
bool write_bytes(stream *to, const char *bytes, std::size_t length);

enum class write_end {
    // Every byte is in the file: flushed, synced and renamed into place.
    complete,
    // A write failed. A replaced file is as it was; a device written directly
    // got part of the bytes.
    failed,
    // As failed, for want of room on the disk beside an existing old file
    // (which an in-place write might have had).
    no_room_old_file_kept,
    // The new file could not be given the old one's owner or permissions:
    // replacing would have changed who may use it. The old file is as it was.
    permissions_not_kept,
    // ... nor its access list or extended attributes.
    attributes_not_kept,
    // Every byte was written, but the system refused the rename over the old
    // file (a folder with the sticky bit, where another user owns the file).
    // The old file is as it was.
    replace_refused,
};
// Ends writing: flushes and syncs, then renames the temporary file over the
// target. On any failure the temporary file is removed and an old file under
// the name stays byte for byte. Standard output stays open.
write_end finish_writing(stream *file);

// ---- clock ----
// Calendar time in whole seconds.
long long calendar_seconds();

// ---- pauses and the end ----
void pause_seconds(int seconds);
[[noreturn]] void end_program(int status);

} // namespace kerno::platform

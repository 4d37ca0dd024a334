// The scripted platform behind the engine in tests and fuzz targets.
#include "fake_platform.h"

#include <map>
#include <memory>
#include <set>

#include "text/console.h"
#include "program/dialogue.h"
#include "engine/network_state.h"
#include "platform/platform.h"

namespace kerno::platform {

// Plays the operating system from memory: files are strings in a map, the console is scripted
// text, and failures happen where a test asks for them. A test sets the scene through kerno::fake,
// calls run_program and inspects what is left, while the kerno::platform functions answer the
// engine from the same single world. A stream holds its own bytes, so a file being written does
// not appear under its name until finish_writing, except for standard output. The world owns the
// opened streams, closed ones included, until reset discards them.
struct stream {
    std::string name;
    std::string bytes; // what is read, or what has been written
    std::size_t position = 0;
    bool writing = false;
    bool console = false;
    bool standard_output = false;
    bool open = true;
    bool failed = false;
    bool no_room = false;
};

} // namespace kerno::platform

namespace kerno::fake {
namespace {
struct world {
    std::map<std::string, std::string> files;
    std::map<std::string, std::size_t> readable; // bytes before reads fail
    std::set<std::string> unwritable;
    // The most bytes a stream written under that name may hold; a name without an entry has no
    // limit.
    std::map<std::string, std::size_t> disk_room;
    std::string line_end = "\n";
    std::string standard_input_file;
    platform::stream console_in;
    std::string console_out;
    std::string error_out;
    bool console_out_fails = false;
    long long clock = 0;
    bool echo = false;
    std::vector<int> pauses;
    // Held by pointer so that a stream's address stays the same when the vector grows.
    std::vector<std::unique_ptr<platform::stream>> streams;
};

// One state, built on first use, serves both the test's side and the platform's side.
world &the_world() {
    static world state;
    return state;
}
} // namespace

void reset() {
    // Destroys every stream, so pointers from earlier opens must not be used after a reset.
    the_world() = world{};
    // A fresh stream is not marked as the console, and read_byte needs the mark to echo and to
    // pass over the read limits.
    the_world().console_in.console = true;
    reset_network_state();
    reset_console_input();
}

void set_file(const std::string &name, const std::string &bytes) {
    the_world().files[name] = bytes;
}
bool has_file(const std::string &name) {
    return the_world().files.count(name) != 0;
}
std::vector<std::string> file_names() {
    std::vector<std::string> names;
    for (const auto &[name, bytes] : the_world().files) {
        names.push_back(name);
    }
    return names;
}
std::string file(const std::string &name) {
    return the_world().files.at(name);
}
void set_folder(const std::string &name) {
    // The entry must exist so that opening succeeds; the limit of 0 then makes the first read
    // fail, and replacing the name is refused.
    the_world().files[name].clear();
    the_world().readable[name] = 0;
    the_world().unwritable.insert(name);
}
void fail_reading_after(const std::string &name, std::size_t bytes) {
    // With a limit of 3, "abcde" yields a, b and c and then read_failed. A limit equal to the
    // file's size also ends in read_failed, not in end_of_stream.
    the_world().readable[name] = bytes;
}
void refuse_writing(const std::string &name) {
    the_world().unwritable.insert(name);
}
void fill_disk_after(const std::string &name, std::size_t room) {
    the_world().disk_room[name] = room;
}
void set_line_end(const std::string &line_end) {
    the_world().line_end = line_end;
}
void set_standard_input_file(const std::string &name) {
    the_world().standard_input_file = name;
}
void fail_console_output() {
    the_world().console_out_fails = true;
}
const std::string &error_output() {
    return the_world().error_out;
}
int open_files() {
    int open = 0;
    for (const auto &each : the_world().streams) {
        open += each->open && !each->standard_output ? 1 : 0;
    }
    return open;
}
void set_console_input(const std::string &text) {
    // A new stream also starts again at position 0, and unread earlier input is dropped.
    the_world().console_in = platform::stream{};
    the_world().console_in.console = true;
    the_world().console_in.bytes = text;
}
void set_echo(bool on) {
    the_world().echo = on;
}
const std::string &console_output() {
    return the_world().console_out;
}
void set_clock(long long seconds) {
    the_world().clock = seconds;
}
const std::vector<int> &pauses() {
    return the_world().pauses;
}

// The world is not reset here, so a second run finds the files that the first one saved.
int run_program(const std::vector<std::string> &arguments) {
    std::vector<std::string> words{"kerno"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers are taken only once words is complete, since adding a word could move the
    // strings.
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    // Closes the list as argv requires, and is not counted in the argument count.
    argv.push_back(nullptr);
    try {
        return kerno::run(static_cast<int>(words.size()), argv.data());
    } catch (const program_ended &ended) {
        // end_program throws instead of exiting, so an early end arrives here as an ordinary
        // status.
        return ended.status;
    }
}

} // namespace kerno::fake

namespace kerno::platform {

using fake::the_world;

namespace {
// A new stream, or nullptr when open_file_limit files are open already
// (standard output is not a file that counts).
stream *new_stream(const char *name, bool writing, bool standard_output = false) {
    // Closed streams stay in the list but no longer count, so closing a file makes room for
    // another.
    if (!standard_output && fake::open_files() >= open_file_limit) {
        return nullptr;
    }
    auto opened = std::make_unique<stream>();
    opened->name = name;
    opened->writing = writing;
    opened->standard_output = standard_output;
    the_world().streams.push_back(std::move(opened));
    return the_world().streams.back().get();
}
} // namespace

void write_console(const char *text, std::size_t length) {
    if (!the_world().console_out_fails) {
        // Output is dropped silently when the console is set to fail; standard_output_complete is
        // where the failure shows.
        the_world().console_out.append(text, length);
    }
}

void write_error_console(const char *text, std::size_t length) {
    the_world().error_out.append(text, length);
}

bool standard_output_complete() {
    return !the_world().console_out_fails;
}

stream *console_input() {
    return &the_world().console_in;
}

const char *line_end() {
    // The pointer holds only until the line end is set again or the world is reset.
    return the_world().line_end.c_str();
}

stream *open_for_reading(const char *name) {
    auto found = the_world().files.find(name);
    if (found == the_world().files.end()) {
        return nullptr;
    }
    stream *opened = new_stream(name, false);
    if (opened != nullptr) {
        // A copy, so replacing the file later does not change what this stream reads.
        opened->bytes = found->second;
    }
    return opened;
}

int read_byte(stream *from) {
    auto readable = the_world().readable.find(from->name);
    // Tested before the end of the bytes, so a scripted failure wins when both fall at the same
    // position.
    if (!from->console && readable != the_world().readable.end() &&
        from->position >= readable->second) {
        return read_failed;
    }
    if (from->position >= from->bytes.size()) {
        return end_of_stream;
    }
    // Through unsigned char, byte 0xFF comes out as 255 and not as a negative number.
    const int c = static_cast<unsigned char>(from->bytes[from->position++]);
    if (from->console && the_world().echo) {
        the_world().console_out.push_back(static_cast<char>(c));
    }
    return c;
}

void close_file(stream *file) {
    file->open = false;
}

bool is_standard_input(const char *name) {
    return !the_world().standard_input_file.empty() && the_world().standard_input_file == name;
}

// The scripted world's files are never the console.
bool is_standard_output(const char * /*name*/) {
    return false;
}

// The new bytes stay with the stream until finish_writing puts them in place,
// as the real platform's temporary file does.
stream *open_for_replacing(const char *name) {
    if (the_world().unwritable.count(name) != 0) {
        return nullptr;
    }
    return new_stream(name, true);
}

// Standard output as a file: its bytes go to the file "<standard output>".
stream *standard_output_as_file() {
    return new_stream("<standard output>", true, true);
}

bool write_bytes(stream *to, const char *bytes, std::size_t length) {
    // The first failure is final: later writes add nothing, and finish_writing still sees it.
    if (to->failed) {
        return false;
    }
    to->bytes.append(bytes, length);
    auto room = the_world().disk_room.find(to->name);
    // With room for 10 bytes and 8 written, 5 more make 13: the stream is cut to 10 and marked
    // failed. Filling the room exactly is no failure.
    if (room != the_world().disk_room.end() && to->bytes.size() > room->second) {
        to->bytes.resize(room->second);
        to->failed = true;
        to->no_room = true;
    }
    if (to->standard_output) {
        the_world().files[to->name] = to->bytes; // no replacement: written as it goes
    }
    return !to->failed;
}

write_end finish_writing(stream *file) {
    file->open = false;
    if (!file->failed) {
        // Only a stream without a failed write replaces the file; otherwise the old entry is left
        // as it was.
        the_world().files[file->name] = file->bytes;
        return write_end::complete;
    }
    // Lack of room is reported as such only if an old file exists to be kept; for a new name it is
    // a plain failure.
    return file->no_room && the_world().files.count(file->name) != 0
               ? write_end::no_room_old_file_kept
               : write_end::failed;
}

long long calendar_seconds() {
    return the_world().clock;
}

void pause_seconds(int seconds) {
    // Records the request without waiting, and the scripted clock does not advance.
    the_world().pauses.push_back(seconds);
}

void end_program(int status) {
    // Unwinds to run_program; code that gets here by another way must catch program_ended itself.
    throw fake::program_ended{status};
}

} // namespace kerno::platform

// The scripted platform behind the engine in tests and fuzz targets.
#include "fake_platform.h"

#include <map>
#include <memory>
#include <set>

#include "console.h"
#include "dialogue.h"
#include "network_state.h"
#include "platform.h"

namespace kerno::platform {

struct stream {
    std::string name;
    std::string bytes; // what is read, or what has been written
    std::size_t position = 0;
    bool writing = false;
    bool console = false;
    bool failed = false;
    bool at_end = false;
};

} // namespace kerno::platform

namespace kerno::fake {
namespace {
struct world {
    std::map<std::string, std::string> files;
    std::set<std::string> unwritable;
    std::map<std::string, std::size_t> disk_room;
    platform::stream console_in;
    std::string console_out;
    long long clock = 0;
    bool echo = false;
    std::vector<int> pauses;
    std::vector<std::unique_ptr<platform::stream>> open_files;
};

world &the_world() {
    static world state;
    return state;
}
} // namespace

void reset() {
    the_world() = world{};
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
std::string file(const std::string &name) {
    return the_world().files.at(name);
}
void refuse_writing(const std::string &name) {
    the_world().unwritable.insert(name);
}
void fill_disk_after(const std::string &name, std::size_t room) {
    the_world().disk_room[name] = room;
}
void set_console_input(const std::string &text) {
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

int run_program(const std::vector<std::string> &arguments) {
    std::vector<std::string> words{"kerno"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    try {
        return kerno::run(static_cast<int>(words.size()), argv.data());
    } catch (const program_ended &ended) {
        return ended.status;
    }
}

} // namespace kerno::fake

namespace kerno::platform {

using fake::the_world;

void write_console(const char *text, std::size_t length) {
    the_world().console_out.append(text, length);
}

stream *console_input() {
    return &the_world().console_in;
}

stream *open_for_reading(const char *name) {
    auto found = the_world().files.find(name);
    if (found == the_world().files.end()) {
        return nullptr;
    }
    auto opened = std::make_unique<stream>();
    opened->name = name;
    opened->bytes = found->second;
    the_world().open_files.push_back(std::move(opened));
    return the_world().open_files.back().get();
}

// Standard output as a file: its bytes go to the file "<standard output>".
stream *standard_output_as_file() {
    return open_for_writing("<standard output>");
}

stream *open_for_writing(const char *name) {
    if (the_world().unwritable.count(name) != 0) {
        return nullptr;
    }
    the_world().files[name].clear();
    auto opened = std::make_unique<stream>();
    opened->name = name;
    opened->writing = true;
    the_world().open_files.push_back(std::move(opened));
    return the_world().open_files.back().get();
}

int read_byte(stream *from) {
    while (!from->at_end) {
        if (from->position >= from->bytes.size()) {
            from->at_end = true;
            break;
        }
        int c = static_cast<unsigned char>(from->bytes[from->position++]);
        if (from->console) {
            if (the_world().echo) {
                the_world().console_out.push_back(static_cast<char>(c));
            }
            return c;
        }
        if (c == '\r') {
            continue; // DOS text mode drops carriage returns
        }
        if (c == 26) {
            from->at_end = true; // and ends the file at Ctrl-Z
            break;
        }
        return c;
    }
    return end_of_stream;
}

bool write_text(stream *to, const char *text, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        if (text[k] == '\n') {
            to->bytes.push_back('\r');
        }
        to->bytes.push_back(text[k]);
    }
    auto room = the_world().disk_room.find(to->name);
    if (room != the_world().disk_room.end() && to->bytes.size() > room->second) {
        to->bytes.resize(room->second);
        to->failed = true;
    }
    the_world().files[to->name] = to->bytes;
    return !to->failed;
}

bool close_file(stream *file) {
    return !file->failed;
}

long long calendar_seconds() {
    return the_world().clock;
}

void pause_seconds(int seconds) {
    the_world().pauses.push_back(seconds);
}

void end_program(int status) {
    throw fake::program_ended{status};
}

} // namespace kerno::platform

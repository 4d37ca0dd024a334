// The platform in a browser page: the engine runs in a Web Worker, and every
// outside thing goes through the worker's host object (web/worker.js): console
// text to the page, typed answers from it, files from the page's own table of
// picked, dropped and bundled files, saved files back to it for download.
// Reading an answer and pausing wait without blocking, by Asyncify.
#include "platform/platform.h"

#include <cstring>
#include <emscripten.h>
#include <vector>

#include "platform/browser_host.h"

// The imports from the worker (web/worker.js, Module.kernoHost).
EM_JS(void, host_write_console, (const char *text, std::size_t length), {
    Module.kernoHost.output(HEAPU8.slice(text, text + length));
});
// A byte already typed is taken at once; only an empty queue waits, so that a
// long answer pasted in one go is read in time linear in its length.
EM_JS(int, host_take_typed_byte, (), {
    return Module.kernoHost.takeByte();
});
EM_ASYNC_JS(int, host_read_console_byte, (), {
    return await Module.kernoHost.readByte();
});
EM_JS(int, host_file_size, (const char *name), {
    const bytes = Module.kernoHost.file(UTF8ToString(name));
    return bytes === null ? -1 : bytes.length;
});
EM_JS(void, host_file_copy, (const char *name, unsigned char *to), {
    HEAPU8.set(Module.kernoHost.file(UTF8ToString(name)), to);
});
EM_JS(void, host_file_saved, (const char *name, const unsigned char *bytes, std::size_t length), {
    Module.kernoHost.saved(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, host_ended, (int status), {
    Module.kernoHost.ended(status);
});
EM_JS(void, host_picture, (const char *svg), {
    Module.kernoHost.picture(UTF8ToString(svg));
});
EM_JS(void, host_cycle, (int cycle, double error, int completed), {
    Module.kernoHost.cycle(cycle, error, completed !== 0);
});
EM_JS(void, host_check_name, (char *to, std::size_t capacity), {
    const name = new TextEncoder().encode(Module.kernoHost.checkName());
    const length = Math.min(name.length, capacity - 1);
    HEAPU8.set(name.subarray(0, length), to);
    HEAPU8[to + length] = 0;
});
EM_JS(void, host_check_report, (const char *text), {
    Module.kernoHost.checked(UTF8ToString(text));
});
// Through the worker, which keeps it: the seed of the starting weights is the
// clock's low 16 bits, and the page's lab draws the same weights again.
EM_JS(double, host_now_seconds, (), {
    return Module.kernoHost.now();
});

namespace kerno::platform {

namespace {
// Longest name the file table keeps; the engine's own limit is shorter.
constexpr std::size_t name_capacity = 256;
// What the worker's takeByte answers when nothing typed waits to be read.
constexpr int typed_nothing_yet = -2;
} // namespace

// A file is held whole in memory: read from its bytes, written to its bytes,
// which a completed save hands to the page. The platform layer owns these
// buffers; the engine's state stays in its fixed arrays.
struct stream {
    bool in_use;
    bool console;
    std::vector<unsigned char> bytes;
    std::size_t next;
    char name[name_capacity];
};

namespace {
stream console_stream{true, true, {}, 0, ""};
stream output_stream{true, true, {}, 0, ""};
stream file_streams[open_file_limit];
char first_file_read[name_capacity];

stream *take_slot(const char *name) {
    if (std::strlen(name) >= name_capacity) {
        return nullptr;
    }
    for (stream &slot : file_streams) {
        if (!slot.in_use) {
            slot.in_use = true;
            slot.console = false;
            slot.bytes.clear();
            slot.next = 0;
            std::strcpy(slot.name, name);
            return &slot;
        }
    }
    return nullptr;
}
} // namespace

// ---- console ----

void write_console(const char *text, std::size_t length) {
    host_write_console(text, length);
}

void write_error_console(const char *text, std::size_t length) {
    host_write_console(text, length);
}

bool standard_output_complete() {
    return true;
}

stream *console_input() {
    return &console_stream;
}

// ---- files ----

// Files are written as on a POSIX host, so that a downloaded weights file is
// byte for byte the one the native program writes.
const char *line_end() {
    return "\n";
}

stream *open_for_reading(const char *name) {
    const int size = host_file_size(name);
    if (size < 0) {
        return nullptr;
    }
    stream *opened = take_slot(name);
    if (opened == nullptr) {
        return nullptr;
    }
    opened->bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) {
        host_file_copy(name, opened->bytes.data());
    }
    if (first_file_read[0] == '\0') {
        std::strcpy(first_file_read, name);
    }
    return opened;
}

int read_byte(stream *from) {
    if (from->console) {
        const int typed = host_take_typed_byte();
        return typed != typed_nothing_yet ? typed : host_read_console_byte();
    }
    if (from->next == from->bytes.size()) {
        return end_of_stream;
    }
    return from->bytes[from->next++];
}

void close_file(stream *file) {
    file->in_use = false;
    file->bytes = {};
}

// No file in the table is the console.
bool is_standard_input(const char * /*name*/) {
    return false;
}

bool is_standard_output(const char * /*name*/) {
    return false;
}

// The page's files form one folder with no folders in it: a name with a
// folder part, or naming the folder itself, cannot be written, as a missing
// folder or a folder cannot on a disk.
stream *open_for_replacing(const char *name) {
    if (std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return nullptr;
    }
    return take_slot(name);
}

stream *standard_output_as_file() {
    return &output_stream;
}

bool write_bytes(stream *to, const char *bytes, std::size_t length) {
    if (to->console) {
        host_write_console(bytes, length);
    } else {
        to->bytes.insert(to->bytes.end(), bytes, bytes + length);
    }
    return true;
}

write_end finish_writing(stream *file) {
    if (!file->console) {
        host_file_saved(file->name, file->bytes.data(), file->bytes.size());
        file->in_use = false;
        file->bytes = {};
    }
    return write_end::complete;
}

// ---- clock, pauses and the end ----

long long calendar_seconds() {
    return static_cast<long long>(host_now_seconds());
}

// A timer in the worker: the page goes on drawing while the engine waits.
void pause_seconds(int seconds) {
    emscripten_sleep(static_cast<unsigned>(seconds) * 1000u);
}

void end_program(int status) {
    host_ended(status);
    emscripten_force_exit(status);
}

} // namespace kerno::platform

// ---- what the page's own start-up uses ----

namespace kerno::browser {

const char *first_file_read() {
    return platform::first_file_read;
}

void hand_picture(const char *svg) {
    host_picture(svg);
}

void hand_end(int status) {
    host_ended(status);
}

void hand_cycle(void * /*context*/, int cycle, float cycle_error, bool completed) {
    host_cycle(cycle, static_cast<double>(cycle_error), completed ? 1 : 0);
}

void name_to_check(char *to, std::size_t capacity) {
    host_check_name(to, capacity);
}

void hand_check_report(const char *text) {
    host_check_report(text);
}

} // namespace kerno::browser

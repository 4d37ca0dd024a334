// The Windows platform: the same console, files, clock, pauses and end as the
// POSIX one, through the C runtime and Sleep. Files are opened in binary mode
// with the DOS text-mode translation done here, as on POSIX, and standard
// input and output are switched to binary mode before main, so that the
// console shows exactly the bytes written and reads the bytes typed, up to a
// Control-Z.
// KERNO_NO_PAUSE=1 skips the pauses, as on POSIX.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerno::platform {

struct stream {
    std::FILE *file;
    bool writing;
    bool write_failed;
    bool at_end; // sticky: a byte 26 or the real end was met
};

namespace {
// The C runtime opens standard input and output in text mode, which would turn
// every LF written into CR LF and drop typed CRs; the dialogue's own output
// and kernotool's must leave as written, as on POSIX.
const bool binary_console = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}();

// Standard input plus at most one open file per direction: the program never
// has more than one definition or weights file open at once, and each is
// opened at most once per run.
stream console_stream{stdin, false, false, false};
stream output_stream{stdout, true, false, false};
stream file_streams[2];

stream *take_slot(std::FILE *file, bool writing) {
    for (stream &slot : file_streams) {
        if (slot.file == nullptr) {
            slot = stream{file, writing, false, false};
            return &slot;
        }
    }
    std::fclose(file);
    return nullptr;
}

constexpr int dos_end_of_file = 26;
constexpr DWORD milliseconds_per_second = 1000;
} // namespace

void write_console(const char *text, std::size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

stream *console_input() {
    return &console_stream;
}

stream *open_for_reading(const char *name) {
    std::FILE *file = std::fopen(name, "rb");
    return file == nullptr ? nullptr : take_slot(file, false);
}

stream *standard_output_as_file() {
    output_stream.write_failed = false;
    return &output_stream;
}

stream *open_for_writing(const char *name) {
    std::FILE *file = std::fopen(name, "wb");
    return file == nullptr ? nullptr : take_slot(file, true);
}

int read_byte(stream *from) {
    if (from->at_end) {
        return end_of_stream;
    }
    if (from == &console_stream) {
        int c = std::getchar();
        // Control-Z is how a Windows user ends typed input (Control-D on
        // POSIX); binary mode hands it over as a byte.
        if (c == EOF || c == dos_end_of_file) {
            from->at_end = true;
            return end_of_stream;
        }
        return c;
    }
    for (;;) {
        int c = std::getc(from->file);
        if (c == '\r') {
            continue; // text mode drops carriage returns
        }
        if (c == EOF || c == dos_end_of_file) {
            from->at_end = true;
            return end_of_stream;
        }
        return c;
    }
}

bool write_text(stream *to, const char *text, std::size_t length) {
    for (std::size_t k = 0; k < length && !to->write_failed; ++k) {
        if (text[k] == '\n' && std::putc('\r', to->file) == EOF) {
            to->write_failed = true;
        }
        if (std::putc(text[k], to->file) == EOF) {
            to->write_failed = true;
        }
    }
    return !to->write_failed;
}

bool close_file(stream *file) {
    bool complete = true;
    if (file->writing) {
        complete = !file->write_failed && std::fflush(file->file) == 0 && !std::ferror(file->file);
    }
    if (file == &output_stream) {
        return complete; // standard output stays open for the rest of the run
    }
    if (std::fclose(file->file) != 0) {
        complete = false;
    }
    *file = stream{nullptr, false, false, false};
    return complete;
}

long long calendar_seconds() {
    return static_cast<long long>(std::time(nullptr));
}

void pause_seconds(int seconds) {
    std::fflush(stdout);
    const char *no_pause = std::getenv("KERNO_NO_PAUSE");
    if (no_pause != nullptr && std::strcmp(no_pause, "1") == 0) {
        return;
    }
    ::Sleep(static_cast<DWORD>(seconds) * milliseconds_per_second);
}

void end_program(int status) {
    std::fflush(stdout);
    std::exit(status);
}

} // namespace kerno::platform

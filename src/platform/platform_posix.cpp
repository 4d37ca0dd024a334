// The real platform on POSIX systems: standard input and output, files as
// bytes through stdio, whole-file replacement by a temporary file and rename
// (with the old file's owner, mode, access list and extended attributes, and
// the temporary file removed if a signal ends the program mid-save), the
// system clock, sleep and exit.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define KERNO_EXTENDED_ATTRIBUTES 1
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Under node, emscripten's sleep() spins on the clock for the whole pause.
// Atomics.wait on a one-word shared buffer that nobody notifies blocks the
// thread instead, for at least the time asked; 0 where the host has no
// shared memory, and the caller sleeps as before.
EM_JS(int, kerno_host_sleep, (double milliseconds), {
    if (typeof SharedArrayBuffer === 'undefined' || typeof Atomics === 'undefined') {
        return 0;
    }
    var word = new Int32Array(new SharedArrayBuffer(4));
    var end = Date.now() + milliseconds;
    for (var left = milliseconds; left > 0; left = end - Date.now()) {
        Atomics.wait(word, 0, 0, left);
    }
    return 1;
});
#endif

namespace kerno::platform {

namespace {
constexpr std::size_t path_capacity = PATH_MAX;
// Symbolic links followed to find the file a link points to, as the system's
// own limit for one name.
constexpr int most_links = 40;
// The temporary file's name in the target's folder: a short fixed prefix and
// random letters, the same length whatever the target's (a name of 255 bytes,
// a path of 4,095). Opened relative to the folder, so the path's length never
// grows.
constexpr char temporary_prefix[] = ".kerno-";
constexpr int temporary_random_letters = 8;
constexpr std::size_t temporary_name_size = sizeof temporary_prefix + temporary_random_letters;
// Names tried before giving up; each is taken only if no file has it.
constexpr int temporary_name_tries = 100;
} // namespace

struct stream {
    std::FILE *file;
    bool writing;
    bool failed;  // a write failed; sticky
    bool no_room; // ... for lack of room on the disk
    // Set while a replacement is written: the target's folder, open; the
    // temporary file's name in it and the target's (a link already followed);
    // folder is -1 otherwise.
    int folder;
    char temporary[temporary_name_size];
    char target[path_capacity];
    bool replaces_old_file;
    // The new file could not take the old one's owner, mode or attributes:
    // finishing refuses the rename and says why.
    write_end not_kept;
};

namespace {
stream console_stream{stdin, false, false, false, -1, "", "", false, write_end::complete};
stream output_stream{stdout, true, false, false, -1, "", "", false, write_end::complete};
stream file_streams[open_file_limit];
bool console_output_failed = false;

stream *take_slot(std::FILE *file, bool writing) {
    for (stream &slot : file_streams) {
        if (slot.file == nullptr) {
            slot.file = file;
            slot.writing = writing;
            slot.failed = false;
            slot.no_room = false;
            slot.folder = -1;
            slot.temporary[0] = '\0';
            slot.target[0] = '\0';
            slot.replaces_old_file = false;
            slot.not_kept = write_end::complete;
            return &slot;
        }
    }
    return nullptr;
}

void free_slot(stream *slot) {
    slot->file = nullptr;
}

bool copy_path(char *to, const char *from) {
    const std::size_t length = std::strlen(from);
    if (length >= path_capacity) {
        return false;
    }
    std::memcpy(to, from, length + 1);
    return true;
}

// The length of the folder part of path, its last '/' included (0: none).
std::size_t folder_length(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// Follows symbolic links from name to the name of the file they end at, which
// need not exist yet (a link to a file still to be made). False when a link
// cannot be read or the chain is too long.
bool follow_links(const char *name, char *path) {
    if (!copy_path(path, name)) {
        return false;
    }
    for (int followed = 0;; ++followed) {
        struct stat seen {};
        if (::lstat(path, &seen) != 0 || !S_ISLNK(seen.st_mode)) {
            return true;
        }
        if (followed == most_links) {
            return false;
        }
        char link[path_capacity];
        const ssize_t length = ::readlink(path, link, sizeof link - 1);
        if (length < 0) {
            return false;
        }
        link[length] = '\0';
        if (link[0] == '/') {
            std::memcpy(path, link, static_cast<std::size_t>(length) + 1);
            continue;
        }
        // A relative link is relative to the folder that holds the link.
        const std::size_t folder = folder_length(path);
        if (folder + static_cast<std::size_t>(length) >= path_capacity) {
            return false;
        }
        std::memcpy(path + folder, link, static_cast<std::size_t>(length) + 1);
    }
}

bool same_file(const struct stat &a, int descriptor) {
    struct stat b {};
    return ::fstat(descriptor, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool open_for_writing(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// A descriptor other than standard output that the process holds open for
// writing on the file target (standard error, a "3>> log" of the shell), or
// -1. Every open descriptor is looked at where the system lists them
// (/proc/self/fd, /dev/fd); elsewhere standard input, output and error.
int descriptor_writing_to(const struct stat &target) {
    for (const char *listing : {"/proc/self/fd", "/dev/fd"}) {
        DIR *folder = ::opendir(listing);
        if (folder == nullptr) {
            continue;
        }
        int found = -1;
        while (const dirent *entry = ::readdir(folder)) {
            char *end = nullptr;
            const long descriptor = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || descriptor == 1 ||
                descriptor == ::dirfd(folder) || descriptor > INT_MAX) {
                continue;
            }
            const int open = static_cast<int>(descriptor);
            if (same_file(target, open) && open_for_writing(open)) {
                found = open;
                break;
            }
        }
        ::closedir(folder);
        return found;
    }
    for (int descriptor : {0, 2}) {
        if (same_file(target, descriptor) && open_for_writing(descriptor)) {
            return descriptor;
        }
    }
    return -1;
}

bool is_room_error(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// ---- the temporary file removed when a signal ends the program ----
// Between the temporary file's creation and its rename (or removal), SIGINT,
// SIGTERM and SIGHUP first remove it, then take their previous course: the
// previous disposition is put back and the signal raised again. A signal
// that was ignored stays ignored. Only async-signal-safe calls in the handler.

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[sizeof cleanup_signals / sizeof cleanup_signals[0]];
bool handler_installed[sizeof cleanup_signals / sizeof cleanup_signals[0]];
volatile std::sig_atomic_t temporary_to_remove = 0; // set while the file exists
int temporary_folder = -1;
char temporary_name[temporary_name_size];

extern "C" void remove_temporary_and_end(int signal_number) {
    if (temporary_to_remove != 0) {
        temporary_to_remove = 0;
        ::unlinkat(temporary_folder, temporary_name, 0);
    }
    for (std::size_t k = 0; k < sizeof cleanup_signals / sizeof cleanup_signals[0]; ++k) {
        if (cleanup_signals[k] == signal_number && handler_installed[k]) {
            ::sigaction(signal_number, &previous_actions[k], nullptr);
        }
    }
    ::raise(signal_number); // delivered as the handler returns, unblocked
}

void arm_cleanup(int folder, const char *name) {
    temporary_folder = folder;
    std::memcpy(temporary_name, name, temporary_name_size);
    temporary_to_remove = 1;
    for (std::size_t k = 0; k < sizeof cleanup_signals / sizeof cleanup_signals[0]; ++k) {
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        for (int blocked : cleanup_signals) {
            sigaddset(&action.sa_mask, blocked);
        }
        handler_installed[k] = false;
        if (::sigaction(cleanup_signals[k], nullptr, &previous_actions[k]) == 0 &&
            previous_actions[k].sa_handler != SIG_IGN) {
            handler_installed[k] = ::sigaction(cleanup_signals[k], &action, nullptr) == 0;
        }
    }
}

// Holds the three signals back while the temporary file comes and goes, so
// that none falls between its creation (or its rename) and the handler's
// knowing of it; a signal held back arrives at the release.
class signals_held {
  public:
    signals_held() {
        sigset_t held;
        sigemptyset(&held);
        for (int each : cleanup_signals) {
            sigaddset(&held, each);
        }
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~signals_held() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    signals_held(const signals_held &) = delete;
    signals_held &operator=(const signals_held &) = delete;

  private:
    sigset_t before_{};
};

// The temporary file is renamed or removed: the signals go back to what they were.
void disarm_cleanup() {
    temporary_to_remove = 0;
    for (std::size_t k = 0; k < sizeof cleanup_signals / sizeof cleanup_signals[0]; ++k) {
        if (handler_installed[k]) {
            ::sigaction(cleanup_signals[k], &previous_actions[k], nullptr);
            handler_installed[k] = false;
        }
    }
}

// ---- the new file takes the old one's owner, mode and attributes ----

// The owner first: a change of owner may clear set-user-ID bits. Only what
// differs is changed, so a user replacing a file of their own needs no right
// beyond what they have.
bool keep_owner_and_mode(int descriptor, const struct stat &old_file) {
    struct stat now {};
    if (::fstat(descriptor, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old_file.st_uid || now.st_gid != old_file.st_gid) &&
        ::fchown(descriptor, old_file.st_uid, old_file.st_gid) != 0) {
        return false;
    }
    return ::fchmod(descriptor, old_file.st_mode & 07777) == 0;
}

// Copies every extended attribute of the old file the process can read
// (system.posix_acl_access, the access list, among them) to the new file; a
// value the new file already holds (a security label the folder gave it) is
// left alone. False when one cannot be copied. A file system without
// extended attributes has none to copy.
bool keep_attributes(int descriptor, const char *old_path) {
#if defined(KERNO_EXTENDED_ATTRIBUTES)
    // The list of names, and one value at a time.
    constexpr std::size_t attribute_list_capacity = 65536;
    constexpr std::size_t attribute_value_capacity = 65536;
    static char names[attribute_list_capacity];
    static char value[attribute_value_capacity];
    static char present[attribute_value_capacity];
    const ssize_t listed = ::listxattr(old_path, names, sizeof names);
    if (listed < 0) {
        return errno == ENOTSUP;
    }
    for (const char *name = names; name < names + listed; name += std::strlen(name) + 1) {
        const ssize_t length = ::getxattr(old_path, name, value, sizeof value);
        if (length < 0) {
            if (errno == ENODATA) {
                continue; // removed meanwhile
            }
            return false;
        }
        const ssize_t held = ::fgetxattr(descriptor, name, present, sizeof present);
        if (held == length && std::memcmp(present, value, static_cast<std::size_t>(length)) == 0) {
            continue;
        }
        if (::fsetxattr(descriptor, name, value, static_cast<std::size_t>(length), 0) != 0) {
            return false;
        }
    }
    return true;
#else
    (void)descriptor;
    (void)old_path;
    return true;
#endif
}

// Creates a temporary file with a new random name in the open folder; its
// name is left in name. -1 when none can be made.
int create_temporary(int folder, char *name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long state = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                               (static_cast<unsigned long long>(::getpid()) << 40) ^
                               0x9E3779B97F4A7C15ULL;
    std::memcpy(name, temporary_prefix, sizeof temporary_prefix - 1);
    char *const random = name + sizeof temporary_prefix - 1;
    random[temporary_random_letters] = '\0';
    for (int tried = 0; tried < temporary_name_tries; ++tried) {
        for (int k = 0; k < temporary_random_letters; ++k) {
            // xorshift64: any sequence will do, as long as it moves on.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            random[k] = letters[state % (sizeof letters - 1)];
        }
        // O_EXCL takes the name only if it is free: never another run's file.
        const int descriptor =
            ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

// Opens the folder of path for the calls relative to it; -1 on failure.
int open_folder_of(const char *path) {
    char folder[path_capacity];
    const std::size_t length = folder_length(path);
    if (length == 0) {
        copy_path(folder, ".");
    } else {
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    return ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Writes to a temporary file in target's folder, with the old file's owner,
// permission bits, access list and extended attributes, or for a new file
// the bits a plain create would give (0666 less the umask).
stream *open_replacement(const char *target, const struct stat *old_file) {
    const int folder = open_folder_of(target);
    if (folder < 0) {
        return nullptr;
    }
    char temporary[temporary_name_size];
    int descriptor = -1;
    {
        const signals_held held;
        descriptor = create_temporary(folder, temporary);
        if (descriptor >= 0) {
            arm_cleanup(folder, temporary);
        }
    }
    if (descriptor < 0) {
        ::close(folder);
        return nullptr;
    }
    write_end not_kept = write_end::complete;
    if (old_file != nullptr) {
        if (!keep_owner_and_mode(descriptor, *old_file)) {
            not_kept = write_end::permissions_not_kept;
        } else if (!keep_attributes(descriptor, target)) {
            not_kept = write_end::attributes_not_kept;
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(descriptor, 0666 & ~mask) != 0) {
            not_kept = write_end::permissions_not_kept;
        }
    }
    std::FILE *file = ::fdopen(descriptor, "wb");
    stream *opened = file == nullptr ? nullptr : take_slot(file, true);
    if (opened == nullptr) {
        if (file == nullptr) {
            ::close(descriptor);
        } else {
            std::fclose(file);
        }
        {
            const signals_held held;
            ::unlinkat(folder, temporary, 0);
            disarm_cleanup();
        }
        ::close(folder);
        return nullptr;
    }
    opened->folder = folder;
    std::memcpy(opened->temporary, temporary, sizeof temporary);
    copy_path(opened->target, target);
    opened->replaces_old_file = old_file != nullptr;
    opened->not_kept = not_kept;
    return opened;
}

// A stream on a duplicate of an open descriptor: written at that
// descriptor's place (appended for ">>"), closed without closing it.
stream *stream_on_descriptor(int descriptor) {
    const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (duplicate < 0) {
        return nullptr;
    }
    std::FILE *file = ::fdopen(duplicate, "wb");
    stream *opened = file == nullptr ? nullptr : take_slot(file, true);
    if (opened == nullptr) {
        if (file == nullptr) {
            ::close(duplicate);
        } else {
            std::fclose(file);
        }
    }
    return opened;
}

void note_write_failure(stream *to) {
    to->no_room = to->no_room || is_room_error(errno);
    to->failed = true;
}

} // namespace

// ---- console ----

void write_console(const char *text, std::size_t length) {
    if (std::fwrite(text, 1, length, stdout) != length || std::fflush(stdout) != 0) {
        console_output_failed = true;
    }
}

void write_error_console(const char *text, std::size_t length) {
    (void)!std::fwrite(text, 1, length, stderr);
}

bool standard_output_complete() {
    const bool flushed = std::fflush(stdout) == 0;
    return flushed && !console_output_failed && !output_stream.failed && !std::ferror(stdout);
}

stream *console_input() {
    return &console_stream;
}

// ---- reading ----

const char *line_end() {
    return "\n";
}

stream *open_for_reading(const char *name) {
    std::FILE *file = std::fopen(name, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    stream *opened = take_slot(file, false);
    if (opened == nullptr) {
        std::fclose(file);
    }
    return opened;
}

int read_byte(stream *from) {
    const int c = std::getc(from->file);
    if (c != EOF) {
        return c;
    }
    return std::ferror(from->file) ? read_failed : end_of_stream;
}

void close_file(stream *file) {
    std::fclose(file->file);
    free_slot(file);
}

// ---- writing ----

bool is_standard_input(const char *name) {
    struct stat target {};
    return ::stat(name, &target) == 0 && !S_ISCHR(target.st_mode) && same_file(target, 0);
}

bool is_standard_output(const char *name) {
    struct stat target {};
    return ::stat(name, &target) == 0 && same_file(target, 1);
}

stream *open_for_replacing(const char *name) {
    struct stat target {};
    const bool exists = ::stat(name, &target) == 0;
    // A name that is there but cannot be looked at is not a new file: what
    // it holds and who may use it are unknown.
    if (!exists && errno != ENOENT) {
        return nullptr;
    }
    if (exists && same_file(target, 1)) {
        return standard_output_as_file();
    }
    if (exists) {
        const int held = descriptor_writing_to(target);
        if (held >= 0) {
            std::fflush(stderr);
            return stream_on_descriptor(held);
        }
    }
    if (exists && !S_ISREG(target.st_mode)) {
        // A device, a FIFO, a terminal: written as it is; there is nothing
        // to keep and no folder to put a temporary file in. A folder fails.
        std::FILE *file = std::fopen(name, "wb");
        stream *opened = file == nullptr ? nullptr : take_slot(file, true);
        if (file != nullptr && opened == nullptr) {
            std::fclose(file);
        }
        return opened;
    }
    char path[path_capacity];
    if (!follow_links(name, path)) {
        return nullptr;
    }
    // The rename would replace a file the user may not write: a read-only
    // file stays refused, as an open for writing would refuse it.
    if (exists && ::access(path, W_OK) != 0) {
        return nullptr;
    }
    return open_replacement(path, exists ? &target : nullptr);
}

stream *standard_output_as_file() {
    return &output_stream;
}

bool write_bytes(stream *to, const char *bytes, std::size_t length) {
    if (!to->failed && std::fwrite(bytes, 1, length, to->file) != length) {
        note_write_failure(to);
    }
    return !to->failed;
}

write_end finish_writing(stream *file) {
    if (file == &output_stream) {
        if (std::fflush(stdout) != 0) {
            note_write_failure(file);
        }
        return file->failed ? write_end::failed : write_end::complete;
    }
    if (!file->failed && (std::fflush(file->file) != 0 || ::fsync(::fileno(file->file)) != 0)) {
        // A device that cannot be synced (a terminal, /dev/null) is fine.
        if (file->folder >= 0 || (errno != EINVAL && errno != ENOTSUP)) {
            note_write_failure(file);
        }
    }
    if (std::fclose(file->file) != 0 && !file->failed) {
        note_write_failure(file);
    }
    write_end end = !file->failed ? write_end::complete
                    : file->no_room && file->replaces_old_file
                        ? write_end::no_room_old_file_kept
                        : write_end::failed;
    if (file->folder >= 0) {
        if (end == write_end::complete && file->not_kept != write_end::complete) {
            end = file->not_kept;
        }
        const char *const target_name = file->target + folder_length(file->target);
        const signals_held held;
        if (end == write_end::complete &&
            ::renameat(file->folder, file->temporary, file->folder, target_name) != 0) {
            end = write_end::replace_refused;
        }
        if (end != write_end::complete) {
            ::unlinkat(file->folder, file->temporary, 0);
        } else {
            // Makes the rename itself durable; a folder that cannot be synced
            // changes nothing about the file, which is already complete.
            (void)!::fsync(file->folder);
        }
        disarm_cleanup();
        ::close(file->folder);
    }
    free_slot(file);
    return end;
}

// ---- clock, pauses and the end ----

long long calendar_seconds() {
    return static_cast<long long>(std::time(nullptr));
}

void pause_seconds(int seconds) {
    std::fflush(stdout);
#if defined(__EMSCRIPTEN__)
    if (kerno_host_sleep(1000.0 * seconds) != 0) {
        return;
    }
#endif
    unsigned left = static_cast<unsigned>(seconds);
    while (left > 0) {
        left = ::sleep(left); // resumes after a signal cut the wait short
    }
}

void end_program(int status) {
    std::fflush(stdout);
    std::exit(status);
}

} // namespace kerno::platform

// The real platform on POSIX systems: standard input and output, files as
// bytes through stdio, whole-file replacement by a temporary file and rename,
// the system clock, sleep and exit.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kerno::platform {

namespace {
constexpr std::size_t path_capacity = PATH_MAX;
// Symbolic links followed to find the file a link points to, as the system's
// own limit for one name.
constexpr int most_links = 40;
} // namespace

struct stream {
    std::FILE *file;
    bool writing;
    bool failed;  // a write failed; sticky
    bool no_room; // ... for lack of room on the disk
    // Set while a replacement is written: the temporary file, and the target
    // it will be renamed to (a link already followed). Empty otherwise.
    char temporary[path_capacity];
    char target[path_capacity];
    bool replaces_old_file;
};

namespace {
stream console_stream{stdin, false, false, false, "", "", false};
stream output_stream{stdout, true, false, false, "", "", false};
stream file_streams[open_file_limit];
bool console_output_failed = false;

stream *take_slot(std::FILE *file, bool writing) {
    for (stream &slot : file_streams) {
        if (slot.file == nullptr) {
            slot.file = file;
            slot.writing = writing;
            slot.failed = false;
            slot.no_room = false;
            slot.temporary[0] = '\0';
            slot.target[0] = '\0';
            slot.replaces_old_file = false;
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

bool is_room_error(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// Writes to the temporary file "<folder>/.<name>.XXXXXX" beside target, with
// the old file's permission bits and owner, or for a new file the bits a plain
// create would give (0666 less the umask).
stream *open_replacement(const char *target, const struct stat *old_file) {
    char temporary[path_capacity];
    const std::size_t folder = folder_length(target);
    const char *const base = target + folder;
    const int length = std::snprintf(temporary, sizeof temporary, "%.*s.%s.XXXXXX",
                                     static_cast<int>(folder), target, base);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof temporary) {
        return nullptr;
    }
    const int descriptor = ::mkstemp(temporary);
    if (descriptor < 0) {
        return nullptr;
    }
    if (old_file != nullptr) {
        // The owner first: a change of owner may clear set-user-ID bits.
        if (::fchown(descriptor, old_file->st_uid, old_file->st_gid) != 0) {
            (void)!::fchown(descriptor, static_cast<uid_t>(-1), old_file->st_gid);
        }
        (void)!::fchmod(descriptor, old_file->st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)!::fchmod(descriptor, 0666 & ~mask);
    }
    std::FILE *file = ::fdopen(descriptor, "wb");
    stream *opened = file == nullptr ? nullptr : take_slot(file, true);
    if (opened == nullptr) {
        if (file == nullptr) {
            ::close(descriptor);
        } else {
            std::fclose(file);
        }
        ::unlink(temporary);
        return nullptr;
    }
    copy_path(opened->temporary, temporary);
    copy_path(opened->target, target);
    opened->replaces_old_file = old_file != nullptr;
    return opened;
}

void note_write_failure(stream *to) {
    to->no_room = to->no_room || is_room_error(errno);
    to->failed = true;
}

// Makes the rename itself durable; a folder that cannot be synced changes
// nothing about the file, which is already complete.
void sync_folder_of(const char *path) {
    char folder[path_capacity];
    const std::size_t length = folder_length(path);
    if (length == 0) {
        copy_path(folder, ".");
    } else {
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        (void)!::fsync(descriptor);
        ::close(descriptor);
    }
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
    if (exists && same_file(target, 1)) {
        return standard_output_as_file();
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
        if (file->temporary[0] != '\0' || (errno != EINVAL && errno != ENOTSUP)) {
            note_write_failure(file);
        }
    }
    if (std::fclose(file->file) != 0 && !file->failed) {
        note_write_failure(file);
    }
    if (file->temporary[0] != '\0') {
        if (!file->failed && std::rename(file->temporary, file->target) != 0) {
            note_write_failure(file);
        }
        if (file->failed) {
            ::unlink(file->temporary);
        } else {
            sync_folder_of(file->target);
        }
    }
    const write_end end = !file->failed ? write_end::complete
                          : file->no_room && file->replaces_old_file
                              ? write_end::no_room_old_file_kept
                              : write_end::failed;
    free_slot(file);
    return end;
}

// ---- clock, pauses and the end ----

long long calendar_seconds() {
    return static_cast<long long>(std::time(nullptr));
}

void pause_seconds(int seconds) {
    std::fflush(stdout);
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

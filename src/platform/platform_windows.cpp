// The real platform on Windows: standard input and output, files as bytes
// through the C runtime on Win32 handles, whole-file replacement by a
// temporary file and MoveFileExW, the system clock, Sleep and exit. Standard
// input, output and error are switched to binary mode before main, so that the
// console shows exactly the bytes written and the engine reads the bytes
// typed; Control-Z ends typed input, as Control-D does on POSIX.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerno::platform {

struct stream {
    std::FILE *file;
    bool writing;
    bool failed;  // a write failed; sticky
    bool no_room; // ... for lack of room on the disk
    bool at_end;  // standard input only: a Control-Z was typed; sticky
    // Set while a replacement is written: the temporary file, and the target
    // it will be renamed to (a link already followed). Empty otherwise.
    std::wstring temporary;
    std::wstring target;
    bool replaces_old_file;
};

namespace {
// The C runtime opens the standard streams in text mode, which would turn
// every LF written into CR LF and drop typed CRs and stop at a typed
// Control-Z on its own; the dialogue's bytes must leave and arrive as on
// POSIX. Text files get their CR LF from the engine, through line_end().
const bool binary_console = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

stream console_stream{stdin, false, false, false, false, {}, {}, false};
stream output_stream{stdout, true, false, false, false, {}, {}, false};
// The error stream as a file, for a save to the file it goes to ("2>> log").
stream error_stream{stderr, true, false, false, false, {}, {}, false};
stream file_streams[open_file_limit];
bool console_output_failed = false;

constexpr int dos_end_of_file = 26;
constexpr DWORD milliseconds_per_second = 1000;
// Attributes a new file takes over from the one it replaces. Read-only never
// arrives here (such a file is refused), and the rest (compression,
// encryption, sparse) belong to how the file system stores the old file.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Names tried for the temporary file before giving up; each is taken only if
// no file of that name exists. The name is a short fixed prefix and random
// letters, the same length whatever the target's.
constexpr int temporary_name_tries = 100;
constexpr wchar_t temporary_prefix[] = L".kerno-";
constexpr int temporary_random_letters = 8;
// Renames over a target held open, tried every 20 ms for up to two seconds.
constexpr int rename_tries = 100;
constexpr DWORD rename_retry_milliseconds = 20;
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers lack: the user's share
// of the disk is used up, the analogue of EDQUOT.
constexpr DWORD disk_quota_exceeded = 1295;

stream *take_slot(std::FILE *file, bool writing) {
    for (stream &slot : file_streams) {
        if (slot.file == nullptr) {
            slot.file = file;
            slot.writing = writing;
            slot.failed = false;
            slot.no_room = false;
            slot.at_end = false;
            slot.temporary.clear();
            slot.target.clear();
            slot.replaces_old_file = false;
            return &slot;
        }
    }
    return nullptr;
}

void free_slot(stream *slot) {
    slot->file = nullptr;
    slot->temporary.clear();
    slot->target.clear();
}

// A name as the engine holds it, in the code page the C runtime's own
// narrow-name functions use, as the wide name the W functions take. Empty
// when it does not convert.
std::wstring wide_name(const char *name) {
    const UINT code_page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int length = MultiByteToWideChar(code_page, 0, name, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(code_page, 0, name, -1, wide.data(), length) != length) {
        return {};
    }
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// The length of the folder part of path, its last separator included (0:
// none). "C:name" is name in drive C's current folder.
std::size_t folder_length(const std::wstring &path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// Windows tells files apart by the volume's serial number and the file's
// index on it; only a file on a disk has them.
struct file_identity {
    unsigned long long index;
    DWORD volume;
    bool volume_known;
    // Stand-ins for the volume where it cannot be read: the same through
    // every handle to one file at one moment.
    unsigned long long size;
    unsigned long long last_write;
};

unsigned long long joined(DWORD high, DWORD low) {
    return (static_cast<unsigned long long>(high) << 32) | low;
}

bool identify(HANDLE handle, file_identity &identity) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information)) {
        identity = {joined(information.nFileIndexHigh, information.nFileIndexLow),
                    information.dwVolumeSerialNumber, true,
                    joined(information.nFileSizeHigh, information.nFileSizeLow),
                    joined(information.ftLastWriteTime.dwHighDateTime,
                           information.ftLastWriteTime.dwLowDateTime)};
        return true;
    }
    // Under wine a standard handle inherited from the host system has no
    // volume, so the call above fails for it; its index, size and time of
    // last write still read.
    FILE_ID_INFO id{};
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    unsigned long long index = 0; // NTFS's 64-bit index, widened to the 128 bits of ReFS
    std::memcpy(&index, id.FileId.Identifier, sizeof index);
    identity = {index, 0, false, static_cast<unsigned long long>(standard.EndOfFile.QuadPart),
                static_cast<unsigned long long>(basic.LastWriteTime.QuadPart)};
    return true;
}

bool is_standard_handle(HANDLE file, DWORD which) {
    file_identity a{};
    file_identity b{};
    if (!identify(file, a) || !identify(GetStdHandle(which), b) || a.index != b.index) {
        return false;
    }
    return a.volume_known && b.volume_known ? a.volume == b.volume
                                            : a.size == b.size && a.last_write == b.last_write;
}

// Whether name is the file behind a standard handle, opened only to read its
// identity, which no sharing mode refuses.
bool names_standard_handle(const std::wstring &name, DWORD which) {
    HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = is_standard_handle(file, which);
    CloseHandle(file);
    return same;
}

bool is_room_error(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
           error == disk_quota_exceeded;
}

// A C runtime stream on a Win32 handle, for reading or for writing, which it
// then owns; closes the handle when that fails.
std::FILE *stream_on(HANDLE handle, bool writing) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                           _O_BINARY | (writing ? _O_WRONLY : _O_RDONLY));
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE *file = _fdopen(descriptor, writing ? "wb" : "rb");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
}

// The name the system resolves an open file to: through a symbolic link the
// file it points to, so that the link stays and that file is replaced;
// otherwise the same file under its full name. The name as typed when the
// system cannot tell (some network file systems).
std::wstring final_name(const std::wstring &name, HANDLE opened) {
    const DWORD length = GetFinalPathNameByHandleW(opened, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) {
        return name;
    }
    std::wstring path(length, L'\0');
    const DWORD written =
        GetFinalPathNameByHandleW(opened, path.data(), length, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= length) {
        return name;
    }
    path.resize(written);
    return path;
}

// Random letters for a temporary name, different for each try and each run.
void fill_random_suffix(wchar_t *suffix, unsigned long long &state) {
    static constexpr wchar_t alphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned long long symbols = sizeof alphabet / sizeof alphabet[0] - 1;
    for (int k = 0; k < temporary_random_letters; ++k) {
        // xorshift64: any sequence will do, as long as it moves on.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        suffix[k] = alphabet[state % symbols];
    }
}

// Writes to the temporary file "<folder>\.kerno-XXXXXXXX" beside target, with
// the old file's attributes (hidden, system, archive). Its access list is what
// the folder passes on to any new file there, which is the old file's own
// unless someone gave that file entries of its own: those are not copied, as
// a list copied through the security calls is lossy where the file system
// keeps permissions another way (under wine it rewrites the POSIX mode).
stream *open_replacement(const std::wstring &target, DWORD old_attributes, bool old_file) {
    const std::size_t folder = folder_length(target);
    std::wstring temporary = target.substr(0, folder) + temporary_prefix +
                             std::wstring(static_cast<std::size_t>(temporary_random_letters), L'X');
    wchar_t *const suffix = temporary.data() + temporary.size() - temporary_random_letters;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    unsigned long long state = static_cast<unsigned long long>(counter.QuadPart) ^
                               (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                               0x9E3779B97F4A7C15ULL;
    const DWORD attributes = old_file && (old_attributes & kept_attributes) != 0
                                 ? old_attributes & kept_attributes
                                 : FILE_ATTRIBUTE_NORMAL;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int tried = 0; tried < temporary_name_tries && handle == INVALID_HANDLE_VALUE; ++tried) {
        fill_random_suffix(suffix, state);
        // CREATE_NEW takes the name only if it is free: never another run's file.
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return nullptr;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    std::FILE *file = stream_on(handle, true);
    stream *opened = file == nullptr ? nullptr : take_slot(file, true);
    if (opened == nullptr) {
        if (file != nullptr) {
            std::fclose(file);
        }
        DeleteFileW(temporary.c_str());
        return nullptr;
    }
    opened->temporary = temporary;
    opened->target = target;
    opened->replaces_old_file = old_file;
    return opened;
}

// Puts the finished temporary file in place of target. Write-through: the
// rename is on the disk when the call returns, as the folder's sync makes it
// on POSIX. Windows refuses to rename over a file that anyone holds open
// (another run loading it, a virus scanner), so a refusal is tried again for
// a while before it counts.
bool rename_over(const std::wstring &temporary, const std::wstring &target) {
    for (int tried = 1;; ++tried) {
        if (MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            tried == rename_tries) {
            SetLastError(error);
            return false;
        }
        Sleep(rename_retry_milliseconds);
    }
}

// A C runtime write failed: errno, or the system's error that the runtime
// keeps in _doserrno, tells a full disk.
void note_write_failure(stream *to) {
    to->no_room = to->no_room || errno == ENOSPC || is_room_error(_doserrno);
    to->failed = true;
}

// A Win32 call failed: its error tells a full disk.
void note_system_failure(stream *to) {
    to->no_room = to->no_room || is_room_error(GetLastError());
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
    (void)std::fwrite(text, 1, length, stderr);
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
    return "\r\n";
}

stream *open_for_reading(const char *name) {
    const std::wstring wide = wide_name(name);
    if (wide.empty()) {
        return nullptr;
    }
    // Shared for deletion too, which the C runtime's own open leaves out, so
    // that a run reading the file stands in the way of another run's rename
    // no more than the system requires. A folder does not open.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::FILE *file = handle == INVALID_HANDLE_VALUE ? nullptr : stream_on(handle, false);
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
    if (from->at_end) {
        return end_of_stream;
    }
    const int c = std::getc(from->file);
    // Control-Z is how a Windows user ends typed input; binary mode hands it
    // over as a byte. In a file it is the engine's to handle.
    if (from == &console_stream && c == dos_end_of_file) {
        from->at_end = true;
        return end_of_stream;
    }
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
    const std::wstring wide = wide_name(name);
    // A console is no disk file, so never standard input here: it takes the
    // output as well as the answers.
    return !wide.empty() && names_standard_handle(wide, STD_INPUT_HANDLE);
}

bool is_standard_output(const char *name) {
    const std::wstring wide = wide_name(name);
    return !wide.empty() && names_standard_handle(wide, STD_OUTPUT_HANDLE);
}

stream *open_for_replacing(const char *name) {
    const std::wstring wide = wide_name(name);
    if (wide.empty()) {
        return nullptr;
    }
    // Opened for writing as it is, without truncating: what refuses this open
    // (a read-only file, a folder, a file the user may not write) refuses the
    // save, as on POSIX, though the folder might allow the rename. A device
    // (CON, NUL, a pipe) opened here is what gets written.
    HANDLE existing = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing folder fails at the temporary file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return open_replacement(wide, 0, false);
        }
        // The shell may hold the file that standard output or error goes to
        // without sharing it for writing; it is still written through that
        // stream.
        if (error != ERROR_SHARING_VIOLATION) {
            return nullptr;
        }
        return names_standard_handle(wide, STD_OUTPUT_HANDLE)  ? standard_output_as_file()
               : names_standard_handle(wide, STD_ERROR_HANDLE) ? &error_stream
                                                                : nullptr;
    }
    // The file that standard output or error goes to (a log opened by the
    // shell with >>) is written through that stream, never replaced.
    if (is_standard_handle(existing, STD_OUTPUT_HANDLE)) {
        CloseHandle(existing);
        return standard_output_as_file();
    }
    if (is_standard_handle(existing, STD_ERROR_HANDLE)) {
        CloseHandle(existing);
        return &error_stream;
    }
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        std::FILE *file = stream_on(existing, true);
        stream *opened = file == nullptr ? nullptr : take_slot(file, true);
        if (file != nullptr && opened == nullptr) {
            std::fclose(file);
        }
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(existing, &information);
    const std::wstring target = final_name(wide, existing);
    CloseHandle(existing);
    // The read-only attribute refuses even where the open above let it pass
    // (an administrator; wine run as root).
    if (!known || (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return nullptr;
    }
    return open_replacement(target, information.dwFileAttributes, true);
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
    if (file == &output_stream || file == &error_stream) {
        if (std::fflush(file->file) != 0) {
            note_write_failure(file);
        }
        return file->failed ? write_end::failed : write_end::complete;
    }
    const bool replacing = !file->temporary.empty();
    if (!file->failed && std::fflush(file->file) != 0) {
        note_write_failure(file);
    }
    // Only the temporary file is synced: a device written directly has
    // nothing to sync, and FlushFileBuffers on a pipe would wait until the
    // reader has read everything.
    if (!file->failed && replacing &&
        !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file->file))))) {
        note_system_failure(file);
    }
    if (std::fclose(file->file) != 0 && !file->failed) {
        note_write_failure(file);
    }
    bool rename_refused = false;
    if (replacing) {
        if (!file->failed && !rename_over(file->temporary, file->target)) {
            rename_refused = true;
        }
        if (file->failed || rename_refused) {
            DeleteFileW(file->temporary.c_str());
        }
    }
    const write_end end = rename_refused ? write_end::replace_refused
                          : !file->failed ? write_end::complete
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
    Sleep(static_cast<DWORD>(seconds) * milliseconds_per_second);
}

void end_program(int status) {
    std::fflush(stdout);
    std::exit(status);
}

} // namespace kerno::platform

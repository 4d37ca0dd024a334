/* Faults injected into the real program's saves by LD_PRELOAD: a system call
 * that fails, or a signal raised in the middle of a save. KERNO_FAULT names
 * the fault:
 *   fchmod, fchown, fsetxattr, renameat   that call fails with EPERM
 *   stat                                  stat of KERNO_FAULT_PATH fails with EIO
 *   raise_INT, raise_TERM, raise_HUP      fsync of a regular file (the new
 *                                         file, written whole) raises that signal
 * Without KERNO_FAULT every call is the system's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int injected(const char *call) {
    const char *fault = getenv("KERNO_FAULT");
    return fault != NULL && strcmp(fault, call) == 0;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int fchmod(int descriptor, mode_t mode) {
    if (injected("fchmod")) {
        errno = EPERM;
        return -1;
    }
    return REAL(fchmod)(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
    if (injected("fchown")) {
        errno = EPERM;
        return -1;
    }
    return REAL(fchown)(descriptor, owner, group);
}

int fsetxattr(int descriptor, const char *name, const void *value, size_t size, int flags) {
    if (injected("fsetxattr")) {
        errno = EPERM;
        return -1;
    }
    return REAL(fsetxattr)(descriptor, name, value, size, flags);
}

int renameat(int from_folder, const char *from, int to_folder, const char *to) {
    if (injected("renameat")) {
        errno = EPERM;
        return -1;
    }
    return REAL(renameat)(from_folder, from, to_folder, to);
}

int rename(const char *from, const char *to) {
    if (injected("renameat")) {
        errno = EPERM;
        return -1;
    }
    return REAL(rename)(from, to);
}

int stat(const char *path, struct stat *seen) {
    const char *failing = getenv("KERNO_FAULT_PATH");
    if (injected("stat") && failing != NULL && strcmp(path, failing) == 0) {
        errno = EIO;
        return -1;
    }
    return REAL(stat)(path, seen);
}

int fsync(int descriptor) {
    const char *fault = getenv("KERNO_FAULT");
    struct stat seen;
    if (fault != NULL && strncmp(fault, "raise_", 6) == 0 && fstat(descriptor, &seen) == 0 &&
        S_ISREG(seen.st_mode)) {
        const char *name = fault + 6;
        raise(strcmp(name, "INT") == 0 ? SIGINT : strcmp(name, "HUP") == 0 ? SIGHUP : SIGTERM);
    }
    return REAL(fsync)(descriptor);
}

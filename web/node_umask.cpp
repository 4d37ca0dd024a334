// The node build's start-up: emscripten's C library begins with a umask of
// 0777, which would give every file the program creates no permission bits at
// all. The host process's umask is taken instead, as a native run inherits it.
#include <emscripten.h>
#include <sys/stat.h>

namespace {
const bool host_umask_taken = [] {
    ::umask(static_cast<mode_t>(EM_ASM_INT({ return process.umask(); })));
    return true;
}();
} // namespace

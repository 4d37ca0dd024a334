// The program's switches in the environment (KERNO_NO_PAUSE, KERNO_NO_VECTOR),
// read one way on every platform.
#pragma once

#include <cstdlib>
#include <cstring>

namespace kerno::platform {

// A switch is on when the variable is set to 1, as the manual documents it;
// any other value ("0", "", "yes") and an unset variable leave it off.
inline bool environment_switch_on(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace kerno::platform

// Replays every input kept under fuzz/regressions/ (inputs that once crashed
// or tripped a sanitizer) and the seed corpora through the fuzz harnesses, so
// that the ordinary test run, and its sanitizer build, guard the fixes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "harness.h"
#include "test_files.h"
#include "tool_harness.h"

namespace kerno {
namespace {

using harness_function = void (*)(const std::uint8_t *, std::size_t);

int replay_folder(const std::filesystem::path &folder, harness_function harness) {
    int replayed = 0;
    if (!std::filesystem::is_directory(folder)) {
        return 0;
    }
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = read_file(entry.path());
        harness(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        ++replayed;
    }
    return replayed;
}

TEST(FuzzReplay, RegressionsAndSeedCorporaRunCleanly) {
    const struct {
        const char *name;
        harness_function harness;
    } targets[] = {{"definition_reader", fuzz::definition_reader},
                   {"weights_reader", fuzz::weights_reader},
                   {"whole_run", fuzz::whole_run},
                   {"tool", fuzz::tool},
                   {"vector_cycle", fuzz::vector_cycle}};
    const std::filesystem::path root(KERNO_FUZZ_DIR);
    for (const auto &target : targets) {
        SCOPED_TRACE(target.name);
        replay_folder(root / "regressions" / target.name, target.harness);
        // Every target has a seed corpus; an empty one means a lost folder.
        EXPECT_GT(replay_folder(root / "corpus" / target.name, target.harness), 0);
    }
}

} // namespace
} // namespace kerno

// Replays every input kept under fuzz/regressions/ (inputs that once crashed
// or tripped a sanitizer) and the seed corpora through the fuzz harnesses, so
// that the ordinary test run, and its sanitizer build, guard the fixes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "test_files.h"
#if !defined(KERNO_WITHOUT_TOOL)
#include "tool_harness.h"
#endif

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

// The definition and weights readers start from the files the transcripts and
// the examples already hold (every file of examples/ and of each transcript's
// files/), read where they are, as make fuzz does; their own corpus folders
// keep only seeds found nowhere else.
std::vector<std::filesystem::path> shared_seed_folders() {
    std::vector<std::filesystem::path> folders{std::filesystem::path(KERNO_EXAMPLES_DIR)};
    const std::filesystem::path transcripts =
        std::filesystem::path(KERNO_FUZZ_DIR) / ".." / "tests" / "transcripts";
    for (const auto &entry : std::filesystem::directory_iterator(transcripts)) {
        if (std::filesystem::is_directory(entry.path() / "files")) {
            folders.push_back(entry.path() / "files");
        }
    }
    return folders;
}

TEST(FuzzReplay, RegressionsAndSeedCorporaRunCleanly) {
    const struct {
        const char *name;
        harness_function harness;
        bool shared_seeds;
    } targets[] = {{"definition_reader", fuzz::definition_reader, true},
                   {"weights_reader", fuzz::weights_reader, true},
                   {"whole_run", fuzz::whole_run, false},
#if !defined(KERNO_WITHOUT_TOOL)
                   {"tool", fuzz::tool, false},
#endif
                   {"vector_cycle", fuzz::vector_cycle, false},
                   {"engine_vs_reference", fuzz::engine_vs_reference, false}};
    const std::filesystem::path root(KERNO_FUZZ_DIR);
    for (const auto &target : targets) {
        SCOPED_TRACE(target.name);
        replay_folder(root / "regressions" / target.name, target.harness);
        int seeds = replay_folder(root / "corpus" / target.name, target.harness);
        if (target.shared_seeds) {
            for (const auto &folder : shared_seed_folders()) {
                seeds += replay_folder(folder, target.harness);
            }
        }
        // Every target has seeds; none means a lost folder.
        EXPECT_GT(seeds, 0);
    }
}

} // namespace
} // namespace kerno

// Helpers of the companion tool's tests: running the real binaries through
// the shell, reading files whole, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "test_files.h"

namespace kerno {

inline const std::filesystem::path examples(KERNO_EXAMPLES_DIR);

struct command_result {
    int status;
    std::string output;
};

// Runs a shell command line, capturing standard output.
inline command_result run(const std::string &command) {
    command_result result{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::filesystem::path scratch_folder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("kernotool_test_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    return folder;
}

inline const std::string kernotool = KERNOTOOL_PATH;
inline const std::string kerno_program = KERNO_PATH;

// Quotes a path for the shell, whatever bytes it holds.
inline std::string quoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

inline void write_file(const std::filesystem::path &path, const std::string &contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

inline bool holds(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// An SVG file that xmllint reads without a complaint (and xmllint is there).
inline bool well_formed(const std::filesystem::path &svg) {
    return run("xmllint --noout " + quoted(svg.string()) + " 2>&1; echo $?").output == "0\n";
}

} // namespace kerno

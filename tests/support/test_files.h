// Reading a file whole, byte for byte, for tests that compare or replay files
// from the source tree or a scratch folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kerno {

// The file's bytes as they are (no line-end translation); empty when the file
// cannot be read, which the comparison that follows then reports.
inline std::string read_file(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace kerno

#pragma once
// Shared by the platform tests: a temporary folder per test (TempDir), files
// written whole, and the paths of the fixture files.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace platformtest {

/// Replaces the file at `path` with `content`, bytes as they are.
inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

/// A fixture file of tests/data.
inline std::string data(const std::string& relative) {
    return std::string(MIRRAPEL_TEST_DATA_DIR) + "/" + relative;
}

} // namespace platformtest

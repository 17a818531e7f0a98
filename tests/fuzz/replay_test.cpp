// Every seed and every kept fuzz find, run again through the fuzz targets'
// own entries in the normal build: tests/fuzz/corpus/<name>/ and
// tests/fuzz/regressions/<name>/. A target's checks abort on a broken
// expectation, so a file that brings a fault back fails its target's test;
// the file being replayed is named on stderr first.

#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& name, const char* kind) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(MIRRAPEL_FUZZ_DIR) / kind / name;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<FuzzEntry> {};

TEST_P(FuzzReplay, SeedsAndKeptFindsRunClean) {
    const FuzzEntry& entry = GetParam();
    const std::vector<fs::path> seeds = inputsOf(entry.name, "corpus");
    // A target without seeds is a target nobody has started fuzzing from.
    EXPECT_FALSE(seeds.empty()) << "no seed corpus in tests/fuzz/corpus/" << entry.name;
    std::vector<fs::path> all = seeds;
    for (const fs::path& find : inputsOf(entry.name, "regressions")) all.push_back(find);
    for (const fs::path& file : all) {
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        const std::vector<std::uint8_t> bytes = bytesOf(file);
        EXPECT_EQ(entry.run(bytes.data(), bytes.size()), 0) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzEntries),
                         [](const ::testing::TestParamInfo<FuzzEntry>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

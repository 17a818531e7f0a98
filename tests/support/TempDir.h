#pragma once
// A fresh folder under the system's temporary folder for one test (or one
// fixture), removed with everything in it when the object goes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TempDir {
public:
    /// Makes the folder; path() stays empty when it cannot be made.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirrapel-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder, without a trailing slash.
    [[nodiscard]] const std::string& path() const { return path_; }
    /// `name` (which may hold slashes) inside the folder.
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

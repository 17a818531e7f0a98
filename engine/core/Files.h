#pragma once
// Where files live: the read-only asset root and the writable data folder.

#include <optional>
#include <string>
#include <vector>

namespace eng::files {

/// The asset root. It starts as MIRRAPEL_ASSETS (empty when unset: paths
/// stay relative); the program sets the folder it found at start-up.
void setAssetRoot(std::string dir);
[[nodiscard]] const std::string& assetRoot();
/// Full path of an asset path such as "drawable/objs/objs0.png". A path that
/// is absolute is returned unchanged. A path with ".." components is refused
/// (empty result).
[[nodiscard]] std::string assetPath(const std::string& relative);
/// The whole file, or nothing (with no log: callers name what they wanted).
[[nodiscard]] std::optional<std::string> readFile(const std::string& fullPath);

/// The folder of the running executable (from /proc/self/exe, symbolic
/// links resolved), or empty when the system does not say.
[[nodiscard]] std::string executableDir();

/// The data folder for the store and the host's files (created if missing).
void setDataDir(std::string dir);
[[nodiscard]] const std::string& dataDir();
/// The per-user default: $XDG_DATA_HOME/mirrapel or ~/.local/share/mirrapel.
[[nodiscard]] std::string defaultDataDir();
/// Creates a folder and its parents; false on failure.
bool makeDirs(const std::string& dir);

} // namespace eng::files

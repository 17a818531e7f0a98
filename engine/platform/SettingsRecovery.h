#pragma once
// Moving an unreadable settings store out of the way, kept for inspection.

#include <string>

namespace eng::settings_recovery {

/// Renames FILE to FILE.corrupt-YYYYmmdd-HHMMSS (a "-N" suffix when that is
/// taken), and FILE-wal / FILE-shm to the new name plus "-wal" / "-shm", so
/// the copy opens with its journal in any SQLite client. Returns the new
/// name, or empty when FILE does not exist or cannot be renamed.
std::string moveAside(const std::string& file);

} // namespace eng::settings_recovery

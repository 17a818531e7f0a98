#pragma once
// The desktop's device identifier: 32 lowercase hex digits of a random
// 128-bit value, made once and kept in the data folder as "device-id".

#include <string>

namespace host {

/// The identifier kept in DIR/device-id, made (and written) when the file is
/// absent or does not hold one. When it cannot be written, the new value is
/// still the same for the rest of the run (one log line).
[[nodiscard]] std::string deviceIdFor(const std::string& dataDir);
/// Forgets the identifiers made or read so far (the game context's end).
void forgetDeviceIds();
/// True for exactly 32 characters 0-9, a-f.
[[nodiscard]] bool isDeviceId(const std::string& text);

} // namespace host

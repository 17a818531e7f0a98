#pragma once
// JSON texts for the recorded host calls. A byte that is not part of valid
// UTF-8 is written as the Latin-1 character of the same value, so any text
// the game passes comes out as valid JSON.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::json {

/// `text` as a quoted JSON string.
[[nodiscard]] std::string quote(std::string_view text);

/// One argument of a call: a text or a boolean.
using Arg = std::variant<std::string, bool>;
/// The arguments as a JSON array text, e.g. ["Auto-saved",false].
[[nodiscard]] std::string array(const std::vector<Arg>& args);

} // namespace host::json

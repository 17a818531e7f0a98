#pragma once
// The text rules of the saved board, kept apart from the scene so they can
// be checked on their own.

#include <string_view>

namespace savetext {

/// The standard text-to-int rule: leading white space skipped, an optional
/// sign, digits up to the first other character; no digits gives 0. A
/// number beyond the range of int saturates at INT_MAX or INT_MIN instead of
/// being undefined.
[[nodiscard]] int toInt(std::string_view text);

} // namespace savetext

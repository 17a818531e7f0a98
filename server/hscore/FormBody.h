#pragma once
// Decoding of application/x-www-form-urlencoded bodies.

#include "server/http/HttpMessage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hscore {

// One key=value pair of a form body, both sides decoded.
struct FormField {
    std::string key;
    std::string value;
};

// Percent-decodes text ("+" is a space); nullopt when a "%" is not followed
// by two hex digits, so a submission with a broken escape is refused rather
// than read as something the player never sent. The server's own decoder,
// the one its query strings go through.
using http::percentDecode;

// Splits a body at "&" and the first "=" of each pair and decodes both sides,
// keeping the order. Empty pairs (a trailing "&") are skipped; nullopt when a
// pair has no "=" or an escape is broken.
[[nodiscard]] std::optional<std::vector<FormField>> parseForm(std::string_view body);

} // namespace hscore

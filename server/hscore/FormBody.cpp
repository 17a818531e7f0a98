/*
 * Splits a form body into decoded key and value pairs, giving up on the first malformed pair.
 */
#include "server/hscore/FormBody.h"

namespace hscore {

std::optional<std::vector<FormField>> parseForm(std::string_view body) {
    std::vector<FormField> fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        // The last pair needs its own case: npos + 1 is 0, so substr would return the whole body
        // again and the loop would not end.
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        auto key = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        fields.push_back({std::move(*key), std::move(*value)});
    }
    return fields;
}

} // namespace hscore

// The highscore server's form decoder and submission check: the input is a
// request body. A decoded form, encoded again, decodes to the same fields;
// a submission that passes holds what its checks promise, and its members
// sent again in another order pass the same.

#include "FuzzWorld.h"

#include "server/hscore/FormBody.h"
#include "server/hscore/Submission.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

const std::vector<std::string> kGames = {"4719053826143970"};

// Every byte but letters and digits as %XX, so nothing can be read twice.
std::string encode(std::string_view text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) != 0) {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::string encodeForm(const std::vector<hscore::FormField>& fields) {
    std::string out;
    for (const hscore::FormField& f : fields) {
        if (!out.empty()) out += '&';
        out += encode(f.key) + "=" + encode(f.value);
    }
    return out;
}

void checkSubmission(const hscore::Submission& s, const std::vector<hscore::FormField>& fields) {
    FUZZ_CHECK(hscore::isValidIdentifier(s.deviceId));
    FUZZ_CHECK(std::find(kGames.begin(), kGames.end(), s.gameId) != kGames.end());
    FUZZ_CHECK(s.version >= 1);
    FUZZ_CHECK(s.score >= 0);
    // The seven members, each once.
    FUZZ_CHECK(fields.size() == 7);
    for (const char* name : {"Di", "Gi", "Gv", "Gr", "Dt", "S", "P"}) {
        FUZZ_CHECK(std::count_if(fields.begin(), fields.end(), [name](const auto& f) { return f.key == name; }) == 1);
    }
    // Reversed and re-encoded, the same submission.
    std::vector<hscore::FormField> reversed(fields.rbegin(), fields.rend());
    const auto again = hscore::parseSubmission(encodeForm(reversed), kGames);
    const auto* same = std::get_if<hscore::Submission>(&again);
    FUZZ_CHECK(same != nullptr);
    if (same == nullptr) return;
    FUZZ_CHECK(same->deviceId == s.deviceId && same->gameId == s.gameId && same->version == s.version &&
               same->score == s.score);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzzworld::text(data, size);
    const auto fields = hscore::parseForm(body);
    if (fields) {
        const auto again = hscore::parseForm(encodeForm(*fields));
        FUZZ_CHECK(again.has_value());
        if (!again) return 0;
        FUZZ_CHECK(again->size() == fields->size());
        for (std::size_t i = 0; i < std::min(again->size(), fields->size()); ++i) {
            FUZZ_CHECK((*again)[i].key == (*fields)[i].key && (*again)[i].value == (*fields)[i].value);
        }
    }
    const auto parsed = hscore::parseSubmission(body, kGames);
    if (const auto* refusal = std::get_if<hscore::Refusal>(&parsed)) {
        FUZZ_CHECK(!refusal->message.empty());
        return 0;
    }
    // Only a well-formed body of at most 4096 bytes passes.
    FUZZ_CHECK(fields.has_value() && body.size() <= hscore::kMaxSubmissionBytes);
    if (fields) checkSubmission(std::get<hscore::Submission>(parsed), *fields);
    return 0;
}

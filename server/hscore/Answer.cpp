/*
 * Turns the result of a submission into one compact JSON object, writing the keys in a fixed order
 * into a memory buffer that is copied out as a string.
 */
#include "server/hscore/Answer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <limits>

namespace hscore {

namespace {

void putString(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& text) {
    // Passing the length keeps text with a zero byte inside whole.
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

} // namespace

std::string answerJson(const Answer& answer) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    const std::int64_t rankMax = std::numeric_limits<std::int32_t>::max();
    w.StartObject();
    w.Key("I");
    putString(w, answer.info);
    w.Key("V");
    w.Int(answer.version);
    w.Key("R");
    // Limited before the cast, which could otherwise change the value: 3000000000 becomes
    // 2147483647.
    w.Int(static_cast<int>(std::min(answer.rank, rankMax)));
    w.Key("Gf");
    putString(w, answer.gift);
    w.Key("L");
    putString(w, answer.page);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace hscore

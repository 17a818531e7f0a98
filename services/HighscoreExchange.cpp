#include "services/HighscoreExchange.h"

#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "engine/render/Utf8.h"
#include "services/BuildSettings.h"
#include "services/ServerHelper.h"
#include "services/TradeHelper.h"

#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

namespace highscore {

namespace {

constexpr long kStatusOk = 200;
// The server's second answer form: the body is a message for the player.
constexpr long kStatusMessage = 600;
constexpr int kGr = 1;
constexpr const char* kNetworkError = "Network Error !";
constexpr const char* kBadAnswer = "Fail with error message !";

ReplaySource& replaySource() {
    static ReplaySource source;
    return source;
}

// FindMember gives the first member of the name, as the protocol wants.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::optional<std::string> stringMember(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    if (!value || !value->IsString()) return std::nullopt;
    return std::string(value->GetString(), value->GetStringLength());
}

/// The next code point of `text` from `at`, or U+FFFD for a byte that does
/// not start a well-formed sequence (overlong, surrogate, beyond U+10FFFF,
/// cut short), which then counts as one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const eng::utf8::Sequence seq = eng::utf8::sequenceAt(text, at);
    if (seq.length == 0) {
        ++at;
        return 0xfffd;
    }
    at += seq.length;
    return seq.codePoint;
}

bool isWhite(char32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r'; }

/// Characters that control rather than show: C0 and C1 controls, DEL, and
/// the marks, embeddings, overrides and isolates that reorder text.
bool isHidden(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x061c || cp == 0x200e || cp == 0x200f ||
           (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xfeff;
}

} // namespace

std::string playerText(std::string_view body, std::size_t maxCharacters) {
    if (maxCharacters == 0) return {};
    std::vector<char32_t> shown;
    shown.reserve(maxCharacters + 1);
    bool pendingSpace = false;
    std::size_t at = 0;
    // One character past the limit says whether the text was cut.
    while (at < body.size() && shown.size() <= maxCharacters) {
        const char32_t cp = nextCodePoint(body, at);
        if (isWhite(cp)) {
            pendingSpace = !shown.empty(); // runs of white space show as one space, none in front
            continue;
        }
        if (isHidden(cp)) continue;
        if (pendingSpace) shown.push_back(' ');
        pendingSpace = false;
        shown.push_back(cp);
    }
    if (shown.size() > maxCharacters) {
        shown.resize(maxCharacters - 1);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        shown.push_back(0x2026); // …
    }
    std::string out;
    out.reserve(shown.size() * 2);
    for (char32_t cp : shown) eng::utf8::append(out, cp);
    return out;
}

void setReplaySource(ReplaySource source) { replaySource() = std::move(source); }

std::string replayBody(const std::string& deviceId, const std::string& gameId, int score,
                       const std::vector<std::uint8_t>& replay) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string encoded;
    encoded.reserve((replay.size() + 2) / 3 * 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const std::uint8_t byte : replay) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            encoded += alphabet[(bits >> count) & 63];
        }
    }
    if (count > 0) encoded += alphabet[(bits << (6 - count)) & 63];
    // The identifiers are of [A-Za-z0-9._-] and base64url needs no escape.
    return "Di=" + deviceId + "&Gi=" + gameId + "&S=" + std::to_string(score) + "&Rp=" + encoded;
}

void submit(int bestScore, std::function<void(const eng::HttpResponse*)> onAnswer) {
    TradeHelper::showLoading(true);
    eng::HttpRequest request;
    request.method = eng::HttpRequest::Method::Post;
    request.url = settings::HighscoreSubmitUrl();
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    const std::string deviceId = TradeHelper::getDeviceId();
    request.body = ServerHelper::getHighScore(deviceId, settings::HighscoreGameId, settings::GameVersionNumber,
                                              kGr, bestScore, "");
    request.onDone = [done = std::move(onAnswer)](const eng::HttpResponse& response) {
        if (done) done(&response);
    };
    std::optional<std::vector<std::uint8_t>> replay;
    if (replaySource()) replay = replaySource()(bestScore);
    if (!replay) {
        eng::HttpClient::shared().send(std::move(request));
        return;
    }
    eng::HttpRequest proof;
    proof.method = eng::HttpRequest::Method::Post;
    proof.url = request.url + "/replay";
    proof.headers = {"Content-Type: application/x-www-form-urlencoded"};
    proof.body = replayBody(deviceId, settings::HighscoreGameId, bestScore, *replay);
    // Whatever the replay's answer (an older server's 404, a busy 503, a
    // network error), the submission follows as it always went.
    proof.onDone = [submission = std::move(request)](const eng::HttpResponse& response) mutable {
        if (response.statusCode != kStatusOk) {
            eng::log::verbose("highscore", "replay not taken: status " + std::to_string(response.statusCode));
        }
        eng::HttpClient::shared().send(std::move(submission));
    };
    eng::HttpClient::shared().send(std::move(proof));
}

std::optional<Answer> readAnswer(const eng::HttpResponse* response, const std::string& storedInform) {
    TradeHelper::showLoading(false);
    if (!response) {
        TradeHelper::showToast(kNetworkError, true);
        return std::nullopt;
    }
    if (!response->succeeded) {
        eng::log::verbose("highscore", "submission failed: " + response->error);
        // The player is told, and a status that did come back is still read.
        TradeHelper::showToast(kNetworkError, true);
    }
    if (response->statusCode == kStatusMessage) {
        // The server's words, but never more of them than a toast can hold,
        // and none that could hide, reorder or forge what the player reads.
        const std::string text = toastText(response->body);
        TradeHelper::showToast(text.empty() ? kNetworkError : text, true);
        return std::nullopt;
    }
    if (response->statusCode != kStatusOk) {
        if (response->succeeded) {
            eng::log::verbose("highscore", "server answered status " + std::to_string(response->statusCode));
        }
        return std::nullopt;
    }

    rapidjson::Document document;
    // Iterative: a body of a million '[' from a broken or hostile server must
    // not recurse once per bracket through the main thread's stack.
    document.Parse<rapidjson::kParseIterativeFlag>(response->body.data(), response->body.size());
    // An answer that is no object carries none of the members: as bad as no JSON.
    if (document.HasParseError() || !document.IsObject()) {
        eng::log::verbose("highscore",
                          "answer is not a JSON object (" + std::to_string(response->body.size()) + " bytes)");
        TradeHelper::showToast(kBadAnswer, false);
        return std::nullopt;
    }

    Answer answer;
    // The text ends up in a label and a banner: a megabyte of it would be a
    // label of a million glyphs.
    answer.inform = stringMember(document, "I");
    if (answer.inform) answer.inform = playerText(*answer.inform, kInformCharacters);
    const rapidjson::Value* version = member(document, "V");
    if (version && version->IsInt64() && version->GetInt64() > settings::GameVersionNumber) {
        TradeHelper::showNotification(answer.inform.value_or(storedInform), settings::GameStorePageUrl);
    }
    const rapidjson::Value* rank = member(document, "R");
    // No rank below 1 exists: a negative one is as good as none.
    answer.rank = rank && rank->IsInt() && rank->GetInt() > 0 ? rank->GetInt() : 0;
    answer.gift = stringMember(document, "Gf");
    answer.page = stringMember(document, "L");
    return answer;
}

} // namespace highscore

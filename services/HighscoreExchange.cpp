#include "services/HighscoreExchange.h"

#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "engine/platform/Settings.h"
#include "services/BuildSettings.h"
#include "services/ServerHelper.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <rapidjson/document.h>

#include <string>
#include <utility>

namespace highscore {

namespace {

constexpr long kStatusOk = 200;
// The server's second answer form: the body is a message for the player.
constexpr long kStatusMessage = 600;
constexpr int kGr = 1;
constexpr const char* kNetworkError = "Network Error !";
constexpr const char* kBadAnswer = "Fail with error message !";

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

} // namespace

void submit(std::function<void(const eng::HttpResponse*)> onAnswer) {
    TradeHelper::showLoading(true);
    eng::HttpRequest request;
    request.method = eng::HttpRequest::Method::Post;
    request.url = settings::HighscoreSubmitUrl();
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    const std::string deviceId = TradeHelper::getDeviceId();
    request.body = ServerHelper::getHighScore(deviceId, settings::HighscoreGameId, settings::GameVersionNumber,
                                              kGr, DataHolder::highscore, "");
    request.onDone = [done = std::move(onAnswer)](const eng::HttpResponse& response) {
        if (done) done(&response);
    };
    eng::HttpClient::shared().send(std::move(request));
}

std::optional<Answer> readAnswer(const eng::HttpResponse* response) {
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
        TradeHelper::showToast(response->body, true);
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
        eng::log::verbose("highscore", "answer is not a JSON object (" + std::to_string(response->body.size()) +
                                         " bytes)");
        TradeHelper::showToast(kBadAnswer, false);
        return std::nullopt;
    }

    // The text and the rank of one answer are one group in the store: a
    // crash between the two must not pair the new text with the old rank.
    // A caller with more of the same answer to store (the play scene's
    // gift) holds a group open around this one, which joins it.
    eng::Settings& store = eng::Settings::shared();
    eng::Settings::Transaction group(store);
    Answer answer;
    answer.inform = stringMember(document, "I");
    if (answer.inform) {
        DataHolder::inform = *answer.inform;
        store.setString(keys::kInform, DataHolder::inform);
    }
    const rapidjson::Value* version = member(document, "V");
    if (version && version->IsInt64() && version->GetInt64() > settings::GameVersionNumber) {
        TradeHelper::showNotification(DataHolder::inform, settings::GameStorePageUrl);
    }
    const rapidjson::Value* rank = member(document, "R");
    answer.rank = rank && rank->IsInt() ? rank->GetInt() : 0;
    DataHolder::rank = answer.rank;
    store.setInteger(keys::kRank, DataHolder::rank);
    group.commit();
    answer.gift = stringMember(document, "Gf");
    answer.page = stringMember(document, "L");
    return answer;
}

} // namespace highscore

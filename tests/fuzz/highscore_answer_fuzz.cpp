// The highscore server's answer as the game handles it. The first line of
// the input is the exchange: "<succeeded> <status>" ("1 200", "0 0",
// "1 600"), or "null" for no answer object at all; the rest is the body.
// Input without a line break is a body that came back "1 200".
//
// Whatever arrives, the busy indicator goes away, a message body is shown
// as the toast, an answer is read only from a JSON object of a status 200,
// and the stored rank is the answer's; the overlay then draws its toast.

#include "FuzzWorld.h"

#include "engine/director/Director.h"
#include "engine/platform/Http.h"
#include "engine/platform/Settings.h"
#include "services/DesktopHost.h"
#include "services/HighscoreExchange.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <rapidjson/document.h>

#include <charconv>
#include <string>

namespace {

struct Exchange {
    bool present = true;
    eng::HttpResponse response;
};

Exchange readExchange(std::string_view input) {
    Exchange e;
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) {
        e.response.succeeded = true;
        e.response.statusCode = 200;
        e.response.body = std::string(input);
        return e;
    }
    std::string_view head = input.substr(0, end);
    e.response.body = std::string(input.substr(end + 1));
    if (head == "null") {
        e.present = false;
        return e;
    }
    e.response.succeeded = !head.empty() && head.front() == '1';
    const std::size_t space = head.find(' ');
    if (space != std::string_view::npos) {
        head.remove_prefix(space + 1);
        std::from_chars(head.data(), head.data() + head.size(), e.response.statusCode);
    }
    if (!e.response.succeeded) e.response.error = "connection reset";
    return e;
}

bool isJsonObject(const std::string& body) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    return !d.HasParseError() && d.IsObject();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzzworld::open()) return 0;
    const Exchange e = readExchange(fuzzworld::text(data, size));
    DataHolder::rank = -7;

    TradeHelper::showLoading(true);
    const auto answer = highscore::readAnswer(e.present ? &e.response : nullptr, DataHolder::inform);
    FUZZ_CHECK(!host::isBusyIndicatorShown());
    if (answer) DataHolder::storeAnswer({answer->inform, answer->rank, std::nullopt}, {});

    if (e.present && e.response.statusCode == 600) {
        FUZZ_CHECK(!answer);
        const std::string shown = highscore::toastText(e.response.body);
        FUZZ_CHECK(host::currentToastText() == (shown.empty() ? "Network Error !" : shown));
        FUZZ_CHECK(shown.size() <= 4 * highscore::kToastCharacters);
    }
    const bool readable = e.present && e.response.statusCode == 200 && isJsonObject(e.response.body);
    FUZZ_CHECK(answer.has_value() == readable);
    if (answer) {
        FUZZ_CHECK(answer->rank >= 0);
        if (answer->inform) FUZZ_CHECK(answer->inform->size() <= 4 * highscore::kInformCharacters);
        FUZZ_CHECK(DataHolder::rank == answer->rank);
        FUZZ_CHECK(eng::Settings::shared().getInteger(keys::kRank, -1) == answer->rank);
        if (answer->inform) FUZZ_CHECK(DataHolder::inform == *answer->inform);
    } else {
        FUZZ_CHECK(DataHolder::rank == -7);
    }

    // The toast, the banner of a newer version: what the player would see.
    eng::Director::shared().runFrame(1.0f / 60.0f, &fuzzworld::renderer());
    fuzzworld::endInput();
    return 0;
}

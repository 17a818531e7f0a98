/*
 * Checks the exact text ServerHelper builds for the high-score body and the store request, and the
 * BuildSettings defaults. The body cases compare whole strings, so a change of member order,
 * escaping or number format fails a case. The last test changes the submit address, which is
 * shared by the whole process.
 */
#include "services/BuildSettings.h"
#include "services/ServerHelper.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(ServerHelper, TheHighscoreBodyHasItsSevenMembersInOrder) {
    struct Case {
        std::string deviceId, gameId;
        int version, gr, score;
        std::string p, body;
    };
    // Text is percent-encoded, so a&b=c becomes a%26b%3Dc and cannot split into extra members. An
    // empty P keeps its name.
    const std::vector<Case> cases = {
        {"abc", "4719053826143970", 25, 1, 1234, "", "Di=abc&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=1234&P="},
        {"", "1", 25, 1, 0, "", "Di=&Gi=1&Gv=25&Gr=1&Dt=0&S=0&P="},
        {"a&b=c", "g i", 26, 2, -5, "x/y", "Di=a%26b%3Dc&Gi=g%20i&Gv=26&Gr=2&Dt=0&S=-5&P=x%2Fy"},
        {"0123456789abcdef0123456789abcdef", "7", 25, 1, 2147483647, "",
         "Di=0123456789abcdef0123456789abcdef&Gi=7&Gv=25&Gr=1&Dt=0&S=2147483647&P="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ServerHelper::getHighScore(c.deviceId, c.gameId, c.version, c.gr, c.score, c.p), c.body);
    }
}

TEST(ServerHelper, TheStoreAddressAsksForStoreZero) {
    EXPECT_EQ(ServerHelper::getStore(), std::string(settings::StoreServiceUrl) + "?store=0");
}

TEST(BuildSettings, DefaultsWorkOnADesktopAndTheSubmitAddressCanBeReplaced) {
    EXPECT_EQ(settings::GameVersionNumber, 25);
    const std::string id = settings::HighscoreGameId;
    EXPECT_EQ(id.size(), 16u);
    // isdigit is undefined for a negative char, hence the cast.
    for (char c : id) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << id;
    EXPECT_EQ(std::string(settings::GameStorePageUrl).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(settings::StoreServiceUrl).rfind("https://", 0), 0u);

    const std::string built = settings::HighscoreSubmitUrl();
    EXPECT_TRUE(built.ends_with("/hscore4")) << built;
    settings::setHighscoreSubmitUrl("http://127.0.0.1:9999/hscore4");
    EXPECT_EQ(settings::HighscoreSubmitUrl(), "http://127.0.0.1:9999/hscore4");
    // Put back so that later tests see the built-in address.
    settings::setHighscoreSubmitUrl(built);
}

} // namespace

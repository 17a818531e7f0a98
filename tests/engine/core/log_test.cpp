// A log line never carries the user information of an address.

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogUserInfo, AddressesLoseTheirUserAndPasswordAndNothingElse) {
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"POST http://player:secret@127.0.0.1:8080/hscore4 failed", "POST http://127.0.0.1:8080/hscore4 failed"},
        {"https://user@host/x", "https://host/x"},
        {"http://a:b@c@host?q=1", "http://host?q=1"},
        {"two: http://u:p@one/ and ftp://v:q@two#f", "two: http://one/ and ftp://two#f"},
        {"no address, but mail@example.org", "no address, but mail@example.org"},
        {"path has an at: http://host/a@b", "path has an at: http://host/a@b"},
        {"quoted \"http://u:p@h\" end", "quoted \"http://h\" end"},
        {"http://", "http://"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eng::log::withoutUserInfo(c.in), c.out);
    }
}

TEST(LogUserInfo, TheWrittenLineHasNoPassword) {
    for (bool verbose : {false, true}) {
        eng::log::setVerbose(verbose);
        testing::internal::CaptureStderr();
        eng::log::error("http", "POST http://player:secret@127.0.0.1:1/hscore4 failed: refused");
        eng::log::verbose("host", "openHighscore http://player:secret@127.0.0.1:1/page");
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(written.find("secret"), std::string::npos) << written;
        EXPECT_NE(written.find("POST http://127.0.0.1:1/hscore4"), std::string::npos) << written;
    }
    eng::log::setVerbose(false);
}

} // namespace

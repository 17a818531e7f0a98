// The game loads libcurl at its first transfer, and the transfers of
// http_client_test are first uses; a library that is missing or is not
// libcurl is refused whole, with the reason.

#include "engine/platform/CurlLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CurlLibrary, ALibraryMissingOrNotLibcurlIsRefusedWithTheReason) {
    std::string why;
    EXPECT_EQ(eng::CurlLibrary::load("libmirrapel-no-such-curl.so.4", why), nullptr);
    EXPECT_NE(why.find("cannot load libmirrapel-no-such-curl.so.4"), std::string::npos) << why;
    why.clear();
    EXPECT_EQ(eng::CurlLibrary::load("libc.so.6", why), nullptr);
    EXPECT_NE(why.find("libcurl lacks curl_global_init"), std::string::npos) << why;
}

} // namespace

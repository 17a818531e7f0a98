/*
 * Checks which addresses the link opener accepts, what it logs and records, and how a host bridge
 * finds methods by class, name and signature. The link tests set the opening and recording
 * switches first, open addresses, then read the record. The bridge test builds its own bridge and
 * walks it through registering, replacing and clearing.
 */
#include "engine/context/EngineContext.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/LinkOpener.h"

#include <gtest/gtest.h>

namespace {

// The opener's record is the engine context's; each test has a fresh one.
class LinkOpener : public ::testing::Test {
    eng::EngineContext engine_;
};

TEST_F(LinkOpener, OnlyWebAddressesAreOpenedAndRecorded) {
    // With opening disabled an accepted address still answers true and is still recorded, so both
    // can be checked here.
    eng::links::setOpeningEnabled(false);
    eng::links::setRecording(true);
    struct Case {
        const char* url;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"https://mirrapel.example.org/play", true},
        {"http://127.0.0.1:8765/board", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"market://details?id=x", false},
        {"https://", false},
        {"", false},
        {"example.org", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        testing::internal::CaptureStderr();
        EXPECT_EQ(eng::links::open(c.url), c.accepted);
        const std::string log = testing::internal::GetCapturedStderr();
        // Holds both ways: an accepted address logs nothing to stderr, a refused one must log
        // something.
        EXPECT_EQ(log.empty(), c.accepted) << log;
        if (c.accepted) expected.emplace_back(c.url);
    }
    // Reading leaves the record as it is and taking empties it, so the order of these three checks
    // matters.
    EXPECT_EQ(eng::links::openedSinceTake(), expected);
    EXPECT_EQ(eng::links::takeOpened(), expected);
    EXPECT_TRUE(eng::links::openedSinceTake().empty());
}

TEST_F(LinkOpener, AcceptedAddressesAreNotKeptWhileNotRecording) {
    eng::links::setOpeningEnabled(false);
    EXPECT_TRUE(eng::links::open("https://mirrapel.example.org/play"));
    EXPECT_TRUE(eng::links::openedSinceTake().empty());
}

TEST(HostBridge, ALookupMatchesClassNameAndSignatureOrYieldsNothing) {
    eng::HostBridge bridge;
    int calls = 0;
    // The counter stays 0 to the end: a lookup runs nothing, and the call below reaches the
    // replacement.
    bridge.registerStatic("a.B", "show", "(Z)V", [&](const std::vector<eng::HostValue>&) -> eng::HostValue {
        ++calls;
        return {};
    });
    EXPECT_NE(bridge.lookupStatic("a.B", "show", "(Z)V"), nullptr);
    EXPECT_EQ(bridge.lookupStatic("a.C", "show", "(Z)V"), nullptr);
    EXPECT_EQ(bridge.lookupStatic("a.B", "hide", "(Z)V"), nullptr);
    EXPECT_EQ(bridge.lookupStatic("a.B", "show", "(Ljava/lang/String;)V"), nullptr);

    // Registering again replaces the method.
    bridge.registerStatic("a.B", "show", "(Z)V", [](const std::vector<eng::HostValue>&) -> eng::HostValue {
        return std::string("second");
    });
    const eng::HostMethod* m = bridge.lookupStatic("a.B", "show", "(Z)V");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::get<std::string>((*m)({true})), "second");
    EXPECT_EQ(calls, 0);
    bridge.clear();
    EXPECT_EQ(bridge.lookupStatic("a.B", "show", "(Z)V"), nullptr);
}

} // namespace

// The slots behind X::shared(): fillings nest, a release out of order is
// caught at once instead of leaving the slot on freed memory, and in a
// checked build the slot refuses a thread other than the one that filled it.

#include "engine/core/Current.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Types of the tests' own, so no engine slot is touched.
struct Nested {};
struct Overlapping {};
struct Unfilled {};
struct Threaded {};

using eng::Current;

TEST(CurrentTest, FillingsNestAndEachReleaseBringsBackThePreviousOne) {
    Nested a, b;
    EXPECT_EQ(Current<Nested>::get(), nullptr);
    {
        Current<Nested> outer(a);
        EXPECT_EQ(&Current<Nested>::require("a"), &a);
        {
            Current<Nested> inner(b);
            EXPECT_EQ(Current<Nested>::get(), &b);
        }
        EXPECT_EQ(Current<Nested>::get(), &a);
    }
    EXPECT_EQ(Current<Nested>::get(), nullptr);
}

TEST(CurrentDeathTest, AReleaseOutOfOrderStopsTheProgramWithOneLine) {
    // A made, B made, A released: restoring A's predecessor would leave B's
    // slot empty while B lives, and B's later release would bring back A.
    const auto overlap = [] {
        Overlapping a;
        Overlapping b;
        std::optional<Current<Overlapping>> first(std::in_place, a);
        std::optional<Current<Overlapping>> second(std::in_place, b);
        first.reset();
    };
    EXPECT_DEATH(overlap(), "^mirrapel: engine: the current .*Overlapping released out of order\n$");
}

TEST(CurrentDeathTest, RequireWithoutAnObjectNamesWhatWasWanted) {
    EXPECT_DEATH((void)Current<Unfilled>::require("the unfilled slot"),
                 "^mirrapel: engine: the unfilled slot used without an engine context\n$");
}

TEST(CurrentDeathTest, RequireOffTheThreadThatFilledTheSlotStopsACheckedBuild) {
    if (!eng::kCheckedBuild) GTEST_SKIP() << "the thread check is made in checked builds only";
    const auto offThread = [] {
        Threaded object;
        Current<Threaded> current(object);
        std::thread([] { (void)Current<Threaded>::require("the threaded slot"); }).join();
    };
    EXPECT_DEATH(offThread(), "^mirrapel: engine: the threaded slot used off the main thread\n$");
}

} // namespace

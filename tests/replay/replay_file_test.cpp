// The replay file's reader against what a file can be: one written by the
// game, and the same damaged every way the reader must refuse.

#include "replay/ReplayFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using replay::Event;
using replay::EventKind;

// Writes a replay to bytes and reads it back, then checks that damaged bytes and impossible runs
// are refused with the right reason. This sample is the common base: it must be valid itself, and
// the damage table edits its encoded form at fixed offsets, so changing its texts or claim can
// move what those edits hit. Edits meant to get past the checksum go through reseal() first. The
// key table at the end needs no sample and checks the mapping between key codes and file bytes.
replay::Replay sample() {
    replay::Replay r;
    r.gameVersion = "1.0.0/25";
    r.deviceId = "0123456789abcdef";
    replay::Run first;
    first.seeds = {1735800000u, 1735800042u};
    first.steps = 5000;
    // Steps never go back, though several events may share one, and all stay below the run's 5000.
    // The pointer run of 12 from step 40 covers 40 to 51, so the touch at 52 follows it directly.
    // Close comes last because the reader accepts no event after it.
    first.events = {
        {.step = 40, .kind = EventKind::PointerMoved, .count = 12},
        {.step = 52, .kind = EventKind::TouchBegan, .x = 68, .y = 84},
        {.step = 54, .kind = EventKind::TouchEnded, .x = 68, .y = 84},
        {.step = 60, .kind = EventKind::TouchBegan, .x = -30, .y = 800},
        {.step = 60, .kind = EventKind::TouchMoved, .x = 1279, .y = 767},
        {.step = 61, .kind = EventKind::TouchEnded, .x = 1200, .y = 700},
        {.step = 300, .kind = EventKind::KeyDown, .key = 103},
        {.step = 300, .kind = EventKind::KeyUp, .key = 103},
        {.step = 400, .kind = EventKind::KeyDown, .key = 101},
        {.step = 402, .kind = EventKind::KeyUp, .key = 101},
        {.step = 900, .kind = EventKind::PointerLeft},
        {.step = 950, .kind = EventKind::PointerEntered},
        {.step = 1000, .kind = EventKind::FocusLost},
        {.step = 1000, .kind = EventKind::Background},
        {.step = 1001, .kind = EventKind::Foreground},
        {.step = 4999, .kind = EventKind::Close},
    };
    replay::Run second;
    second.seeds = {7};
    second.steps = 20;
    // The smallest case: an event on the very first step, with the byte that stands for "any key".
    second.events = {{.step = 0, .kind = EventKind::KeyDown, .key = 255}};
    r.runs = {first, second};
    // The frames must be the sum of the runs' steps, 5000 + 20, or the reader refuses the file.
    // The damage table also counts on the widths here: 3690 and 5020 take two varint bytes each,
    // level and matches one.
    r.claim = {.score = 3690, .level = 2, .matches = 64, .frames = 5020, .hash = 0x0123456789abcdefull};
    return r;
}

// The checksum made right again after an edit, so that the edit itself is
// what the reader meets.
void reseal(std::vector<std::uint8_t>& bytes) {
    // The checksum covers all but the last four bytes, where it is stored lowest byte first. The
    // buffer must hold at least those four, or the size would wrap round.
    const std::uint32_t c = replay::crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c >> (8 * i));
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const replay::Replay r = sample();
    const std::vector<std::uint8_t> bytes = replay::encode(r);
    const replay::ReadResult read = replay::decode(bytes);
    ASSERT_TRUE(read.replay) << read.detail;
    EXPECT_EQ(*read.replay, r);
}

TEST(ReplayFile, ATapCostsFiveBytesAndAKeyTwo) {
    // What keeps a level near half a KiB: a touch that ends where it began
    // and a key pressed and released in one step use the short forms.
    replay::Replay r;
    r.runs = {{.seeds = {1}, .steps = 100, .events = {}}};
    r.claim.frames = 100;
    // The same run without events is the baseline, so the differences below are the cost of the
    // events alone.
    const std::size_t empty = replay::encode(r).size();
    r.runs[0].events = {{.step = 3, .kind = EventKind::TouchBegan, .x = 500, .y = 300},
                        {.step = 5, .kind = EventKind::TouchEnded, .x = 500, .y = 300}};
    EXPECT_EQ(replay::encode(r).size(), empty + 5);
    r.runs[0].events = {{.step = 3, .kind = EventKind::KeyDown, .key = 101},
                        {.step = 3, .kind = EventKind::KeyUp, .key = 101}};
    EXPECT_EQ(replay::encode(r).size(), empty + 2);
}

TEST(ReplayFile, TouchesOutsideTheRangeAreKeptAtItsEdge) {
    replay::Replay r = sample();
    // Events 1 and 2 are the start and end of one tap; both are moved alike so that it stays a
    // tap.
    r.runs[0].events[1].x = -5000;
    r.runs[0].events[1].y = 9000;
    r.runs[0].events[2].x = -5000;
    r.runs[0].events[2].y = 9000;
    const replay::ReadResult read = replay::decode(replay::encode(r));
    ASSERT_TRUE(read.replay) << read.detail;
    // A touch out of range does not make the replay invalid: it comes back at the nearest bound.
    EXPECT_EQ(read.replay->runs[0].events[1].x, replay::kMinCoordinate);
    EXPECT_EQ(read.replay->runs[0].events[1].y, replay::kMaxCoordinate);
    EXPECT_EQ(read.replay->runs[0].events[2].x, replay::kMinCoordinate);
}

// make is a plain function pointer, so the table's lambdas cannot capture anything. Each gets its
// own copy of the encoded sample and returns the bytes the reader is to see.
struct Damage {
    const char* what;
    std::vector<std::uint8_t> (*make)(std::vector<std::uint8_t>);
    replay::ReadError expected;
};

std::vector<std::uint8_t> sealed(std::vector<std::uint8_t> b) {
    reseal(b);
    return b;
}

// Offsets into the sample: magic 4, version 1, "1.0.0/25" 1 + 8, the
// device 1 + 16, then the claim's varints.
constexpr std::size_t kVersion = 4;
// Comes to 31, where the two bytes of the score begin. It has to follow any change in the length
// of the sample's version or device text.
constexpr std::size_t kClaim = 4 + 1 + 9 + 17;

// The entries also fix the order of the reader's checks. The magic and the layout version are
// edited without a new checksum and still give their own errors, so they must be looked at before
// it. Faults further in are resealed, or they would all end as Checksum.
const Damage kDamages[] = {
    {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; }, replay::ReadError::Truncated},
    {"the magic only",
     [](std::vector<std::uint8_t> b) {
         b.resize(4);
         return b;
     },
     replay::ReadError::Truncated},
    {"another file",
     [](std::vector<std::uint8_t> b) {
         b[0] = 'P';
         return b;
     },
     replay::ReadError::NotAReplay},
    {"a later layout",
     [](std::vector<std::uint8_t> b) {
         b[kVersion] = 2;
         return b;
     },
     replay::ReadError::FormatVersion},
    {"cut in the middle",
     [](std::vector<std::uint8_t> b) {
         b.resize(b.size() / 2);
         return b;
     },
     replay::ReadError::Checksum},
    {"cut before the checksum, resealed",
     [](std::vector<std::uint8_t> b) {
         // Takes out the six bytes just before the checksum. The new checksum is right, so the
         // reader has to notice by itself that the content ends too early.
         b.erase(b.end() - 10, b.end() - 4);
         return sealed(b);
     },
     replay::ReadError::Truncated},
    {"one bit flipped",
     [](std::vector<std::uint8_t> b) {
         b[b.size() / 2] ^= 0x10;
         return b;
     },
     replay::ReadError::Checksum},
    {"the checksum flipped",
     [](std::vector<std::uint8_t> b) {
         b.back() ^= 1;
         return b;
     },
     replay::ReadError::Checksum},
    {"bytes after the end",
     [](std::vector<std::uint8_t> b) {
         // Goes in between the last run and the checksum, so everything before it still reads
         // well.
         b.insert(b.end() - 4, 0);
         return sealed(b);
     },
     replay::ReadError::TrailingBytes},
    {"a text with a control byte",
     [](std::vector<std::uint8_t> b) {
         // The byte at kVersion + 1 is the text's length, so this one is its first character.
         b[kVersion + 2] = '\n';
         return sealed(b);
     },
     replay::ReadError::BadValue},
    {"a text longer than allowed",
     [](std::vector<std::uint8_t> b) {
         // Overwrites the length byte, 8 in the sample.
         b[kVersion + 1] = 200;
         return sealed(b);
     },
     replay::ReadError::BadValue},
    {"a score that does not fit",
     [](std::vector<std::uint8_t> b) {
         // A varint of eleven continued bytes where the score was.
         std::vector<std::uint8_t> huge(11, 0xff);
         b.erase(b.begin() + kClaim, b.begin() + kClaim + 2);
         b.insert(b.begin() + kClaim, huge.begin(), huge.end());
         return sealed(b);
     },
     replay::ReadError::BadValue},
    {"a score beyond a whole number",
     [](std::vector<std::uint8_t> b) {
         // Four bytes of seven one bits and a last one of four make 32 one bits, 4294967295. The
         // varint is well formed, but the value is above 2147483647, the most a signed 32-bit
         // number holds.
         std::vector<std::uint8_t> big{0xff, 0xff, 0xff, 0xff, 0x0f};
         b.erase(b.begin() + kClaim, b.begin() + kClaim + 2);
         b.insert(b.begin() + kClaim, big.begin(), big.end());
         return sealed(b);
     },
     replay::ReadError::BadValue},
    {"frames that are not the runs' steps",
     [](std::vector<std::uint8_t> b) {
         // score 2 bytes, level 1, matches 1, then the frames.
         b[kClaim + 4] ^= 1;
         // The sample's frames no longer say 5020 while its runs still add up to that.
         return sealed(b);
     },
     replay::ReadError::BadValue},
    {"a run count beyond the bytes",
     [](std::vector<std::uint8_t> b) {
         // claim: score 2, level 1, matches 1, frames 2, hash 8.
         b[kClaim + 14] = 0x7f;
         // The count now says 127 runs where the sample has two, and is refused as a bad value,
         // not as a file cut short.
         return sealed(b);
     },
     replay::ReadError::BadValue},
};

class DamagedReplay : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedReplay, IsRefusedWithItsReason) {
    const Damage& d = GetParam();
    const std::vector<std::uint8_t> bytes = d.make(replay::encode(sample()));
    const replay::ReadResult read = replay::decode(bytes);
    EXPECT_FALSE(read.replay) << d.what;
    // Compared by name, so that a failure prints the reasons in words.
    EXPECT_EQ(replay::toString(read.error), std::string(replay::toString(d.expected)))
        << d.what << ": " << read.detail;
    EXPECT_FALSE(read.detail.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedReplay, ::testing::ValuesIn(kDamages));

// Runs and events that cannot be, each written by hand into a valid frame.
struct BadRun {
    const char* what;
    replay::Run run;
};

TEST(ReplayFile, EventsThatCannotBeAreRefused) {
    // A run of 10 steps has steps 0 to 9, so an event at 10 is already outside, and a pointer run
    // of 6 from step 5 would reach step 10. An empty seed list is refused as well: a run needs at
    // least one.
    const BadRun bad[] = {
        {"an event beyond the run",
         {.seeds = {1}, .steps = 10, .events = {{.step = 10, .kind = EventKind::FocusLost}}}},
        {"an event after the close",
         {.seeds = {1},
          .steps = 10,
          .events = {{.step = 3, .kind = EventKind::Close}, {.step = 4, .kind = EventKind::FocusLost}}}},
        {"a pointer run past the end",
         {.seeds = {1}, .steps = 10, .events = {{.step = 5, .kind = EventKind::PointerMoved, .count = 6}}}},
        {"a pointer run of nothing",
         {.seeds = {1}, .steps = 10, .events = {{.step = 5, .kind = EventKind::PointerMoved, .count = 0}}}},
        {"a key that is none",
         {.seeds = {1}, .steps = 10, .events = {{.step = 5, .kind = EventKind::KeyUp, .key = 42}}}},
        {"a run without a play scene", {.seeds = {}, .steps = 10, .events = {}}},
        {"a run begun in no known way",
         {.begin = static_cast<replay::RunBegin>(7), .seeds = {1}, .steps = 10, .events = {}}},
    };
    for (const BadRun& b : bad) {
        replay::Replay r;
        r.runs = {b.run};
        // Keeps the claim in step with the run. Otherwise the frames check would give the same
        // BadValue, and the test would pass without the fault in question being met.
        r.claim.frames = b.run.steps;
        const replay::ReadResult read = replay::decode(replay::encode(r));
        EXPECT_FALSE(read.replay) << b.what;
        EXPECT_EQ(read.error, replay::ReadError::BadValue) << b.what << ": " << read.detail;
    }
}

TEST(ReplayFile, TooLargeIsRefusedUnread) {
    std::vector<std::uint8_t> bytes = replay::encode(sample());
    // One byte over the limit, filled up with zeros. The old checksum no longer fits either, so
    // getting TooLarge shows that the size is checked first.
    bytes.resize(replay::kMaxFileBytes + 1);
    EXPECT_EQ(replay::decode(bytes).error, replay::ReadError::TooLarge);
}

// Every key the game gives a meaning keeps its code in the file, the
// keyboard's and the game controller's alike; any other is "any key".
TEST(ReplayKeys, EachMeaningfulKeyKeepsItsCode) {
    // Byte 255 is shared by codes without a meaning, so the way back cannot restore them: 150 is
    // written as 255 and returns as 1000.
    const struct {
        int code;
        int byte;
        int back;
    } keys[] = {
        {6, 6, 6},        {100, 100, 100},   {111, 111, 111}, // back, Escape, R
        {112, 112, 112},  {113, 113, 113},                    // Tab, Shift+Tab
        {200, 200, 200},  {209, 209, 209},                    // the controller's A and right
        {150, 255, 1000}, {1000, 255, 1000},                  // no meaning: "any key"
    };
    for (const auto& k : keys) {
        EXPECT_EQ(replay::keyByte(k.code), k.byte) << k.code;
        EXPECT_EQ(replay::engineKeyCode(static_cast<std::uint8_t>(k.byte)), k.back) << k.code;
    }
    // Mostly the neighbours of the bytes in use: 99 and 114 around 100 to 113, 199 and 210 around
    // 200 to 209, 254 just below 255. They give no key at all and do not fall back to "any key".
    for (int byte : {0, 99, 114, 199, 210, 254}) {
        EXPECT_FALSE(replay::engineKeyCode(static_cast<std::uint8_t>(byte)).has_value()) << byte;
    }
}

} // namespace

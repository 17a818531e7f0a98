// The saved board as the store hands it back: a real play scene resumes
// from it, headless. The input is three lines of text:
//
//   level moveType change time score     (whole numbers; missing ones: 1 1 10 600 0)
//   save_bool                            ("1"/"0" per cell)
//   save_str                             ("kind," per cell)
//
// Whatever the store holds, the scene must come up with a board whose tiles
// form pairs of drawable kinds: the saved one when it is whole, a new deal
// otherwise. An accepted board then takes one real match (so the stored
// shift mode moves tiles), is drawn, and is saved again; the new save must
// describe the board on screen.

#include "FuzzWorld.h"

#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "play/screen/ObjectTime.h"
#include "state/SaveFormat.h"
#include "play/ScenePlay.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kKinds = 48;
constexpr std::size_t kCells = board::kCells;

std::string_view nextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

// The numbers of the first line; a word that is no number keeps the default.
void readCounters(std::string_view line) {
    std::array<int*, 5> fields{&DataHolder::level, &DataHolder::moveType, &DataHolder::change, &DataHolder::time,
                               &DataHolder::score};
    std::array<int, 5> defaults{1, 1, 10, 600, 0};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        const std::size_t end = line.find(' ');
        const std::string_view word = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : line.substr(end);
        int value = defaults[i];
        std::from_chars(word.data(), word.data() + word.size(), value);
        *fields[i] = value;
    }
}

/// What the save holds, read the way the store's format says, apart from
/// the scene's own reading: fields end at each ',', only a '1' is a tile.
struct Expected {
    bool whole = false;
    std::array<int, kCells> kind{};
    std::array<bool, kCells> visible{};
};

Expected expectedBoard(const std::string& saveStr, const std::string& saveBool) {
    Expected e;
    std::vector<int> kinds;
    std::size_t start = 0;
    for (std::size_t i = 0; i < saveStr.size() && kinds.size() < kCells; ++i) {
        if (saveStr[i] != ',') continue;
        kinds.push_back(save::toInt(std::string_view(saveStr).substr(start, i - start)));
        start = i + 1;
    }
    if (kinds.size() < kCells || saveBool.size() < kCells) return e;
    std::array<int, kKinds> count{};
    for (std::size_t n = 0; n < kCells; ++n) {
        if (kinds[n] < 0 || kinds[n] >= kKinds) return e;
        e.kind[n] = kinds[n];
        e.visible[n] = saveBool[n] == '1';
        if (e.visible[n]) ++count[static_cast<std::size_t>(kinds[n])];
    }
    for (int c : count) {
        if (c % 2 != 0) return e;
    }
    e.whole = true;
    return e;
}

board::Cell cellAt(std::size_t n) { return board::cellAt(static_cast<int>(n)); }
bool tileAt(ScenePlay* play, std::size_t n) { return play->board().hasTile(cellAt(n)); }
int kindAt(ScenePlay* play, std::size_t n) { return play->board().kind(cellAt(n)); }

/// Every tile is one of the 48 kinds, shown by its cell's sprite, and every
/// kind is on an even number of tiles.
void checkPairs(ScenePlay* play) {
    std::array<int, kKinds> count{};
    for (std::size_t n = 0; n < kCells; ++n) {
        const eng::Sprite* cell = play->view().sprite(cellAt(n));
        FUZZ_CHECK(cell != nullptr);
        FUZZ_CHECK(cell->isVisible() == tileAt(play, n));
        if (!tileAt(play, n)) continue;
        FUZZ_CHECK(kindAt(play, n) >= 0 && kindAt(play, n) < kKinds);
        ++count[static_cast<std::size_t>(kindAt(play, n))];
    }
    for (int c : count) FUZZ_CHECK(c % 2 == 0);
}

void runFrames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::shared().runFrame(kFrame, nullptr);
}

void touchCell(ScenePlay* play, board::Cell cell) {
    eng::Touch touch;
    touch.location = touch.startLocation = play->centreOf(cell);
    play->onTouchBegan(touch);
}

void playResumed(ScenePlay* play) {
    // The level's toast first; a won or lost board opens its dialog instead.
    for (int i = 0; i < 400 && play->flow().status == ScenePlay::Status::Intro && !play->flow().dialogOpen; ++i)
        runFrames(1);
    if (play->flow().dialogOpen || play->flow().status != ScenePlay::Status::ChooseFirst) return;
    // The resume left a linkable pair in the hint points; take it.
    const board::Cell a = play->flow().hintFirst, b = play->flow().hintSecond;
    FUZZ_CHECK(play->board().hasTile(a) && play->board().hasTile(b));
    FUZZ_CHECK(play->board().kind(a) == play->board().kind(b));
    touchCell(play, a);
    touchCell(play, b);
    for (int i = 0; i < 120 && play->flow().status == ScenePlay::Status::Settling; ++i) runFrames(1);
    checkPairs(play);
    eng::Director::shared().runFrame(kFrame, &fuzzworld::renderer());
    if (play->flow().dialogOpen) return;

    // Saved again, the board must read back as the board on screen.
    play->saveData();
    const Expected again = expectedBoard(DataHolder::save_str, DataHolder::save_bool);
    FUZZ_CHECK(again.whole);
    for (std::size_t n = 0; n < kCells; ++n) {
        FUZZ_CHECK(again.visible[n] == tileAt(play, n));
        if (again.visible[n]) FUZZ_CHECK(again.kind[n] == kindAt(play, n));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzzworld::openWithAssets()) return 0;
    std::string_view rest = fuzzworld::text(data, size);
    readCounters(nextLine(rest));
    DataHolder::save_bool = std::string(nextLine(rest));
    DataHolder::save_str = std::string(nextLine(rest));
    DataHolder::conti = true;
    setGameSeed(7);
    const Expected expected = expectedBoard(DataHolder::save_str, DataHolder::save_bool);

    eng::Director::shared().runWithScene(ScenePlay::createScene());
    runFrames(1);
    ScenePlay* play = ScenePlay::fromScene(eng::Director::shared().runningScene());
    FUZZ_CHECK(play != nullptr);
    checkPairs(play);
    if (expected.whole) {
        // The saved tiles stay in their cells; only a board without a move
        // has its faces dealt again among them.
        std::array<int, kKinds> savedFaces{}, shownFaces{};
        for (std::size_t n = 0; n < kCells; ++n) {
            FUZZ_CHECK(tileAt(play, n) == expected.visible[n]);
            if (!expected.visible[n]) continue;
            ++savedFaces[static_cast<std::size_t>(expected.kind[n])];
            ++shownFaces[static_cast<std::size_t>(kindAt(play, n))];
        }
        FUZZ_CHECK(savedFaces == shownFaces);
        // The level has 600 seconds, whatever number the store held.
        FUZZ_CHECK(play->screen().timer->getTimePresent() >= 0 && play->screen().timer->getTimePresent() <= 600);
        playResumed(play);
    } else {
        // A refused save deals a full new board.
        for (std::size_t n = 0; n < kCells; ++n) FUZZ_CHECK(tileAt(play, n));
    }
    fuzzworld::endInput();
    return 0;
}

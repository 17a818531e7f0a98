// The three forms of the pause and finish dialog, their slots, and the best
// and last score a finish form records.

#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "play/screen/DialogGame.h"
#include "play/PlayRulesFixture.h"

namespace {

// Creates the dialog in its pause, won and lost forms and reads the result back from the node
// tree: frame names stand for buttons and pictures, label strings for the numbers. Small helpers
// walk the dialog's children and its menu, and parameterised suites pair a form or button with
// what it must show or run. The slide test hands the dialog to a running scene, because movement
// needs frames. The score table goes through ScenePlay, where the store is written. DataHolder and
// the settings are shared state, so tests fill them before the dialog is created.
class DialogTest : public rulestest::PlayRulesTest {};

using rulestest::runFrames;

/// Frame name without its extension, or empty.
std::string frameOf(const eng::Sprite* sprite) {
    // A null sprite or one without a frame gives an empty name, so a missing image shows up as a
    // failed comparison and not as a crash.
    if (!sprite || !sprite->spriteFrame()) return {};
    std::string name = sprite->spriteFrame()->name();
    // Cuts only a trailing ".png": "bt-next.png" has 11 characters, is compared from index 7 and
    // shrinks to "bt-next". Testing the size first keeps size() - 4 from wrapping around on a
    // short name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    return name;
}

/// The images the dialog's buttons and switches show now, in order.
std::vector<std::string> buttonFrames(const DialogGame* dialog) {
    std::vector<std::string> names;
    for (eng::Node* child : dialog->menu->children()) {
        // A switch contributes the image of its current state, so the list differs between on and
        // off. Children that are not menu items are skipped.
        if (auto* item = dynamic_cast<eng::MenuItem*>(child)) names.push_back(frameOf(item->displayedImage()));
    }
    return names;
}

// Returns the first item whose current image matches, or null, so callers check before activating.
// Once a switch flips it is no longer found under its old frame; keep the pointer to look at it
// again.
eng::MenuItem* buttonShowing(const DialogGame* dialog, const std::string& frame) {
    for (eng::Node* child : dialog->menu->children()) {
        auto* item = dynamic_cast<eng::MenuItem*>(child);
        if (item && frameOf(item->displayedImage()) == frame) return item;
    }
    return nullptr;
}

/// Texts of every label under `node`, depth first.
void labelTexts(const eng::Node* node, std::vector<std::string>& out) {
    for (eng::Node* child : node->children()) {
        // A label is added before its own children are searched, so the order of the texts follows
        // the tree. The vector is appended to, not cleared.
        if (auto* label = dynamic_cast<eng::Label*>(child)) out.push_back(label->string());
        labelTexts(child, out);
    }
}

/// Frames of the dialog's own picture children (titles and plates).
std::vector<std::string> pictureFrames(const DialogGame* dialog) {
    std::vector<std::string> names;
    for (eng::Node* child : dialog->children()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        // The menu is left out by pointer, and only direct children are visited, so button images
        // do not mix with the pictures.
        if (sprite && child != dialog->menu) names.push_back(frameOf(sprite));
    }
    return names;
}

// Both lists are compared as whole vectors: an extra, missing or reordered image fails the form.
struct FormCase {
    DialogGame::Type type;
    std::vector<std::string> buttons;
    std::vector<std::string> pictures;
};

class DialogFormTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DialogFormTable, LaysOutItsForm) {
    const FormCase& c = GetParam();
    DataHolder::highscore = 500;
    DataHolder::score = 120;
    // No scene takes this dialog as a child, so the RefPtr keeps it alive for the length of the
    // test.
    eng::RefPtr<DialogGame> dialog = DialogGame::create(c.type);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->type(), c.type);
    EXPECT_EQ(frameOf(dialog.get()), "dg-final");
    EXPECT_EQ(buttonFrames(dialog.get()), c.buttons);
    EXPECT_EQ(pictureFrames(dialog.get()), c.pictures);
    const eng::Size win = eng::Director::shared().winSize();
    // No frame has run yet, so this is the starting place, above the window: in a window of 480 by
    // 800 it is (240, 1600).
    EXPECT_EQ(dialog->position(), eng::Vec2(win.width / 2, win.height * 2));
}

// The "-o" frames are those of switches that are on, so this list holds only while sound and music
// both read as enabled.
const std::vector<std::string> kPauseButtons = {"bt-sound-o", "bt-music-o", "bt-back", "bt-replay", "bt-conti"};

INSTANTIATE_TEST_SUITE_P(
    Forms, DialogFormTable,
    ::testing::Values(
        FormCase{DialogGame::Type::Pause, kPauseButtons, {"text-pause", "lb-best"}},
        FormCase{DialogGame::Type::Won, {"bt-back", "bt-submit", "bt-next"}, {"lb-score", "lb-best", "text-win"}},
        FormCase{
            DialogGame::Type::Lost, {"bt-back", "bt-submit", "bt-replay"}, {"lb-score", "lb-best", "text-lose"}}));

TEST_F(DialogTest, DialogSlidesToTheCentreInHalfASecond) {
    eng::Scene* scene = eng::Scene::create();
    eng::Director::shared().runWithScene(scene);
    DialogGame* dialog = DialogGame::create(DialogGame::Type::Pause);
    // The running scene now owns the dialog and drives its slide; the raw pointer stays usable as
    // long as the scene does.
    scene->addChild(dialog);
    // The slide must be over before the position is read: it goes from twice the window's height
    // down to half of it, with x unchanged.
    runFrames(32);
    const eng::Size win = eng::Director::shared().winSize();
    EXPECT_EQ(dialog->position(), eng::Vec2(win.width / 2, win.height / 2));
}

// The slot numbers are those handed to mark() in the test below, from 0 for homePause to 8 for
// music; they mean nothing outside it.
struct SlotCase {
    DialogGame::Type type;
    const char* button;
    int slot; // index of the slot that must run
};

class DialogSlotTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(DialogSlotTable, EachButtonRunsItsOwnSlotFilledAfterCreation) {
    eng::RefPtr<DialogGame> dialog = DialogGame::create(GetParam().type);
    ASSERT_TRUE(dialog);
    // Every slot records its number here, so comparing with a one-element vector shows that the
    // right slot ran, that it ran once and that no other ran.
    std::vector<int> ran;
    // The number is copied into the inner lambda because the parameter is gone when the button is
    // pressed; the vector is held by reference and outlives the dialog's use of it.
    auto mark = [&ran](int i) { return [&ran, i] { ran.push_back(i); }; };
    // The slots are filled after create(), so a button has to look its slot up when pressed. One
    // that copied the slot at creation would run nothing.
    dialog->homePause(mark(0));
    dialog->homeFinish(mark(1));
    dialog->retry(mark(2));
    dialog->resume(mark(3));
    dialog->hscore(mark(4));
    dialog->next(mark(5));
    dialog->replay(mark(6));
    dialog->sound(mark(7));
    dialog->music(mark(8));
    eng::MenuItem* item = buttonShowing(dialog.get(), GetParam().button);
    ASSERT_NE(item, nullptr) << GetParam().button;
    item->activate();
    EXPECT_EQ(ran, std::vector<int>{GetParam().slot});
}

// The same image can lead to different slots: "bt-replay" runs retry (2) in the pause form but
// replay (6) after a loss, and "bt-back" runs homePause (0) or homeFinish (1).
INSTANTIATE_TEST_SUITE_P(Slots, DialogSlotTable,
                         ::testing::Values(SlotCase{DialogGame::Type::Pause, "bt-back", 0},
                                           SlotCase{DialogGame::Type::Pause, "bt-replay", 2},
                                           SlotCase{DialogGame::Type::Pause, "bt-conti", 3},
                                           SlotCase{DialogGame::Type::Pause, "bt-sound-o", 7},
                                           SlotCase{DialogGame::Type::Pause, "bt-music-o", 8},
                                           SlotCase{DialogGame::Type::Won, "bt-back", 1},
                                           SlotCase{DialogGame::Type::Won, "bt-submit", 4},
                                           SlotCase{DialogGame::Type::Won, "bt-next", 5},
                                           SlotCase{DialogGame::Type::Lost, "bt-back", 1},
                                           SlotCase{DialogGame::Type::Lost, "bt-submit", 4},
                                           SlotCase{DialogGame::Type::Lost, "bt-replay", 6}));

TEST_F(DialogTest, DialogEmptySlotAndDisabledMenuDoNothing) {
    eng::RefPtr<DialogGame> dialog = DialogGame::create(DialogGame::Type::Won);
    eng::MenuItem* next = buttonShowing(dialog.get(), "bt-next");
    ASSERT_NE(next, nullptr);
    next->activate(); // empty slot: nothing happens, nothing breaks
    dialog->disable();
    EXPECT_FALSE(dialog->menu->isEnabled());
}

TEST_F(DialogTest, PauseSwitchesShowTheStoredSettingsAndFlipOnPress) {
    EXPECT_EQ(eng::Settings::shared().setBool(keys::kMusic, false), eng::WriteResult::Stored);
    AudioManager::MUSIC_ENABLE = true; // the dialog reads the store, not memory
    eng::RefPtr<DialogGame> dialog = DialogGame::create(DialogGame::Type::Pause);
    // Creating the pause form has overwritten the flag in memory with the stored false.
    EXPECT_FALSE(AudioManager::MUSIC_ENABLE);
    EXPECT_TRUE(AudioManager::SOUND_ENABLE);
    EXPECT_NE(buttonShowing(dialog.get(), "bt-sound-o"), nullptr);
    eng::MenuItem* music = buttonShowing(dialog.get(), "bt-music-f");
    ASSERT_NE(music, nullptr);
    // The music slot is empty here, so the new image comes from the switch itself and not from a
    // handler.
    music->activate();
    EXPECT_EQ(frameOf(music->displayedImage()), "bt-music-o");
}

struct ScoreCase {
    const char* name;
    int type;
    int score;
    int best;
    int storedBest; // "highscore" in the store afterwards (-1: absent)
    int storedLast; // "lastscore" (-1: absent)
    std::vector<std::string> labels;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class DialogScoreTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(DialogScoreTable, FinishFormsRecordBestAndLast) {
    // Through the scene: the level's end stores the best and last score
    // with the rest of its group, after the dialog shows the final score.
    const ScoreCase& c = GetParam();
    DataHolder::score = c.score;
    DataHolder::highscore = c.best;
    eng::RefPtr<ScenePlay> layer = rulestest::layerWithPlainBoard();
    // The cast follows the table: 0 opens the pause form, 1 the won form and 2 the lost form.
    layer->createDialog(static_cast<ScenePlay::DialogType>(c.type));
    ASSERT_NE(layer->screen().dialog, nullptr);
    const eng::Settings& store = eng::Settings::shared();
    // The default -1 tells an absent key from a stored 0. In "lost_zero" a score of 0 does not
    // beat a best of 0, so the best stays absent, while the last score is written as 0.
    EXPECT_EQ(store.getInteger(keys::kHighscore, -1), c.storedBest);
    EXPECT_EQ(store.getInteger(keys::kLastscore, -1), c.storedLast);
    std::vector<std::string> texts;
    labelTexts(layer->screen().dialog, texts);
    // On the finish forms the score comes first and the best second. A new best must already be in
    // place when the labels are made, or "won_new_best" would show 900 and 500.
    EXPECT_EQ(texts, c.labels);
}

INSTANTIATE_TEST_SUITE_P(Scores, DialogScoreTable,
                         ::testing::Values(
                             // A new best shows the same number twice and is stored.
                             ScoreCase{"won_new_best", 1, 900, 500, 900, 900, {"900", "900"}},
                             // A lower score leaves the best alone but still is the last score.
                             ScoreCase{"won_lower", 1, 300, 500, -1, 300, {"300", "500"}},
                             // A loss starts the game over: the last score is 0 again.
                             ScoreCase{"lost_new_best", 2, 650, 10, 650, 0, {"650", "650"}},
                             ScoreCase{"lost_zero", 2, 0, 0, -1, 0, {"0", "0"}},
                             // The pause form shows the best and stores nothing.
                             ScoreCase{"pause", 0, 900, 500, -1, -1, {"500"}}),
                         [](const ::testing::TestParamInfo<ScoreCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return std::string(param.param.name);
                         });

} // namespace

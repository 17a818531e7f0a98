// What the player sees when the store does not take a level's group: another
// client holding the lock (the group waits without stalling a frame, then
// goes through or is dropped whole), and a store that cannot be written at
// all (the game plays on in memory). Memory changes only with the store.

#include "play/PlayRulesFixture.h"
#include "play/screen/DialogGame.h"

#include "engine/core/MainQueue.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// A second SQLite connection to the store's own file that keeps the write lock from construction
// until release(), so that the game's writes meet a busy database.
class LockHolder {
public:
    explicit LockHolder(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for a first write, and
        // the game could still store its group.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LockHolder() { release(); }
    // Runs twice when a test releases early, because the destructor calls it again. The null db_
    // then skips the COMMIT, and sqlite3_close accepts null.
    void release() {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

class StoreRefusalTest : public rulestest::PlayRulesTest {
protected:
    void SetUp() override {
        PlayRulesTest::SetUp();
        layer_ = rulestest::layerWithPlainBoard();
        DataHolder::level = 3;
        DataHolder::score = 420;
        DataHolder::change = 7;
        // Drops the host calls made while the layer was built, so that toasts() reports only what
        // a test causes.
        host::takeCalls();
    }
    void TearDown() override {
        // The settings object is shared, so the 40 ms wait that one test sets must not carry over
        // into the next.
        eng::Settings::shared().setLockWait(std::chrono::milliseconds(5000));
        PlayRulesTest::TearDown();
    }

    // Takes the recorded host calls and keeps the arguments of the toasts. Calls of other kinds
    // are lost with the same take, so a test that needs them must read them first.
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (const auto& call : host::takeCalls()) {
            if (call.method == "showToast") out.push_back(call.argsJson);
        }
        return out;
    }

    eng::RefPtr<ScenePlay> layer_;
};

TEST_F(StoreRefusalTest, ASaveWaitsForTheLockOverFramesThenSaysAutoSaved) {
    LockHolder other(eng::Settings::shared().path());
    const auto started = std::chrono::steady_clock::now();
    layer_->saveData();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50)) << "the frame waited";
    EXPECT_TRUE(toasts().empty()) << "nothing said while the group waits";
    EXPECT_FALSE(DataHolder::conti) << "memory waits for the store";
    rulestest::runFrames(5);
    EXPECT_FALSE(DataHolder::conti);

    other.release();
    rulestest::runFrames(1); // the frame's queue tries the group again
    EXPECT_EQ(toasts(), std::vector<std::string>{"[\"Auto-saved\",false]"});
    EXPECT_TRUE(DataHolder::conti);
    // Each tile of the plain board is in place, so the saved text is one '1' for each cell.
    EXPECT_EQ(DataHolder::save_bool, std::string(board::kCells, '1'));
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kConti, false));
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kScore, -1), 420);
}

TEST_F(StoreRefusalTest, AGroupThatNeverGetsTheLockChangesNothingAndSaysSo) {
    struct Case {
        const char* what;
        std::function<void(ScenePlay&)> write;
    };
    const std::vector<Case> cases = {
        {"save", [](ScenePlay& p) { p.saveData(); }},
        {"win", [](ScenePlay& p) { p.createDialog(ScenePlay::DialogType::Won); }},
        {"loss", [](ScenePlay& p) { p.createDialog(ScenePlay::DialogType::Lost); }},
    };
    // The sleep of 60 ms below must stay longer than this wait, so that the group's time has run
    // out when the next frame tries it again.
    eng::Settings::shared().setLockWait(std::chrono::milliseconds(40));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh layer for each case, so that a dialog opened by the win does not stand in the
        // way of the loss.
        layer_ = rulestest::layerWithPlainBoard();
        host::takeCalls();
        {
            LockHolder other(eng::Settings::shared().path());
            c.write(*layer_);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            // This frame must run inside the block: with the lock still held and the wait over,
            // the group is given up here.
            rulestest::runFrames(1);
        }
        // The lock is free now. A group still queued would be written in these frames and fail the
        // checks below.
        rulestest::runFrames(2);
        EXPECT_EQ(toasts(), std::vector<std::string>{"[\"Could not save the game\",false]"});
        EXPECT_EQ(DataHolder::level, 3);
        EXPECT_EQ(DataHolder::change, 7);
        EXPECT_EQ(DataHolder::score, 420);
        EXPECT_FALSE(DataHolder::conti);
        // A win that went through would have raised this to the score of 420.
        EXPECT_EQ(DataHolder::highscore, 0);
        for (const char* key : {keys::kLevel, keys::kScore, keys::kConti, keys::kHighscore, keys::kLastscore}) {
            EXPECT_EQ(eng::Settings::shared().getInteger(key, -1), -1) << key << " was written";
        }
    }
}

TEST_F(StoreRefusalTest, AStoreThatCannotBeWrittenKeepsTheGameInMemoryAndSaysSo) {
    // A file where the data folder should be: nothing can be stored at all.
    eng::Settings::shared().close();
    const std::string blocked = GameEnvironment::dataDir() + "/blocked";
    std::ofstream(blocked) << "x";
    // Opening the blocked folder may print to stderr. The text is captured and dropped to keep the
    // test report readable.
    testing::internal::CaptureStderr();
    ASSERT_EQ(eng::Settings::shared().open(blocked), eng::StoreAccess::Unavailable);
    testing::internal::GetCapturedStderr();

    layer_->createDialog(ScenePlay::DialogType::Won);
    EXPECT_EQ(toasts(), std::vector<std::string>{"[\"Could not save the game\",false]"});
    // Level 3 plus the win gives 4. Unlike a group dropped for the lock, this one does change
    // memory.
    EXPECT_EQ(DataHolder::level, 4) << "play goes on in memory";
    EXPECT_EQ(DataHolder::highscore, 420);
    DataHolder::load();
    EXPECT_EQ(DataHolder::level, 4) << "the menu's reload reads the memory the store kept";
}

} // namespace

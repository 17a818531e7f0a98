// The loading scene: the launch counter, the splash, and one switch to the
// menu in the first frame in which every texture has arrived.

#include "FrontendHarness.h"

#include "engine/cache/TextureCache.h"
#include "frontend/SceneLoading.h"
#include "frontend/SceneMenu.h"

#include <sqlite3.h>

#include <climits>
#include <optional>

namespace {

using fe::FrontendTest;

// Counts writes of one key by a trigger inside the store itself, so a write
// of the same value is seen too.
class WriteCounter {
public:
    // Opens a second connection to the store's own file and logs into a side table. The triggers
    // exist only from here on, so earlier writes go uncounted, and creating them needs the
    // settings table to be there already. With one trigger for inserts and one for updates, a
    // write is logged whether it adds the row or changes it.
    WriteCounter(const std::string& dbPath, const std::string& key) : key_(key) {
        if (sqlite3_open(dbPath.c_str(), &db_) != SQLITE_OK) return;
        const std::string sql = "CREATE TABLE IF NOT EXISTS test_writes (key TEXT);"
                                "CREATE TRIGGER IF NOT EXISTS test_insert AFTER INSERT ON settings "
                                "BEGIN INSERT INTO test_writes VALUES (NEW.key); END;"
                                "CREATE TRIGGER IF NOT EXISTS test_update AFTER UPDATE ON settings "
                                "BEGIN INSERT INTO test_writes VALUES (NEW.key); END;";
        // sqlite3_exec stops at the first statement that fails, so success means the table and
        // both triggers are in place.
        ok_ = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // SQLite can hand back a handle even when opening fails, and it must still be closed; closing
    // a null handle does nothing.
    ~WriteCounter() { sqlite3_close(db_); }
    // A copy would close the same connection twice.
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    // Returns -1 when the query can't be run, so a failure never passes for "no writes".
    // Finalizing a null statement is harmless, which lets both paths share the cleanup.
    [[nodiscard]] int count() const {
        sqlite3_stmt* stmt = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM test_writes WHERE key = ?", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key_.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) n = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return n;
    }

private:
    std::string key_;
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

struct CounterCase {
    const char* name;
    std::optional<int> stored; // nothing: the key is absent
    // Wanted both in DataHolder::rate and in the store after the scene is built.
    int expected;
    // Writes of the key while the scene is built, not counting the seeding.
    int writes;
};

class LaunchCounterTest : public FrontendTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(LaunchCounterTest, AdvancesUnlessRatedForGood) {
    const CounterCase& c = GetParam();
    eng::Settings& store = eng::Settings::shared();
    // Seeding comes before the counter is made; the other way round, this write would be counted
    // as one of the scene's.
    if (c.stored) {
        ASSERT_EQ(store.setInteger(keys::kSaveRate, *c.stored), eng::WriteResult::Stored);
    }
    WriteCounter writes(store.path(), keys::kSaveRate);
    ASSERT_TRUE(writes.ok());

    eng::Scene* scene = SceneLoading::createScene();
    ASSERT_NE(SceneLoading::fromScene(scene), nullptr);
    EXPECT_EQ(DataHolder::rate, c.expected);
    // The fallback -100 is no case's expected value, so a missing key fails here.
    EXPECT_EQ(store.getInteger(keys::kSaveRate, -100), c.expected);
    EXPECT_EQ(writes.count(), c.writes);
    EXPECT_TRUE(SceneLoading::fromScene(scene)->isLoading);
}

// A stored 5 becomes 6 with one write, and 0 becomes 1. A stored -1 stays and must cause no write
// at all, not even of the same value. INT_MAX goes to 1 instead of overflowing.
INSTANTIATE_TEST_SUITE_P(
    Starts, LaunchCounterTest,
    ::testing::Values(CounterCase{"FirstStart", std::nullopt, 1, 1}, CounterCase{"FifthBecomesSixth", 5, 6, 1},
                      CounterCase{"AfterAPrompt", 0, 1, 1}, CounterCase{"RatedStaysUnwritten", -1, -1, 0},
                      // Numbers the game never writes count from a first start.
                      CounterCase{"AtTheIntLimit", INT_MAX, 1, 1}, CounterCase{"BelowNever", -2, 1, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FrontendTest, RatedCounterStaysAcrossManyStarts) {
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kSaveRate, -1), eng::WriteResult::Stored);
    for (int start = 0; start < 5; ++start) {
        eng::Scene* scene = SceneLoading::createScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(DataHolder::rate, -1);
    }
    // The fallback 0 differs from -1, so a key that got lost would show.
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kSaveRate, 0), -1);
}

TEST_F(FrontendTest, SplashOnWhite) {
    eng::Scene* scene = SceneLoading::createScene();
    eng::Director::shared().runWithScene(scene);
    SceneLoading* loading = SceneLoading::fromScene(scene);
    ASSERT_NE(loading, nullptr);
    // Checked with ASSERT because the two lines below index the children.
    ASSERT_EQ(loading->children().size(), 2u);
    const eng::Node* white = loading->children()[0];
    const auto* splash = dynamic_cast<const eng::Sprite*>(loading->children()[1]);
    EXPECT_EQ(white->localZOrder(), 0);
    EXPECT_EQ(white->color(), eng::Color3B::WHITE);
    EXPECT_EQ(white->opacity(), 255);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->localZOrder(), 1);
    // The middle of a 1280 x 768 area.
    EXPECT_EQ(splash->position(), eng::Vec2(640, 384));
    ASSERT_NE(splash->texture(), nullptr);
    EXPECT_EQ(splash->texture()->key(), std::string(catalogue::kSplash));
}

TEST_F(FrontendTest, SwitchesToTheMenuOnceWhenEveryLoadArrived) {
    eng::Scene* scene = SceneLoading::createScene();
    // Holds the layer past the scene switch, so its flag can be read and its update called
    // afterwards.
    eng::RefPtr<SceneLoading> loading(SceneLoading::fromScene(scene));
    ASSERT_TRUE(loading);
    eng::Director::shared().runWithScene(scene);
    ResourceManager* resources = ResourceManager::getInstance();
    EXPECT_EQ(resources->getTotalNumberTextures(), 5);

    ASSERT_TRUE(
        runUntil([] { return SceneMenu::fromScene(eng::Director::shared().runningScene()) != nullptr; }, 2000));
    EXPECT_TRUE(resources->isLoadTexturesDone());
    EXPECT_FALSE(loading->isLoading);
    // The frames were registered before the menu was built.
    EXPECT_NE(resources->getFrame("bt-play", "png"), nullptr);
    EXPECT_EQ(eng::Audio::shared().musicTrack(), std::string(catalogue::kMusic));

    // Every menu built announces itself to the host once; steps of the old
    // layer that still run must not build another.
    EXPECT_EQ(hostCalls("showAdmob").size(), 1u);
    // A weak pointer doesn't keep the menu alive, so the check after the loop notices if the menu
    // was replaced and released.
    const eng::WeakPtr<SceneMenu> menu(SceneMenu::fromScene(eng::Director::shared().runningScene()));
    // Steps the old layer by hand, since it's no longer in the running scene; the frames after it
    // give a second switch time to show.
    for (int i = 0; i < 30; ++i) loading->update(fe::kFrame);
    frames(30);
    EXPECT_EQ(hostCalls("showAdmob").size(), 1u);
    ASSERT_TRUE(menu);
    EXPECT_EQ(SceneMenu::fromScene(eng::Director::shared().runningScene()), menu.get());
}

TEST_F(FrontendTest, TheSplashPictureLeavesWithTheLoadingScene) {
    eng::Director::shared().runWithScene(SceneLoading::createScene());
    eng::TextureCache& cache = eng::TextureCache::shared();
    // Without this, the null check at the end would also pass if the splash had never been cached.
    EXPECT_NE(cache.textureForKey(std::string(catalogue::kSplash)), nullptr);
    ASSERT_TRUE(
        runUntil([] { return SceneMenu::fromScene(eng::Director::shared().runningScene()) != nullptr; }, 2000));
    frames(2); // the loading scene is released after the switch
    EXPECT_EQ(cache.textureForKey(std::string(catalogue::kSplash)), nullptr);
    EXPECT_NE(cache.textureForKey(std::string(catalogue::kBackground)), nullptr) << "what the menu uses stays";
}

TEST_F(FrontendTest, LoadsDoneBeforeTheFirstStepSwitchInThatStep) {
    eng::Scene* scene = SceneLoading::createScene();
    // Keeps the scene alive while it waits here without running.
    eng::RefPtr<eng::Scene> keep(scene);
    ResourceManager* resources = ResourceManager::getInstance();
    // Completions are handed over by the frame's drain; do it without a step.
    ASSERT_TRUE(waitFor(
        [resources] {
            eng::MainQueue::shared().drain();
            return resources->isLoadTexturesDone();
        },
        1000));
    eng::Director::shared().runWithScene(scene);
    // Just one frame: a switch that came a step later would fail.
    frames(1);
    EXPECT_NE(SceneMenu::fromScene(eng::Director::shared().runningScene()), nullptr);
}

TEST_F(FrontendTest, WaitsWhileAnyLoadIsOutstanding) {
    eng::Scene* scene = SceneLoading::createScene();
    eng::RefPtr<SceneLoading> loading(SceneLoading::fromScene(scene));
    // The step itself, before any completion was handed over: nothing to do yet.
    loading->update(fe::kFrame);
    EXPECT_TRUE(loading->isLoading);
    EXPECT_FALSE(ResourceManager::getInstance()->isLoadTexturesDone());
    // Building a menu makes this host call, so an empty list means none was built.
    EXPECT_TRUE(hostCalls("showAdmob").empty());
}

} // namespace

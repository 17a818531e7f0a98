// The play scene's part of the state dump.

#include "play/BoardFixture.h"

#include "engine/render/Label.h"
#include "play/PlayDump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace boardtest {
namespace {

// The dump as text and parsed back, as a reader of the file sees it.
rapidjson::Document roundTrip(const ScenePlay& scene) {
    rapidjson::Document doc;
    // The value's memory belongs to doc's allocator, so doc has to outlive v.
    rapidjson::Value v = dumpPlay(scene, doc.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    rapidjson::Document back;
    // Parse copies the strings into the new document, which therefore stays valid after the buffer
    // is gone.
    back.Parse(buffer.GetString());
    EXPECT_FALSE(back.HasParseError());
    return back;
}

// Reads a cell written as an array, column first and row second. A cell that is not set comes back
// as (-1, -1).
Cell pointOf(const rapidjson::Value& v) {
    // Cells are written as whole numbers.
    return {v[0].GetInt(), v[1].GetInt()};
}

class PlayDumpTest : public BoardTest {};

TEST_F(PlayDumpTest, EveryMemberIsThereWithTheScenesValues) {
    ASSERT_TRUE(startLevel(1));
    // The last string is row 0, and each string runs over the 16 columns. The two A tiles are
    // therefore (0, 0) and (1, 0), and the B tiles are (4, 1) and (9, 0).
    setBoard({"................", "................", "................", "................", "................",
              "................", "....B...........", "AA.......B......"});
    // Chooses the first A, which gives the status 3, the first choice point and the visible marker
    // checked below.
    tapCell(0, 0);
    const rapidjson::Document d = roundTrip(*play);
    ASSERT_TRUE(d.IsObject());
    const char* const members[] = {
        "status",        "tags",           "visible",        "faces",       "choosePoint1", "choosePoint2",
        "hintPoint1",    "hintPoint2",     "hintShown",      "pointLink",   "comboCount",   "comboTime",
        "moveTime",      "displayedScore", "kindCount",      "boardY",      "timer",        "dialog",
        "dialogOpen",    "bannerShown",    "header_enabled", "level_label", "score_label",  "change_label",
        "toast_visible", "toast_text",     "marker_visible", "cursor",      "focus",
    };
    for (const char* m : members) EXPECT_TRUE(d.HasMember(m)) << m;
    // With each listed name found above, an equal count leaves no room for an extra member. A new
    // member of the dump has to be added to the list too.
    EXPECT_EQ(d.MemberCount(), std::size(members)) << "no member more than the interface lists";

    EXPECT_EQ(d["status"].GetInt(), 3);
    // 16 columns of 8 rows make 128 cells, stored column by column: cell (x, y) is at x * 8 + y,
    // so (4, 1) is at 33.
    ASSERT_EQ(d["tags"].Size(), 128u);
    ASSERT_EQ(d["faces"].Size(), 128u);
    EXPECT_EQ(d["tags"][0].GetInt(), 0);
    EXPECT_EQ(d["tags"][8].GetInt(), 0);         // (1, 0)
    EXPECT_EQ(d["tags"][4 * 8 + 1].GetInt(), 1); // (4, 1)
    // The picture's number is one more than the tag: tag 0 shows item-1 and tag 1 shows item-2.
    EXPECT_STREQ(d["faces"][0].GetString(), "item-1");
    EXPECT_STREQ(d["faces"][4 * 8 + 1].GetString(), "item-2");
    const std::string visible = d["visible"].GetString();
    EXPECT_EQ(visible, occupancy());
    // The first eight characters are column 0, with only its bottom tile in place. The ninth is
    // (1, 0), the bottom of column 1.
    EXPECT_EQ(visible.substr(0, 9), "100000001");
    EXPECT_EQ(pointOf(d["choosePoint1"]), cell(0, 0));
    EXPECT_EQ(pointOf(d["choosePoint2"]), cell(-1, -1));
    EXPECT_TRUE(d["marker_visible"].GetBool());
    EXPECT_EQ(d["kindCount"].GetInt(), 30);
    EXPECT_EQ(d["boardY"].GetDouble(), 84.0);
    EXPECT_TRUE(d["dialog"].IsNull());
    EXPECT_FALSE(d["dialogOpen"].GetBool());
    EXPECT_TRUE(d["header_enabled"].GetBool());
    EXPECT_STREQ(d["level_label"].GetString(), "1");
    EXPECT_STREQ(d["change_label"].GetString(), play->screen().changeLabel->string().c_str());
    EXPECT_STREQ(d["toast_text"].GetString(), "LEVEL : 1");
    EXPECT_EQ(d["timer"]["timeMax"].GetDouble(), 600.0);
    EXPECT_EQ(d["timer"]["bar_width"].GetDouble(), static_cast<double>(play->screen().timer->barWidth()));
    EXPECT_EQ(d["timer"]["lose"].GetBool(), false);

    // A match: the path is listed point by point.
    tapCell(1, 0);
    const rapidjson::Document m = roundTrip(*play);
    EXPECT_EQ(m["status"].GetInt(), 4);
    // The two A tiles are neighbours, so the path has only its two ends and no corner between
    // them.
    ASSERT_EQ(m["pointLink"].Size(), 2u);
    EXPECT_EQ(pointOf(m["pointLink"][0]), cell(0, 0));
    EXPECT_EQ(pointOf(m["pointLink"][1]), cell(1, 0));
    EXPECT_EQ(m["visible"].GetString()[0], '0');
    EXPECT_EQ(m["comboCount"].GetInt(), 1);
}

TEST_F(PlayDumpTest, FloatsReadBackAsTheSameFloat) {
    ASSERT_TRUE(startLevel(1));
    const float samples[] = {-1.0f, 0.0f, 1.0f / 60.0f, 0.6000001f, 2.9999998f, 84.0f, 1e-7f, 123456.79f};
    for (float f : samples) {
        ScenePlayProbe::flow(*play).sinceLastMatch = f;
        // The negated sample makes the two fields differ, so a dump that mixed them up would fail
        // for each sample but zero.
        ScenePlayProbe::flow(*play).settleClock = -f;
        play->screen().timer->tickElapsed = f;
        const rapidjson::Document d = roundTrip(*play);
        // The text is read as a double, which need not equal the float exactly. Narrowing it must
        // give back the same float, so the dump has to write enough digits.
        EXPECT_EQ(static_cast<float>(d["comboTime"].GetDouble()), f);
        EXPECT_EQ(static_cast<float>(d["moveTime"].GetDouble()), -f);
        EXPECT_EQ(static_cast<float>(d["timer"]["tickElapsed"].GetDouble()), f);
    }
    ScenePlayProbe::flow(*play).sinceLastMatch = -1;
    // IsInt holds only when the number was written without a fraction: "-1" passes, "-1.0" would
    // not.
    EXPECT_TRUE(roundTrip(*play)["comboTime"].IsInt()) << "whole values read as integers";
}

} // namespace
} // namespace boardtest

// The text of the saved board: the number rule, the two parsers and what
// saveData writes.

#include "play/screen/ObjectTime.h"
#include "state/SaveFormat.h"
#include "play/PlayRulesFixture.h"

#include <climits>

namespace {

// A text and the int it must give, including texts that hold no number.
struct NumberCase {
    const char* text;
    int value;
};

class SaveNumberTable : public ::testing::TestWithParam<NumberCase> {};

// The quotes in the message make leading blanks and the empty text visible in a failure.
TEST_P(SaveNumberTable, FollowsTheStandardRuleAndSaturates) {
    EXPECT_EQ(save::toInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading white space is skipped, then comes at most one sign, then digits up to the first other
// character: "12ab" gives 12. With no digit in that place the result is 0, so "- 5" gives 0 and
// not -5. The last row shows that length alone does not saturate: leading zeros add nothing, and
// the value is 1.
INSTANTIATE_TEST_SUITE_P(Numbers, SaveNumberTable,
                         ::testing::Values(NumberCase{"0", 0}, NumberCase{"47", 47}, NumberCase{" 7", 7},
                                           NumberCase{"\t\n\v\f\r 9", 9}, NumberCase{"-3", -3},
                                           NumberCase{"+5", 5}, NumberCase{"0042", 42}, NumberCase{"12ab", 12},
                                           NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"-", 0},
                                           NumberCase{"- 5", 0}, NumberCase{"7 8", 7},
                                           NumberCase{"2147483647", INT_MAX}, NumberCase{"-2147483648", INT_MIN},
                                           // Too long for an int: saturated, never undefined.
                                           NumberCase{"2147483648", INT_MAX}, NumberCase{"-2147483649", INT_MIN},
                                           NumberCase{"99999999999999999999999999999999", INT_MAX},
                                           NumberCase{"-99999999999999999999999999999999", INT_MIN},
                                           NumberCase{"000000000000000000000000000000001", 1}));

// A saved kind list and the numbers it must be read as; the name becomes part of the test's name,
// so it may hold only letters, digits and underscores.
struct ListCase {
    const char* name;
    const char* saveStr;
    std::vector<std::int32_t> items;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SaveStrTable : public ::testing::TestWithParam<ListCase> {};

// Checks the parser alone: it does not ask for 128 fields or a valid range. Those rules belong to
// resuming a board, which is why -1 comes through here.
TEST_P(SaveStrTable, FieldsEndAtEachComma) {
    const std::vector<int> kinds = save::readKinds(GetParam().saveStr);
    EXPECT_EQ(kinds, GetParam().items);
}

// A field exists only once its comma is seen: "3,4" gives just 3, and "12" gives nothing. Each
// field then follows the number rule, so "x,9y," gives 0 and 9, and two bare commas give two
// zeros.
INSTANTIATE_TEST_SUITE_P(SaveStr, SaveStrTable,
                         ::testing::Values(ListCase{"example_column", "5,5,12,3,3,0,7,7,", {5, 5, 12, 3, 3, 0, 7, 7}},
                                           // The text after the last comma is no field.
                                           ListCase{"tail_dropped", "3,4", {3}},
                                           ListCase{"leading_space", " 7,", {7}}, ListCase{"empty", "", {}},
                                           ListCase{"no_comma", "12", {}}, ListCase{"empty_fields", ",,", {0, 0}},
                                           ListCase{"letters", "x,9y,", {0, 9}}, ListCase{"negative", "-1,", {-1}},
                                           ListCase{"overflow", "99999999999999999999,1,", {INT_MAX, 1}}),
                         [](const ::testing::TestParamInfo<ListCase>& param) {
                             return std::string(param.param.name);
                         });

// The presence text and the flags expected from it, one flag for each character.
struct BoolCase {
    const char* name;
    const char* saveBool;
    std::vector<bool> visible;
};

void PrintTo(const BoolCase& c, std::ostream* os) { *os << c.name; }

class SaveBoolTable : public ::testing::TestWithParam<BoolCase> {};

// Any character other than '1' still takes up a cell, as an empty one, so later cells are not
// shifted.
TEST_P(SaveBoolTable, OnlyAOneIsATile) { EXPECT_EQ(save::readTiles(GetParam().saveBool), GetParam().visible); }

// Nothing is skipped, not even a blank: " 1-9" gives four flags, of which only the second is true.
INSTANTIATE_TEST_SUITE_P(
    SaveBool, SaveBoolTable,
    ::testing::Values(BoolCase{"example_column", "11100111", {true, true, true, false, false, true, true, true}},
                      BoolCase{"two_reads_empty", "2", {false}}, BoolCase{"empty", "", {}},
                      BoolCase{"others", " 1-9", {false, true, false, false}}),
    [](const ::testing::TestParamInfo<BoolCase>& param) { return std::string(param.param.name); });

/// A bare layer with a board of hand-made cells and a timer.
class SaveDataTest : public rulestest::PlayRulesTest {
protected:
    void SetUp() override {
        PlayRulesTest::SetUp();
        layer = rulestest::layerWithPlainBoard();
    }

    // Holds a reference, so the layer lives as long as the fixture without a running scene.
    eng::RefPtr<ScenePlay> layer;
};

TEST_F(SaveDataTest, WritesEveryCellAndTheCountersAsOneSave) {
    // Ten tiles left; every cell keeps a kind.
    for (int n = 0; n < board::kCells; ++n) {
        // The remainder by 48 runs through every kind: cells 0 to 47 hold 0 to 47, cell 48 starts
        // at 0 again, and the last cell, 127, holds 31.
        ScenePlayProbe::board(*layer).setKind(board::cellAt(n), n % 48);
        // True for 0, 13, 26 and so on up to 117, which makes the ten tiles counted below.
        ScenePlayProbe::board(*layer).setTile(board::cellAt(n), n % 13 == 0);
    }
    DataHolder::level = 6;
    DataHolder::moveType = 6;
    DataHolder::change = 4;
    DataHolder::score = 730;
    layer->screen().timer->setTime(42, 600);
    // 42 less 0.5 is 41.5, which is saved as 41.
    layer->screen().timer->subTime(0.5f); // the fraction of the second is lost

    layer->saveData();

    EXPECT_EQ(std::count(DataHolder::save_bool.begin(), DataHolder::save_bool.end(), '1'), 10);
    EXPECT_EQ(DataHolder::save_bool.size(), 128u);
    // Nine single digits and the eight commas between them make the 17 characters.
    EXPECT_EQ(DataHolder::save_str.substr(0, 17), "0,1,2,3,4,5,6,7,8");
    EXPECT_EQ(DataHolder::save_str.back(), ',');
    EXPECT_EQ(DataHolder::time, 41);
    EXPECT_TRUE(DataHolder::conti);
    EXPECT_FALSE(DataHolder::win);

    const eng::Settings& store = eng::Settings::shared();
    // The defaults are the opposite of what is expected, here and for the win flag, so a key that
    // was not written fails.
    EXPECT_TRUE(store.getBool(keys::kConti, false));
    EXPECT_FALSE(store.getBool(keys::kWin, true));
    EXPECT_EQ(store.getInteger(keys::kLevel, 0), 6);
    EXPECT_EQ(store.getInteger(keys::kMoveType, 0), 6);
    EXPECT_EQ(store.getInteger(keys::kChange, 0), 4);
    EXPECT_EQ(store.getInteger(keys::kScore, 0), 730);
    EXPECT_EQ(store.getInteger(keys::kTime, 0), 41);
    // Store and memory must hold the same text, or a resume in this run would differ from one
    // after a restart.
    EXPECT_EQ(store.getString(keys::kSaveBool, ""), DataHolder::save_bool);
    EXPECT_EQ(store.getString(keys::kSaveStr, ""), DataHolder::save_str);
    EXPECT_EQ(hostCalls("showToast"), (std::vector<std::string>{"[\"Auto-saved\",false]"}));

    // The save reads back as the same board.
    const std::vector<int> kinds = save::readKinds(DataHolder::save_str);
    const std::vector<bool> tiles = save::readTiles(DataHolder::save_bool);
    ASSERT_EQ(kinds.size(), 128u);
    ASSERT_EQ(tiles.size(), 128u);
    for (int n = 0; n < board::kCells; ++n) {
        // The kinds of empty cells survive the round trip too, not only those of the ten tiles.
        EXPECT_EQ(kinds[static_cast<std::size_t>(n)], n % 48);
        EXPECT_EQ(tiles[static_cast<std::size_t>(n)], n % 13 == 0);
    }
}

// The second save is longer than the first, "47," against "1," for each cell, so anything left
// over from the first text would be found.
TEST_F(SaveDataTest, ASecondSaveReplacesTheFirstWhole) {
    board::Board& b = ScenePlayProbe::board(*layer);
    for (int n = 0; n < board::kCells; ++n) b.setKind(board::cellAt(n), 1);
    layer->saveData();
    for (int n = 0; n < board::kCells; ++n) b.setKind(board::cellAt(n), 47);
    // Empties cell 0 between the saves, so the presence text has to change along with the kinds.
    b.clear({0, 0});
    layer->saveData();
    const std::string saved = eng::Settings::shared().getString(keys::kSaveStr, "");
    // 128 fields of three characters make 384, so the emptied cell still writes a full field.
    EXPECT_EQ(saved.size(), 128u * 3);
    EXPECT_EQ(saved.find("1,"), std::string::npos);
    EXPECT_EQ(eng::Settings::shared().getString(keys::kSaveBool, "").front(), '0');
}

} // namespace

#pragma once
// The play scene's one layer: the board, its rules, the play screen around it
// and the level's start and end. A play scene plays exactly one level.
//
// The board's state lives in the cell sprites alone: a visible sprite is a
// tile, its tag the tile's kind (0..47, drawn with itemNames[kind]); tag -1
// marks a free cell while a deal runs.
//
// Fields are public so the state dump and the tests can read them; only the
// scene itself writes them.

#include "engine/core/Scene.h"
#include "engine/input/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"
#include "play/Point2.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Menu;
struct HttpResponse;
} // namespace eng

class DialogGame;
class ObjectTime;

class ScenePlay : public eng::Layer {
public:
    enum StatusGame {
        STATUS_START = 1,    ///< level intro: touches, hint, timer and combo clock idle
        STATUS_CHOOSE_1 = 2, ///< waiting for the first tile
        STATUS_CHOOSE_2 = 3, ///< one tile chosen, waiting for the second
        STATUS_MOVE = 4,     ///< a pair was removed; the board shifts and settles
    };

    static constexpr int kColumns = 16;
    static constexpr int kRows = 8;
    static constexpr int kCells = kColumns * kRows;

    /// A new scene holding a new, set-up play layer.
    static eng::Scene* createScene();
    /// The play layer of `scene`, or null.
    static ScenePlay* fromScene(eng::Scene* scene);

    // --- engine hooks ---------------------------------------------------------
    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    bool onTouchBegan(const eng::Touch& touch);
    void onTouchMoved(const eng::Touch& touch);
    void onTouchEnded(const eng::Touch& touch);

    // --- board model and layout -----------------------------------------------
    void createMatrix();
    void createItem(int kind, int n);
    [[nodiscard]] Point2 convertToPointGame(Point2 cell) const;
    [[nodiscard]] Point2 referenceToMatrixPoint(Point2 location) const;
    [[nodiscard]] static bool isInMatrix(Point2 cell);
    [[nodiscard]] bool isStatus(StatusGame s) const { return status == s; }
    /// The sprite of a real cell.
    [[nodiscard]] eng::Sprite* cellSprite(Point2 cell) const;

    // --- link path search -----------------------------------------------------
    bool isExitsLines(Point2 a, Point2 b);
    [[nodiscard]] bool isExitsLine(Point2 a, Point2 b) const;
    [[nodiscard]] bool isExitsLineFromPoint(Point2 p) const;
    void addToPointLink(Point2 p);

    // --- selection and matching -----------------------------------------------
    void sendChoosePoint1();
    void sendChoosePoint2();
    [[nodiscard]] bool isWin() const;

    // --- board shifting -------------------------------------------------------
    void sendStatusMove();
    void moveItemAll(Point2 from, Point2 to);
    void updateStatusMove(float dt);

    // --- move search, shuffle, hint -------------------------------------------
    bool isExitsLineFromItemSame();
    void fixNoMove();
    void findItem();

    // --- link effect ----------------------------------------------------------
    void drawEffectLink();
    [[nodiscard]] static float getAngleRotateTowVector(Point2 a, Point2 b);

    // --- save and resume ------------------------------------------------------
    void saveData();
    void processSaveStr();
    void processSaveBool();

    // --- score, combo, toast --------------------------------------------------
    void addCombo();
    void updateCombo(float dt);
    void updateScore(float dt);
    void showToast(int notMove);

    // --- level flow -----------------------------------------------------------
    void initialize();
    void createDialog(int type);
    void saveWin();
    void resetData();

    // --- play screen ----------------------------------------------------------
    void createBG();
    void initHeader();
    void initGUI();
    void hideItems();
    void showItems();
    void hideDialog();

    // --- highscore ------------------------------------------------------------
    void postHighscoreSubmit();
    void onHighscoreSubmit(const eng::HttpResponse* answer);

    // --- fields, in the game's declaration order ------------------------------
    float comboTime = -1;
    std::int32_t comboCount = 0;
    std::int32_t kindCount = 0;
    std::int32_t itemCount = 0;
    std::array<std::int32_t, kCells> items{};
    std::array<std::array<eng::Sprite*, kRows>, kColumns> matrix{};
    Point2 linkFrom;
    Point2 linkTo;
    Point2 choosePoint1;
    Point2 choosePoint2;
    float moveTime = -1;
    std::int32_t pointLinkCount = 0;
    std::array<Point2, 4> pointLink{};
    eng::NineSliceSprite* toastNode = nullptr;
    std::vector<std::int32_t> savedItems;
    std::vector<bool> savedVisible;
    DialogGame* dialog = nullptr;
    eng::LayerColor* dialogShade = nullptr;
    eng::Menu* headerMenu = nullptr;
    ObjectTime* timer = nullptr;
    eng::Sprite* chooseMarker = nullptr;
    eng::Label* scoreLabel = nullptr;
    eng::Label* levelLabel = nullptr;
    eng::Label* changeLabel = nullptr;
    StatusGame status = STATUS_START;
    eng::Size winSize;
    Point2 hintPoint1;
    Point2 hintPoint2;
    std::int32_t displayedScore = 0;
    bool hintShown = false;
    bool dialogOpen = false;
    bool bannerShown = false;
    std::array<std::string, 48> itemNames;
    std::array<std::string, 6> comboNames;
    float boardY = 0;

    /// The last text the toast panel showed; empty before any.
    std::string toastText;

protected:
    ScenePlay();
    ~ScenePlay() override;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);

private:
    // Board helpers (board files) -----------------------------------------------
    void compactLine(const Point2* cells, int count);
    void dealItems();
    void stopHintBlink();
    void buildNewBoard();
    bool buildResumedBoard();

    // Rules helpers (rules files) ------------------------------------------------
    void handleSound();
    void handleMusic();
    void handleHomePause();
    void handleHomeFinish();
    void handleRetry();
    void handleResume();
    void handleHscore();
    void handleReplay();
    void handleNext();
    void handlePauseButton();
};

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
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Menu;
struct HttpResponse;
enum class WriteResult;
} // namespace eng

class DialogGame;
class KeyboardCursor;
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
    /// Registers the board's touch listener (swallowing) for the layer's life.
    void onEnter() override;
    /// The frame step: shown score, combo clock, timer and the settle clock.
    void update(float dt) override;
    /// A touch on the board: chooses, matches or drops tiles. False when the
    /// touch is not taken (a dialog is open, the intro runs, a pair just went).
    bool onTouchBegan(const eng::Touch& touch);
    /// Nothing: a choice is made when the touch begins.
    void onTouchMoved(const eng::Touch& touch);
    /// Nothing: a choice is made when the touch begins.
    void onTouchEnded(const eng::Touch& touch);

    // --- board model and layout -----------------------------------------------
    /// Builds the cell sprites with the saved board when one is to be resumed
    /// and can be, else with a new deal for DataHolder::level.
    void createMatrix();
    /// Gives `kind` to the n-th free cell (counted column by column, from 0)
    /// and flips it to that face.
    void createItem(int kind, int n);
    /// The screen centre of a cell (ring cells included).
    [[nodiscard]] Point2 convertToPointGame(Point2 cell) const;
    /// The cell under a screen location; may lie outside the grid.
    [[nodiscard]] Point2 referenceToMatrixPoint(Point2 location) const;
    /// True for the 16 x 8 real cells, false for the ring and beyond.
    [[nodiscard]] static bool isInMatrix(Point2 cell);
    /// True when `status` is `s`.
    [[nodiscard]] bool isStatus(StatusGame s) const { return status == s; }
    /// The sprite of a real cell.
    [[nodiscard]] eng::Sprite* cellSprite(Point2 cell) const;

    // --- link path search -----------------------------------------------------
    /// True when a path of at most three straight segments joins `a` and `b`;
    /// its corners are then in pointLink (pointLinkCount of them).
    bool isExitsLines(Point2 a, Point2 b);
    /// True when `a` and `b` share a line with no tile strictly between them.
    [[nodiscard]] bool isExitsLine(Point2 a, Point2 b) const;
    /// True when a path may pass `p`: outside the grid, empty, or one of the
    /// two ends being linked (linkFrom, linkTo).
    [[nodiscard]] bool isExitsLineFromPoint(Point2 p) const;
    /// Appends `p` to pointLink unless it is already there.
    void addToPointLink(Point2 p);

    // --- selection and matching -----------------------------------------------
    /// Back to waiting for a first tile; shows the banner once the two bottom
    /// rows are clear.
    void sendChoosePoint1();
    /// choosePoint1 is chosen: marks it, stops a hint blink, waits for a second.
    void sendChoosePoint2();
    /// True when no tile is left.
    [[nodiscard]] bool isWin() const;

    // --- board shifting -------------------------------------------------------
    /// Starts the settle clock and slides the tiles by DataHolder::moveType.
    void sendStatusMove();
    /// Moves the tile of `from` to the empty cell `to`, sliding into place.
    void moveItemAll(Point2 from, Point2 to);
    /// The settle clock: after 0.6 s plays on, opens the win dialog, or
    /// reshuffles a board without a move.
    void updateStatusMove(float dt);

    // --- move search, shuffle, hint -------------------------------------------
    /// True when some pair can be linked; the first such pair becomes the hint.
    bool isExitsLineFromItemSame();
    /// Deals the remaining tiles again until a pair can be linked.
    void fixNoMove();
    /// The hint button: spends a hint and blinks the hint pair while play
    /// waits for a tile and no hint shows.
    void findItem();

    // --- link effect ----------------------------------------------------------
    /// Spins the matched pair away and draws the bars of the path through
    /// pointLink.
    void drawEffectLink();
    /// Where a bar of the path meets `cell`: its centre, but a ring column
    /// or row a few units inside the screen.
    [[nodiscard]] Point2 linkBarPoint(Point2 cell) const;
    /// Degrees clockwise from upright of the direction from `a` to `b`.
    [[nodiscard]] static float getAngleRotateTowVector(Point2 a, Point2 b);

    // --- save and resume ------------------------------------------------------
    /// Stores the board, the counters and the time left as one save.
    void saveData();
    /// Reads DataHolder::save_str into savedItems, one kind per comma.
    void processSaveStr();
    /// Reads DataHolder::save_bool into savedVisible, one flag per character.
    void processSaveBool();

    /// The save of saveData: the board as it stands and the counters as one
    /// group; `settled` (may be empty) hears how it went.
    void storeSaveGroup(std::function<void(eng::WriteResult)> settled);

    // --- desktop: keys, pointer, focus, closing ---------------------------------
    /// Arrows move the keyboard cursor (as they go down).
    void onKeyPressed(eng::KeyCode key);
    /// Escape or P pause, H hints, Enter or Space tap the cursor's cell; in
    /// a dialog Escape is a touch outside it and Enter its first button.
    void onKeyReleased(eng::KeyCode key);
    /// Hides the keyboard cursor when the mouse moves; true over a tile
    /// that a touch would take.
    bool onHover(const eng::Pointer& pointer);
    /// The window lost the focus: the pause dialog, when play runs.
    void pauseWhenAway();
    /// The window closes: stores the level as the pause dialog's home
    /// button does (no toast), unless a finish dialog stored its end.
    void storeOnClose();

    // --- score, combo, toast --------------------------------------------------
    /// Counts a pair in the combo, restarting its clock; a chain adds its
    /// bonus, sound and picture.
    void addCombo();
    /// The combo clock: a chain breaks 3 s after its last pair.
    void updateCombo(float dt);
    /// Raises the shown score by one point a frame toward DataHolder::score.
    void updateScore(float dt);
    /// The panel in the middle: "NOT MOVE" when `notMove` is non-zero, else
    /// the level; the level's toast ends the intro.
    void showToast(int notMove);

    // --- level flow -----------------------------------------------------------
    /// Sets up the level: the screen, the board, the music and the intro toast.
    void initialize();
    /// Opens the dialog of `type` (0 pause, 1 won, 2 lost) unless one is open;
    /// a level's end stores its group.
    void createDialog(int type);
    /// Stores the won level: the next level, a bonus hint after an even one.
    void saveWin();
    /// Stores the lost game: every stored counter back to the first start.
    void resetData();

    // --- play screen ----------------------------------------------------------
    /// The background picture, covering the window.
    void createBG();
    /// The header: level and score plates, the timer, pause and hint buttons.
    void initHeader();
    /// The choice marker and the hidden toast panel.
    void initGUI();
    /// Turns every tile face down (the pause dialog hides the board).
    void hideItems();
    /// Turns every tile face up again.
    void showItems();
    /// Slides the open dialog out; play resumes once it is gone.
    void hideDialog();

    // --- highscore ------------------------------------------------------------
    /// Sends the best score to the highscore service, showing the busy indicator.
    void postHighscoreSubmit();
    /// Applies a highscore answer (null when the transfer failed).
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
    /// The keyboard's cursor over the board (hidden until an arrow key).
    KeyboardCursor* keyCursor = nullptr;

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

    // Desktop helpers (desktop files) --------------------------------------------
    void listenToDesktop();
    void createKeyCursor();
};

#pragma once
// The play scene's one layer: the flow of one level (intro, choosing tiles,
// the shift and its settling, dialogs) and the view of its board. A play
// scene plays exactly one level.
//
// The rules live in the board value (play/board/): which cells hold which
// kinds, the link and move searches, shifts, deals, save text. The scene
// owns one board and keeps the cell sprites in step with it through its
// BoardView; nothing reads the board back from sprites.

#include "engine/core/Scene.h"
#include "engine/input/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"
#include "play/screen/DialogGame.h"
#include "play/board/Board.h"
#include "play/board/Link.h"
#include "play/view/BoardView.h"

#include <functional>
#include <optional>
#include <string>

namespace eng {
class Menu;
struct HttpResponse;
struct Pointer;
enum class KeyCode;
enum class WriteResult;
} // namespace eng

class KeyboardCursor;
class ObjectTime;
struct ScenePlayProbe;

class ScenePlay : public eng::Layer {
public:
    /// The play state; the numbers are the dump's.
    enum class Status {
        Intro = 1,        ///< level intro: touches, hint, timer and combo clock idle
        ChooseFirst = 2,  ///< waiting for the first tile
        ChooseSecond = 3, ///< one tile chosen, waiting for the second
        Settling = 4,     ///< a pair was removed; the board shifts and settles
    };

    /// What the flow of the level keeps between frames.
    struct Flow {
        Status status = Status::Intro;
        board::Cell firstChoice{0, 0};  ///< kNoCell when none
        board::Cell secondChoice{0, 0}; ///< kNoCell when none
        /// The pair found by the last successful move search: the hint.
        board::Cell hintFirst{0, 0};
        board::Cell hintSecond{0, 0};
        bool hintBlinking = false;
        /// The link of the last search that found one (a match or the move
        /// search), none once a search found none.
        std::optional<board::LinkPath> link;
        int comboLength = 0;       ///< matches in the current chain
        float sinceLastMatch = -1; ///< the combo clock, seconds; -1 stopped
        float settleClock = -1;    ///< seconds since the shift began; -1 idle
        int shownScore = 0;        ///< the header's score, counting up
        int kindsDealt = 0;        ///< kinds of this level's deal; 0 resumed
        bool dialogOpen = false;   ///< touches and clocks stop
        bool bannerShown = false;  ///< the host's banner was asked for
    };

    /// The widgets around the board; children of the layer, not owned.
    struct Screen {
        eng::NineSliceSprite* toast = nullptr;
        DialogGame* dialog = nullptr;
        eng::LayerColor* dialogShade = nullptr;
        eng::Menu* headerMenu = nullptr;
        ObjectTime* timer = nullptr;
        eng::Sprite* chooseMarker = nullptr;
        eng::Label* scoreLabel = nullptr;
        eng::Label* levelLabel = nullptr;
        eng::Label* changeLabel = nullptr;
        /// The keyboard's cursor over the board (hidden until an arrow key).
        KeyboardCursor* keyCursor = nullptr;
    };

    /// The dialogs of the play scene: pause, level won, level lost.
    using DialogType = DialogGame::Type;
    /// What the toast panel says.
    enum class Toast { Level, NotMove };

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

    // --- what the dump, the script runner and the tests read ------------------
    [[nodiscard]] const board::Board& board() const { return board_; }
    [[nodiscard]] const Flow& flow() const { return flow_; }
    [[nodiscard]] const Screen& screen() const { return screen_; }
    [[nodiscard]] const BoardView& view() const { return view_; }
    /// The screen centre of a cell (ring cells included).
    [[nodiscard]] eng::Vec2 centreOf(board::Cell cell) const { return view_.centreOf(cell); }
    /// The last text the toast panel showed; empty before any.
    [[nodiscard]] const std::string& toastText() const { return toastText_; }

    // --- flow steps other parts of the game call ------------------------------
    /// Stores the board, the counters and the time left as one save.
    void saveData();
    /// Opens the dialog of `type` unless one is open; a level's end stores
    /// its group.
    void createDialog(DialogType type);
    /// The hint button: spends a hint and blinks the hint pair while play
    /// waits for a tile and no hint shows.
    void showHint();
    /// The save of saveData: the board as it stands and the counters as one
    /// group; `settled` (may be empty) hears how it went.
    void storeSaveGroup(std::function<void(eng::WriteResult)> settled);

    // --- desktop: keys, pointer, focus, closing -------------------------------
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
    /// Where a bar of a link meets `cell`: its centre, but a ring column or
    /// row a few units inside the screen, so the whole path is seen.
    [[nodiscard]] eng::Vec2 linkBarPoint(board::Cell cell) const;

protected:
    ScenePlay();
    ~ScenePlay() override;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);

private:
    friend struct ScenePlayProbe; // the tests' way to set up a state

    // Board (scene/ files) ------------------------------------------------------
    /// What a level's timer starts from, new or resumed.
    static constexpr int kLevelSeconds = 600;
    void buildBoard();
    void buildNewBoard();
    bool buildResumedBoard();
    /// Deals `kinds` over the undealt cells, flipping each to its face.
    void dealKinds(const std::vector<int>& kinds);
    /// True when some pair can be linked; it becomes the hint.
    bool searchMove();
    /// Deals the remaining tiles again until a pair can be linked.
    void reshuffle();
    void waitForFirstTile();
    void takeFirstTile();
    void stopHintBlink();
    void removePair();
    void startShift();
    void settle(float dt);
    void drawLinkEffect();

    // Rules helpers (rules/ files) ----------------------------------------------
    void addCombo();
    void updateCombo(float dt);
    void updateScore(float dt);
    void showToast(Toast toast);
    void initialize();
    void saveWin();
    void resetData();
    void createBG();
    void initHeader();
    void initGUI();
    void hideItems();
    void showItems();
    void hideDialog();
    void postHighscoreSubmit();
    void onHighscoreSubmit(const eng::HttpResponse* answer);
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

    // Desktop helpers (desktop/ files) ------------------------------------------
    void listenToDesktop();
    void createKeyCursor();

    board::Board board_;
    BoardView view_;
    Flow flow_;
    Screen screen_;
    eng::Size winSize_;
    std::string toastText_;
};

#pragma once
// The play scene: the flow of one level and its board (intro, choosing
// tiles, the shift and its settling, a level's end). A play scene plays
// exactly one level.
//
// Where the rest lives: the board is a value (play/board/) that the scene
// owns and keeps its sprites in step with through its BoardView
// (play/view/); the screen around the board, its widgets, dialogs, keys and
// button handlers are the PlayScreen (play/screen/); the rules that are not
// the board's (points, combos, a level's end) are functions in play/rules/.
// The flow's steps are in play/level/.

#include "engine/core/Scene.h"
#include "engine/input/Touch.h"
#include "play/board/Board.h"
#include "play/board/Link.h"
#include "play/screen/DialogGame.h"
#include "play/screen/PlayScreen.h"
#include "play/view/BoardView.h"

#include <functional>
#include <optional>
#include <string>

namespace eng {
enum class WriteResult;
} // namespace eng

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

    /// The dialogs of the play scene: pause, level won, level lost.
    using DialogType = DialogGame::Type;
    /// What the toast panel says.
    using Toast = PlayScreen::Toast;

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
    [[nodiscard]] const PlayScreen& screen() const { return screen_; }
    [[nodiscard]] const BoardView& view() const { return view_; }
    /// The screen centre of a cell (ring cells included).
    [[nodiscard]] eng::Vec2 centreOf(board::Cell cell) const { return view_.centreOf(cell); }
    /// The last text the toast panel showed; empty before any.
    [[nodiscard]] const std::string& toastText() const { return screen_.toastText(); }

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

    // --- desktop: focus and closing ---------------------------------------------
    /// The window lost the focus: the pause dialog, when play runs.
    void pauseWhenAway();
    /// The window closes: stores the level as the pause dialog's home
    /// button does (no toast), unless a finish dialog stored its end.
    void storeOnClose();

protected:
    ScenePlay();
    ~ScenePlay() override;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);

private:
    friend struct ScenePlayProbe; // the tests' way to set up a state
    friend class PlayScreen;      // the screen reads the flow and calls its steps

    // The level's set-up (ScenePlay.cpp, level/BoardSetup.cpp, level/Save.cpp).
    void initialize();
    void buildBoard();
    void buildNewBoard();
    bool buildResumedBoard();
    /// Deals `kinds` over the undealt cells, flipping each to its face.
    void dealKinds(const std::vector<int>& kinds);
    /// True when some pair can be linked; it becomes the hint.
    bool searchMove();
    /// Deals the remaining tiles again until a pair can be linked.
    void reshuffle();

    // Choosing and matching (level/Selection.cpp, level/Settle.cpp).
    void waitForFirstTile();
    void takeFirstTile();
    void stopHintBlink();
    void removePair();
    void drawLinkEffect();
    void addCombo();
    void updateCombo(float dt);
    void startShift();
    void settle(float dt);

    // A level's end (level/LevelEnd.cpp): what the won and lost dialogs store.
    void saveWin();
    void resetData();

    board::Board board_;
    BoardView view_;
    Flow flow_;
    PlayScreen screen_{*this};
    eng::Size winSize_;
};

#pragma once
// The screen around the board: background, header (level, score, timer,
// pause and hint buttons), the toast panel, the choice marker, the combo
// pictures, the dialogs with their buttons, and the desktop's keys and
// keyboard cursor. It builds its widgets as children of its play scene and
// turns presses into the scene's flow steps; what a level's end stores and
// what a tile touch does are the scene's (play/ScenePlay.h).
//
// A screen lives inside its scene (a member) and is never copied: the
// widget fields and the call-backs of its actions point at that scene.

#include "engine/core/Math.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"
#include "play/screen/DialogGame.h"

#include <string>
#include <string_view>

namespace eng {
class Menu;
struct Pointer;
enum class KeyCode;
} // namespace eng

class KeyboardCursor;
class ObjectTime;
class ScenePlay;

class PlayScreen {
public:
    /// What the toast panel says.
    enum class Toast { Level, NotMove };

    explicit PlayScreen(ScenePlay& play) : play_(play) {}
    PlayScreen(const PlayScreen&) = delete;
    PlayScreen& operator=(const PlayScreen&) = delete;

    // --- the widgets: children of the scene, not owned; null until built or
    // when their art is missing. The dump and the tests read them.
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

    // --- building, in the scene's order -----------------------------------------
    /// The background picture, covering the window (drawing order 0).
    void buildBackground();
    /// Level and score plates, the timer, the pause and hint buttons and the
    /// hint count; the shown score starts 10 below the score.
    void buildHeader();
    /// The choice marker and the (hidden) toast panel.
    void buildOverlay();
    /// The keyboard cursor, above the tiles.
    void buildKeyCursor();
    /// Keys and the pointer's hover reach the screen for the scene's life.
    void listenToDesktop();

    // --- what play shows ----------------------------------------------------------
    /// Shows `toast` for 2.5 s; the end of a level toast ends the intro.
    void showToast(Toast toast);
    /// The last text the toast panel showed; empty before any.
    [[nodiscard]] const std::string& toastText() const { return toastText_; }
    /// The shown score counts one up towards the score (once a frame).
    void countScoreUp();
    /// Writes the shown score and the hints left into their labels at once.
    void showScore();
    void showHints();
    /// A combo's picture pops up below the header and floats away (1.7 s).
    void showComboPicture(std::string_view picture);
    /// Opens the dialog of `type` over a shade, its slots filled with this
    /// screen's handlers; the header is disabled and play stops. False when
    /// one is open or it cannot be built (play goes on).
    bool openDialog(DialogGame::Type type);
    /// Slides the open dialog out; play resumes when it has gone.
    void closeDialog();

    // --- the desktop's keys and pointer -------------------------------------------
    /// Arrows move the keyboard cursor (as they go down).
    void onKeyPressed(eng::KeyCode key);
    /// Escape or P pause, H hints, Enter or Space tap the cursor's cell; in
    /// a dialog Escape is a touch outside it and Enter its first button.
    void onKeyReleased(eng::KeyCode key);
    /// Hides the keyboard cursor when the mouse moves; true over a tile
    /// that a touch would take.
    bool onHover(const eng::Pointer& pointer);

    /// The finish dialog's submit: sends the best score; the answer is read
    /// and stored even after the scene was replaced.
    void postHighscoreSubmit();

private:
    // The buttons (Handlers.cpp): each plays the click first.
    void onSound();
    void onMusic();
    void onHomePause();
    void onHomeFinish();
    void onRetry();
    void onResume();
    void onHscore();
    void onReplay();
    void onNext();
    void onPauseButton();

    ScenePlay& play_;
    std::string toastText_;
};

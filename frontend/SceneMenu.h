#pragma once
// The menu, the hub of the game, built anew each time it is shown. Building
// it reloads the stored state, starts the menu music and lays out the
// animated screen: background, clouds, the bouncing logo, the information
// ticker, the animals, the bee, the rank badge and four sliding buttons
// (play, highscore, rate, settings). The back key asks to leave the game
// through the exit dialog or, every few starts, the rate prompt. A touch
// that ends outside an open dialog closes it.

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/input/Touch.h"

#include <functional>

namespace eng {
class Label;
class LayerColor;
class Menu;
class Sprite;
struct HttpResponse;
} // namespace eng

class Dialog;

class SceneMenu : public eng::Layer {
public:
    /// A new scene holding a new menu layer (the bare scene when the layer
    /// cannot be made).
    static eng::Scene* createScene();
    /// The menu layer of `scene`, or null.
    static SceneMenu* fromScene(eng::Scene* scene);
    /// What the R key does: starts watching the best game's replay, false
    /// when there is none. The application sets it; empty: nothing to watch.
    using WatchBest = std::function<bool()>;
    static void setWatchBest(WatchBest watch) { watchBest() = std::move(watch); }
    static WatchBest& watchBest() {
        static WatchBest hook;
        return hook;
    }

    // --- engine hooks -----------------------------------------------------------
    /// initialize(), createBG(), createButtons().
    bool init() override;
    /// Registers the touch listener and the back-key listener (once).
    void onEnter() override;
    /// Claims every touch that no button took.
    bool onTouchBegan(const eng::Touch& touch);
    /// Nothing: only where a touch ends matters.
    void onTouchMoved(const eng::Touch& touch);
    /// The dismissal rule: a touch ending outside the open dialog closes it.
    void onTouchEnded(const eng::Touch& touch);
    /// Arrows and Tab move the focus over the buttons, or the open dialog's.
    void onKeyPressed(eng::KeyCode key);
    /// The back-key rule: in idle, the back key or Escape opens the
    /// leave-the-game dialog, Enter or Space presses the focused button
    /// (Play until the focus shows); over a dialog, Escape closes it as a
    /// touch outside does and Enter or Space presses its focused button
    /// (its first one until the focus shows).
    void onKeyReleased(eng::KeyCode key);
    /// The menu the keys act on now: the open dialog's, else the buttons'.
    [[nodiscard]] eng::Menu* keyMenu() const;

    // --- set-up -----------------------------------------------------------------
    /// Loads the stored state, starts the music, seeds rand(), reads the window size.
    void initialize();
    /// Every item of the layout except the buttons, then the rank badge.
    void createBG();
    /// `buttonMenu` and its four sliding buttons.
    void createButtons();
    /// The layer's swallowing touch listener, dropped with the layer.
    void registerTouchListener();
    /// Shows the badge for `rank`: the medal frames for 1 to 3,
    /// else "rank-text" with the number ("???" for 0).
    void updateRankBadge(int rank);

    // --- dialogs ------------------------------------------------------------------
    /// What a menu dialog is asked for.
    enum class DialogRequest {
        Settings, ///< the settings dialog
        Leave,    ///< the back key: the rate prompt when it is due, else the exit dialog
    };
    /// Opens the dialog for `request`; nothing while a dialog is set.
    void createDialog(DialogRequest request);
    /// The exit dialog; its OK ends the application.
    void createDialogConfirm();
    /// The rate prompt: rate (never asked again), share, or end the application.
    void createDialogRate();
    /// The settings dialog; its switches toggle and store sound and music.
    void createDialogSetting();
    /// Slides the open dialog out and fades the shade; closeDialog() follows.
    void dismissDialog();
    /// Removes the shade and the dialog and enables the buttons again.
    void closeDialog();

    // --- highscore ----------------------------------------------------------------
    /// Sends the best score; the answer arrives in onHighscoreSubmit.
    void postHighscoreSubmit();
    /// The menu's answer handler. `menu` may be dead by then: the shared
    /// steps still run and store, no node is touched.
    static void onHighscoreSubmit(const eng::WeakPtr<SceneMenu>& menu, const eng::HttpResponse* answer);

    // --- fields (the scene graph owns every node named here) ---------------------
    eng::LayerColor* dimLayer = nullptr; ///< shade behind the open dialog
    eng::Menu* buttonMenu = nullptr;     ///< the four buttons
    Dialog* dialog = nullptr;            ///< the open (or closing) dialog
    eng::Sprite* rankSprite = nullptr;   ///< rank badge, lower left
    eng::Label* informLabel = nullptr;   ///< the scrolling information text
    eng::Label* rankLabel = nullptr;     ///< rank number on the badge
    eng::Size winSize;

protected:
    SceneMenu() = default;
    ~SceneMenu() override;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);

private:
    bool closing_ = false; // the dialog is sliding out; a second outside touch waits
    bool listening_ = false;
};

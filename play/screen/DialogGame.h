#pragma once
// The panel that slides into the middle of the play screen, in three forms:
// pause (sound and music switches, best score; back, retry, continue), won
// and lost (score and best score; back, submit, and next or replay). It lays
// out its images and buttons and reports each press through a callback
// slot; the play screen (PlayScreen) decides what a press does and fills
// the slots right after creating the dialog. Building a won or lost form records the best
// and the last score in the store.

#include "engine/input/Menu.h"
#include "engine/render/Sprite.h"

#include <functional>
#include <string>

class DialogGame : public eng::Sprite {
public:
    using Slot = std::function<void()>;

    /// The three forms; the numbers are the dump's.
    enum class Type { Pause = 0, Won = 1, Lost = 2 };

    /// The form `type`, sliding in from above to the centre of the screen.
    /// Null when it cannot be built.
    static DialogGame* create(Type type);

    /// Each stores a copy of `fn` in the slot of the same role.
    void homePause(const Slot& fn) { onHomePause = fn; }
    void homeFinish(const Slot& fn) { onHomeFinish = fn; }
    void retry(const Slot& fn) { onRetry = fn; }
    void resume(const Slot& fn) { onResume = fn; }
    void hscore(const Slot& fn) { onHscore = fn; }
    void next(const Slot& fn) { onNext = fn; }
    void replay(const Slot& fn) { onReplay = fn; }
    void sound(const Slot& fn) { onSound = fn; }
    void music(const Slot& fn) { onMusic = fn; }

    /// No button of the dialog reacts from now on.
    void disable();
    /// The form it was created with.
    [[nodiscard]] Type type() const { return type_; }

    bool init() override;

    eng::Menu* menu = nullptr; ///< every button; child of the dialog at (0, 0)
    Slot onHomePause;          ///< pause form, "bt-back"
    Slot onHomeFinish;         ///< won and lost forms, "bt-back"
    Slot onRetry;              ///< pause form, "bt-replay"
    Slot onResume;             ///< pause form, "bt-conti"
    Slot onHscore;             ///< won and lost forms, "bt-submit"
    Slot onNext;               ///< won form, "bt-next"
    Slot onReplay;             ///< lost form, "bt-replay"
    Slot onSound;              ///< pause form, the sound switch
    Slot onMusic;              ///< pause form, the music switch

private:
    explicit DialogGame(Type type);
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);

    void createUIPause();
    void createUIFinish(bool win);
    Slot runSlot(Slot DialogGame::*slot);
    void addButton(const std::string& name, Slot DialogGame::*slot, eng::Vec2 at);
    void addSwitch(const std::string& on, const std::string& off, Slot DialogGame::*slot, bool enabled,
                   eng::Vec2 at);

    Type type_;
};

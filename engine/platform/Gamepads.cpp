/*
 * Turns SDL game controller events into key presses and releases for a sink, by default the
 * Director's key queue. Events enter through handle(), which opens and closes controllers and
 * sends ordinary buttons straight to the sink; directions from the d-pad and the left stick pass
 * through DirectionRepeat, which merges the two and adds repeats as advance() feeds it time.
 * init() must succeed before any of this runs, and shutdown() undoes it. The virtualpad functions
 * attach a software controller to SDL, so its input takes the same path as a real one's; they need
 * the controller subsystem running.
 */
#include "engine/platform/Gamepads.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <string>

namespace eng {

// --- DirectionRepeat ----------------------------------------------------------------

std::size_t DirectionRepeat::indexOf(KeyCode direction) {
    // The slot numbers must match the order of kCodes in advance() and releaseAll(), which turn a
    // slot back into its key. Callers pass only the four directions.
    switch (direction) {
    case KeyCode::PadUp: return 0;
    case KeyCode::PadDown: return 1;
    case KeyCode::PadLeft: return 2;
    default: assert(direction == KeyCode::PadRight); return 3;
    }
}

// Emits only when the direction as a whole changes, not each source. With the d-pad already
// holding left, pushing the stick left emits nothing, and letting go of the d-pad then emits
// nothing either; the release comes when the stick lets go too.
void DirectionRepeat::set(KeyCode direction, Source source, bool held) {
    Held& h = held_[indexOf(direction)];
    const bool before = h.any();
    (source == Source::Dpad ? h.dpad : h.stick) = held;
    if (h.any() == before) return;
    // A new press starts its own wait for the first repeat. A release needs no reset, since
    // advance() skips directions that are not held.
    if (h.any()) {
        h.clock = 0;
        h.nextAt = kFirstRepeat;
    }
    emit_(direction, h.any());
}

void DirectionRepeat::advance(float dt) {
    static constexpr KeyCode kCodes[] = {KeyCode::PadUp, KeyCode::PadDown, KeyCode::PadLeft, KeyCode::PadRight};
    for (std::size_t i = 0; i < held_.size(); ++i) {
        Held& h = held_[i];
        if (!h.any()) continue;
        h.clock += dt;
        // A long frame gives every repeat it covered, as held keys would.
        while (h.clock >= h.nextAt) {
            // A repeat is a down and an up together. The due time moves on by a fixed step instead
            // of restarting from the clock, so no time is lost between frames: a frame reaching
            // kFirstRepeat plus two steps gives three pairs. kRepeatEvery must be above zero or
            // the loop would not end.
            emit_(kCodes[i], true);
            emit_(kCodes[i], false);
            h.nextAt += kRepeatEvery;
        }
    }
}

void DirectionRepeat::releaseAll() {
    static constexpr KeyCode kCodes[] = {KeyCode::PadUp, KeyCode::PadDown, KeyCode::PadLeft, KeyCode::PadRight};
    // Both sources are cleared, so a later release from the d-pad or stick finds nothing held and
    // emits no second up.
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].any()) emit_(kCodes[i], false);
        held_[i] = Held{};
    }
}

// --- Gamepads ---------------------------------------------------------------------

namespace {

// The stick must go past half way to count as a direction and come back
// under a third to let go, so that a stick resting near the line does not
// flicker.
constexpr int kStickOn = 16384;
constexpr int kStickOff = 11000;

// Tells handle() which buttons go through the repeater.
bool isDirection(KeyCode key) {
    return key == KeyCode::PadUp || key == KeyCode::PadDown || key == KeyCode::PadLeft || key == KeyCode::PadRight;
}

// -1, 0 or 1 for a stick axis, from where it was and where it is.
int stickSide(int was, int value) {
    // Between the two thresholds the earlier side decides: 12000 gives 0 from the centre but stays
    // 1 if the stick was already at 1, and 10999 lets go. The outer tests come first, so a fast
    // swing from 1 to -20000 gives -1 without a stop at 0.
    if (value <= -kStickOn) return -1;
    if (value >= kStickOn) return 1;
    if (was < 0 && value <= -kStickOff) return -1;
    if (was > 0 && value >= kStickOff) return 1;
    return 0;
}

} // namespace

// An open controller, known by SDL's instance id, which stays the same while it is connected,
// unlike a device index. The stick sides are the last ones passed to the repeater, so close()
// knows what to release.
struct Gamepads::Pad {
    SDL_GameController* controller = nullptr;
    std::int32_t instance = -1;
    int stickX = 0, stickY = 0; // -1, 0, 1
};

// The repeater's callback holds `this`, so the object must stay at its address for its whole life.
Gamepads::Gamepads(KeySink sink)
    : sink_(sink ? std::move(sink) : [](KeyCode key, bool down) { Director::shared().queueKey(key, down); }),
      repeat_([this](KeyCode key, bool down) { sink_(key, down); }) {}

Gamepads::~Gamepads() { shutdown(); }

bool Gamepads::init(bool virtualOnly) {
    // Once started, a further call changes nothing, `virtualOnly` included; shutdown() has to come
    // first to switch.
    if (started_) return true;
    virtualOnly_ = virtualOnly;
    // A script's controller is no person at the window: hear it whatever
    // window has the keyboard (the off-screen one never gets it).
    if (virtualOnly) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::error("gamepad", std::string("game controllers are not available: ") + SDL_GetError());
        return false;
    }
    started_ = true;
    // Controllers plugged in before the start are announced as added too.
    return true;
}

void Gamepads::shutdown() {
    if (!started_) return;
    // Controllers are closed and the virtual one detached while the subsystem still runs, since
    // quitting it takes the joystick layer they depend on with it.
    for (Pad& pad : open_) SDL_GameControllerClose(pad.controller);
    open_.clear();
    virtualpad::unplug();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

// The pointer goes into the vector, so it holds only until a controller is added or removed.
Gamepads::Pad* Gamepads::find(std::int32_t instance) {
    const auto it = std::find_if(open_.begin(), open_.end(), [&](const Pad& p) { return p.instance == instance; });
    return it == open_.end() ? nullptr : &*it;
}

// Buttons without a key here give None, which handle() takes and drops.
KeyCode Gamepads::keyOfButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::PadA;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::PadB;
    case SDL_CONTROLLER_BUTTON_X: return KeyCode::PadX;
    case SDL_CONTROLLER_BUTTON_Y: return KeyCode::PadY;
    case SDL_CONTROLLER_BUTTON_START: return KeyCode::PadStart;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::PadBack;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::PadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::PadRight;
    default: return KeyCode::None;
    }
}

// A device index is good only for the moment, so the instance id is read at once and kept. A
// controller already open is left as it is: SDL counts opens, and a second one would need a second
// close.
void Gamepads::open(int deviceIndex) {
    if (virtualOnly_ && !SDL_JoystickIsVirtual(deviceIndex)) return;
    const std::int32_t instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (find(instance)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        log::error("gamepad", std::string("a controller could not be opened: ") + SDL_GetError());
        return;
    }
    open_.push_back(Pad{controller, instance});
    const char* name = SDL_GameControllerName(controller);
    log::verbose("gamepad", std::string("connected: ") + (name ? name : "a controller"));
}

void Gamepads::close(std::int32_t instance) {
    Pad* pad = find(instance);
    if (!pad) return;
    // What it held is let go, so nothing walks on by itself.
    if (pad->stickX != 0)
        repeat_.set(pad->stickX < 0 ? KeyCode::PadLeft : KeyCode::PadRight, DirectionRepeat::Source::Stick, false);
    if (pad->stickY != 0)
        repeat_.set(pad->stickY < 0 ? KeyCode::PadUp : KeyCode::PadDown, DirectionRepeat::Source::Stick, false);
    // The d-pad's state is not kept per controller, so all four directions are released; the
    // repeater ignores those not held.
    for (KeyCode d : {KeyCode::PadUp, KeyCode::PadDown, KeyCode::PadLeft, KeyCode::PadRight})
        repeat_.set(d, DirectionRepeat::Source::Dpad, false);
    SDL_GameControllerClose(pad->controller);
    // `pad` points into the vector, so the erase comes after its last use.
    open_.erase(open_.begin() + (pad - open_.data()));
    log::verbose("gamepad", "disconnected");
    // Called last, when connected() no longer counts this controller.
    if (onRemoved_) onRemoved_();
}

void Gamepads::axis(std::int32_t instance, int which, int value) {
    Pad* pad = find(instance);
    if (!pad) return;
    // Only the left stick moves; the right one and the triggers are left alone.
    if (which != SDL_CONTROLLER_AXIS_LEFTX && which != SDL_CONTROLLER_AXIS_LEFTY) return;
    const bool horizontal = which == SDL_CONTROLLER_AXIS_LEFTX;
    int& side = horizontal ? pad->stickX : pad->stickY;
    const int now = stickSide(side, value);
    if (now == side) return;
    const KeyCode negative = horizontal ? KeyCode::PadLeft : KeyCode::PadUp; // SDL's y grows downward
    const KeyCode positive = horizontal ? KeyCode::PadRight : KeyCode::PadDown;
    // The old side is released before the new one is pressed: a stick going from right to left in
    // one event gives right up, then left down. `side` refers to the controller's own field, so
    // the assignment between the two calls stores the new state.
    if (side != 0) repeat_.set(side < 0 ? negative : positive, DirectionRepeat::Source::Stick, false);
    side = now;
    if (side != 0) repeat_.set(side < 0 ? negative : positive, DirectionRepeat::Source::Stick, true);
}

// True means the event was a controller's or joystick's and is used up, even if nothing came of
// it; false leaves it to the caller.
bool Gamepads::handle(const SDL_Event& event) {
    switch (event.type) {
    // `which` is a device index when a controller is added but an instance id when one is removed,
    // as open() and close() expect.
    case SDL_CONTROLLERDEVICEADDED: open(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: close(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Buttons of controllers that open() passed over, such as real ones in a virtual-only run,
        // stop here.
        if (!find(event.cbutton.which)) return true;
        const KeyCode key = keyOfButton(event.cbutton.button);
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        if (key == KeyCode::None) return true;
        if (isDirection(key)) repeat_.set(key, DirectionRepeat::Source::Dpad, down);
        else sink_(key, down);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: axis(event.caxis.which, event.caxis.axis, event.caxis.value); return true;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
        // The controller events above say it all.
        return true;
    default: return false;
    }
}

int Gamepads::connected() const { return static_cast<int>(open_.size()); }

void Gamepads::advance(float dt) {
    if (started_) repeat_.advance(dt);
}

// --- the virtual controller ---------------------------------------------------------

namespace virtualpad {
namespace {

// A null joystick means that no virtual controller is plugged in.
struct Attached {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
};

// One instance for the process, so there is at most one virtual controller at a time.
Attached& attached() {
    static Attached a;
    return a;
}

// The inverse of Gamepads::keyOfButton(): a key added to one needs its line in the other. -1 makes
// hold() refuse the key.
int buttonOf(KeyCode key) {
    switch (key) {
    case KeyCode::PadA: return SDL_CONTROLLER_BUTTON_A;
    case KeyCode::PadB: return SDL_CONTROLLER_BUTTON_B;
    case KeyCode::PadX: return SDL_CONTROLLER_BUTTON_X;
    case KeyCode::PadY: return SDL_CONTROLLER_BUTTON_Y;
    case KeyCode::PadStart: return SDL_CONTROLLER_BUTTON_START;
    case KeyCode::PadBack: return SDL_CONTROLLER_BUTTON_BACK;
    case KeyCode::PadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case KeyCode::PadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case KeyCode::PadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case KeyCode::PadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    default: return -1;
    }
}

} // namespace

// False when one is already plugged in or when the controller subsystem is not running, so
// Gamepads::init() comes first.
bool plug() {
    Attached& a = attached();
    if (a.joystick) return false;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // A controller-shaped device: SDL maps its buttons and axes in its own
    // order, so it needs no entry in the mapping database.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        log::error("gamepad", std::string("the virtual controller could not be attached: ") + SDL_GetError());
        return false;
    }
    // The open handle is what hold() and setAxis() write to. If it cannot be had, the device is
    // detached again so that none is left without an owner.
    a.joystick = SDL_JoystickOpen(index);
    if (!a.joystick) {
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    a.instance = SDL_JoystickInstanceID(a.joystick);
    return true;
}

bool unplug() {
    Attached& a = attached();
    if (!a.joystick) return false;
    int index = -1;
    // The index from plug() may have shifted as other devices came and went, so the current one is
    // looked up by instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == a.instance) index = i;
    }
    SDL_JoystickClose(a.joystick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    a = Attached{};
    return true;
}

bool isPlugged() { return attached().joystick != nullptr; }

// Only sets the button's state; SDL makes an event of it at its next joystick update.
bool hold(KeyCode button, bool down) {
    Attached& a = attached();
    const int b = buttonOf(button);
    if (!a.joystick || b < 0) return false;
    return SDL_JoystickSetVirtualButton(a.joystick, b, down ? 1 : 0) == 0;
}

bool press(KeyCode button) {
    // The state holds one value per button, so without an update in between the release would
    // overwrite the press and the tap would be lost.
    if (!hold(button, true)) return false;
    // The down is taken now, the up at the next frame's events: the game
    // sees both in that frame, as a key that is tapped.
    SDL_JoystickUpdate();
    return hold(button, false);
}

// `axis` is an SDL controller axis number. Values are clamped to the 16-bit range before the cast,
// so 40000 becomes 32767 instead of wrapping to a negative one.
bool setAxis(int axis, int value) {
    Attached& a = attached();
    if (!a.joystick || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return false;
    return SDL_JoystickSetVirtualAxis(a.joystick, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767))) == 0;
}

} // namespace virtualpad

} // namespace eng

#include "engine/platform/QuitSignals.h"

#include <SDL.h>

#include <csignal>

namespace eng::quitsignals {

namespace {

volatile std::sig_atomic_t gPending = 0;
// Stays set once the request was taken: the end it started (a save that
// waits for the store's lock) is what a second signal cuts short.
volatile std::sig_atomic_t gReceived = 0;
bool gInstalled = false;

extern "C" void onQuitSignal(int signo) {
    if (gReceived) {
        // Asked twice: the default action, now.
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        return;
    }
    gReceived = 1;
    gPending = 1;
}

} // namespace

void install() {
    if (gInstalled) return;
    gInstalled = true;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // SDL would otherwise put its own in when it starts, ending at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool pending() { return gPending != 0; }

void clear() { gPending = 0; }

void raiseForTest() { gPending = 1; }

} // namespace eng::quitsignals

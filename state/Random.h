#pragma once
// The seed every scene gives the standard generator when it is set up: the
// current time in seconds, unless the command line fixed one so that a
// scripted run deals the same boards every time.

/// The fixed seed when one was set, else the current time in seconds.
[[nodiscard]] unsigned seedForGame();
/// Fixes the seed for the rest of the run (the app's --seed).
void setGameSeed(unsigned seed);
/// Back to seeding with the time (tests).
void clearGameSeed();

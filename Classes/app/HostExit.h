#pragma once
// Leaving the game is the host's business: the back key of the loading scene, the start menu and
// the pre-run scene asks the host activity to do it.

// The host class and its static method that leaves the game.
inline constexpr char kHostClass[] = "com/kavo/game/runa/runa";
inline constexpr char kHostExitMethod[] = "exitGame";
inline constexpr char kHostExitSignature[] = "()V";

// Calls the host's exitGame once; a host without it leaves the call without effect.
void exitGame();

#pragma once
// Game-wide run settings and the tables several screens share.
//
// The start menu writes the run settings when a mode is chosen; the run reads them. Every table
// that more than one class reads lives here as a constexpr table, so tuning happens in one place.

// Mode of the next run: 0 normal, 1 fast, 2 bounty, 3 the fourth button. 0 at process start.
extern int g_nCurMode;
// Base scroll speed of the map in pixels per second. 0 until a mode is chosen.
extern int BASE_SPEED;
// Extra scroll speed granted during flight and after a revival, pixels per second. 0 until a
// mode is chosen.
extern int SUPER_SPEED;
// Set once the start menu has been built since the loading scene ran. false at process start.
extern bool startMenuShown;

// Puts every game-wide global and singleton of the application group back to its state at
// process start: hearts 5 and no recovery stamp, the recovery timer unscheduled and destroyed,
// the store and sound singletons destroyed, run settings 0, startMenuShown false. It touches
// neither the settings store nor the audio backend, so it is safe at any time, also before the
// engine's services are set up.
void resetGameProcessState();

// ---- shared tables ------------------------------------------------------------------------
// Later groups add their tables here (made-up player names, achievements, hero and pet data,
// prices), one constexpr table each, with the meaning of every column stated above it.

// ---- run: prop prices and bounty tasks ------------------------------------------------------
// Prices of the four props in gold, as decimal texts, by prop index: 0 magnet, 1 giant form,
// 2 flight, 3 shield. The in-run prop buttons and the pre-run scene's shop read the same table.
inline constexpr const char* kPropPriceText[4] = {"800", "800", "1000", "1500"};
// Stored values holding the owned count of each prop, by the same index.
inline constexpr int kPropStoreId[4] = {31, 32, 33, 34};
// Bounty-mode task distances in metres, in the order the tasks are met.
inline constexpr int kBountyTaskCount = 12;
inline constexpr int kBountyTaskDistance[kBountyTaskCount] = {
    1500, 3000, 4500, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000};

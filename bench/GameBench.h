#pragma once
// One real game session for the benchmarks and the soak: the desktop session on the repository's
// asset pack with a simulated clock and a private data folder, optionally drawn by the software
// renderer at 800 x 480 and played by the bot.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Bot.h"
#include "Session.h"
#include "SoftRenderer.h"
#include "TtfText.h"

class VXActor;
class VXControlLayer;
class VXMapLayer;

namespace engine {
class Node;
}

namespace bench {

// What becomes of a frame's drawing.
enum class Drawing {
    Skipped,   // nobody looks: the headless runner between its screenshots
    ListOnly,  // the draw list is built and left for the caller (no render backend)
    Pictures,  // every frame drawn by the software renderer at 800 x 480
};

struct GameOptions {
    uint64_t seed = 1;
    Drawing drawing = Drawing::Skipped;
    bool bot = true;  // the bot plays (else nothing touches the screen)
    int mode = 0;     // the mode the bot chooses, and the mode of startRun
    // Gold enough for any mode and revival, and every mode unlocked, before the first frame.
    bool richStore = false;
    // Straight into a run of `mode` instead of through the loading scene and the menus.
    bool startInRun = false;
};

class Game {
  public:
    explicit Game(const GameOptions& options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The bot's look at the screen, when it plays, then one frame.
    void tick();
    // Ticks until a run's world is built (at most `maxFrames`); false when none came.
    bool tickUntilRun(uint64_t maxFrames);

    desktop::Session& session() { return *session_; }
    desktop::SoftRenderer& renderer() { return renderer_; }

    // The running run's parts, or nullptr outside a run.
    static VXControlLayer* control();
    static VXMapLayer* map();
    static VXActor* actor();

    // Nodes under the running scene, the scene included; 0 without one.
    static std::size_t nodeCount();

  private:
    std::string dataDir_;
    std::unique_ptr<desktop::TtfText> text_;
    desktop::SoftRenderer renderer_;
    std::unique_ptr<desktop::Session> session_;
    std::unique_ptr<desktop::Bot> bot_;
};

// A fresh folder under $TMPDIR (or /tmp); the caller removes it.
std::string makeTempDir(const char* prefix);

}  // namespace bench

// What the speakers get: the window under a virtual display plays a session, menus and a run with
// its music and effects, through SDL's disk audio driver, which writes every mixed sample to a
// file. None of them may be pinned at full scale.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

struct Mix {
    std::size_t samples = 0;
    std::size_t clipped = 0;  // at the largest or smallest 16-bit value
    std::size_t loud = 0;     // above -6 dBFS: the mix is audible, not silence
    std::size_t shaped = 0;   // above the mix stage's knee (-1.9 dBFS)
    int peak = 0;
};

// The disk driver writes what the mixer opened: signed 16-bit little-endian samples.
Mix readMix(const std::string& bytes) {
    Mix mix;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<uint8_t>(bytes[i]);
        const auto high = static_cast<uint8_t>(bytes[i + 1]);
        const int value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
        ++mix.samples;
        mix.clipped += value >= 32767 || value <= -32768 ? 1 : 0;
        mix.loud += value > 16384 || value < -16384 ? 1 : 0;
        mix.shaped += value > 26214 || value < -26214 ? 1 : 0;
        mix.peak = std::max(mix.peak, value < 0 ? -value : value);
    }
    return mix;
}

class SoundTest : public e2e::ProgramTest {
  protected:
    SoundTest() : ProgramTest("runa-sound-") {}
};

TEST_F(SoundTest, ARunWithEffectsOverMusicHasNoClippedSample) {
    if (!e2e::onPath("xvfb-run")) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    }
    const fs::path samples = dir / "mix.raw";
    // The bot taps through the menus (button sounds over the menu music) and plays a run: coins,
    // jumps, props and a death over the run music. See the window test for the environment.
    ASSERT_EQ(run({"--autoplay", "--runs", "1", "--frames", "2400", "--seed", "5", "--data-dir",
                   (dir / "data").string()},
                  {"env", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "SDL_AUDIODRIVER=disk",
                   "SDL_DISKAUDIOFILE=" + samples.string(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
                   "timeout", "300", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24"}),
              0)
        << lastLog;

    const Mix mix = readMix(e2e::fileText(samples));
    // Forty seconds of stereo at 44.1 kHz, give or take the start-up.
    ASSERT_GT(mix.samples, 44100u * 2u * 20u) << lastLog;
    EXPECT_GT(mix.loud, 0u) << "the mix is nearly silent: peak " << mix.peak;
    EXPECT_EQ(mix.clipped, 0u) << mix.clipped << " of " << mix.samples
                               << " samples are pinned at full scale";
    RecordProperty("samples", std::to_string(mix.samples));
    RecordProperty("shaped", std::to_string(mix.shaped));
    RecordProperty("peak", std::to_string(mix.peak));
}

}  // namespace

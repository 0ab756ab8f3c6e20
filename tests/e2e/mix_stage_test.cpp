// The stage after the mixer: it must leave ordinary samples alone, keep every sample under full
// scale, and depend on nothing but the sample itself (a stage with memory would pump).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SdlAudio.h"

namespace {

using front::MixLevels;

// A sample as the mixer leaves it: `level` of full scale, mixed kHeadroom down.
int16_t mixed(float level) {
    return static_cast<int16_t>(level * MixLevels::kHeadroom * 32767.0f);
}

TEST(MixStageTest, BelowTheKneeSamplesComeBackAtTheirLevel) {
    for (float level : {0.0f, 0.01f, -0.3f, 0.5f, -0.79f}) {
        std::vector<int16_t> samples = {mixed(level)};
        front::finishMix(samples.data(), samples.size());
        EXPECT_NEAR(samples[0] / 32767.0f, level, 0.001f) << level;
    }
}

TEST(MixStageTest, LoudSumsBendUnderFullScaleInOrder) {
    // Up to what 16 bits hold mixed kHeadroom down: four times full scale.
    int16_t last = 0;
    for (float level = 0.8f; level <= 3.99f; level += 0.05f) {
        std::vector<int16_t> samples = {mixed(level), mixed(-level)};
        front::finishMix(samples.data(), samples.size());
        EXPECT_LE(samples[0], std::lround(MixLevels::kCeiling * 32767.0f)) << level;
        EXPECT_EQ(samples[1], -samples[0]) << level;
        EXPECT_GE(samples[0], last) << level;
        last = samples[0];
    }
    std::vector<int16_t> extremes = {32767, -32768};
    front::finishMix(extremes.data(), extremes.size());
    EXPECT_LT(extremes[0], 32767);
    EXPECT_GT(extremes[1], -32768);
}

TEST(MixStageTest, AQuietSampleIsTheSameAfterALoudPassage) {
    std::vector<int16_t> quietAlone = {mixed(0.2f)};
    front::finishMix(quietAlone.data(), quietAlone.size());
    std::vector<int16_t> afterLoud(4096, mixed(3.5f));
    afterLoud.push_back(mixed(0.2f));
    front::finishMix(afterLoud.data(), afterLoud.size());
    EXPECT_EQ(afterLoud.back(), quietAlone[0]);
}

}  // namespace

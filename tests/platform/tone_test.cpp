// The sound card's sidetone block by block: the tone rises and falls over the ramp (no
// click), keeps its frequency while it falls, and is silent before and after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/tone.h"

namespace {

constexpr int rate = 48000, ramp = 192, block = 48;

std::vector<int16_t> Blocks(SineState& state, uint16_t hz, int count) {
    std::vector<int16_t> samples(static_cast<size_t>(count * block));
    for (int i = 0; i < count; ++i) FillSidetone(state, hz, samples.data() + i * block, block, rate, ramp);
    return samples;
}

int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

TEST(SidetoneTest, TheToneRisesAndFallsOverTheRampWithoutAStep) {
    SineState state;
    EXPECT_EQ(Peak(Blocks(state, 0, 4), 0, 4 * block), 0) << "silence before";
    std::vector<int16_t> on = Blocks(state, 600, 20);
    int full = Peak(on, ramp, on.size());
    EXPECT_GT(full, 15000);
    EXPECT_LT(Peak(on, 0, ramp / 8), full / 8) << "the first samples are small";
    // No step between neighbouring samples larger than a full-level sine's own step.
    int largestStep = 0;
    for (size_t i = 1; i < on.size(); ++i)
        largestStep = std::max(largestStep, std::abs(on[i] - on[i - 1]));
    EXPECT_LE(largestStep, static_cast<int>(2 * M_PI * 600.0 / rate * full) + 2);
    std::vector<int16_t> off = Blocks(state, 0, 8);
    EXPECT_GT(Peak(off, 0, block), full / 2) << "it falls, not stops";
    EXPECT_EQ(Peak(off, ramp, off.size()), 0) << "silent after the ramp";
    EXPECT_EQ(state.hz, 600) << "the frequency is kept while falling";
}

TEST(SidetoneTest, TheSineHasTheWantedFrequency) {
    SineState state;
    std::vector<int16_t> samples = Blocks(state, 500, 1000);  // one second
    int crossings = 0;
    for (size_t i = static_cast<size_t>(ramp) + 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    double seconds = static_cast<double>(samples.size() - ramp - 1) / rate;
    EXPECT_NEAR(crossings, 2 * 500 * seconds, 2);
}

}  // namespace

// Frame counts and weights of interpolated workloads: the tallies carry the remainder from
// workload to workload, restart on a rate change, and absorb skipped and abandoned frames.

#include <gtest/gtest.h>

#include <vector>

#include "prism/interpreter/interpolation_tally.h"

namespace Prism {
namespace {

struct Frame {
    float prev, cur;
};

// Draws one workload's frames in full; returns their weights.
std::vector<Frame> drawWorkload(InterpolationTally &tally, uint32_t target, uint32_t vi) {
    const InterpolationTally::Plan plan = tally.begin(target, vi, true);
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < plan.count; i++) {
        const InterpolationTally::Weights w = tally.nextWeights();
        frames.push_back({w.prevFrameWeight, w.curFrameWeight});
    }
    return frames;
}

void expectFrames(const std::vector<Frame> &got, const std::vector<Frame> &want, const char *what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_FLOAT_EQ(got[i].prev, want[i].prev) << what << " frame " << i;
        EXPECT_FLOAT_EQ(got[i].cur, want[i].cur) << what << " frame " << i;
    }
}

TEST(InterpolationTally, CountsAndWeightsCarryTheRemainder) {
    InterpolationTally quad;
    for (int workload = 0; workload < 3; workload++) {
        expectFrames(drawWorkload(quad, 120, 30), {{0, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1}}, "120 over 30");
    }
    EXPECT_FLOAT_EQ(quad.rateFactor(true), 1.0f / 120.0f);

    InterpolationTally uneven;
    std::vector<uint32_t> counts;
    for (int workload = 0; workload < 10; workload++) {
        const std::vector<Frame> frames = drawWorkload(uneven, 144, 60);
        if (workload == 0) expectFrames(frames, {{0, 60.0f / 144}, {60.0f / 144, 120.0f / 144}}, "first of 144 over 60");
        counts.push_back(uint32_t(frames.size()));
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{2, 2, 3, 2, 3, 2, 2, 3, 2, 3}));
}

// The slowest game rate under the fastest target asks for 100 frames a workload; each is a
// full-size target kept in the pool, so a workload draws at most MaxFrames, the last of them, and
// the tallies stay bounded.
TEST(InterpolationTally, FramesOfAWorkloadAreCapped) {
    InterpolationTally tally;
    for (int workload = 0; workload < 5; workload++) {
        const std::vector<Frame> frames = drawWorkload(tally, 1000, 10);
        ASSERT_EQ(frames.size(), InterpolationTally::MaxFrames) << workload;
        EXPECT_FLOAT_EQ(frames.back().cur, 1.0f) << "the last frame shows the current game frame";
        EXPECT_FLOAT_EQ(frames.back().prev, frames.back().cur - 0.01f);
        EXPECT_LT(tally.produced - tally.consumed, 1000) << workload;
    }
}

TEST(InterpolationTally, RateChangeRestartsTheTallies) {
    InterpolationTally tally;
    drawWorkload(tally, 144, 60);
    drawWorkload(tally, 144, 60); // 48 of 144 carried over
    expectFrames(drawWorkload(tally, 120, 60), {{0, 0.5f}, {0.5f, 1}}, "new target rate");
    EXPECT_EQ(drawWorkload(tally, 144, 60).size(), 2u) << "back to 144: a fresh start draws 2, not the carried 3";
    // A changed game rate restarts them as well.
    expectFrames(drawWorkload(tally, 144, 72), {{0, 0.5f}, {0.5f, 1}}, "new game rate");
}

TEST(InterpolationTally, WithoutInterpolationOneFrame) {
    struct Case {
        const char *name;
        uint32_t target, vi;
        bool eligible;
        float rateFactor;
        bool tallyKept;
    };
    const Case cases[] = {
        {"no target rate", 0, 30, true, 1.0f / 30, true},
        {"target equal to the game rate", 60, 60, true, 1.0f / 60, false},
        {"target below the game rate", 30, 60, true, 1.0f / 60, false},
        {"no game rate", 120, 0, true, 1.0f / 30, false},
        {"paused or nothing to present from", 120, 30, false, 1.0f / 30, false},
    };
    for (const Case &c : cases) {
        InterpolationTally tally;
        drawWorkload(tally, 144, 60); // leaves produced 144, consumed 120
        const InterpolationTally::Plan plan = tally.begin(c.target, c.vi, c.eligible);
        EXPECT_EQ(plan.count, 1u) << c.name;
        EXPECT_FALSE(plan.interpolate) << c.name;
        EXPECT_FLOAT_EQ(tally.rateFactor(false), c.rateFactor) << c.name;
        EXPECT_EQ(tally.produced - tally.consumed, c.tallyKept ? 24 : 0) << c.name;
    }
}

TEST(InterpolationTally, SkippedAbandonedAndWaitedFrames) {
    // A skipped frame is consumed without weights; the following frames keep their places.
    InterpolationTally skipped;
    ASSERT_EQ(skipped.begin(120, 30, true).count, 4u);
    skipped.nextWeights();
    skipped.skipFrame();
    const InterpolationTally::Weights third = skipped.nextWeights();
    EXPECT_FLOAT_EQ(third.prevFrameWeight, 0.5f);
    EXPECT_FLOAT_EQ(third.curFrameWeight, 0.75f);
    skipped.nextWeights();
    expectFrames(drawWorkload(skipped, 120, 30), {{0, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1}}, "after a skip");

    // Frames given up for a newer workload leave no backlog.
    InterpolationTally abandoned;
    abandoned.begin(120, 30, true);
    abandoned.nextWeights();
    abandoned.abandon(3);
    EXPECT_EQ(drawWorkload(abandoned, 120, 30).size(), 4u);

    // After waiting for the presenter the next workload draws one frame fewer, starting later.
    InterpolationTally waited;
    drawWorkload(waited, 120, 30);
    waited.presenterWaited = true;
    expectFrames(drawWorkload(waited, 120, 30), {{0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1}}, "after a wait");
    EXPECT_FALSE(waited.presenterWaited);
}

} // namespace
} // namespace Prism

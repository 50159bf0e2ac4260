/*
 * Decides how many frames to draw for a game frame and at which blend weights, carrying the
 * fractional rest over to the next one. begin adds the target rate to one counter, and each
 * nextWeights call adds the game's rate to the other, so nextWeights must run once per planned
 * frame.
 */
#include "prism/interpreter/interpolation_tally.h"

#include <algorithm>

namespace Prism {

InterpolationTally::Plan InterpolationTally::begin(uint32_t target, uint32_t vi, bool eligible) {
    targetRate = target;
    viRate = vi;
    if (target == 0) return {};
    if (vi == 0 || target <= vi || !eligible) {
        produced = consumed = 0;
        lastTargetRate = target;
        lastViRate = vi;
        return {};
    }
    if (lastTargetRate != target || lastViRate != vi) produced = consumed = 0;
    // At 50 over 20 the first call plans 2 frames and leaves 10, so the next has 60 and plans 3.
    produced += target;
    // At least one frame, so every workload is shown and published.
    Plan plan{uint32_t(std::max<int64_t>(1, (produced - consumed) / vi)), true};
    if (plan.count > MaxFrames) {
        // The earliest frames are given up: the last ones drawn still reach the current game frame.
        consumed += int64_t(plan.count - MaxFrames) * vi;
        plan.count = MaxFrames;
    }
    if (plan.count > 1 && presenterWaited) {
        consumed += vi;
        plan.count--;
        presenterWaited = false;
    }
    lastTargetRate = target;
    lastViRate = vi;
    return plan;
}

InterpolationTally::Weights InterpolationTally::nextWeights() {
    const float t = float(targetRate);
    Weights w;
    // At 60 over 20 the three frames end at weights 1/3, 2/3 and 1.
    w.prevFrameWeight = std::clamp(float(int64_t(targetRate) + consumed - produced) / t, 0.0f, 1.0f);
    consumed += viRate;
    w.curFrameWeight = std::clamp(float(int64_t(targetRate) + consumed - produced) / t, 0.0f, 1.0f);
    return w;
}

float InterpolationTally::rateFactor(bool interpolate) const {
    if (interpolate) return 1.0f / float(targetRate);
    return viRate != 0 ? 1.0f / float(viRate) : 1.0f / 30.0f;
}

} // namespace Prism

#pragma once

// How many frames the render thread draws for one workload and where each lies between the
// previous game frame (0) and the current one (1). The tallies of frames produced at the target
// rate and consumed at the game rate carry the remainder from workload to workload, so 144 Hz
// over a 60 Hz game draws 2, 2, 3, 2, 3 frames.

#include <cstdint>

namespace Prism {

struct InterpolationTally {
    struct Plan {
        uint32_t count = 1;
        bool interpolate = false;
    };
    struct Weights {
        float prevFrameWeight = 0.0f;
        float curFrameWeight = 1.0f;
    };

    // Each frame beyond the first is drawn into a full-size target kept in a pool: a workload
    // draws at most this many, the latest of its frames.
    static constexpr uint32_t MaxFrames = 16;

    int64_t produced = 0;
    int64_t consumed = 0;
    // Rates of the last workload that could interpolate; a change restarts the tallies.
    uint32_t lastTargetRate = 0;
    uint32_t lastViRate = 0;
    // Set by the caller when it had to wait for the presenter: the next interpolated workload
    // draws one frame fewer.
    bool presenterWaited = false;

    // targetRate 0 turns interpolation off and leaves the tallies alone. `eligible` is false for
    // a paused workload or one without a target to present from.
    Plan begin(uint32_t targetRate, uint32_t viRate, bool eligible);
    // Weights of the next interpolated frame; it counts as consumed.
    Weights nextWeights();
    // A frame dropped for time.
    void skipFrame() { consumed += viRate; }
    // The rest of the workload's frames, given up for a newer workload.
    void abandon(uint32_t remaining) { consumed += int64_t(remaining) * viRate; }
    // Seconds per drawn frame.
    float rateFactor(bool interpolate) const;

  private:
    uint32_t targetRate = 0;
    uint32_t viRate = 0;
};

} // namespace Prism

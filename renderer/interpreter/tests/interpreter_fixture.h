#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"
#include "prism/texture_cache/texture_cache.h"
#include "scene_builder.h"
#include "texture_cache_probe.h"

namespace Prism::test {

// A small deterministic generator for the tests' random lists and corners.
struct XorShift {
    uint32_t seed;
    uint32_t operator()() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
};

// A frame state over a small guest-memory image with an interpreter set to one family; the
// last submitted workload is kept for inspection.
struct InterpreterFixture {
    GuestImage image;
    uint32_t miInterrupt = 0;
    std::unique_ptr<State> state;
    std::unique_ptr<Interpreter> interpreter;
    // The last workload handed over; the ring keeps it untouched for three more frames.
    const Workload *submitted = nullptr;
    uint32_t submittedCount = 0;

    explicit InterpreterFixture(uint32_t size = 4u << 20) : image(size) {
        state = std::make_unique<State>(image.data(), image.size(), &miInterrupt, nullptr);
        interpreter = std::make_unique<Interpreter>();
        interpreter->setup(state.get());
        state->workloadQueue().onHandOver = [this](const Workload &w) {
            submitted = &w;
            submittedCount++;
        };
    }

    void select(GBIUCode family, GBIFlags flags = {}) {
        interpreter->selectGBI(interpreter->gbiManager.getGBIForFamily(family, flags));
    }
    void run(uint32_t address) { interpreter->processDisplayLists(address, state->commandAt(address)); }
    RSP &rsp() { return *state->rsp; }
    RDP &rdp() { return *state->rdp; }
    Workload &workload() { return state->workload(); }
    DrawData &drawData() { return state->workload().drawData; }
};

// A pair's game calls in order, each with the projection it lies in.
struct CallView {
    const GameCall *game;
    const Projection *projection;
    const DrawCall &call() const { return game->callDesc; }
};
inline std::vector<CallView> callsOf(const FramebufferPair &pair) {
    std::vector<CallView> calls;
    for (uint32_t j = 0; j < pair.projectionCount; j++) {
        for (uint32_t g = 0; g < pair.projections[j].gameCallCount; g++) calls.push_back({&pair.projections[j].gameCalls[g], &pair.projections[j]});
    }
    return calls;
}

// Gives the hash a replacement in a pack's resolved paths, as a loaded pack would.
inline void addResolvedReplacement(TextureCache &cache, uint64_t hash) {
    auto &packs = TextureCacheProbe::replacements(cache).packs;
    if (packs.empty()) packs.resize(1);
    ReplacementResolvedPath path;
    path.hash = hash;
    path.relativePath = "replacement.png";
    packs.back().resolvedPaths[hash] = path;
}

} // namespace Prism::test

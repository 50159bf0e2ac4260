#pragma once

// One frame's worth of what the GPU side draws: the draw data the interpreter appends (its
// layout is the GPU side's, prism/gpu/draw_data.h), the framebuffer pairs with their projections
// and game calls, and what the frame's tools and warnings keep.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "prism/common/math_types.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/draw_data.h"
#include "prism/gpu/frame_input.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/interop.h"
#include "prism/interpreter/draw_call.h"
#include "prism/interpreter/framebuffer_pair.h"
#include "prism/interpreter/debugger_records.h"
#include "rhi/rhi.h"

namespace Prism {

// Ordered (address -> index) pairs; equal keys keep insertion order. Append-only, so a reused
// workload does not allocate per transform.
struct TransformAddressMap {
    std::vector<std::pair<uint32_t, uint32_t>> entries;

    void insert(uint32_t address, uint32_t index) { entries.emplace_back(address, index); }
    void clear() { entries.clear(); }
    template <typename F> void forEqual(uint32_t address, F &&f) const {
        for (const auto &e : entries) {
            if (e.first == address) f(e.second);
        }
    }
};

struct SpriteCommand {
    uint32_t fbPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t gameCallIndex = 0;
    uint32_t gameCallCount = 0;
    uint64_t commandId = 0;
};

struct Workload final : FrameInput {
    uint64_t submissionId = 0;
    DrawData drawData;
    std::array<std::pair<uint64_t, uint64_t>, uint32_t(DrawRange::Count)> drawRanges{};
    DrawBuffers drawBuffers;
    OutputBuffers outputBuffers;
    std::vector<FramebufferPair> fbPairs;
    std::vector<CommandWarning> commandWarnings;
    std::vector<SpriteCommand> spriteCommands;
    std::vector<interop::PointLight> pointLights;
    uint32_t fbPairCount = 0;
    // Pairs closed by State::submitFramebufferPair; the open pair is the next one.
    uint32_t fbPairSubmittedCount = 0;
    uint32_t gameCallCount = 0;
    FramebufferChangePool fbChangePool;
    FramebufferStorage fbStorage;
    uint32_t viRate = 0;
    uint32_t viSize[2] = {0, 0};
    DebuggerRenderer debuggerRenderer;
    DebuggerCamera debuggerCamera;
    // The GPU's view-projection transforms of this workload were last written with the free
    // camera's view: they must be written again once the camera is off (a paused frame is drawn
    // again from the same buffers).
    bool debuggerCameraUploaded = false;
    // Weight of the interpolated frame when the workload is drawn again while paused.
    float debuggerInterpolationWeight = 1.0f;
    TransformAddressMap transformAddressMap;
    // Rebuilt by game-frame matching: (group id, world transform) ordered by id, equal ids in
    // transform order, and the transforms without an identity.
    std::vector<std::pair<uint32_t, uint32_t>> transformIdMap;
    std::vector<uint32_t> unidentifiedTransforms;
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    bool paused = false;
    uint32_t testZIndexCount = 0;
    float ditherNoiseStrength = 1.0f;
    float4 texcoordWrap;

    Workload();
    Workload(const Workload &) = delete;
    Workload &operator=(const Workload &) = delete;

    void begin(uint64_t submissionId);
    void reset();
    void resetDrawData();
    void resetDrawDataRanges();
    void updateDrawDataRanges();
    void nextDrawDataRanges();
    std::pair<uint64_t, uint64_t> &range(DrawRange r) { return drawRanges[uint32_t(r)]; }
    const std::pair<uint64_t, uint64_t> &range(DrawRange r) const { return drawRanges[uint32_t(r)]; }
    void uploadDrawData(RenderWorker *worker, BufferUploader *uploader);
    void updateOutputBuffers(RenderWorker *worker);
    void resetRSPOutputBuffers();
    void resetWorldOutputBuffers();
    // False when the last pair was empty and was reused.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth, uint32_t depthAddress);
    uint32_t currentFramebufferPairIndex() const { return fbPairCount > 0 ? fbPairCount - 1 : 0; }
    FramebufferPair &currentFramebufferPair() { return fbPairs[currentFramebufferPairIndex()]; }

    // What the GPU side reads.
    PairInput pairInput(uint32_t pairIndex) const override;
    ProjectionInput projectionInput(uint32_t pairIndex, uint32_t projectionIndex) const override;
    const DrawData &inputDrawData() const override { return drawData; }
    const DrawBuffers &inputDrawBuffers() const override { return drawBuffers; }
    const OutputBuffers &inputOutputBuffers() const override { return outputBuffers; }

private:
    std::vector<BufferUploader::Upload> uploads;
};

} // namespace Prism

#pragma once

// The frame buffers and render targets one framebuffer pair draws into, and the size its targets
// take: as wide as the colour image and as tall as the pair drew, at the frame's scale, never
// smaller than the targets already are (another pair may have drawn more of them). Shared by the
// display frames and render-to-RAM (which draws at native size).

#include <cstdint>

#include "prism/common/math_types.h"
#include "prism/gpu/framebuffer.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/interpreter/framebuffer_pair.h"

namespace Prism {

struct PairTargetOptions {
    float2 scale{1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    // The VI's picture height; 0 when unknown.
    uint32_t viHeight = 0;
    // Render-to-RAM: native size, the colour image always kept (its bytes go back to guest
    // memory), and the targets' scaling left as it is.
    bool native = false;
};

struct PairTargets {
    Framebuffer *colorFb = nullptr;
    Framebuffer *depthFb = nullptr;
    RenderTarget *colorTarget = nullptr;
    RenderTarget *depthTarget = nullptr;
    RenderTargetKey colorKey, depthKey;
    uint32_t fbWidth = 0, fbHeight = 0;
    uint32_t scaledWidth = 0, scaledHeight = 0, misalignment = 0;
    uint32_t targetWidth = 0, targetHeight = 0;
    float2 scale{1.0f, 1.0f};

    // The target the pair's scaling is kept on: the colour one, else the depth one.
    RenderTarget *mainTarget() const { return colorTarget != nullptr ? colorTarget : depthTarget; }
};

// Fills `out` for the pair; false (and `out` empty but for its scale) when the pair drew no colour.
bool resolvePairTargets(const FramebufferPair &pair, const PairTargetOptions &options, FramebufferManager &framebuffers,
                        RenderTargetManager &targets, PairTargets &out);

} // namespace Prism

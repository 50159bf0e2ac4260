// Render targets: the scaled GPU images of frame buffers.
//
// Stand-in: GPU textures that never shrink (sizes at least 1), with clears, the resolve of a
// single-sampled target (the target itself), drawing a frame-buffer change over the target,
// copying from another target, and the texture-copy descriptor set. Multisampling, downsampling
// and the scaled-size rules of the real targets replace it here.
#pragma once

#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism_math/matrix.h"
#include "rhi/rhi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

namespace Prism {

struct RenderTarget {
    static constexpr uint32_t MaxDimension = 16384;

    uint32_t address = 0;
    bool depth = false;
    bool usesHDR = false;
    uint32_t width = 0;
    uint32_t height = 0;
    pmath::float2 resolutionScale{1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderDescriptorSet> textureCopyDescriptorSet;
    std::unique_ptr<rhi::RenderDescriptorSet> copySourceSet;

    RenderTarget() = default;
    RenderTarget(uint32_t address, bool depth, bool usesHDR) : address(address), depth(depth), usesHDR(usesHDR) {}
    ~RenderTarget();

    static rhi::RenderFormat colorBufferFormat(bool usesHDR) {
        return usesHDR ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
    }
    static rhi::RenderFormat depthBufferFormat() { return rhi::RenderFormat::D32_FLOAT; }
    static void computeScaledSize(uint32_t width, uint32_t height, pmath::float2 scale, uint32_t &scaledWidth, uint32_t &scaledHeight,
                                  uint32_t &misalignment);

    bool isEmpty() const { return texture == nullptr; }
    // True when the textures were (re)created; never shrinks, sizes at least 1.
    bool resize(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight);
    // The commands below are recorded on the worker's open command list.
    void clearColorTarget(RenderWorker *worker);
    void clearDepthTarget(RenderWorker *worker);
    void copyFromChanges(RenderWorker *worker, const FramebufferChange &change, uint32_t changeWidth, uint32_t changeHeight, uint32_t rowStart,
                         const ShaderLibrary *library);
    void copyFromTarget(RenderWorker *worker, RenderTarget *source, uint32_t left, uint32_t top, uint32_t copyWidth, uint32_t copyHeight,
                        const ShaderLibrary *library);
    void resolveTarget(RenderWorker *worker, const ShaderLibrary *library);
    rhi::RenderTexture *getResolvedTexture() const { return texture.get(); }
};

struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t type = 0; // Framebuffer::Type

    RenderTargetKey() = default;
    RenderTargetKey(uint32_t address, uint32_t width, uint32_t siz, uint32_t type) : address(address), width(width), siz(siz), type(type) {}
    bool operator<(const RenderTargetKey &o) const {
        return std::tie(address, width, siz, type) < std::tie(o.address, o.width, o.siz, o.type);
    }
};

struct RenderTargetManager {
    std::map<RenderTargetKey, std::unique_ptr<RenderTarget>> targets;
    bool usesHDR = false;

    // Never null: made when missing (overrides are not part of the stand-in).
    RenderTarget &get(const RenderTargetKey &key, bool ignoreOverrides = false);
    void setUsesHDR(bool hdr) { usesHDR = hdr; }
    void destroyAll() { targets.clear(); }
};

} // namespace Prism

// Render targets: the scaled GPU images that stand for frame buffers in guest memory, with the
// resolved, downsampled and dummy images around them and the small passes that move pixels
// between targets. Every pass records on the worker's open command list; the caller submits.
#pragma once

#include "prism/gpu/framebuffer.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism_math/matrix.h"
#include "rhi/descriptor_set_base.h"
#include "rhi/rhi.h"

#include <cstdint>
#include <memory>

namespace Prism {

// `gInput` of the copy and resolve programs.
struct TextureCopyDescriptorSet : rhi::RenderDescriptorSetBase {
    uint32_t gInput = 0;
    explicit TextureCopyDescriptorSet(rhi::RenderDevice *device);
};

// `gInput` and `gOutput` of the box filter.
struct BoxFilterDescriptorSet : rhi::RenderDescriptorSetBase {
    uint32_t gInput = 0;
    uint32_t gOutput = 0;
    explicit BoxFilterDescriptorSet(rhi::RenderDevice *device);
};

// `gInput` of the frame-buffer write programs (set 1).
struct FramebufferWriteTextureSet : rhi::RenderDescriptorSetBase {
    uint32_t gInput = 0;
    explicit FramebufferWriteTextureSet(rhi::RenderDevice *device);
};

class RenderTarget {
  public:
    static constexpr int64_t MaxDimension = 16384;

    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> resolvedTexture;
    std::unique_ptr<rhi::RenderTextureView> textureView;
    std::unique_ptr<rhi::RenderTextureView> resolvedTextureView;
    std::unique_ptr<rhi::RenderTexture> downsampledTexture;
    uint32_t downsampledTextureMultiplier = 0;
    std::unique_ptr<rhi::RenderTexture> dummyTexture;
    std::unique_ptr<rhi::RenderFramebuffer> textureFramebuffer;
    std::unique_ptr<rhi::RenderFramebuffer> resolveFramebuffer;
    rhi::RenderMultisampling multisampling;
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    std::unique_ptr<TextureCopyDescriptorSet> textureCopyDescriptorSet;
    std::unique_ptr<rhi::RenderDescriptorSet> tileCopyDescriptorSet;
    std::unique_ptr<TextureCopyDescriptorSet> resolveDescriptorSet;
    std::unique_ptr<BoxFilterDescriptorSet> downsampleDescriptorSet;
    std::unique_ptr<FramebufferWriteTextureSet> nativeDescriptorSet;
    uint32_t addressForName = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t textureRevision = 0;
    Framebuffer::Type type = Framebuffer::Type::Color;
    pmath::float2 resolutionScale{1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    uint32_t misalignX = 0;
    uint32_t invMisalignX = 0;
    bool resolvedTextureDirty = false;
    bool usesHDR = false;

    RenderTarget(uint32_t addressForName, Framebuffer::Type type, const rhi::RenderMultisampling &multisampling, bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget &) = delete;
    RenderTarget &operator=(const RenderTarget &) = delete;

    bool isDepth() const { return type == Framebuffer::Type::Depth; }
    bool isEmpty() const { return texture == nullptr; }
    bool usesResolve() const { return resolvedTexture != nullptr; }
    rhi::RenderTexture *getResolvedTexture() const { return resolvedTexture ? resolvedTexture.get() : texture.get(); }
    rhi::RenderTextureView *getResolvedTextureView() const { return resolvedTexture ? resolvedTextureView.get() : textureView.get(); }
    void markForResolve() { resolvedTextureDirty = true; }

    static rhi::RenderFormat colorBufferFormat(bool usesHDR) {
        return usesHDR ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
    }
    static rhi::RenderFormat depthBufferFormat() { return rhi::RenderFormat::D32_FLOAT; }
    // Scaled size clamped to [1, MaxDimension], and the pixels the half width difference to the
    // vertically scaled width lacks to a whole multiple of the integer vertical scale.
    static void computeScaledSize(uint32_t width, uint32_t height, pmath::float2 scale, uint32_t &scaledWidth, uint32_t &scaledHeight,
                                  uint32_t &misalignment);
    // The horizontal scale adjusted so the scaled width is even.
    static pmath::float2 computeFixedResolutionScale(uint32_t width, pmath::float2 scale);

    void setupColor(RenderWorker *worker, uint32_t width, uint32_t height);
    void setupDepth(RenderWorker *worker, uint32_t width, uint32_t height);
    // Grows to cover the size; true when the textures were recreated (contents lost).
    bool resize(RenderWorker *worker, uint32_t width, uint32_t height);
    void releaseTextures();
    void setupDummy(RenderWorker *worker);
    void setupColorFramebuffer(RenderWorker *worker);
    void setupDepthFramebuffer(RenderWorker *worker);
    void setupResolveFramebuffer(RenderWorker *worker);

    // Copies a rectangle of a target of the other kind (colour from depth, depth from colour);
    // other pairings copy nothing and warn.
    void copyFromTarget(RenderWorker *worker, RenderTarget *src, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const ShaderLibrary *library);
    void copyFromChanges(RenderWorker *worker, const FramebufferChange &change, uint32_t fbWidth, uint32_t fbHeight, uint32_t rowStart,
                         const ShaderLibrary *library);
    void clearColorTarget(RenderWorker *worker);
    void clearDepthTarget(RenderWorker *worker);
    void recordRasterResolve(RenderWorker *worker, const TextureCopyDescriptorSet *source, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             const ShaderLibrary *library);
    void resolveTarget(RenderWorker *worker, const ShaderLibrary *library);
    void resolveFromTarget(RenderWorker *worker, RenderTarget *src, const ShaderLibrary *library);
    void downsampleTarget(RenderWorker *worker, const ShaderLibrary *library);

    // The viewport copyFromChanges draws a change of fbWidth x fbHeight from rowStart into,
    // keeping the native aspect at this target's scale.
    rhi::RenderViewport changesViewport(uint32_t fbWidth, uint32_t fbHeight, uint32_t rowStart) const;
    // Size of downsampleTarget's output.
    static void downsampledSize(uint32_t width, uint32_t height, uint32_t multiplier, uint32_t &outWidth, uint32_t &outHeight);

  private:
    void setupTextures(RenderWorker *worker, uint32_t width, uint32_t height, bool depth);
};

} // namespace Prism

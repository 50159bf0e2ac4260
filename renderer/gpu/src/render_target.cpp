/*
 * Owns the GPU textures of one colour or depth render target and records the commands that fill,
 * clear, resolve and downsample it. setupColor or setupDepth creates the textures, while
 * framebuffers, the dummy colour attachment and descriptor sets are made on first use and kept
 * until releaseTextures drops them. Drawing goes to texture; with multisampling, a colour target
 * also has resolvedTexture, which resolveTarget refreshes while resolvedTextureDirty is set.
 * downsampleTarget resolves first and then runs a compute box filter on the result. Commands go
 * into the worker's command list, so the order of calls is the order of GPU work.
 */
#include "prism/gpu/render_target.h"

#include "prism/gpu/shader_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Prism {

using RL = rhi::RenderTextureLayout;
using RT = rhi::RenderDescriptorRangeType;
namespace Stage = rhi::RenderBarrierStage;

// The value addRange returns is kept in gInput, and users of the set pass it to setTexture to
// choose the binding.
TextureCopyDescriptorSet::TextureCopyDescriptorSet(rhi::RenderDevice *device) {
    gInput = addRange(RT::TEXTURE, 1);
    create(device);
}

BoxFilterDescriptorSet::BoxFilterDescriptorSet(rhi::RenderDevice *device) {
    gInput = addRange(RT::TEXTURE, 1);
    gOutput = addRange(RT::READ_WRITE_TEXTURE, 2);
    create(device);
}

FramebufferWriteTextureSet::FramebufferWriteTextureSet(rhi::RenderDevice *device) {
    gInput = addRange(RT::TEXTURE, 0);
    create(device);
}

namespace {

// Keeps a texture side between 1 and MaxDimension, so a size that rounds to 0 still gives a valid
// texture.
uint32_t clampDimension(long v) { return uint32_t(std::clamp<long>(v, 1, long(RenderTarget::MaxDimension))); }

} // namespace

// Creates no GPU resources; setupColor or setupDepth has to run before there is anything to draw
// into.
RenderTarget::RenderTarget(uint32_t addressForName, Framebuffer::Type type, const rhi::RenderMultisampling &multisampling, bool usesHDR)
    : multisampling(multisampling), addressForName(addressForName), type(type), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() {
    // Released from user to used: descriptor sets and framebuffers go before the views, and the
    // views before their textures. The explicit order makes this independent of how the members
    // are declared.
    nativeDescriptorSet.reset();
    downsampleDescriptorSet.reset();
    resolveDescriptorSet.reset();
    tileCopyDescriptorSet.reset();
    textureCopyDescriptorSet.reset();
    resolveFramebuffer.reset();
    textureFramebuffer.reset();
    dummyTexture.reset();
    downsampledTexture.reset();
    resolvedTextureView.reset();
    textureView.reset();
    resolvedTexture.reset();
    texture.reset();
}

void RenderTarget::computeScaledSize(uint32_t w, uint32_t h, pmath::float2 scale, uint32_t &scaledWidth, uint32_t &scaledHeight,
                                     uint32_t &misalignment) {
    scaledWidth = clampDimension(std::lround(float(w) * scale.x));
    scaledHeight = clampDimension(std::lround(float(h) * scale.y));
    // The width the target would have if the vertical scale also applied horizontally. Half the
    // difference from the real width is the margin on each side of a centred image with that
    // scale.
    const uint32_t alignedWidth = clampDimension(std::lround(float(w) * scale.y));
    const uint32_t half = uint32_t(std::abs(int64_t(scaledWidth) - int64_t(alignedWidth)) / 2);
    const uint32_t s = uint32_t(std::max(1L, std::lround(scale.y)));
    // The pixels to add to the margin to reach a multiple of s. With w 320 and scale 4 by 3, the
    // widths are 1280 and 960, half is 160, 160 % 3 is 1, and the result is 2, since 162 divides
    // by 3. The outer modulo turns s into 0 when the margin already fits.
    misalignment = (s - (half % s)) % s;
}

pmath::float2 RenderTarget::computeFixedResolutionScale(uint32_t w, pmath::float2 scale) {
    if (w == 0) return scale;
    uint32_t scaled = clampDimension(std::lround(float(w) * scale.x));
    scaled += scaled & 1;
    return {float(scaled) / float(w), scale.y};
}

// Rebuilds the target from scratch, so the previous contents are lost. The new size and format are
// stored even if createTexture returns nothing, which is why later steps test the texture itself.
void RenderTarget::setupTextures(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight, bool depth) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    downsampledTextureMultiplier = 0;
    format = depth ? depthBufferFormat() : colorBufferFormat(usesHDR);
    rhi::RenderClearValue clear;
    clear.format = format;
    // Alpha 1 and depth 1 match what clearColorTarget and clearDepthTarget write; change them
    // together. The descriptor holds a pointer to this local, so it must outlive both
    // createTexture calls below.
    clear.color[3] = 1.0f;
    clear.depth = 1.0f;
    rhi::RenderTextureDesc desc = depth ? rhi::RenderTextureDesc::DepthTarget(width, height, format, multisampling, &clear)
                                        : rhi::RenderTextureDesc::ColorTarget(width, height, format, multisampling, &clear);
    desc.committed = true;
    rhi::RenderDevice *device = worker->device;
    texture = device->createTexture(desc);
    if (texture) {
        rhi::RenderTextureViewDesc view;
        view.format = format;
        textureView = texture->createTextureView(view);
        texture->setName((depth ? "Render Target Depth #" : "Render Target Color #") + std::to_string(addressForName));
    }
    // Rises on every setup, even a failed one, so a revision remembered from earlier no longer
    // matches once the textures were replaced.
    textureRevision++;
    // Depth targets never get a resolved copy, so resolveTarget returns at once for them. The same
    // descriptor is reused with its multisampling reset, which keeps size, format and clear value
    // identical.
    if (!depth && multisampling.sampleCount > 1) {
        desc.multisampling = {};
        resolvedTexture = device->createTexture(desc);
        if (resolvedTexture) {
            rhi::RenderTextureViewDesc view;
            view.format = format;
            resolvedTextureView = resolvedTexture->createTextureView(view);
            resolvedTexture->setName("Render Target Color Resolved #" + std::to_string(addressForName));
        }
    }
}

void RenderTarget::setupColor(RenderWorker *worker, uint32_t w, uint32_t h) { setupTextures(worker, w, h, false); }

void RenderTarget::setupDepth(RenderWorker *worker, uint32_t w, uint32_t h) { setupTextures(worker, w, h, true); }

// Only ever grows, and each side grows separately: a 640x480 target asked for 320x600 becomes
// 640x600. Returns true when the textures were recreated, in which case the old contents are gone
// and must be drawn again.
bool RenderTarget::resize(RenderWorker *worker, uint32_t w, uint32_t h) {
    if (width >= w && height >= h) {
        return false;
    }
    setupTextures(worker, std::max(width, w), std::max(height, h), isDepth());
    return true;
}

// Drops everything tied to the current textures, including the cached framebuffers and descriptor
// sets, which would otherwise still refer to the old ones. width and height are left alone;
// setupTextures overwrites them next.
void RenderTarget::releaseTextures() {
    textureView.reset();
    resolvedTextureView.reset();
    texture.reset();
    resolvedTexture.reset();
    downsampledTexture.reset();
    dummyTexture.reset();
    textureFramebuffer.reset();
    resolveFramebuffer.reset();
    textureCopyDescriptorSet.reset();
    tileCopyDescriptorSet.reset();
    resolveDescriptorSet.reset();
    downsampleDescriptorSet.reset();
    nativeDescriptorSet.reset();
}

// Makes the colour attachment that the depth framebuffer is built with. It has the same size and
// sample count as the depth texture, since attachments of one framebuffer have to agree on
// samples.
void RenderTarget::setupDummy(RenderWorker *worker) {
    if (dummyTexture || width == 0) return;
    rhi::RenderTextureDesc desc = rhi::RenderTextureDesc::ColorTarget(width, height, colorBufferFormat(usesHDR), multisampling);
    desc.committed = true;
    dummyTexture = worker->device->createTexture(desc);
    if (dummyTexture) dummyTexture->setName("Render Target Dummy");
}

void RenderTarget::setupColorFramebuffer(RenderWorker *worker) {
    // textureFramebuffer is shared by the colour and depth variants, and whichever is made first
    // stays until releaseTextures. A null result is not remembered as a failure, so the next call
    // tries again.
    if (textureFramebuffer || !texture) return;
    rhi::RenderFramebufferDesc desc;
    desc.colorAttachments = {texture.get()};
    textureFramebuffer = worker->device->createFramebuffer(desc);
}

void RenderTarget::setupDepthFramebuffer(RenderWorker *worker) {
    setupDummy(worker);
    if (textureFramebuffer || !texture || !dummyTexture) return;
    rhi::RenderFramebufferDesc desc;
    desc.colorAttachments = {dummyTexture.get()};
    desc.depthAttachment = texture.get();
    textureFramebuffer = worker->device->createFramebuffer(desc);
}

void RenderTarget::setupResolveFramebuffer(RenderWorker *worker) {
    if (resolveFramebuffer || !resolvedTexture) return;
    rhi::RenderFramebufferDesc desc;
    desc.colorAttachments = {resolvedTexture.get()};
    resolveFramebuffer = worker->device->createFramebuffer(desc);
}

// Draws the source into a rectangle of this target while converting between depth and colour.
// Exactly one side must be depth; two targets of the same kind are refused with a message and
// nothing is recorded.
void RenderTarget::copyFromTarget(RenderWorker *worker, RenderTarget *src, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                  const ShaderLibrary *library) {
    if (src == nullptr || src->isEmpty() || isEmpty() || w == 0 || h == 0) return;
    const ShaderRecord *record = nullptr;
    const bool toColor = format == colorBufferFormat(usesHDR) && src->format == depthBufferFormat();
    const bool toDepth = format == depthBufferFormat() && src->format == colorBufferFormat(usesHDR);
    if (toColor) {
        // The shader follows the sample count of the source, because a multisampled texture needs
        // a different shader binding type from a plain one.
        record = src->multisampling.sampleCount > 1 ? &library->rtCopyDepthToColorMS : &library->rtCopyDepthToColor;
        setupColorFramebuffer(worker);
    } else if (toDepth) {
        record = src->multisampling.sampleCount >= 2 ? &library->rtCopyColorToDepthMS : &library->rtCopyColorToDepth;
        setupDummy(worker);
        setupDepthFramebuffer(worker);
    } else {
        std::fprintf(stderr, "[Prism] Render targets of formats %u and %u cannot be copied into each other; nothing copied\n", uint32_t(src->format),
                     uint32_t(format));
        return;
    }
    if (!record->built() || !textureFramebuffer) return;
    rhi::RenderDevice *device = worker->device;
    // Cached on the source, not on this target, so one set serves copies into many destinations.
    // It stays valid until the source releases its textures.
    if (!src->textureCopyDescriptorSet) {
        src->textureCopyDescriptorSet = std::make_unique<TextureCopyDescriptorSet>(device);
        if (!src->textureCopyDescriptorSet->get()) {
            src->textureCopyDescriptorSet.reset();
            return;
        }
        src->textureCopyDescriptorSet->get()->setTexture(src->textureCopyDescriptorSet->gInput, src->texture.get(), RL::SHADER_READ,
                                                         src->textureView.get());
    }
    rhi::RenderTextureBarrier barriers[3] = {{texture.get(), toDepth ? RL::DEPTH_WRITE : RL::COLOR_WRITE}, {src->texture.get(), RL::SHADER_READ}};
    uint32_t barrierCount = 2;
    // The dummy is bound as a colour attachment in the depth framebuffer, so it needs its own
    // transition even though its contents don't matter here.
    if (toDepth) barriers[barrierCount++] = {dummyTexture.get(), RL::COLOR_WRITE};
    rhi::RenderCommandList *list = worker->commandList.get();
    list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, barrierCount);
    list->setFramebuffer(textureFramebuffer.get());
    list->setViewports(rhi::RenderViewport{float(x), float(y), float(w), float(h), 0.0f, 1.0f});
    list->setScissors(rhi::RenderRect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)});
    list->setPipeline(record->pipeline.get());
    list->setGraphicsPipelineLayout(record->pipelineLayout.get());
    list->setGraphicsDescriptorSet(src->textureCopyDescriptorSet->get(), 0);
    RenderTargetCopyCB cb;
    cb.usesHDR = usesHDR ? 1 : 0;
    list->setGraphicsPushConstants(0, &cb);
    list->drawInstanced(3, 1, 0, 0);
    markForResolve();
}

// Fits the framebuffer image into the target at the smaller of the two scales, which keeps its
// proportions, and centres it along the other axis. rowStart always moves it down by the vertical
// scale.
rhi::RenderViewport RenderTarget::changesViewport(uint32_t fbWidth, uint32_t fbHeight, uint32_t rowStart) const {
    const float sx = resolutionScale.x, sy = resolutionScale.y;
    rhi::RenderViewport v;
    if (sx > sy) {
        // With scales 4 by 3 and a width of 320, the image is 960 wide and starts at 160, leaving
        // 160 on each side of the 1280 pixel target.
        v.x = (sx - sy) * float(fbWidth) / 2.0f;
        v.y = float(rowStart) * sy;
        v.width = float(fbWidth) * sy;
        v.height = float(fbHeight) * sy;
    } else {
        v.x = 0.0f;
        // With scales 2 by 3 and a height of 240, the image is 480 high and starts 120 below the
        // scaled row, centred in 720 pixels. Equal scales also come here and give an offset of 0.
        v.y = float(rowStart) * sy + (sy - sx) * float(fbHeight) / 2.0f;
        v.width = float(fbWidth) * sx;
        v.height = float(fbHeight) * sx;
    }
    v.minDepth = 0.0f;
    v.maxDepth = 1.0f;
    return v;
}

// Draws a recorded framebuffer change over this target, as colour or as depth depending on the
// target's own kind. fbWidth and fbHeight are unscaled sizes; changesViewport applies the scale.
void RenderTarget::copyFromChanges(RenderWorker *worker, const FramebufferChange &change, uint32_t fbWidth, uint32_t fbHeight, uint32_t rowStart,
                                   const ShaderLibrary *library) {
    if (isEmpty() || !change.textureSet || fbWidth == 0 || fbHeight == 0) return;
    const bool depth = isDepth();
    const ShaderRecord &record = depth ? library->fbChangesDrawDepth : library->fbChangesDrawColor;
    if (!record.built()) return;
    if (depth) {
        setupDummy(worker);
        setupDepthFramebuffer(worker);
    } else {
        setupColorFramebuffer(worker);
    }
    if (!textureFramebuffer) return;
    // Four entries is the most that can be used: the target, the two optional change textures, and
    // the dummy for depth. Another barrier needs a larger array.
    rhi::RenderTextureBarrier barriers[4] = {{texture.get(), depth ? RL::DEPTH_WRITE : RL::COLOR_WRITE}};
    uint32_t barrierCount = 1;
    if (change.pixelTexture) barriers[barrierCount++] = {change.pixelTexture.get(), RL::SHADER_READ};
    if (change.booleanTexture) barriers[barrierCount++] = {change.booleanTexture.get(), RL::SHADER_READ};
    if (depth) barriers[barrierCount++] = {dummyTexture.get(), RL::COLOR_WRITE};
    rhi::RenderCommandList *list = worker->commandList.get();
    list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, barrierCount);
    list->setFramebuffer(textureFramebuffer.get());
    const rhi::RenderViewport v = changesViewport(fbWidth, fbHeight, rowStart);
    list->setViewports(v);
    // The scissor stays inside the target (a negative or overlong rectangle is a validation error).
    const int32_t left = std::clamp<int32_t>(int32_t(std::floor(v.x)), 0, int32_t(width));
    // Edges round outward so that partly covered pixels are kept: y 10.5 with height 100 gives top
    // 10 and bottom 111.
    const int32_t top = std::clamp<int32_t>(int32_t(std::floor(v.y)), 0, int32_t(height));
    const int32_t right = std::clamp<int32_t>(int32_t(std::ceil(v.x + v.width)), 0, int32_t(width));
    const int32_t bottom = std::clamp<int32_t>(int32_t(std::ceil(v.y + v.height)), 0, int32_t(height));
    // A change lying wholly outside the target ends here. The barriers are already recorded, but
    // nothing is drawn and the target is not marked for resolve.
    if (right <= left || bottom <= top) return;
    list->setScissors(rhi::RenderRect{left, top, right, bottom});
    list->setPipeline(record.pipeline.get());
    list->setGraphicsPipelineLayout(record.pipelineLayout.get());
    FbChangesDrawCommonCB cb;
    cb.Resolution = {fbWidth, fbHeight};
    list->setGraphicsPushConstants(0, &cb);
    list->setGraphicsDescriptorSet(change.textureSet.get(), 0);
    list->drawInstanced(3, 1, 0, 0);
    markForResolve();
}

// Does nothing on a depth target; clearDepthTarget is the counterpart and in turn ignores colour
// targets.
void RenderTarget::clearColorTarget(RenderWorker *worker) {
    if (isEmpty() || isDepth()) return;
    setupColorFramebuffer(worker);
    if (!textureFramebuffer) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{texture.get(), RL::COLOR_WRITE});
    list->setFramebuffer(textureFramebuffer.get());
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    list->clearColor(0, black);
    markForResolve();
}

void RenderTarget::clearDepthTarget(RenderWorker *worker) {
    if (isEmpty() || !isDepth()) return;
    setupDummy(worker);
    setupDepthFramebuffer(worker);
    if (!textureFramebuffer) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    const rhi::RenderTextureBarrier barriers[2] = {{texture.get(), RL::DEPTH_WRITE}, {dummyTexture.get(), RL::COLOR_WRITE}};
    list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, 2);
    list->setFramebuffer(textureFramebuffer.get());
    list->clearDepthStencil(true, false, 1.0f, 0);
    markForResolve();
}

// Shader-based resolve shared by resolveTarget and resolveFromTarget. It records no barriers, so
// the caller must already have made the source readable and the destination writable.
void RenderTarget::recordRasterResolve(RenderWorker *worker, const TextureCopyDescriptorSet *source, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                       const ShaderLibrary *library) {
    if (source == nullptr || !library->textureResolve.built()) return;
    rhi::RenderFramebuffer *framebuffer = nullptr;
    // A target with a resolved copy is drawn into that copy; one without it receives the result in
    // its main texture.
    if (resolvedTexture) {
        setupResolveFramebuffer(worker);
        framebuffer = resolveFramebuffer.get();
    } else {
        setupColorFramebuffer(worker);
        framebuffer = textureFramebuffer.get();
    }
    if (framebuffer == nullptr) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    list->setFramebuffer(framebuffer);
    list->setPipeline(library->textureResolve.pipeline.get());
    list->setGraphicsPipelineLayout(library->textureResolve.pipelineLayout.get());
    list->setViewports(rhi::RenderViewport{float(x), float(y), float(w), float(h), 0.0f, 1.0f});
    list->setScissors(rhi::RenderRect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)});
    list->setGraphicsDescriptorSet(source->get(), 0);
    TextureCopyCB cb;
    // Offset and size are passed in pixels, not normalised, and equal the viewport, so the source
    // area is the same rectangle as the destination.
    cb.uvScroll = {float(x), float(y)};
    cb.uvScale = {float(w), float(h)};
    list->setGraphicsPushConstants(0, &cb);
    list->drawInstanced(3, 1, 0, 0);
}

// Brings resolvedTexture up to date, and is cheap to call repeatedly because it returns unless
// something was drawn since the last resolve. Targets without a resolved copy also return here.
void RenderTarget::resolveTarget(RenderWorker *worker, const ShaderLibrary *library) {
    if (!resolvedTextureDirty || !resolvedTexture) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    if (library->usesHardwareResolve) {
        const rhi::RenderTextureBarrier barriers[2] = {{texture.get(), RL::RESOLVE_SOURCE}, {resolvedTexture.get(), RL::RESOLVE_DEST}};
        list->barriers(Stage::COPY, nullptr, 0, barriers, 2);
        list->resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        const rhi::RenderTextureBarrier barriers[2] = {{texture.get(), RL::SHADER_READ}, {resolvedTexture.get(), RL::COLOR_WRITE}};
        list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, 2);
        if (!resolveDescriptorSet) {
            resolveDescriptorSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            if (!resolveDescriptorSet->get()) {
                resolveDescriptorSet.reset();
                // Returns with the dirty flag still set, so the next call tries the resolve again.
                return;
            }
            resolveDescriptorSet->get()->setTexture(resolveDescriptorSet->gInput, texture.get(), RL::SHADER_READ, textureView.get());
        }
        recordRasterResolve(worker, resolveDescriptorSet.get(), 0, 0, width, height, library);
    }
    resolvedTextureDirty = false;
}

// Resolves another target's texture straight into this one, limited to the area both have in
// common, starting at the top left corner.
void RenderTarget::resolveFromTarget(RenderWorker *worker, RenderTarget *src, const ShaderLibrary *library) {
    if (src == nullptr || src->isEmpty() || isEmpty()) return;
    const uint32_t w = std::min(width, src->width), h = std::min(height, src->height);
    rhi::RenderCommandList *list = worker->commandList.get();
    if (library->usesHardwareResolve) {
        const rhi::RenderTextureBarrier barriers[2] = {{src->texture.get(), RL::RESOLVE_SOURCE}, {texture.get(), RL::RESOLVE_DEST}};
        list->barriers(Stage::COPY, nullptr, 0, barriers, 2);
        const rhi::RenderRect region{0, 0, int32_t(w), int32_t(h)};
        list->resolveTextureRegion(texture.get(), 0, 0, src->texture.get(), &region);
    } else {
        const rhi::RenderTextureBarrier barriers[2] = {{src->texture.get(), RL::SHADER_READ}, {texture.get(), RL::COLOR_WRITE}};
        list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, 2);
        // This is the same set the source uses in its own resolveTarget. Sharing works because
        // both bind the source's main texture.
        if (!src->resolveDescriptorSet) {
            src->resolveDescriptorSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            if (!src->resolveDescriptorSet->get()) {
                src->resolveDescriptorSet.reset();
                return;
            }
            src->resolveDescriptorSet->get()->setTexture(src->resolveDescriptorSet->gInput, src->texture.get(), RL::SHADER_READ,
                                                         src->textureView.get());
        }
        recordRasterResolve(worker, src->resolveDescriptorSet.get(), 0, 0, w, h, library);
    }
    // The pixels keep the layout they were rendered with, so the scale and alignment values travel
    // along. downsampleTarget later reads downsampleMultiplier and invMisalignX from this target.
    resolutionScale = src->resolutionScale;
    downsampleMultiplier = src->downsampleMultiplier;
    misalignX = src->misalignX;
    invMisalignX = src->invMisalignX;
}

// Integer division drops a partial last block: 1281 with multiplier 4 gives 320. A multiplier of 0
// counts as 1, and a side smaller than the multiplier gives 1.
void RenderTarget::downsampledSize(uint32_t w, uint32_t h, uint32_t multiplier, uint32_t &outWidth, uint32_t &outHeight) {
    multiplier = std::max(multiplier, 1u);
    outWidth = w >= multiplier ? w / multiplier : 1;
    outHeight = h >= multiplier ? h / multiplier : 1;
}

void RenderTarget::downsampleTarget(RenderWorker *worker, const ShaderLibrary *library) {
    if (isEmpty() || isDepth() || !library->boxFilter.built()) return;
    // The filter reads getResolvedTexture, so pending multisampled drawing has to be resolved
    // before it runs.
    resolveTarget(worker, library);
    // The output size depends on the multiplier, so a changed one forces a new texture. The
    // descriptor set goes first, as it refers to the old one. A changed target size needs no test
    // here, because setupTextures has already released both.
    if (downsampledTexture && downsampledTextureMultiplier != downsampleMultiplier) {
        downsampleDescriptorSet.reset();
        downsampledTexture.reset();
        downsampledTextureMultiplier = 0;
    }
    uint32_t dw, dh;
    downsampledSize(width, height, downsampleMultiplier, dw, dh);
    rhi::RenderDevice *device = worker->device;
    if (!downsampledTexture) {
        downsampledTexture =
            device->createTexture(rhi::RenderTextureDesc::Texture2D(dw, dh, 1, colorBufferFormat(usesHDR), rhi::RenderTextureFlag::UNORDERED_ACCESS));
        if (!downsampledTexture) return;
        downsampledTexture->setName("Render Target Downsampled");
        downsampledTextureMultiplier = downsampleMultiplier;
    }
    if (!downsampleDescriptorSet) {
        downsampleDescriptorSet = std::make_unique<BoxFilterDescriptorSet>(device);
        if (!downsampleDescriptorSet->get()) {
            downsampleDescriptorSet.reset();
            return;
        }
    }
    downsampleDescriptorSet->get()->setTexture(downsampleDescriptorSet->gInput, getResolvedTexture(), RL::SHADER_READ);
    downsampleDescriptorSet->get()->setTexture(downsampleDescriptorSet->gOutput, downsampledTexture.get(), RL::GENERAL);
    BoxFilterCB cb;
    cb.Resolution = {int32_t(width), int32_t(height)};
    // Uses the same lower limit of 1 as downsampledSize, so the shader's step and the output size
    // agree.
    cb.ResolutionScale = {int32_t(std::max(downsampleMultiplier, 1u)), int32_t(std::max(downsampleMultiplier, 1u))};
    cb.Misalignment = {int32_t(invMisalignX), 0};
    rhi::RenderCommandList *list = worker->commandList.get();
    const rhi::RenderTextureBarrier barriers[2] = {{getResolvedTexture(), RL::SHADER_READ}, {downsampledTexture.get(), RL::GENERAL}};
    list->barriers(Stage::COMPUTE, nullptr, 0, barriers, 2);
    list->setPipeline(library->boxFilter.pipeline.get());
    list->setComputePipelineLayout(library->boxFilter.pipelineLayout.get());
    list->setComputePushConstants(0, &cb);
    list->setComputeDescriptorSet(downsampleDescriptorSet->get(), 0);
    // Rounds up so that leftover pixels still get a group: a width of 321 gives 41 groups, where
    // plain division would give 40 and miss the last column.
    list->dispatch((dw + 7) / 8, (dh + 7) / 8, 1);
}

} // namespace Prism

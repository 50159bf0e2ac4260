/*
 * Finds the frame buffers and render targets that a framebuffer pair draws to and works out their
 * size and scale. Native mode keeps the game's own resolution; otherwise the scale is adjusted and
 * written back to the targets. The result is false, with no targets looked up, when the pair draws
 * nothing.
 */
#include "prism/interpreter/pair_targets.h"

#include <algorithm>
#include <cmath>

namespace Prism {

bool resolvePairTargets(const FramebufferPair &pair, const PairTargetOptions &options, FramebufferManager &framebuffers,
                        RenderTargetManager &targets, PairTargets &t) {
    t = PairTargets();
    t.scale = options.scale;
    if (pair.drawColorRect.isEmpty()) return false;
    t.fbWidth = pair.colorImage.width;
    t.fbHeight = uint32_t(std::max(0, pair.drawColorRect.bottom(true)));
    uint32_t downsample = options.downsampleMultiplier;
    if (!options.native) {
        // A frame buffer much taller than the picture is a scratch buffer: drawn at half scale.
        const uint32_t tall = options.viHeight != 0 ? 3 * options.viHeight / 2 : 360;
        if (t.fbHeight >= tall && t.scale.y >= 2.0f) {
            t.scale = {std::max(1.0f, t.scale.x / 2.0f), std::max(1.0f, t.scale.y / 2.0f)};
            downsample = std::max(1u, downsample / 2);
        }
    }
    // Here the colour image serves as the depth buffer: no colour target is made, and the depth
    // lookup uses the colour address.
    const bool colorAsDepth = !options.native && (pair.pairFlags & FramebufferPair::ColorUsedAsDepth) != 0;
    // Render-to-RAM takes the colour image first: where both images share an address, the one
    // taken last sets the frame buffer's kind.
    if (options.native) t.colorFb = &framebuffers.get(pair.colorImage.address, pair.colorImage.siz, t.fbWidth, t.fbHeight);
    if (colorAsDepth || pair.depthRead || pair.depthWrite) {
        t.depthFb = &framebuffers.get(colorAsDepth ? pair.colorImage.address : pair.depthImageAddress, 2, t.fbWidth, t.fbHeight);
        if (options.native) t.depthFb->usedAsDepth = true;
    }
    if (!colorAsDepth && !options.native) t.colorFb = &framebuffers.get(pair.colorImage.address, pair.colorImage.siz, t.fbWidth, t.fbHeight);
    if (t.colorFb != nullptr) {
        t.colorKey = RenderTargetKey(t.colorFb->addressStart, t.fbWidth, t.colorFb->siz, Framebuffer::Type::Color);
        t.colorTarget = targets.get(t.colorKey, false);
    }
    if (options.native) {
        t.scaledWidth = t.fbWidth;
        t.scaledHeight = t.fbHeight;
    } else {
        // The scale must be settled before the size is computed from it, and the depth target
        // below receives this adjusted value.
        t.scale = RenderTarget::computeFixedResolutionScale(t.fbWidth, t.scale);
        RenderTarget::computeScaledSize(t.fbWidth, t.fbHeight, t.scale, t.scaledWidth, t.scaledHeight, t.misalignment);
    }
    t.targetWidth = t.scaledWidth;
    t.targetHeight = t.scaledHeight;
    if (t.depthFb != nullptr) {
        t.depthKey = RenderTargetKey(t.depthFb->addressStart, t.fbWidth, t.depthFb->siz, Framebuffer::Type::Depth);
        t.depthTarget = targets.get(t.depthKey, false);
        if (!options.native) t.depthTarget->resolutionScale = t.scale;
        // An existing target may be larger than this pair needs, so the common size grows to the
        // largest one.
        t.targetWidth = std::max(t.targetWidth, t.depthTarget->width);
        t.targetHeight = std::max(t.targetHeight, t.depthTarget->height);
    }
    if (t.colorTarget != nullptr) {
        t.targetWidth = std::max(t.targetWidth, t.colorTarget->width);
        t.targetHeight = std::max(t.targetHeight, t.colorTarget->height);
    }
    if (!options.native) {
        RenderTarget *main = t.mainTarget();
        main->downsampleMultiplier = downsample;
        main->resolutionScale = t.scale;
        main->misalignX = t.misalignment;
        // The rest of one scaled pixel: scale 3 with a misalignment of 1 gives 2. It is held at 0
        // when the misalignment exceeds the scale.
        main->invMisalignX = t.misalignment != 0 ? uint32_t(std::max(0L, std::lround(t.scale.y) - long(t.misalignment))) : 0;
    }
    return true;
}

} // namespace Prism

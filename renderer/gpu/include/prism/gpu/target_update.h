// Bringing a frame buffer's render target up to date before a pair draws into it, in two steps:
// first what the GPU already holds (a restart when the CPU changed the image, or a copy from the
// target that last wrote it as the other kind), then the rows not yet loaded, from the workload's
// stored guest bytes. Shared by the display frames and render-to-RAM; render-to-RAM puts the
// guest rows into the storage between the two steps.
#pragma once

#include "prism/gpu/framebuffer.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_target_manager.h"

#include <cstdint>

namespace Prism {

struct TargetUpdate {
    RenderWorker *worker = nullptr;
    const ShaderLibrary *library = nullptr;
    RenderTargetManager *targets = nullptr;
    // Render-to-RAM rebuilds a target from guest memory whenever the GPU holds nothing better: a
    // target with no rows loaded starts cleared, and a last write whose target is empty is kept
    // for a later pair.
    bool fromGuestMemory = false;

    // Step one. `syncRequired`: the CPU changed the image since the GPU last wrote it.
    void refresh(Framebuffer &fb, RenderTarget *target, Framebuffer::Type type, bool syncRequired) const;
    // Step two: rows [fb.loadedHeight, fb.height) from the storage; true when a change was copied.
    bool loadRows(Framebuffer &fb, RenderTarget *target, const FramebufferStorage &storage, FramebufferChangePool &pool, Framebuffer::Type type,
                  uint8_t fmt, uint32_t pairIndex) const;
};

} // namespace Prism

// Decoded frame-buffer pixels on their way to a render target: a value texture and a per-pixel
// "write here" flag. The pool keeps them for reuse; ids travel inside frame-buffer operations.
#pragma once

#include "prism/gpu/render_worker.h"
#include "rhi/rhi.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Prism {

struct FramebufferChange {
    enum class Type : uint32_t { Color = 0, Depth = 1 };

    uint64_t id = 0;
    Type type = Type::Color;
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<rhi::RenderTexture> pixelTexture;
    std::unique_ptr<rhi::RenderTexture> booleanTexture;
    // Sampled by the pass that draws the change; read-write for the decoding passes.
    std::unique_ptr<rhi::RenderDescriptorSet> textureSet;
    std::unique_ptr<rhi::RenderDescriptorSet> storageSet;
    bool inUse = false;

    FramebufferChange() = default;
    ~FramebufferChange();
    FramebufferChange(const FramebufferChange &) = delete;
    FramebufferChange &operator=(const FramebufferChange &) = delete;
};

// Not locked: each pool belongs to one thread at a time.
struct FramebufferChangePool {
    uint64_t nextId = 1;
    std::map<uint64_t, FramebufferChange> changes;

    // A change of at least width x height (rounded up to multiples of 32), marked in use. A
    // free entry of the same kind and rounded size is reused; otherwise one is made, with its
    // textures when a worker is given. A size of 0 has no change: null, nothing is made.
    FramebufferChange *use(RenderWorker *worker, FramebufferChange::Type type, uint32_t width, uint32_t height, bool usesHDR);
    FramebufferChange *get(uint64_t id) const;
    void release(uint64_t id);
    void reset();

    static uint32_t roundedSize(uint32_t v) { return v == 0 ? 0 : ((v - 1) & ~31u) + 32; }
};

} // namespace Prism

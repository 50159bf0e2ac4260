// The caches that turn frame-buffer descriptions into GPU objects: render targets by key (with
// overrides that redirect a key to another target), and the rhi framebuffers over a pair of
// colour and depth targets. Neither locks: each instance belongs to one thread at a time.
#pragma once

#include "prism/gpu/render_target.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Prism {

struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t type = 0; // Framebuffer::Type

    RenderTargetKey() = default;
    RenderTargetKey(uint32_t address, uint32_t width, uint32_t siz, Framebuffer::Type type)
        : address(address), width(width), siz(siz), type(uint32_t(type)) {}
    // XXH3-64 of the four fields in order.
    uint64_t hash() const;
    bool isEmpty() const { return width == 0 || type == 0; }
};
static_assert(sizeof(RenderTargetKey) == 16);

class RenderTargetManager {
  public:
    // Keyed by the hash alone: two keys of one hash share a target and an override.
    std::unordered_map<uint64_t, std::unique_ptr<RenderTarget>> targetMap;
    std::unordered_map<uint64_t, RenderTarget *> overrideMap;
    rhi::RenderMultisampling multisampling;
    bool usesHDR = false;

    // Never null: a missing target is made empty (callers size it with resize).
    RenderTarget *get(const RenderTargetKey &key, bool ignoreOverrides = false);
    void setOverride(const RenderTargetKey &key, RenderTarget *target) { overrideMap[key.hash()] = target; }
    // The entry stays, emptied: the render thread sets and removes one override for every stored
    // frame, and keeping the node spares an allocation each time.
    void removeOverride(const RenderTargetKey &key) {
        auto it = overrideMap.find(key.hash());
        if (it != overrideMap.end()) it->second = nullptr;
    }
    // Overrides stay.
    void destroyAll() { targetMap.clear(); }
    // Settings of targets made from now on; callers changing the sample count call destroyAll.
    void setMultisampling(const rhi::RenderMultisampling &value) { multisampling = value; }
    void setUsesHDR(bool value) { usesHDR = value; }
};

struct RenderFramebufferKey {
    RenderTargetKey colorTargetKey;
    RenderTargetKey depthTargetKey;
    uint32_t discriminator = 0;

    // XXH3-64 of the 36 bytes of the three fields in order.
    uint64_t hash() const;
};
static_assert(sizeof(RenderFramebufferKey) == 36);

struct RenderFramebufferStorage {
    RenderFramebufferKey key;
    RenderTarget *colorTarget = nullptr;
    RenderTarget *depthTarget = nullptr;
    std::unique_ptr<rhi::RenderFramebuffer> colorDepthWrite;
    // Same attachments; the depth attachment is read-only through its layout when this one is set.
    std::unique_ptr<rhi::RenderFramebuffer> colorDepthRead;
    uint64_t colorTargetRevision = 0;
    uint64_t depthTargetRevision = 0;

    RenderFramebufferStorage() = default;
    ~RenderFramebufferStorage();
    RenderFramebufferStorage(RenderFramebufferStorage &&) = default;
    RenderFramebufferStorage &operator=(RenderFramebufferStorage &&) = default;

    void setup(rhi::RenderDevice *device, const RenderFramebufferKey &key, RenderTarget *colorTarget, RenderTarget *depthTarget);
    // True when a target was recreated since set-up (its framebuffers name the old textures).
    bool isStale() const;
};

class RenderFramebufferManager {
  public:
    rhi::RenderDevice *device = nullptr;
    std::unordered_map<uint64_t, RenderFramebufferStorage> storageMap;

    explicit RenderFramebufferManager(rhi::RenderDevice *device) : device(device) {}
    // The storage of the key; a storage whose targets were recreated since it was set up is set
    // up again. The pointer stays valid until the storage is destroyed.
    RenderFramebufferStorage *get(const RenderFramebufferKey &key, RenderTarget *colorTarget, RenderTarget *depthTarget);
    void destroyAll() { storageMap.clear(); }
    void destroyAllWithRenderTarget(const RenderTarget *target);
};

} // namespace Prism

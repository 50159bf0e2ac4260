/*
 * Keeps render targets and the framebuffers built on them in maps keyed by a 64-bit hash, creating
 * an entry when it is first asked for. A framebuffer storage notes the texture revisions it was
 * built from, and a mismatch at the next lookup makes it rebuild. The storages hold plain pointers
 * to their targets, so destroyAllWithRenderTarget must run before a target is freed.
 */
#include "prism/gpu/render_target_manager.h"

#include <xxhash.h>

namespace Prism {

uint64_t RenderTargetKey::hash() const {
    // The maps see only the hash, so a field that must tell two targets apart has to be in this
    // array.
    const uint32_t fields[4] = {address, width, siz, type};
    return XXH3_64bits(fields, sizeof(fields));
}

RenderTarget *RenderTargetManager::get(const RenderTargetKey &key, bool ignoreOverrides) {
    const uint64_t h = key.hash();
    if (!ignoreOverrides) {
        // An override entry holding null counts as no override and falls through to the manager's
        // own target.
        auto it = overrideMap.find(h);
        if (it != overrideMap.end() && it->second != nullptr) return it->second;
    }
    std::unique_ptr<RenderTarget> &target = targetMap[h];
    if (!target) {
        target = std::make_unique<RenderTarget>(key.address, Framebuffer::Type(key.type), multisampling, usesHDR);
    }
    return target.get();
}

uint64_t RenderFramebufferKey::hash() const {
    const uint32_t fields[9] = {colorTargetKey.address, colorTargetKey.width, colorTargetKey.siz, colorTargetKey.type, depthTargetKey.address,
                                depthTargetKey.width,   depthTargetKey.siz,   depthTargetKey.type, discriminator};
    return XXH3_64bits(fields, sizeof(fields));
}

RenderFramebufferStorage::~RenderFramebufferStorage() {
    colorDepthRead.reset();
    colorDepthWrite.reset();
}

void RenderFramebufferStorage::setup(rhi::RenderDevice *device, const RenderFramebufferKey &newKey, RenderTarget *color, RenderTarget *depth) {
    colorDepthRead.reset();
    colorDepthWrite.reset();
    key = newKey;
    colorTarget = color;
    depthTarget = depth;
    colorTargetRevision = color != nullptr ? color->textureRevision : 0;
    depthTargetRevision = depth != nullptr ? depth->textureRevision : 0;
    rhi::RenderFramebufferDesc desc;
    if (color != nullptr && color->texture) desc.colorAttachments = {color->texture.get()};
    if (depth != nullptr && depth->texture) desc.depthAttachment = depth->texture.get();
    // With no texture on either side there is nothing to attach, and both framebuffers stay null.
    if (desc.colorAttachments.empty() && desc.depthAttachment == nullptr) return;
    colorDepthWrite = device->createFramebuffer(desc);
    if (desc.depthAttachment != nullptr) colorDepthRead = device->createFramebuffer(desc);
}

bool RenderFramebufferStorage::isStale() const {
    return (colorTarget != nullptr && colorTarget->textureRevision != colorTargetRevision) ||
           (depthTarget != nullptr && depthTarget->textureRevision != depthTargetRevision);
}

RenderFramebufferStorage *RenderFramebufferManager::get(const RenderFramebufferKey &key, RenderTarget *colorTarget, RenderTarget *depthTarget) {
    RenderFramebufferStorage &storage = storageMap[key.hash()];
    // Both targets null marks an entry that operator[] has just inserted. Later lookups rebuild
    // from the stored targets, not from the arguments.
    if (storage.colorTarget == nullptr && storage.depthTarget == nullptr) {
        storage.setup(device, key, colorTarget, depthTarget);
    } else if (storage.isStale()) {
        // A target was recreated under the storage (a resize on another thread's frame pass).
        storage.setup(device, key, storage.colorTarget, storage.depthTarget);
    }
    return &storage;
}

void RenderFramebufferManager::destroyAllWithRenderTarget(const RenderTarget *target) {
    // Matching either side matters because isStale dereferences both pointers.
    std::erase_if(storageMap, [target](const auto &entry) { return entry.second.colorTarget == target || entry.second.depthTarget == target; });
}

} // namespace Prism

/*
 * Keeps a pool of change records, each with a pixel texture, a mask-like integer texture and the
 * descriptor sets that name them. use hands out a free record of fitting type and size or makes a
 * new one; release and reset only mark records free, so their textures are there for the next use.
 * Ids are counted upwards and stay with a record when it is reused.
 */
#include "prism/gpu/framebuffer_change.h"

#include "prism/gpu/render_target.h"

namespace Prism {

FramebufferChange::~FramebufferChange() {
    // Sets before the textures they name.
    textureSet.reset();
    storageSet.reset();
    booleanTexture.reset();
    pixelTexture.reset();
}

namespace {

void createTextures(RenderWorker *worker, FramebufferChange &change, bool usesHDR) {
    using RT = rhi::RenderDescriptorRangeType;
    using RL = rhi::RenderTextureLayout;
    rhi::RenderDevice *device = worker->device;
    // Depth changes hold one 32-bit float per pixel; colour changes follow the render target's
    // format, which depends on HDR.
    const rhi::RenderFormat pixelFormat = change.type == FramebufferChange::Type::Depth ? rhi::RenderFormat::R32_FLOAT
                                                                                         : RenderTarget::colorBufferFormat(usesHDR);
    change.pixelTexture = device->createTexture(
        rhi::RenderTextureDesc::Texture2D(change.width, change.height, 1, pixelFormat, rhi::RenderTextureFlag::UNORDERED_ACCESS));
    change.booleanTexture = device->createTexture(rhi::RenderTextureDesc::Texture2D(change.width, change.height, 1, rhi::RenderFormat::R8_UINT,
                                                                                    rhi::RenderTextureFlag::UNORDERED_ACCESS));
    rhi::RenderDescriptorSetDesc sampled;
    sampled.ranges = {{RT::TEXTURE, 1, 1, nullptr}, {RT::TEXTURE, 1, 2, nullptr}, {RT::TEXTURE, 1, 3, nullptr}};
    rhi::RenderDescriptorSetDesc storage;
    storage.ranges = {{RT::READ_WRITE_TEXTURE, 1, 0, nullptr}, {RT::READ_WRITE_TEXTURE, 1, 1, nullptr}, {RT::READ_WRITE_TEXTURE, 1, 2, nullptr}};
    change.textureSet = device->createDescriptorSet(sampled);
    change.storageSet = device->createDescriptorSet(storage);
    // If one of the four could not be created, the sets are left unwritten, since the calls below
    // would go through null pointers.
    if (!change.pixelTexture || !change.booleanTexture || !change.textureSet || !change.storageSet) {
        return;
    }
    // Slots 0 and 1 of both sets name the same pixel texture and slot 2 the integer one. Only the
    // layout differs: SHADER_READ for sampling, GENERAL for storage.
    change.textureSet->setTexture(0, change.pixelTexture.get(), RL::SHADER_READ);
    change.textureSet->setTexture(1, change.pixelTexture.get(), RL::SHADER_READ);
    change.textureSet->setTexture(2, change.booleanTexture.get(), RL::SHADER_READ);
    change.storageSet->setTexture(0, change.pixelTexture.get(), RL::GENERAL);
    change.storageSet->setTexture(1, change.pixelTexture.get(), RL::GENERAL);
    change.storageSet->setTexture(2, change.booleanTexture.get(), RL::GENERAL);
}

} // namespace

FramebufferChange *FramebufferChangePool::use(RenderWorker *worker, FramebufferChange::Type type, uint32_t width, uint32_t height,
                                              bool usesHDR) {
    // Rounding comes before the search, so requests of slightly different size can share a record.
    // The returned change may therefore be larger than asked for.
    width = roundedSize(width);
    height = roundedSize(height);
    if (width == 0 || height == 0) {
        return nullptr;
    }
    for (auto &[id, change] : changes) {
        if (!change.inUse && change.type == type && change.width == width && change.height == height) {
            change.inUse = true;
            return &change;
        }
    }
    const uint64_t id = nextId++;
    FramebufferChange &change = changes[id];
    change.id = id;
    change.type = type;
    change.width = width;
    change.height = height;
    change.inUse = true;
    // Without a worker the record exists with its id and size but has no textures.
    if (worker != nullptr) {
        createTextures(worker, change, usesHDR);
    }
    return &change;
}

// Finds free records as well as those in use; null means the id was never handed out.
FramebufferChange *FramebufferChangePool::get(uint64_t id) const {
    auto it = changes.find(id);
    return it == changes.end() ? nullptr : const_cast<FramebufferChange *>(&it->second);
}

// An unknown id is ignored.
void FramebufferChangePool::release(uint64_t id) {
    auto it = changes.find(id);
    if (it != changes.end()) {
        it->second.inUse = false;
    }
}

void FramebufferChangePool::reset() {
    for (auto &[id, change] : changes) change.inUse = false;
}

} // namespace Prism

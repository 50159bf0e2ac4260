// Builder base for descriptor sets: a derived class adds its ranges in binding order, keeps the
// returned descriptor indices as members, and creates the set (or only describes it, for a
// pipeline layout).
#pragma once

#include "rhi/rhi.h"

namespace rhi {

struct RenderDescriptorSetBase {
    std::vector<RenderDescriptorRange> ranges;
    uint32_t descriptorCount = 0;
    bool lastRangeIsBoundless = false;
    uint32_t boundlessRangeSize = 0;
    std::unique_ptr<RenderDescriptorSet> descriptorSet;

    // Adds a range and returns the descriptor index of its first descriptor.
    uint32_t addRange(RenderDescriptorRangeType type, uint32_t binding, uint32_t count = 1, const RenderSampler *immutableSampler = nullptr) {
        const uint32_t index = descriptorCount;
        ranges.push_back({type, count, binding, immutableSampler});
        descriptorCount += count;
        return index;
    }
    // The last range holds up to `declaredCount` descriptors of which `actualCount` are allocated.
    uint32_t addBoundlessRange(RenderDescriptorRangeType type, uint32_t binding, uint32_t declaredCount, uint32_t actualCount) {
        const uint32_t index = addRange(type, binding, declaredCount);
        lastRangeIsBoundless = true;
        boundlessRangeSize = actualCount;
        return index;
    }
    RenderDescriptorSetDesc getDesc() const {
        RenderDescriptorSetDesc desc;
        desc.ranges = ranges;
        desc.lastRangeIsBoundless = lastRangeIsBoundless;
        desc.boundlessRangeSize = boundlessRangeSize;
        return desc;
    }
    bool create(RenderDevice *device) {
        descriptorSet = device->createDescriptorSet(getDesc());
        return descriptorSet != nullptr;
    }
    RenderDescriptorSet *get() const { return descriptorSet.get(); }
};

} // namespace rhi

/*
 * Sub-allocates Vulkan device memory from large blocks, which are grouped into pools by memory
 * type and by the linear flag. A request first picks a memory type, then either gets its own
 * device allocation or takes a range from a block's offset-ordered free list, with a new block
 * created when no existing one fits. Freeing puts the range back, merges it with its neighbours
 * and may release the block. Allocations refer to their block by pool and slot index, so neither
 * index may shift while an allocation is live. One mutex guards the pools and the dedicated count.
 */
#include "vulkan_memory.h"

#include <algorithm>

namespace rhi::vulkan {

MemoryAllocator::MemoryAllocator(VkDevice device_, VkPhysicalDevice physicalDevice) : device(device_) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties);
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(physicalDevice, &props);
    // Clamped to at least 1 because allocate() divides by it.
    granularity = std::max<VkDeviceSize>(1, props.limits.bufferImageGranularity);
}

MemoryAllocator::~MemoryAllocator() {
    // Only pool blocks are released here. Dedicated allocations are merely counted, so their
    // owners must pass them to free() first.
    for (Pool &pool : pools) {
        for (auto &block : pool.blocks) {
            if (block->memory != VK_NULL_HANDLE) vkFreeMemory(device, block->memory, nullptr);
        }
    }
}

// Returns the first type with all required and preferred flags, otherwise the first with just the
// required ones, or -1 if none qualifies.
int MemoryAllocator::findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const {
    int fallback = -1;
    for (uint32_t i = 0; i < memoryProperties.memoryTypeCount; i++) {
        if (!(typeBits & (1u << i))) continue;
        const VkMemoryPropertyFlags flags = memoryProperties.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        if ((flags & preferred) == preferred) return int(i);
        if (fallback < 0) fallback = int(i);
    }
    return fallback;
}

bool MemoryAllocator::allocateDeviceMemory(uint32_t memoryType, VkDeviceSize size, VkDeviceMemory &memory, void *&mapped) {
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    if (vkAllocateMemory(device, &info, nullptr, &memory) != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        return false;
    }
    mapped = nullptr;
    // Host-visible memory is mapped once, in full, and stays mapped until freed. Vulkan forbids
    // mapping a memory object twice at the same time, so sub-allocations derive their pointers
    // from this one mapping.
    if (memoryProperties.memoryTypes[memoryType].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        if (vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
            vkFreeMemory(device, memory, nullptr);
            memory = VK_NULL_HANDLE;
            return false;
        }
    }
    return true;
}

// First-fit search; the caller must hold the mutex. With a free range at 1024 of length 4096,
// alignment 4096 and size 1024, aligned is 4096 and the end 5120 just fits. The 3072 bytes in
// front stay free and no tail is left.
bool MemoryAllocator::takeRange(Block &block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize &offset) {
    for (auto it = block.freeRanges.begin(); it != block.freeRanges.end(); ++it) {
        const VkDeviceSize start = it->first, length = it->second;
        const VkDeviceSize aligned = (start + alignment - 1) / alignment * alignment;
        if (aligned + size > start + length) continue;
        block.freeRanges.erase(it);
        if (aligned > start) block.freeRanges.emplace(start, aligned - start);
        if (aligned + size < start + length) block.freeRanges.emplace(aligned + size, start + length - aligned - size);
        block.used += size;
        offset = aligned;
        return true;
    }
    return false;
}

bool MemoryAllocator::allocate(const VkMemoryRequirements &requirements, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                               bool linear, bool dedicated, MemoryAllocation &out) {
    out = {};
    const int memoryType = findMemoryType(requirements.memoryTypeBits, required, preferred);
    if (memoryType < 0) return false;

    std::lock_guard lock(mutex);
    // Requests above half a block would leave much of it unusable, so they get their own device
    // allocation at the exact requested size.
    if (dedicated || requirements.size > BlockSize / 2) {
        void *mapped = nullptr;
        if (!allocateDeviceMemory(uint32_t(memoryType), requirements.size, out.memory, mapped)) return false;
        out.size = requirements.size;
        out.mapped = mapped;
        out.dedicated = true;
        dedicatedCount++;
        return true;
    }

    // Sizes and alignments are rounded to the granularity so neighbours never share a page of it.
    const VkDeviceSize alignment = std::max(requirements.alignment, granularity);
    // With granularity 1024, a 1500-byte request becomes 2048. The rounded size is stored in the
    // allocation so free() returns exactly what was taken.
    const VkDeviceSize size = (requirements.size + granularity - 1) / granularity * granularity;
    uint32_t poolIndex = 0;
    for (; poolIndex < pools.size(); poolIndex++) {
        if (pools[poolIndex].memoryType == uint32_t(memoryType) && pools[poolIndex].linear == linear) break;
    }
    if (poolIndex == pools.size()) pools.push_back(Pool{uint32_t(memoryType), linear, {}});
    Pool &pool = pools[poolIndex];

    for (uint32_t b = 0; b < pool.blocks.size(); b++) {
        Block &block = *pool.blocks[b];
        // Released blocks remain as null slots and must be skipped.
        if (block.memory == VK_NULL_HANDLE) continue;
        VkDeviceSize offset = 0;
        if (takeRange(block, size, alignment, offset)) {
            out = {block.memory, offset, size, block.mapped ? static_cast<uint8_t *>(block.mapped) + offset : nullptr, poolIndex, b, false};
            return true;
        }
    }

    auto block = std::make_unique<Block>();
    block->size = BlockSize;
    // The block joins the pool only after this succeeds, so a failure leaves no half-built slot
    // behind.
    if (!allocateDeviceMemory(uint32_t(memoryType), BlockSize, block->memory, block->mapped)) return false;
    block->freeRanges.emplace(0, BlockSize);
    VkDeviceSize offset = 0;
    takeRange(*block, size, alignment, offset);
    // Reuse an emptied slot so block indices of live allocations stay stable.
    uint32_t slot = 0;
    while (slot < pool.blocks.size() && pool.blocks[slot]->memory != VK_NULL_HANDLE) slot++;
    if (slot == pool.blocks.size()) pool.blocks.push_back(nullptr);
    pool.blocks[slot] = std::move(block);
    Block &placed = *pool.blocks[slot];
    out = {placed.memory, offset, size, placed.mapped ? static_cast<uint8_t *>(placed.mapped) + offset : nullptr, poolIndex, slot, false};
    return true;
}

void MemoryAllocator::free(const MemoryAllocation &allocation) {
    if (!allocation.valid()) return;
    std::lock_guard lock(mutex);
    if (allocation.dedicated) {
        vkFreeMemory(device, allocation.memory, nullptr);
        dedicatedCount--;
        return;
    }
    Block &block = *pools[allocation.poolIndex].blocks[allocation.blockIndex];
    VkDeviceSize start = allocation.offset, size = allocation.size;
    auto next = block.freeRanges.lower_bound(start);
    // Freeing 1024 bytes at 2048 between free ranges 0..2048 and 3072..4096 first absorbs the
    // later one, then the earlier one, giving a single range 0..4096.
    if (next != block.freeRanges.end() && next->first == start + size) {
        size += next->second;
        next = block.freeRanges.erase(next);
    }
    if (next != block.freeRanges.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            size += prev->second;
            block.freeRanges.erase(prev);
        }
    }
    block.freeRanges.emplace(start, size);
    // Uses the allocation's own size, since the local size may have grown through merging.
    block.used -= allocation.size;
    // Keep one empty block per pool around; give further empty ones back.
    if (block.used == 0) {
        uint32_t emptyBlocks = 0;
        for (auto &b : pools[allocation.poolIndex].blocks) {
            if (b->memory != VK_NULL_HANDLE && b->used == 0) emptyBlocks++;
        }
        // The count includes the block just emptied, so it exceeds 1 only when another empty block
        // is already held. The slot itself is kept for reuse.
        if (emptyBlocks > 1) {
            vkFreeMemory(device, block.memory, nullptr);
            block.memory = VK_NULL_HANDLE;
            block.mapped = nullptr;
            block.freeRanges.clear();
        }
    }
}

// Counts live device memory objects, not sub-allocations: dedicated ones plus blocks whose memory
// has not been released.
uint32_t MemoryAllocator::deviceAllocationCount() const {
    std::lock_guard lock(mutex);
    uint32_t count = dedicatedCount;
    for (const Pool &pool : pools) {
        for (auto &b : pool.blocks) count += (b->memory != VK_NULL_HANDLE) ? 1 : 0;
    }
    return count;
}

} // namespace rhi::vulkan

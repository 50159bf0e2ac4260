// Device-memory allocation for buffers and images: pooled blocks per memory type,
// sub-allocated first-fit with coalescing; large or dedicated requests get their own block.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rhi::vulkan {

struct MemoryAllocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    void *mapped = nullptr; // host pointer of this allocation when the memory is host-visible
    uint32_t poolIndex = UINT32_MAX;
    uint32_t blockIndex = UINT32_MAX;
    bool dedicated = false;
    bool valid() const { return memory != VK_NULL_HANDLE; }
};

class MemoryAllocator {
  public:
    static constexpr VkDeviceSize BlockSize = 32ull << 20;

    MemoryAllocator(VkDevice device, VkPhysicalDevice physicalDevice);
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator &) = delete;
    MemoryAllocator &operator=(const MemoryAllocator &) = delete;

    // `linear` separates buffers from optimal-tiling images so the two never share a granule.
    bool allocate(const VkMemoryRequirements &requirements, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                  bool linear, bool dedicated, MemoryAllocation &out);
    void free(const MemoryAllocation &allocation);
    // Blocks currently held from the device (pools and dedicated), for tests.
    uint32_t deviceAllocationCount() const;

  private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        void *mapped = nullptr;
        std::map<VkDeviceSize, VkDeviceSize> freeRanges; // offset -> size
        VkDeviceSize used = 0;
    };
    struct Pool {
        uint32_t memoryType = 0;
        bool linear = false;
        std::vector<std::unique_ptr<Block>> blocks;
    };

    int findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
    bool allocateDeviceMemory(uint32_t memoryType, VkDeviceSize size, VkDeviceMemory &memory, void *&mapped);
    static bool takeRange(Block &block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize &offset);

    VkDevice device;
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    VkDeviceSize granularity = 1;
    mutable std::mutex mutex;
    std::vector<Pool> pools;
    uint32_t dedicatedCount = 0;
};

} // namespace rhi::vulkan

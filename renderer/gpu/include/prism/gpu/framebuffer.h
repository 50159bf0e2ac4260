// A frame buffer in guest memory as the renderer tracks it, a rectangle of one that a texture
// load reads, and the per-workload store of guest-memory copies taken during a frame.
#pragma once

#include "prism/common/fixed_rect.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/native_target.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Prism {

struct FramebufferStorage;

// Guest memory as the frame-buffer code reads it: host bytes from RDRAM offset 0, 32-bit guest
// words in host order (guest byte a at host offset a ^ 3).
struct RDRAMView {
    const uint8_t *base = nullptr;
    uint32_t size = 0;

    // [start, end) widened to whole words and cut to guest memory; false when nothing is left.
    bool wordRange(uint64_t start, uint64_t end, uint32_t &outStart, uint32_t &outEnd) const;
};

struct Framebuffer {
    enum class Type : uint32_t { None = 0, Color = 1, Depth = 2 };
    static constexpr uint8_t DepthFmt = 5;

    uint32_t addressStart = 0;
    uint32_t addressEnd = 0;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0;
    uint32_t loadedHeight = 0;
    NativeTarget nativeTarget;
    std::vector<uint8_t> nativeBytes;
    FixedRect modifiedRect;
    uint8_t fmt = 0;
    Type lastWriteType = Type::None;
    uint64_t lastWriteTimestamp = 0;
    int32_t cpuWriteBytes = 0;
    uint32_t ramBytes = 0;
    uint64_t ramHash = 0;
    std::array<uint32_t, 4> ditherPatterns{};
    std::unordered_map<uint64_t, uint64_t> tileCopyIds;
    uint64_t tileCopyUsedTimestamp = 0;
    uint64_t tileCopyWriteTimestamp = 0;
    bool widthChanged = false;
    bool sizChanged = false;
    bool rdramChanged = false;
    bool displayed = false;
    bool usedAsDepth = false;

    uint32_t imageRowBytes(uint32_t w) const { return (w << siz) >> 1; }
    bool contains(uint32_t start, uint32_t end) const { return start >= addressStart && addressEnd >= end; }
    bool overlaps(uint32_t start, uint32_t end) const { return addressStart < end && start < addressEnd; }
    void discardLastWrite();
    bool isLastWriteDifferent(Type t) const { return lastWriteType != Type::None && lastWriteType != t; }
    void clearChanged();
    void addDitherPatterns(const std::array<uint32_t, 4> &counts);
    uint32_t bestDitherPattern() const;

    // Writes rows [rowStart, rowEnd) of the native pixels to guest memory at their place in this
    // frame buffer, byte by byte in guest order: bytes outside the rows keep their values, and
    // rows that would leave guest memory are not written.
    void copyNativeToRAM(uint8_t *rdram, uint32_t rdramSize, uint32_t width, uint32_t rowStart, uint32_t rowEnd);
    // Records the encoding of rows [rowStart, rowEnd) of the target into the native target with
    // this frame buffer's most used dither pattern; copyNativeToRAM writes them after the list ran.
    void copyRenderTargetToNative(RenderWorker *worker, RenderTarget *target, uint32_t width, uint32_t rowStart, uint32_t rowEnd, uint8_t fmt,
                                  uint32_t ditherRandomSeed, const ShaderLibrary *library);
    // `bytes` is the host image of guest memory at row rowStart of this frame buffer, with the
    // whole words around it readable. Returns the native target's count (0 = nothing).
    uint32_t copyRAMToNativeAndChanges(RenderWorker *worker, FramebufferChange &change, const uint8_t *bytes, uint32_t rowStart,
                                       uint32_t rowCount, uint8_t fmt, bool direct, const ShaderLibrary *library);
    FramebufferChange *readChangeFromStorage(RenderWorker *worker, const FramebufferStorage &storage, FramebufferChangePool &pool, Type type,
                                             uint8_t fmt, uint32_t pairIndex, uint32_t rowStart, uint32_t rowCount,
                                             const ShaderLibrary *library);
    FramebufferChange *readChangeFromBytes(RenderWorker *worker, FramebufferChangePool &pool, Type type, uint8_t fmt, const uint8_t *bytes,
                                           uint32_t rowStart, uint32_t rowCount, const ShaderLibrary *library);
};

struct FramebufferTile {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;
    uint32_t ditherPattern = 0;

    bool valid() const { return top < bottom && left < right; }
    uint64_t hash() const;
    bool operator==(const FramebufferTile &) const = default;
};

struct FramebufferStorage {
    struct Handle {
        uint32_t pairIndex = 0;
        uint32_t address = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    uint32_t usedBytes = 0;
    std::vector<uint8_t> rdramBytes;
    std::vector<Handle> handles;

    void reset();
    // False, with a warning and nothing stored, when the copies would pass 4 GiB.
    bool store(uint32_t pairIndex, uint32_t address, const uint8_t *bytes, uint32_t size);
    const Handle *get(uint32_t pairIndex, uint32_t address) const;
    const uint8_t *getRDRAM(const Handle &handle) const { return rdramBytes.data() + handle.offset; }
};

} // namespace Prism

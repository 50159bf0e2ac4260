/*
 * Moves frame buffer pixels between guest memory, stored copies of it and the native target, and
 * keeps the per-buffer state around those moves. Guest memory is held as byte-swapped 32-bit
 * words, so guest byte A sits at host offset A ^ 3, and both directions swap through the
 * nativeBytes staging buffer. FramebufferStorage keeps guest bytes per pair index, from which a
 * change can later be rebuilt as of an earlier point in the frame.
 */
#include "prism/gpu/framebuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <xxhash.h>

namespace Prism {

namespace {

inline uint32_t byteSwap(uint32_t v) { return __builtin_bswap32(v); }

// Guest bytes [A, A + n) from a host image whose pointer `p` stands at guest address A, into
// console order. The words around A and A + n are readable.
void guestToConsole(const uint8_t *p, uint32_t address, uint8_t *out, uint32_t n) {
    const uint32_t k = address & 3;
    uint32_t i = 0;
    // The index can be negative, because p stands inside a word. With k = 1 the bytes come from
    // p[1], p[0] and p[-1]; the next one starts a whole word at p + 3.
    for (; i < n && ((k + i) & 3) != 0; i++) out[i] = p[int64_t((k + i) ^ 3) - k];
    for (; i + 4 <= n; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        w = byteSwap(w);
        std::memcpy(out + i, &w, 4);
    }
    for (; i < n; i++) out[i] = p[int64_t((k + i) ^ 3) - k];
}

} // namespace

// Widens [start, end) to whole words and clips it to the whole words of guest memory: 5 to 9
// becomes 4 to 12. An empty result or a null base gives false and sets both outputs to 0.
bool RDRAMView::wordRange(uint64_t start, uint64_t end, uint32_t &outStart, uint32_t &outEnd) const {
    const uint64_t limit = size & ~3u;
    start &= ~uint64_t(3);
    end = (end + 3) & ~uint64_t(3);
    if (end > limit) end = limit;
    if (base == nullptr || start >= end) {
        outStart = outEnd = 0;
        return false;
    }
    outStart = uint32_t(start);
    outEnd = uint32_t(end);
    return true;
}

void Framebuffer::discardLastWrite() {
    lastWriteType = Type::None;
    modifiedRect.reset();
}

void Framebuffer::clearChanged() {
    widthChanged = false;
    sizChanged = false;
    rdramChanged = false;
}

void Framebuffer::addDitherPatterns(const std::array<uint32_t, 4> &counts) {
    for (int i = 0; i < 4; i++) ditherPatterns[i] += counts[i];
}

// Returns the pattern with the highest count. The comparison is strict, so a tie goes to the lower
// index, and all-zero counts give 0.
uint32_t Framebuffer::bestDitherPattern() const {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; i++) {
        if (ditherPatterns[i] > ditherPatterns[best]) best = i;
    }
    return best;
}

void Framebuffer::copyNativeToRAM(uint8_t *rdram, uint32_t rdramSize, uint32_t w, uint32_t rowStart, uint32_t rowEnd) {
    if (rowEnd <= rowStart) {
        return;
    }
    const uint64_t rowBytes = imageRowBytes(w);
    const uint64_t address = uint64_t(addressStart) + uint64_t(rowStart) * rowBytes;
    const uint64_t limit = rdramSize & ~3u;
    // RDP addresses reach past guest memory: only the rows that lie wholly inside it are written.
    const uint64_t fitting = rowBytes == 0 || address >= limit ? 0 : std::min<uint64_t>((limit - address) / rowBytes, rowEnd - rowStart);
    const uint64_t n = rowBytes * (rowEnd - rowStart);
    if (fitting < rowEnd - rowStart && n != 0) {
        std::fprintf(stderr, "[Prism] Frame buffer rows %u to %u at 0x%08llX leave guest memory; %llu of them written\n", rowStart, rowEnd - 1,
                     (unsigned long long)address, (unsigned long long)fitting);
    }
    if (fitting == 0) {
        // The read-back still pairs with its encoding, so later copies of this frame buffer stay in order.
        nativeTarget.skipToRAM();
        return;
    }
    const uint64_t bytes = rowBytes * fitting;
    // Sized for the full row range, although fewer rows may fit, because copyToRAM below is asked
    // for all of them. The buffer never shrinks here.
    nativeBytes.resize(std::max<size_t>(nativeBytes.size(), n));
    if (!nativeTarget.copyToRAM(rowStart, rowEnd, w, siz, nativeBytes.data())) {
        return;
    }
    // Byte by byte in guest order at the partial words, whole words in between.
    uint64_t i = 0;
    const uint8_t *src = nativeBytes.data();
    // With an address ending in 2, the first two bytes go to offsets 1 and 0 of that word, and
    // whole words follow from the next one.
    for (; i < bytes && ((address + i) & 3) != 0; i++) rdram[(address + i) ^ 3] = src[i];
    for (; i + 4 <= bytes; i += 4) {
        uint32_t v;
        std::memcpy(&v, src + i, 4);
        v = byteSwap(v);
        std::memcpy(rdram + address + i, &v, 4);
    }
    for (; i < bytes; i++) rdram[(address + i) ^ 3] = src[i];
}

void Framebuffer::copyRenderTargetToNative(RenderWorker *worker, RenderTarget *target, uint32_t w, uint32_t rowStart, uint32_t rowEnd, uint8_t targetFmt,
                                           uint32_t ditherRandomSeed, const ShaderLibrary *library) {
    nativeTarget.copyToNative(worker, target, w, rowStart, rowEnd, siz, targetFmt, bestDitherPattern(), ditherRandomSeed, library);
}

// Converts the guest rows to console order, then hands them to the native target, which records
// them in change. The result is that of copyFromRAM; the readChange methods treat 0 as failure.
// bytes must point at the first row, not at the start of the frame buffer.
uint32_t Framebuffer::copyRAMToNativeAndChanges(RenderWorker *worker, FramebufferChange &change, const uint8_t *bytes, uint32_t rowStart,
                                                uint32_t rowCount, uint8_t changeFmt, bool direct, const ShaderLibrary *library) {
    const uint32_t n = NativeTarget::getNativeSize(width, rowCount, siz);
    if (nativeBytes.size() < n) nativeBytes.resize(n);
    // The full guest address goes along because its low two bits decide how the bytes are swapped.
    guestToConsole(bytes, addressStart + imageRowBytes(width) * rowStart, nativeBytes.data(), n);
    return nativeTarget.copyFromRAM(worker, change, width, rowCount, rowStart, siz, changeFmt, nativeBytes.data(), direct, library);
}

// Rebuilds a change from the newest stored copy made at or before pairIndex. Gives null if there
// is no such copy, if it is too short, or if the pool or the copy yields nothing.
FramebufferChange *Framebuffer::readChangeFromStorage(RenderWorker *worker, const FramebufferStorage &storage, FramebufferChangePool &pool,
                                                      Type type, uint8_t changeFmt, uint32_t pairIndex, uint32_t rowStart,
                                                      uint32_t rowCount, const ShaderLibrary *library) {
    // Copies are stored in whole words: look up the word that holds the row's first byte.
    const uint32_t address = addressStart + imageRowBytes(width) * rowStart;
    const FramebufferStorage::Handle *handle = storage.get(pairIndex, address & ~3u);
    // The bytes skipped inside the first word count too: an address ending in 2 with 100 bytes of
    // pixels needs a copy of 102.
    const uint64_t need = uint64_t(address & 3) + NativeTarget::getNativeSize(width, rowCount, siz);
    if (handle == nullptr || need > handle->size) {
        return nullptr;
    }
    FramebufferChange *change =
        pool.use(worker, type == Type::Depth ? FramebufferChange::Type::Depth : FramebufferChange::Type::Color, width, rowCount,
                 library != nullptr && library->usesHDR);
    if (change == nullptr) {
        return nullptr;
    }
    const uint8_t *bytes = storage.getRDRAM(*handle) + (address & 3);
    return copyRAMToNativeAndChanges(worker, *change, bytes, rowStart, rowCount, changeFmt, true, library) != 0 ? change : nullptr;
}

FramebufferChange *Framebuffer::readChangeFromBytes(RenderWorker *worker, FramebufferChangePool &pool, Type type, uint8_t changeFmt,
                                                    const uint8_t *bytes, uint32_t rowStart, uint32_t rowCount, const ShaderLibrary *library) {
    FramebufferChange *change =
        pool.use(worker, type == Type::Depth ? FramebufferChange::Type::Depth : FramebufferChange::Type::Color, width, rowCount,
                 library != nullptr && library->usesHDR);
    if (change == nullptr) {
        return nullptr;
    }
    return copyRAMToNativeAndChanges(worker, *change, bytes, rowStart, rowCount, changeFmt, true, library) != 0 ? change : nullptr;
}

// Fields are packed one by one into a zeroed block, so struct padding cannot make equal tiles hash
// differently. Bytes 6 and 7 stay zero.
uint64_t FramebufferTile::hash() const {
    uint8_t packed[32] = {};
    const auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) packed[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, address);
    packed[4] = siz;
    packed[5] = fmt;
    put(8, left);
    put(12, top);
    put(16, right);
    put(20, bottom);
    put(24, lineWidth);
    put(28, ditherPattern);
    return XXH3_64bits(packed, sizeof(packed));
}

// The byte buffer keeps its size for the next use; handles taken before this no longer stand for
// anything.
void FramebufferStorage::reset() {
    usedBytes = 0;
    handles.clear();
}

bool FramebufferStorage::store(uint32_t pairIndex, uint32_t address, const uint8_t *bytes, uint32_t size) {
    const uint64_t offset = usedBytes;
    const uint64_t used = offset + size;
    // Handles hold 32-bit offsets, so the total must stay within that range. A refused copy leaves
    // the storage unchanged.
    if (used > UINT32_MAX) {
        std::fprintf(stderr, "[Prism] Frame buffer copy of %u bytes at 0x%08X would pass 4 GiB of stored copies; not stored\n", size,
                     address);
        return false;
    }
    if (rdramBytes.size() < used) {
        // Grows to one and a half times the need: 100 bytes used plus 100 new give 300. Growth can
        // move the data, so pointers into it do not outlast a store, while the offsets in the
        // handles do.
        rdramBytes.resize(std::min<uint64_t>((offset * 3 + uint64_t(size) * 3) / 2, UINT32_MAX));
    }
    if (size > 0) std::memcpy(rdramBytes.data() + offset, bytes, size);
    usedBytes = uint32_t(used);
    handles.push_back({pairIndex, address, uint32_t(offset), size});
    return true;
}

const FramebufferStorage::Handle *FramebufferStorage::get(uint32_t pairIndex, uint32_t address) const {
    // Searched from the newest handle back, so a later store at the same address wins. With copies
    // from pairs 1, 3 and 5, a lookup for pair 4 finds that of 3.
    for (size_t i = handles.size(); i-- > 0;) {
        if (handles[i].address == address && handles[i].pairIndex <= pairIndex) return &handles[i];
    }
    return nullptr;
}

} // namespace Prism

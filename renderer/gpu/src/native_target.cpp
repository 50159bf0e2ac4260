#include "prism/gpu/native_target.h"

#include <algorithm>
#include <cstring>

namespace Prism {

void NativeTarget::fit(uint32_t newWidth, uint32_t rowEnd, uint8_t newSiz) {
    if (newWidth != width || newSiz != siz) {
        bytes.clear();
        rows = 0;
        width = newWidth;
        siz = newSiz;
    }
    if (rowEnd > rows) {
        rows = rowEnd;
        bytes.resize(size_t(getNativeSize(width, 1, siz)) * rows, 0);
    }
}

uint32_t NativeTarget::copyFromRAM(RenderWorker *, FramebufferChange &, uint32_t newWidth, uint32_t rowCount, uint32_t rowStart,
                                   uint8_t newSiz, uint8_t, const uint8_t *nativeBytes, bool direct, const ShaderLibrary *) {
    fit(newWidth, rowStart + rowCount, newSiz);
    const size_t rowBytes = getNativeSize(width, 1, siz);
    uint8_t *held = bytes.data() + rowBytes * rowStart;
    const size_t n = rowBytes * rowCount;
    uint32_t count = 0;
    if (direct) {
        count = width * rowCount;
    } else if (siz == 0) {
        for (size_t i = 0; i < n; i++) {
            count += ((held[i] ^ nativeBytes[i]) & 0xF0) ? 1 : 0;
            count += ((held[i] ^ nativeBytes[i]) & 0x0F) ? 1 : 0;
        }
    } else {
        const size_t pixelBytes = size_t(1) << (siz - 1);
        for (size_t i = 0; i < n; i += pixelBytes) {
            count += std::memcmp(held + i, nativeBytes + i, std::min(pixelBytes, n - i)) != 0 ? 1 : 0;
        }
    }
    if (n > 0) std::memcpy(held, nativeBytes, n);
    return count;
}

void NativeTarget::copyToRAM(uint32_t rowStart, uint32_t rowEnd, uint32_t dstWidth, uint8_t dstSiz, uint8_t *dst) const {
    const size_t rowBytes = getNativeSize(dstWidth, 1, dstSiz);
    for (uint32_t r = rowStart; r < rowEnd; r++) {
        uint8_t *out = dst + rowBytes * (r - rowStart);
        if (dstWidth == width && dstSiz == siz && r < rows) {
            std::memcpy(out, bytes.data() + rowBytes * r, rowBytes);
        } else {
            std::memset(out, 0, rowBytes);
        }
    }
}

void NativeTarget::storeNative(uint32_t rowStart, uint32_t rowCount, uint32_t newWidth, uint8_t newSiz, const uint8_t *nativeBytes) {
    fit(newWidth, rowStart + rowCount, newSiz);
    const size_t rowBytes = getNativeSize(width, 1, siz);
    if (rowBytes * rowCount > 0) std::memcpy(bytes.data() + rowBytes * rowStart, nativeBytes, rowBytes * rowCount);
}

void NativeTarget::resetBufferHistory() {
    bytes.clear();
    rows = 0;
}

} // namespace Prism

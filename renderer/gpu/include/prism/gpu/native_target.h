// Stand-in of the native target: a CPU model of the native-resolution pixels the GPU last wrote
// for one frame buffer, in the console's byte order. It compares incoming RDRAM pixels with
// them and hands them back for writes to RDRAM. The GPU conversion passes replace it together
// with the real render targets.
#pragma once

#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"

#include <cstdint>
#include <vector>

namespace Prism {

struct NativeTarget {
    // Console-order bytes of rows 0 .. rows-1 at the last width and pixel size.
    std::vector<uint8_t> bytes;
    uint32_t width = 0;
    uint32_t rows = 0;
    uint8_t siz = 0;

    static uint32_t getNativeSize(uint32_t width, uint32_t rows, uint8_t siz) { return ((width << siz) >> 1) * rows; }

    // Takes `rowCount` rows of console-order pixels for rows rowStart.. . Direct: every pixel
    // counts; otherwise only the pixels that differ from the held ones. Returns that count.
    uint32_t copyFromRAM(RenderWorker *worker, FramebufferChange &change, uint32_t width, uint32_t rowCount, uint32_t rowStart,
                         uint8_t siz, uint8_t fmt, const uint8_t *nativeBytes, bool direct, const ShaderLibrary *library);
    // Writes rows [rowStart, rowEnd) of the held pixels to dst, console order; unknown rows are 0.
    void copyToRAM(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint8_t siz, uint8_t *dst) const;
    // What a GPU write leaves behind (the GPU conversion's place in the model).
    void storeNative(uint32_t rowStart, uint32_t rowCount, uint32_t width, uint8_t siz, const uint8_t *nativeBytes);
    void resetBufferHistory();

private:
    void fit(uint32_t width, uint32_t rowEnd, uint8_t siz);
};

} // namespace Prism

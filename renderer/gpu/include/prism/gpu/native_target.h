// A frame buffer's pixels at the console's own layout ("native": rows of (width << siz) >> 1
// bytes in the console's byte order), moved between guest memory and the render targets.
// RAM to GPU: the bytes are uploaded, compared with the newest native image the renderer knows
// and decoded into a frame-buffer change. GPU to RAM: rows of a render target are encoded into
// the native layout and read back. The history of native images lives in GPU read buffers and
// always holds whole frame-buffer images (rows from 0), so reads and writes of some rows keep
// the others.
//
// Without a worker (a State that interprets but has no device) the history is kept on the
// host, so RAM reads still count the pixels the CPU changed.
#pragma once

#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "rhi/descriptor_set_base.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

class RenderTarget;

struct FramebufferClearChangesSet : rhi::RenderDescriptorSetBase {
    uint32_t gOutputCount = 0;
    explicit FramebufferClearChangesSet(rhi::RenderDevice *device);
};

struct FramebufferReadChangesSet : rhi::RenderDescriptorSetBase {
    uint32_t gNewInput = 0;
    uint32_t gCurInput = 0;
    uint32_t gOutputCount = 0;
    explicit FramebufferReadChangesSet(rhi::RenderDevice *device);
};

struct FramebufferWriteBufferSet : rhi::RenderDescriptorSetBase {
    uint32_t gOutput = 0;
    explicit FramebufferWriteBufferSet(rhi::RenderDevice *device);
};

class NativeTarget {
  public:
    struct ReadBuffer {
        std::unique_ptr<rhi::RenderBuffer> nativeBuffer;
        // Holds the rows of one RAM read from offset 0; the read programs take them from here.
        std::unique_ptr<rhi::RenderBuffer> nativeUploadBuffer;
        std::unique_ptr<rhi::RenderBufferFormattedView> primaryView;
        std::unique_ptr<rhi::RenderBufferFormattedView> secondaryView;
        std::unique_ptr<rhi::RenderBufferFormattedView> outputView;
        std::unique_ptr<rhi::RenderBufferFormattedView> uploadView;
        std::unique_ptr<FramebufferReadChangesSet> readChangesSet;
        uint32_t bufferSize = 0;
        uint32_t uploadSize = 0;
        uint8_t primaryViewSiz = 0, secondaryViewSiz = 0, outputViewSiz = 0, uploadViewSiz = 0;
    };

    struct WriteBuffer {
        std::unique_ptr<FramebufferWriteBufferSet> writeSet;
        std::unique_ptr<rhi::RenderBuffer> readbackBuffer;
        uint32_t bufferSize = 0;
    };

    std::unique_ptr<rhi::RenderBuffer> changeCountBuffer;
    std::unique_ptr<rhi::RenderBuffer> changeCountReadback;
    std::unique_ptr<FramebufferClearChangesSet> changeCountSet;
    std::vector<ReadBuffer> readBuffers;
    std::vector<WriteBuffer> writeBuffers;
    uint32_t readBufferCount = 0;
    uint32_t writeBufferCount = 0;
    uint32_t writeBufferReadIndex = 0;
    // The host history of a target without a device (see above).
    std::vector<uint8_t> hostImage;
    uint32_t hostWidth = 0;
    uint8_t hostSiz = 0;
    bool hostImageValid = false;

    NativeTarget() = default;
    ~NativeTarget();
    NativeTarget(NativeTarget &&) = default;
    NativeTarget &operator=(NativeTarget &&) = default;

    static uint32_t getNativeSize(uint32_t width, uint32_t rows, uint8_t siz) { return ((width << siz) >> 1) * rows; }
    static rhi::RenderFormat getBufferFormat(uint8_t siz);

    // Takes rowCount rows of native pixels for rows rowStart.. of the image and decodes them into
    // `change` (row 0 of the change is rowStart). Compares with the newest native image when one
    // exists, `forceFull` is off and the rows start at 0; returns the changed pixels then
    // (submitting and waiting on the worker in the middle), else width x rowCount.
    uint32_t copyFromRAM(RenderWorker *worker, FramebufferChange &change, uint32_t width, uint32_t rowCount, uint32_t rowStart, uint8_t siz,
                         uint8_t fmt, const uint8_t *data, bool forceFull, const ShaderLibrary *library);
    // Records the encoding of rows [rowStart, rowEnd) of the target and their read-back. Every
    // call is followed, after the worker's list ran, by one copyToRAM of the same rows in order.
    void copyToNative(RenderWorker *worker, RenderTarget *target, uint32_t width, uint32_t rowStart, uint32_t rowEnd, uint8_t siz, uint8_t fmt,
                      uint32_t ditherPattern, uint32_t ditherRandomSeed, const ShaderLibrary *library);
    // Rows [rowStart, rowEnd) of the next read-back (or, without one, of the host image; rows it
    // lacks are 0) to dst, which is the first of those rows. False, dst untouched, when the
    // read-back holds nothing (its target was empty).
    bool copyToRAM(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint8_t siz, uint8_t *dst);
    // Passes over the next read-back without reading it.
    void skipToRAM();
    // What a GPU write leaves behind, for a target without a device.
    void storeNative(uint32_t rowStart, uint32_t rowCount, uint32_t width, uint8_t siz, const uint8_t *nativeBytes);
    // Starts a frame: the newest image becomes the only one; write buffers are counted again.
    void resetBufferHistory();
    void createReadBuffer(RenderWorker *worker, ReadBuffer &readBuffer, uint32_t size);

  private:
    uint32_t copyFromRAMOnHost(uint32_t width, uint32_t rowCount, uint32_t rowStart, uint8_t siz, const uint8_t *data, bool forceFull);
    void fitHostImage(uint32_t width, uint32_t rowEnd, uint8_t siz);
};

} // namespace Prism

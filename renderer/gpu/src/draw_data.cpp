/*
 * Grows a computed GPU buffer when it is too small, leaving a large enough one alone.
 */
#include "prism/gpu/draw_data.h"

namespace Prism {

void updateOutputBuffer(RenderWorker *worker, ComputedBuffer &buffer, uint64_t requiredSize, uint32_t bufferFlags) {
    if (buffer.allocatedSize >= requiredSize) {
        return;
    }
    // Half as much again, rounded up to 256: 1000 becomes 1500, then 1536.
    buffer.allocatedSize = (requiredSize * 3 / 2 + 255) / 256 * 256;
    buffer.buffer.reset();
    if (worker != nullptr) {
        buffer.buffer = worker->device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(
            buffer.allocatedSize, bufferFlags | rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::UNORDERED_ACCESS));
    }
    // The old contents are gone, so nothing counts as computed.
    buffer.computedSize = 0;
}

} // namespace Prism

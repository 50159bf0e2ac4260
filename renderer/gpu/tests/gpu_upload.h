// Synchronous uploads for tests and benchmarks: GPU buffers and textures filled from host data.
#pragma once

#include "prism/gpu/render_worker.h"
#include "rhi/rhi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace prism_test {

// A GPU-local buffer holding `bytes` (zero-filled past the data), usable as storage, formatted,
// constant and vertex buffer. Null when the device refuses it.
inline std::unique_ptr<rhi::RenderBuffer> uploadBuffer(rhi::RenderDevice *device, Prism::RenderWorker *worker, const void *data, size_t bytes, size_t size = 0) {
    // The default size of 0 means exactly `bytes`, and a smaller size is raised to it, so the
    // memcpy cannot overrun. With bytes = 10 and size = 64, the last 54 bytes are zero.
    size = std::max(size, bytes);
    auto b = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(size, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::FORMATTED |
                                                                                 rhi::RenderBufferFlag::UNORDERED_ACCESS | rhi::RenderBufferFlag::CONSTANT |
                                                                                 rhi::RenderBufferFlag::VERTEX));
    auto upload = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(size));
    // Checked before anything is recorded, so a refused buffer leaves the worker's command list
    // untouched.
    if (!b || !upload) return nullptr;
    memset(upload->map(), 0, size);
    // Data may be null when bytes is 0; memcpy must not be given a null pointer even for a zero
    // length.
    if (bytes > 0) memcpy(upload->map(), data, bytes);
    // Declared after the staging buffer, so it is destroyed first: the recorded copy is run while
    // its source still exists.
    Prism::RenderWorkerExecution exec(worker);
    worker->commandList->copyBuffer(b.get(), upload.get());
    // Covers all stages, so whichever stage uses the buffer next sees the copied data.
    worker->commandList->barriers(rhi::RenderBarrierStage::ALL, rhi::RenderBufferBarrier::Write(b.get()));
    return b;
}

// A texture with the given texels (zeros when null), left in `layout`.
inline std::unique_ptr<rhi::RenderTexture> uploadTexture(rhi::RenderDevice *device, Prism::RenderWorker *worker, uint32_t w, uint32_t h, rhi::RenderFormat format,
                                                         const void *texels, rhi::RenderTextureLayout layout, uint32_t flags = rhi::RenderTextureFlag::NONE,
                                                         bool oneDimensional = false) {
    // A one-dimensional texture ignores h here, but the byte count and copy box below still use
    // it, so pass h = 1.
    auto desc = oneDimensional ? rhi::RenderTextureDesc::Texture1D(w, 1, format, flags) : rhi::RenderTextureDesc::Texture2D(w, h, 1, format, flags);
    auto t = device->createTexture(desc);
    // Widened to size_t before multiplying, so large sizes do not wrap at 32 bits. Texels must
    // supply this many bytes in tightly packed rows: 4 x 4 at 4 bytes each is 64.
    const size_t bytes = size_t(w) * h * rhi::RenderFormatSize(format);
    auto upload = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(bytes));
    if (!t || !upload) return nullptr;
    if (texels) memcpy(upload->map(), texels, bytes);
    else memset(upload->map(), 0, bytes);
    Prism::RenderWorkerExecution exec(worker);
    // The texture must be in the copy destination layout before the copy; its old contents do not
    // matter since the whole image is overwritten.
    worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{t.get(), rhi::RenderTextureLayout::COPY_DEST});
    rhi::RenderTextureCopyLocation loc;
    loc.texture = t.get();
    loc.buffer = upload.get();
    worker->commandList->copyBufferToTexture(loc, rhi::RenderBox{0, 0, 0, w, h, 1});
    worker->commandList->barriers(rhi::RenderBarrierStage::ALL, rhi::RenderTextureBarrier{t.get(), layout});
    return t;
}

// The texels of a texture (restored to its layout afterwards).
inline std::vector<uint8_t> readTexture(rhi::RenderDevice *device, Prism::RenderWorker *worker, rhi::RenderTexture *t, uint32_t w, uint32_t h, uint32_t texelBytes) {
    // The caller's texelBytes must match the texture's format, as it sizes both the readback
    // buffer and the result.
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(size_t(w) * h * texelBytes));
    {
        // Read before the barrier to COPY_SOURCE is recorded, so it is the caller's layout that
        // gets restored after the copy.
        const rhi::RenderTextureLayout previous = t->getLayout();
        // The inner block ends this object's life, and with it the GPU work, before the readback
        // buffer is mapped below.
        Prism::RenderWorkerExecution exec(worker);
        worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{t, rhi::RenderTextureLayout::COPY_SOURCE});
        rhi::RenderTextureCopyLocation loc;
        loc.texture = t;
        loc.buffer = readback.get();
        worker->commandList->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, w, h, 1});
        worker->commandList->barriers(rhi::RenderBarrierStage::ALL, rhi::RenderTextureBarrier{t, previous});
        worker->commandList->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    }
    std::vector<uint8_t> out(size_t(w) * h * texelBytes);
    memcpy(out.data(), readback->map(), out.size());
    return out;
}

// The first `bytes` bytes of a GPU buffer.
inline std::vector<uint8_t> readBuffer(rhi::RenderDevice *device, Prism::RenderWorker *worker, rhi::RenderBuffer *buffer, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    // An empty request returns early, without creating a zero-sized buffer or using the worker.
    if (bytes == 0) return out;
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(bytes));
    {
        Prism::RenderWorkerExecution exec(worker);
        worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderBufferBarrier::Read(buffer));
        // Copies just the requested range from offset 0, so bytes may be less than the buffer's
        // size but must not exceed it.
        worker->commandList->copyBufferRegion({readback.get(), 0}, {buffer, 0}, bytes);
        worker->commandList->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    }
    // Reached after the block above has closed, when the copy has finished and the host barrier
    // has made its result readable.
    memcpy(out.data(), readback->map(), bytes);
    return out;
}

} // namespace prism_test

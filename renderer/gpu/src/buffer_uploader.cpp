/*
 * Copies CPU data into GPU buffers in two stages: a background thread fills mapped upload buffers
 * while the caller records the barriers and copies that move the same ranges into default buffers.
 * submit sizes the buffers on the calling thread, so recording can begin as soon as it returns.
 * wait then blocks until the thread has finished, and must come before the recorded commands
 * execute and before the next submit. The list, shared by both threads, stays unchanged between
 * submits.
 */
#include "prism/gpu/buffer_uploader.h"

#include "prism/common/thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Prism {

BufferPair::~BufferPair() {
    // The views were created from defaultBuffer, so they go before it.
    formattedViews.clear();
    defaultBuffer.reset();
    uploadBuffer.reset();
}

// Half as much again as needed, at least 256 bytes, rounded up to a multiple of 256, so slow
// growth does not reallocate each time. 1000 bytes give 1500, then 1536; 0 gives 256.
uint64_t BufferUploader::allocationSizeFor(uint64_t needed) {
    const uint64_t size = std::max<uint64_t>(256, (3 * needed) / 2);
    return (size + 255) / 256 * 256;
}

BufferUploader::BufferUploader(rhi::RenderDevice *device_) : device(device_) {
    threadRunning = true;
    uploadPending = false;
    thread = std::thread(&BufferUploader::threadLoop, this);
}

BufferUploader::~BufferUploader() {
    {
        std::lock_guard lock(uploadMutex);
        // Changed under the mutex so the thread cannot test its condition, miss the notification
        // and then sleep for good. A list still pending at this point is not copied.
        threadRunning = false;
    }
    uploadCondition.notify_all();
    if (thread.joinable()) thread.join();
    uploads.clear();
}

void BufferUploader::submit(RenderWorker *worker, const std::vector<Upload> &list) {
    {
        std::unique_lock lock(uploadMutex);
        if (awaitingWait) {
            // A second list before the first was waited for would replace it uncopied.
            fprintf(stderr, "[TEZO/Prism] BufferUploader::submit called again before wait(): the previous uploads would be lost\n");
            abort();
        }
        // Copies the entries but not the bytes they point to: the caller's data must stay alive
        // and unchanged until wait returns.
        uploads = list;
        // Runs with the mutex held and before uploadPending is set, so the thread never sees a
        // pair whose buffers are being replaced.
        updateResources(worker, uploads);
        awaitingWait = true;
        uploadPending = true;
    }
    uploadCondition.notify_all();
}

void BufferUploader::updateResources(RenderWorker *worker, std::vector<Upload> &list) {
    for (Upload &upload : list) {
        BufferPair *pair = upload.bufferPair;
        if (pair == nullptr) continue;
        const uint64_t needed = uint64_t(upload.end) * upload.stride;
        // An existing buffer is kept if it is large enough or there is nothing to upload. A pair
        // with no buffer gets one even for an invalid upload, so there is something to bind.
        if (pair->defaultBuffer && (!upload.valid() || pair->allocatedSize >= needed)) continue;

        pair->formattedViews.clear();
        const uint64_t size = allocationSizeFor(needed);
        auto newUpload = worker->device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(size));
        auto newDefault = worker->device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(size, upload.bufferFlags));
        pair->uploadBuffer = std::move(newUpload);
        pair->defaultBuffer = std::move(newDefault);
        if (!pair->uploadBuffer || !pair->defaultBuffer) {
            // Out of memory: leave the pair empty so nothing is copied into or bound from it.
            fprintf(stderr, "[TEZO/Prism] Unable to create upload buffers of %llu bytes.\n", static_cast<unsigned long long>(size));
            pair->uploadBuffer.reset();
            pair->defaultBuffer.reset();
            pair->allocatedSize = 0;
            upload.data = nullptr;
            continue;
        }
        pair->allocatedSize = size;
        pair->formattedViews.reserve(upload.formats.size());
        for (rhi::RenderFormat format : upload.formats) pair->formattedViews.push_back(pair->defaultBuffer->createBufferFormattedView(format));
        // New buffers are empty: the whole range is copied, whatever the caller asked for.
        upload.begin = 0;
    }
}

void BufferUploader::threadLoop() {
    Thread::setCurrentThreadName("Prism Buffer");
    while (threadRunning) {
        std::unique_lock lock(uploadMutex);
        // The lock taken here is held until the end of the iteration, so a submit arriving during
        // the copy blocks until it is done.
        uploadCondition.wait(lock, [this] { return !threadRunning || uploadPending; });
        if (threadRunning) {
            for (const Upload &upload : uploads) threadUpload(upload);
        }
        {
            std::lock_guard pendingLock(pendingMutex);
            // Cleared on shutdown too, so that a waiter is released even though nothing was
            // copied.
            uploadPending = false;
        }
        pendingCondition.notify_all();
    }
}

void BufferUploader::threadUpload(const Upload &upload) {
    if (!upload.valid() || upload.bufferPair == nullptr || !upload.bufferPair->uploadBuffer) return;
    auto *mapped = static_cast<uint8_t *>(upload.bufferPair->uploadBuffer->map());
    if (mapped == nullptr) return;
    // The offset applies to source and destination alike, so data points at element 0, not at
    // begin. With begin 10, end 14 and stride 16, 64 bytes are copied from offset 160 to offset
    // 160.
    const size_t offset = upload.begin * upload.stride;
    const size_t bytes = (upload.end - upload.begin) * upload.stride;
    memcpy(mapped + offset, static_cast<const uint8_t *>(upload.data) + offset, bytes);
    const rhi::RenderRange written{offset, offset + bytes};
    upload.bufferPair->uploadBuffer->unmap(0, &written);
}

void BufferUploader::wait() {
    std::unique_lock lock(pendingMutex);
    pendingCondition.wait(lock, [this] { return !uploadPending; });
    // The thread takes uploadMutex and then pendingMutex. Holding pendingMutex while taking
    // uploadMutex here would reverse that order and could deadlock.
    lock.unlock();
    std::lock_guard uploadLock(uploadMutex);
    awaitingWait = false;
}

namespace {

// Shared by the three recording passes so that they pick the same uploads and each copy has its
// barrier on both sides. Pairs whose allocation failed drop out here.
bool recordable(const BufferUploader::Upload &upload) {
    return upload.valid() && upload.bufferPair != nullptr && upload.bufferPair->defaultBuffer && upload.bufferPair->uploadBuffer;
}

} // namespace

void BufferUploader::commandListBeforeBarriers(RenderWorker *worker) {
    // Kept per thread so its capacity is reused from one call to the next; hence the clear.
    thread_local std::vector<rhi::RenderBufferBarrier> barriers;
    barriers.clear();
    for (const Upload &upload : uploads) {
        if (recordable(upload)) barriers.push_back(rhi::RenderBufferBarrier::Write(upload.bufferPair->defaultBuffer.get()));
    }
    if (!barriers.empty()) worker->commandList->barriers(rhi::RenderBarrierStage::COPY, barriers);
}

void BufferUploader::commandListCopyResources(RenderWorker *worker) {
    for (const Upload &upload : uploads) {
        if (!recordable(upload)) continue;
        // Widened to 64 bits before multiplying, so large buffers do not overflow. The offsets
        // match those threadUpload writes, and the upload bytes need only be there when the
        // commands execute.
        const uint64_t offset = uint64_t(upload.begin) * upload.stride;
        worker->commandList->copyBufferRegion({upload.bufferPair->defaultBuffer.get(), offset}, {upload.bufferPair->uploadBuffer.get(), offset},
                                              uint64_t(upload.end - upload.begin) * upload.stride);
    }
}

void BufferUploader::commandListAfterBarriers(RenderWorker *worker) {
    thread_local std::vector<rhi::RenderBufferBarrier> barriers;
    barriers.clear();
    for (const Upload &upload : uploads) {
        if (recordable(upload)) barriers.push_back(rhi::RenderBufferBarrier::Read(upload.bufferPair->defaultBuffer.get()));
    }
    // Makes the copied data readable to every later stage, so this has to be recorded after the
    // copies and before the first use.
    if (!barriers.empty()) worker->commandList->barriers(rhi::RenderBarrierStage::ALL, barriers);
}

} // namespace Prism

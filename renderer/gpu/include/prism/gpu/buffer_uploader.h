// Moves CPU-built arrays into GPU buffers. The uploader's own thread copies into host-visible
// upload buffers while the caller keeps recording; the caller records the barriers and copies
// into GPU-local buffers, then waits for the thread before it submits.
//
// Calling order for one batch: submit (possibly on several uploaders), then on the list being
// recorded commandListBeforeBarriers / commandListCopyResources / commandListAfterBarriers of
// every uploader, then wait() on every uploader, then end and submit the list. Source arrays stay
// unchanged until wait() returns; a batch is waited for before the next submit.
#pragma once

#include "prism/gpu/render_worker.h"
#include "rhi/rhi.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Prism {

struct BufferPair {
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
    std::unique_ptr<rhi::RenderBuffer> defaultBuffer;
    std::vector<std::unique_ptr<rhi::RenderBufferFormattedView>> formattedViews;
    uint64_t allocatedSize = 0;

    BufferPair() = default;
    ~BufferPair();
    BufferPair(BufferPair &&) = default;
    BufferPair &operator=(BufferPair &&) = default;
};

struct BufferUploader {
    struct Upload {
        const void *data = nullptr;
        size_t begin = 0;
        size_t end = 0; // one past the last element; also the element count the GPU buffer must hold
        size_t stride = 0;
        uint32_t bufferFlags = 0;
        std::vector<rhi::RenderFormat> formats;
        BufferPair *bufferPair = nullptr;

        bool valid() const { return data != nullptr && begin < end; }
    };

    // Size both buffers of a pair get for `needed` bytes: 1.5x, at least 256, in steps of 256.
    static uint64_t allocationSizeFor(uint64_t needed);

    std::thread thread;
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> uploadPending{false};
    std::mutex uploadMutex;
    std::mutex pendingMutex;
    std::condition_variable uploadCondition;
    std::condition_variable pendingCondition;
    rhi::RenderDevice *device = nullptr;
    std::vector<Upload> uploads;
    // Set by submit, cleared by wait: the callers' rule that a batch is waited for (hence copied)
    // before the next submit, which would otherwise replace a list that was never copied.
    bool awaitingWait = false;

    explicit BufferUploader(rhi::RenderDevice *device);
    ~BufferUploader();
    BufferUploader(const BufferUploader &) = delete;
    BufferUploader &operator=(const BufferUploader &) = delete;

    void submit(RenderWorker *worker, const std::vector<Upload> &uploads);
    void wait();
    void commandListBeforeBarriers(RenderWorker *worker);
    void commandListCopyResources(RenderWorker *worker);
    void commandListAfterBarriers(RenderWorker *worker);

  private:
    void updateResources(RenderWorker *worker, std::vector<Upload> &uploads);
    void threadLoop();
    void threadUpload(const Upload &upload);
};

} // namespace Prism

// Presentation requests from the screen update (Gfx Thread) to the "Prism Present" thread, which
// shows the image the video interface points at on the window's swap chain: the tracked frame
// buffer's render target, or a copy of the shown bytes from guest memory. Requests sit in a ring
// of four; one that is stale when the thread reaches it is dropped, its id still published.
#pragma once

#include "prism/common/single_producer_ring.h"
#include "prism/common/timer.h"
#include "prism/common/user_configuration.h"
#include "prism/gpu/framebuffer.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/framebuffer_operation.h"
#include "prism/gpu/vi.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/interpreter/inspector.h"
#include "rhi/rhi.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Prism {

class RenderTarget;

struct ApplicationWindow;
struct RenderWorker;
struct SharedQueueResources;
struct ShaderLibrary;
struct WorkloadQueue;

// Told by a present thread after each swap-chain image it shows: the queue's count so far and
// the swap chain's size. One process-wide observer, like the render hooks; none by default.
using PresentObserver = void (*)(uint64_t drawnCount, uint32_t width, uint32_t height);
void SetPresentObserver(PresentObserver observer);

struct Present {
    VI vi;
    // Guest memory under the shown image in host word order, from the word that holds its first
    // byte (fbAddress & ~3) to the word that holds its last; bytes past guest memory are zero.
    std::vector<uint8_t> fbBytes;
    std::vector<FramebufferOperation> framebufferOperations;
    uint32_t debuggerFramebufferAddress = 0;
    bool debuggerFramebufferSet = false;
    // Shows the slot written last again.
    bool repeat = false;
    uint64_t presentId = 0;
    uint64_t workloadId = 0;
};

class PresentQueue {
  public:
    static constexpr uint32_t PresentCount = 4;

    struct External {
        ApplicationWindow *appWindow = nullptr;
        rhi::RenderDevice *device = nullptr;
        rhi::RenderSwapChain *swapChain = nullptr;
        RenderWorker *presentGraphicsWorker = nullptr;
        // Null: requests are not held back for their workload.
        WorkloadQueue *workloadQueue = nullptr;
        SharedQueueResources *sharedResources = nullptr;
        const ShaderLibrary *shaderLibrary = nullptr;
        UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI(4);
    };

    External external;
    std::array<Present, PresentCount> presents;
    std::atomic<bool> presentThreadRunning{false};
    // A slot in [barrier, write) belongs to the present thread.
    SingleProducerRing cursors{PresentCount, 0, presentThreadRunning};
    uint64_t presentId = 0;
    std::mutex presentIdMutex;
    std::condition_variable presentIdCondition;
    std::thread presentThread;
    // Held by the present thread for each request it handles.
    std::mutex presentMutex;
    // The developer interface F1 opens in developer mode; guarded by inspectorMutex.
    std::recursive_mutex inspectorMutex;
    std::unique_ptr<Inspector> inspector;
    std::mutex operationsMutex;
    Framebuffer ramFramebuffer;
    FramebufferChangePool ramChangePool;
    // The shown frame buffer's target with the rows below what the frame drew, from guest memory;
    // only the present thread touches it.
    std::unique_ptr<RenderTarget> extendedTarget;
    FramebufferChangePool operationsChangePool;
    // Developer switch: always show the guest-memory copy.
    std::atomic<bool> presentFromRAM{false};
    std::vector<std::unique_ptr<rhi::RenderFramebuffer>> swapChainFramebuffers;
    std::unique_ptr<rhi::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> releaseSemaphores;
    std::unique_ptr<VIRenderer> viRenderer;
    ProfilingTimer presentTimer{120};
    TimePoint lastPresentTime{};
    bool lastPresentTimeSet = false;
    // Only the present thread touches it.
    VIHistory viHistory;
    bool presentWaitSupported = false;
    // Swap-chain images presented, and requests handled without drawing (read by tests and tools).
    std::atomic<uint64_t> drawnCount{0};
    std::atomic<uint64_t> droppedCount{0};

    PresentQueue() = default;
    // Stops the thread first.
    ~PresentQueue();
    PresentQueue(const PresentQueue &) = delete;
    PresentQueue &operator=(const PresentQueue &) = delete;

    void setup(const External &external);
    // Ends the thread and joins it; every waiter on a present id or on interpolation progress is
    // released. Safe to call twice.
    void stop();
    void reset();
    uint32_t previousWriteCursor() const { return cursors.previousWrite(); }
    // The slot the producer fills next.
    Present &current() { return presents[cursors.write]; }
    Present &previous() { return presents[previousWriteCursor()]; }
    // Hands the slot at the write cursor over; spins while the ring is full.
    void advanceToNextPresent();
    void repeatLastPresent();
    // Returns once the request in hand (if any) is finished.
    void waitForIdle();
    // Returns once the request with this id was handled (drawn or dropped) or the queue stopped.
    void waitForPresentId(uint64_t id);
    uint64_t lastPresentId();
    bool running() const { return presentThreadRunning.load(); }

  private:
    void notifyPresentId(const Present &present);
    void skipInterpolation();
    void threadLoop();
    void threadPresent(const Present &present, bool &swapChainValid);
    // `framebufferRows`: the native rows the shown frame buffer covers.
    RenderTarget *threadExtendWithRowsFromRAM(RenderTarget *source, uint32_t framebufferRows, const Present &present, uint32_t address, uint8_t siz,
                                              VI::Size viSize);
    // Applies a request's CPU writes to the shared frame-buffer targets.
    void threadPerformOperations(const Present &present, pmath::float2 resolutionScale);
    void threadAdvanceBarrier();
    void publishDisplayRefreshRate(uint32_t swapChainRate);
};

} // namespace Prism

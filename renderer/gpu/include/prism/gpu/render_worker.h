// The unit of GPU recording and submission: one queue, its single command list and a fence.
// A worker is driven by one thread at a time and takes no lock itself.
#pragma once

#include "rhi/rhi.h"

#include <memory>
#include <string>

namespace Prism {

struct RenderWorker {
    rhi::RenderDevice *device = nullptr;
    std::string name;
    std::unique_ptr<rhi::RenderCommandQueue> commandQueue;
    std::unique_ptr<rhi::RenderCommandList> commandList;
    std::unique_ptr<rhi::RenderCommandFence> commandFence;

    RenderWorker(rhi::RenderDevice *device, const std::string &name, rhi::RenderCommandListType commandListType);
    ~RenderWorker();
    RenderWorker(const RenderWorker &) = delete;
    RenderWorker &operator=(const RenderWorker &) = delete;

    // False when the device could not create the queue, list or fence; such a worker must not be used.
    bool isValid() const { return commandQueue && commandList && commandFence; }
    // Submits the (ended) list and has the fence signalled; does not wait.
    rhi::RenderCommandStatus execute();
    // The same, waiting on and signalling the given semaphores (either may be null); the fence
    // is signalled only when asked.
    rhi::RenderCommandStatus execute(rhi::RenderCommandSemaphore *waitSemaphore, rhi::RenderCommandSemaphore *signalSemaphore, bool signalFence);
    // Waits for the last execute(); leaves the fence ready for the next one. Returns at once when
    // that submission failed.
    rhi::RenderCommandStatus wait();
};

// Called when a submission or a wait finds the device lost: the program ends the run there, as
// it does when the renderer cannot be set up. Without a handler the status is only returned.
// The handler runs once, on the first thread that meets the loss; setting a handler arms it again.
void setDeviceLostHandler(void (*handler)());

// Scope guard of one synchronous submission: begins the list now; ends, submits and waits at scope exit.
struct RenderWorkerExecution {
    RenderWorker *worker = nullptr;

    explicit RenderWorkerExecution(RenderWorker *worker);
    ~RenderWorkerExecution();
    RenderWorkerExecution(const RenderWorkerExecution &) = delete;
    RenderWorkerExecution &operator=(const RenderWorkerExecution &) = delete;
};

} // namespace Prism

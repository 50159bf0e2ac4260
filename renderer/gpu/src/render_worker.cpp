/*
 * Owns one command queue, list and fence per worker, submits the list and waits for it on the CPU.
 * Submissions and waits pass their status through one check, which reports a lost device to a
 * process-wide handler. RenderWorkerExecution wraps this as a scope: recording begins in its
 * constructor and the work is finished when it ends.
 */
#include "prism/gpu/render_worker.h"

#include <atomic>

namespace Prism {

RenderWorker::RenderWorker(rhi::RenderDevice *device_, const std::string &name_, rhi::RenderCommandListType commandListType)
    : device(device_), name(name_) {
    commandQueue = device->createCommandQueue(commandListType);
    if (commandQueue) commandList = commandQueue->createCommandList(commandListType);
    commandFence = device->createCommandFence();
}

RenderWorker::~RenderWorker() {
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

namespace {

std::atomic<void (*)()> deviceLostHandler{nullptr};
// Every worker of the device meets the loss (the render and present threads at once): the run
// ends once, by the first of them.
std::atomic<bool> deviceLostReported{false};

rhi::RenderCommandStatus checked(rhi::RenderCommandStatus status) {
    // exchange returns the previous value, so of two threads meeting the loss together just one
    // sees false and calls the handler.
    if (status == rhi::RenderCommandStatus::DEVICE_LOST && !deviceLostReported.exchange(true)) {
        if (void (*handler)() = deviceLostHandler.load()) handler();
    }
    return status;
}

} // namespace

void setDeviceLostHandler(void (*handler)()) {
    // The handler goes in before the flag is cleared; the other way round, a loss in between could
    // be reported to the old handler.
    deviceLostHandler.store(handler);
    deviceLostReported.store(false);
}

rhi::RenderCommandStatus RenderWorker::execute() {
    return checked(commandQueue->executeCommandLists(commandList.get(), commandFence.get()));
}

rhi::RenderCommandStatus RenderWorker::execute(rhi::RenderCommandSemaphore *waitSemaphore, rhi::RenderCommandSemaphore *signalSemaphore, bool signalFence) {
    const rhi::RenderCommandList *list = commandList.get();
    return checked(commandQueue->executeCommandLists(&list, 1, waitSemaphore ? &waitSemaphore : nullptr, waitSemaphore ? 1 : 0,
                                                     signalSemaphore ? &signalSemaphore : nullptr, signalSemaphore ? 1 : 0,
                                                     signalFence ? commandFence.get() : nullptr));
}

rhi::RenderCommandStatus RenderWorker::wait() { return checked(commandQueue->waitForCommandFence(commandFence.get())); }

RenderWorkerExecution::RenderWorkerExecution(RenderWorker *worker_) : worker(worker_) { worker->commandList->begin(); }

// Blocks until the GPU has signalled the fence.
RenderWorkerExecution::~RenderWorkerExecution() {
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

} // namespace Prism

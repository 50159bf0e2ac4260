#include "prism/gpu/render_worker.h"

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

void RenderWorker::execute() { commandQueue->executeCommandLists(commandList.get(), commandFence.get()); }

void RenderWorker::wait() { commandQueue->waitForCommandFence(commandFence.get()); }

RenderWorkerExecution::RenderWorkerExecution(RenderWorker *worker_) : worker(worker_) { worker->commandList->begin(); }

RenderWorkerExecution::~RenderWorkerExecution() {
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

} // namespace Prism

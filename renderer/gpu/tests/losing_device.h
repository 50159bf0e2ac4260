// A device that is lost at a chosen submission: from then on every submission and every fence
// wait on any of its queues reports DEVICE_LOST, as a driver does once the device is gone.
#pragma once

#include "forwarding_device.h"

#include <atomic>

namespace prism_test {

class LosingDevice : public ForwardingDevice {
  public:
    // The submission (counted from 0 over all its queues) that finds the device lost.
    LosingDevice(rhi::RenderDevice *inner_, uint32_t lostAtSubmission_) : ForwardingDevice(inner_), lostAtSubmission(lostAtSubmission_) {}

    std::unique_ptr<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType t) override {
        return wrap(inner->createCommandQueue(t));
    }
    // A queue of the real device (one a program made already) that is lost with this device.
    std::unique_ptr<rhi::RenderCommandQueue> wrap(std::unique_ptr<rhi::RenderCommandQueue> queue) {
        if (!queue) return nullptr;
        return std::make_unique<Queue>(this, std::move(queue));
    }

    bool lost() const { return isLost.load(); }
    uint32_t submissions() const { return submitted.load(); }

  private:
    class Queue : public rhi::RenderCommandQueue {
      public:
        Queue(LosingDevice *device_, std::unique_ptr<rhi::RenderCommandQueue> inner_) : device(device_), inner(std::move(inner_)) {}
        std::unique_ptr<rhi::RenderCommandList> createCommandList(rhi::RenderCommandListType t) override { return inner->createCommandList(t); }
        std::unique_ptr<rhi::RenderSwapChain> createSwapChain(rhi::RenderWindow w, uint32_t n, rhi::RenderFormat f, uint32_t latency) override {
            return inner->createSwapChain(w, n, f, latency);
        }
        rhi::RenderCommandStatus executeCommandLists(const rhi::RenderCommandList **lists, uint32_t listCount, rhi::RenderCommandSemaphore **waits,
                                                     uint32_t waitCount, rhi::RenderCommandSemaphore **signals, uint32_t signalCount,
                                                     rhi::RenderCommandFence *fence) override {
            if (device->submitted.fetch_add(1) >= device->lostAtSubmission) device->isLost.store(true);
            if (device->isLost.load()) return rhi::RenderCommandStatus::DEVICE_LOST;
            return inner->executeCommandLists(lists, listCount, waits, waitCount, signals, signalCount, fence);
        }
        rhi::RenderCommandStatus waitForCommandFence(rhi::RenderCommandFence *fence) override {
            // Work submitted before the loss still finishes on the real device; only then is the loss reported.
            rhi::RenderCommandStatus status = inner->waitForCommandFence(fence);
            return device->isLost.load() ? rhi::RenderCommandStatus::DEVICE_LOST : status;
        }

      private:
        LosingDevice *device;
        std::unique_ptr<rhi::RenderCommandQueue> inner;
    };

    const uint32_t lostAtSubmission;
    std::atomic<uint32_t> submitted{0};
    std::atomic<bool> isLost{false};
};

} // namespace prism_test

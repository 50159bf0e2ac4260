// The screen update: on every retrace, decide whether the picture changed, copy the shown frame
// buffer out of guest memory into a present, re-upload a GPU frame buffer the CPU overwrote, and
// count retraces between changes to find the game's own frame rate.
#include "prism/interpreter/state.h"

#include "prism/gpu/render_worker.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/workload_queue.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

// Host image of guest memory from the word holding `address` for `bytes` bytes, whole words;
// what lies past guest memory reads as zero.
void copyShownBytes(const GuestMemory &memory, uint32_t address, uint64_t bytes, std::vector<uint8_t> &out) {
    const uint64_t start = address & ~3u;
    const uint64_t end = (uint64_t(address) + bytes + 3) & ~uint64_t(3);
    out.assign(size_t(end - start), 0);
    const uint64_t limit = memory.bytes();
    if (start < limit) {
        std::memcpy(out.data(), memory.data() + start, size_t(std::min(end, limit) - start));
    }
}

} // namespace

void State::advancePresent(Present &present, bool paused) {
    present.presentId = ++presentId;
    present.repeat = paused;
    present.workloadId = workloadId;
    // The debugger's frame-buffer pick exists only with the developer tools, which this renderer
    // does not open.
    present.debuggerFramebufferSet = false;
    present.debuggerFramebufferAddress = 0;
}

void State::updateScreen(const VI &vi, bool earlyPresent) {
    PresentQueue &queue = presentQueue();
    // Paused by the debugger: the last workload and present are shown again under new ids, once
    // both queues are done with them.
    if (debuggerInspector.paused && !earlyPresent) {
        WorkloadQueue &workloads = workloadQueue();
        workloads.waitForWorkloadId(workloadId);
        queue.waitForPresentId(presentId);
        workloads.waitForIdle();
        queue.waitForIdle();
        // Only now is the last workload free of the render thread: the interface writes hover
        // and overlay colours into it.
        if (userConfig->developerMode) {
            inspectedWorkloadSlot = workloads.previousWriteCursor();
            inspect();
        }
        advanceWorkload(*workloads.workloads[workloads.previousWriteCursor()], true);
        advancePresent(queue.previous(), true);
        workloads.repeatLastWorkload();
        queue.repeatLastPresent();
        if (debuggerInspector.paused) {
            return;
        }
    }
    Present &slot = queue.current();
    slot.fbBytes.clear();
    slot.framebufferOperations.clear();
    const bool skipPresent = !queue.presentFromRAM.load() && enhancementConfig->presentation.mode == PresentationMode::PresentEarly;
    const uint32_t address = vi.fbAddress();
    const VI::Size size = vi.fbSize();
    const uint8_t siz = vi.fbSiz();
    const bool visible = vi.visible();
    bool viChanged = false;
    bool contentChanged = false;
    bool forced = false;
    bool copied = false;

    const auto queuePresent = [&]() {
        slot.vi = vi;
        advancePresent(slot, false);
        queue.advanceToNextPresent();
        // New bytes under unchanged registers end a frame too (games drawing into the shown buffer).
        if (!earlyPresent && !viChanged && contentChanged && copied && !forced) {
            viHistory.pushFactor(viCountSinceOriginChange);
            viCountSinceOriginChange = 0;
        }
        frameTimer.end();
    };

    if (!earlyPresent) {
        viChanged = vi != lastScreenVI;
        lastScreenVI = vi;
        if (visible) {
            if (viChanged) {
                screenIntervalTimer.logAndRestart();
                viHistory.pushVI(vi, size.width);
                viHistory.pushFactor(viCountSinceOriginChange + 1);
                viCountSinceOriginChange = 0;
            } else {
                viCountSinceOriginChange++;
            }
        }
        if (skipPresent) {
            return;
        }
    }
    frameTimer.start();
    // No image to copy: a blank VI, a pixel type that cannot be copied or registers that describe
    // no area. The present thread shows black for all three.
    const uint64_t bytes = siz == 0 ? 0 : (uint64_t(size.width) * size.height) << (siz - 1);
    const bool copyable = visible && bytes != 0 && bytes <= memory.bytes();
    if (visible && bytes > memory.bytes()) {
        std::fprintf(stderr, "[WARN] [Prism] VI image of %ux%u at 0x%08X is larger than guest memory; shown as black\n", size.width, size.height,
                     address);
    }
    if (!copyable) {
        if (earlyPresent || viChanged) {
            queuePresent();
        } else {
            frameTimer.end();
        }
        return;
    }

    // A tracked frame buffer the CPU wrote into since the GPU did: its target gets the new bytes.
    Framebuffer *fb = framebufferManager.find(address);
    if (fb != nullptr && fb->width == size.width && fb->siz == siz) {
        const uint64_t hash = FramebufferManager::hashRAM(*fb, rdramView());
        RenderWorker *worker = ext.framebufferGraphicsWorker;
        if (hash != fb->ramHash && worker != nullptr && ext.shaderLibrary != nullptr) {
            {
                RenderWorkerExecution execution(worker);
                std::lock_guard lock(queue.operationsMutex);
                framebufferManager.uploadRAM(worker, &fb, 1, queue.operationsChangePool, rdramView(), false, slot.framebufferOperations,
                                             screenDiscards, ext.shaderLibrary);
                screenDiscards.clear();
                framebufferManager.performOperations(worker, &queue.operationsChangePool, nullptr, ext.shaderLibrary, ext.textureCache,
                                                     slot.framebufferOperations, renderTargetManager, {0.0f, 0.0f}, 0, submissionCounter, nullptr);
            }
            if (!slot.framebufferOperations.empty() && slot.framebufferOperations.front().type == FramebufferOperation::Type::WriteChanges) {
                fb->ramHash = hash;
                forced = true;
            } else {
                slot.framebufferOperations.clear();
            }
        }
    }

    copyShownBytes(memory, address, bytes, slot.fbBytes);
    copied = true;
    const uint64_t hash = XXH3_64bits(slot.fbBytes.data(), slot.fbBytes.size());
    contentChanged = hash != lastScreenHash;
    lastScreenHash = hash;
    if (earlyPresent || viChanged || contentChanged || forced) {
        queuePresent();
    } else {
        frameTimer.end();
    }
}

} // namespace Prism

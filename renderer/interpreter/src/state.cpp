/*
 * Holds the state that display list processing works on and moves its command cursor through guest
 * memory. nextCommand and branchTo check an address before the cursor takes it, and a failed check
 * or an exhausted budget ends in abortTask, which raises taskAborted and empties the return stack.
 * The RSP and RDP objects keep a pointer back to this State, and flush() turns the draw call
 * gathered from them into a game call of the current workload. checkRDRAM reconciles the
 * framebuffers with guest memory when a check is pending. setup() has to follow construction
 * before queues, configurations or a device are available.
 */
#include "prism/interpreter/state.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "prism/gpu/raster_shader.h"
#include "prism/gpu/render_worker.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

State::State(uint8_t *rdram, uint32_t rdramSize, uint32_t *miInterruptRegister, void (*checkInterrupts)())
    : rdram(rdram), memory(rdram, rdramSize), miInterruptRegister(miInterruptRegister), checkInterrupts(checkInterrupts) {
    // Both processors must exist before reset(), which calls into them. reset() also zeroes
    // submissionCounter, so the workload begun below gets id 0 and the next begin() gets id 1.
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
    ownPresentQueue = std::make_unique<PresentQueue>();
    reset();
    workload().begin(submissionCounter++);
}

State::~State() = default;

void State::setup(const External &external) {
    // ext is replaced as a whole, while a null configuration pointer leaves the configuration that
    // was in place before.
    ext = external;
    if (ext.emulatorConfig != nullptr) emulatorConfig = ext.emulatorConfig;
    if (ext.enhancementConfig != nullptr) enhancementConfig = ext.enhancementConfig;
    if (ext.userConfig != nullptr) userConfig = ext.userConfig;
    if (ext.device != nullptr) rspProcessor = std::make_unique<RSPProcessor>(ext.device);
    // Only a State with a device renders frames itself.
    if (ext.framebufferGraphicsWorker != nullptr && ext.shaderLibrary != nullptr) {
        framebufferRenderer = std::make_unique<FramebufferRenderer>(ext.framebufferGraphicsWorker, ext.shaderLibrary);
    }
    renderFramebufferManager = std::make_unique<RenderFramebufferManager>(ext.device);
    if (ext.interpreter != nullptr) ext.interpreter->setup(this);
    if (ext.workloadQueue != nullptr) ext.workloadQueue->current().begin(submissionCounter++);
}

void State::reset() {
    lastDisplayListAddress = 0;
    displayListCount = 0;
    checkRDRAMPending = true;
    submissionCounter = 0;
    lastFullSyncCursor = 0;
    lastScreenHash = 0;
    viCountSinceOriginChange = 0;
    lightsPending = false;
    spriteCommandId = 0;
    rsp->reset();
    rdp->reset();
    // The first draw opens a framebuffer pair for the images it draws into.
    rdp->colorImageChanged = true;
    resetDrawCall();
}

// Stores the base-two logarithm of the count, so 8 samples give 3. A count outside the four cases
// leaves the previous value standing.
void State::updateRenderFlagSampleCount(uint32_t sampleCount) {
    switch (sampleCount) {
    case 1: renderFlagSampleCount = 0; break;
    case 2: renderFlagSampleCount = 1; break;
    case 4: renderFlagSampleCount = 2; break;
    case 8: renderFlagSampleCount = 3; break;
    default: break;
    }
}

void State::updateMultisampling(uint32_t sampleCount) {
    const bool sampleLocations = ext.device != nullptr && ext.device->getCapabilities().sampleLocations;
    const rhi::RenderMultisampling pattern = RasterShader::generateMultisamplingPattern(sampleCount, sampleLocations);
    // Everything built for the old sample count is dropped before the new pattern is set, so
    // targets created from here on share one sample count.
    if (renderFramebufferManager) renderFramebufferManager->destroyAll();
    renderTargetManager.destroyAll();
    renderTargetManager.setMultisampling(pattern);
    // The targets the State renders to guest memory with take the format the library's pipelines
    // were built for.
    renderTargetManager.setUsesHDR(ext.shaderLibrary != nullptr && ext.shaderLibrary->usesHDR);
    fullSyncTarget.reset();
    if (framebufferRenderer) framebufferRenderer->updateMultisampling();
    // Takes the count from the generated pattern rather than from the argument, so the flag agrees
    // with what the targets were given.
    updateRenderFlagSampleCount(pattern.sampleCount);
}

bool State::dumpRDRAM(const std::string &path) const {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // Writes at most 8 MiB, or less when guest memory is smaller.
    const size_t bytes = std::min<size_t>(0x800000, memory.bytes());
    const bool written = std::fwrite(memory.data(), 1, bytes, file) == bytes;
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail to reach the disk until then.
    return std::fclose(file) == 0 && written;
}

// Gives null for an address that is not a multiple of 4 or whose whole command does not fit in
// guest memory, so callers must test the result before reading through it.
DisplayList *State::commandAt(uint32_t address) {
    if ((address & 3) != 0 || !memory.valid(address, sizeof(DisplayList))) {
        return nullptr;
    }
    return reinterpret_cast<DisplayList *>(rdram + address);
}

bool State::nextCommand(DisplayList **cursor) {
    // The following command is tested before the cursor moves. On failure the cursor is null, not
    // the old position, so the caller must stop reading when this returns false.
    DisplayList *next = *cursor + 1;
    if (!commandInRange(next)) {
        abortTask(cursor, "[Prism] Display list command runs past the end of guest memory; ending the task\n");
        return false;
    }
    *cursor = next;
    return true;
}

void State::branchTo(DisplayList **cursor, uint32_t address) {
    DisplayList *target = commandAt(address);
    if (target == nullptr) {
        abortTask(cursor, "[Prism] Display list branches to 0x%08X outside guest memory; ending the task\n", address);
        return;
    }
    // The cursor is parked on jumpPad and the real destination waits in jumpTarget; a caller that
    // needs the destination must read it from there.
    jumpTarget = target;
    *cursor = &jumpPad;
}

// The common end of a task that cannot go on. A null cursor argument is allowed for callers that
// have none at hand; for them taskAborted is the sign that the task is over.
void State::abortTask(DisplayList **cursor, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    if (cursor != nullptr) *cursor = nullptr;
    returnAddressStack.clear();
    taskAborted = true;
}

void State::startTaskBudget() {
    budget.commands = 0;
    budget.vertices = 0;
    budget.records = 0;
    budget.frames = 0;
}

bool State::commandBudgetSpent(DisplayList **cursor) {
    abortTask(cursor, "[Prism] Display list ran past %llu commands; ending the task\n",
              (unsigned long long)budget.maxCommands);
    return false;
}

bool State::spendFrame(DisplayList **cursor) {
    if (taskAborted) return false;
    // The frame is counted before the comparison, so with a limit of N the Nth frame still passes
    // and the next one ends the task.
    if (++budget.frames <= budget.maxFrames) return true;
    abortTask(cursor, "[Prism] Display list closed %llu frames in one task; ending the task\n", (unsigned long long)budget.maxFrames);
    return false;
}

bool State::spendVertices(uint64_t count) {
    return spendFromBudget(budget.vertices, budget.maxVertices, count, "loaded", "vertices");
}

bool State::spendFromBudget(uint64_t &used, uint64_t limit, uint64_t count, const char *verb, const char *what) {
    // Once a task is aborted nothing more is counted, which also keeps the message from being
    // printed again for each later load.
    if (taskAborted) return false;
    used += count;
    if (used <= limit) return true;
    abortTask(nullptr, "[Prism] Display list %s more than %llu %s; ending the task\n", verb, (unsigned long long)limit, what);
    return false;
}

bool State::pushReturnAddress(DisplayList *command) {
    // A full stack refuses the push without aborting; how to go on is left to the caller.
    if (returnAddressStack.size() >= maxCallDepth) {
        return false;
    }
    returnAddressStack.push_back(command);
    return true;
}

DisplayList *State::popReturnAddress() {
    if (returnAddressStack.empty()) {
        return nullptr;
    }
    DisplayList *top = returnAddressStack.back();
    returnAddressStack.pop_back();
    return top;
}

void State::enableExtendedGBI(uint8_t opCode) {
    if (ext.interpreter != nullptr) ext.interpreter->extendedOpCode = opCode;
}

void State::disableExtendedGBI() {
    if (ext.interpreter != nullptr) ext.interpreter->extendedOpCode = 0;
}

void State::setRefreshRate(uint16_t rate) {
    // 0xFFFF is a special value that skips the clamp and is stored unchanged.
    if (rate == 0xFFFF) {
        extended.refreshRate = rate;
        return;
    }
    const uint16_t clamped = std::clamp(rate, MinRefreshRate, MaxRefreshRate);
    // The last rejected rate is remembered so that a list repeating it in each frame warns once. A
    // different rejected rate warns again.
    if (clamped != rate && rate != warnedRefreshRate) {
        std::fprintf(stderr, "[WARN] [Prism] Display list refresh rate %u Hz is outside %u..%u Hz; %u Hz is used\n", unsigned(rate),
                     unsigned(MinRefreshRate), unsigned(MaxRefreshRate), unsigned(clamped));
        warnedRefreshRate = rate;
    }
    extended.refreshRate = clamped;
}

void State::checkRDRAM() {
    if (!checkRDRAMPending) {
        return;
    }
    Workload &w = workload();
    const RDRAMView view = rdramView();
    // The storage is filled for the current framebuffer pair first, then the comparison lists the
    // framebuffers whose memory has changed.
    framebufferManager.storeRAM(w.fbStorage, view, w.currentFramebufferPairIndex());
    framebufferManager.checkRAM(view, changedFramebuffers, true);
    if (!changedFramebuffers.empty()) {
        // The reads record on the framebuffer worker; the execution submits and waits at its end.
        std::optional<RenderWorkerExecution> execution;
        if (ext.framebufferGraphicsWorker != nullptr) execution.emplace(ext.framebufferGraphicsWorker);
        framebufferManager.uploadRAM(ext.framebufferGraphicsWorker, changedFramebuffers.data(), changedFramebuffers.size(), w.fbChangePool,
                                     view, true, framebufferOperations, framebufferDiscards, ext.shaderLibrary);
    }
    // Runs after the execution above has gone out of scope, so the recorded uploads are finished
    // before anything they used is discarded.
    framebufferManager.performDiscards(framebufferDiscards);
    checkRDRAMPending = false;
}

void State::startSpriteCommand(uint64_t id) {
    if (id == spriteCommandId) {
        return;
    }
    // Flushed while the old id is still set, so triangles gathered earlier do not count towards
    // the new command.
    flush();
    spriteCallCount = 0;
    spriteCommandId = id;
}

void State::endSpriteCommand() {
    if (spriteCommandId == 0) {
        return;
    }
    // The last triangles must be flushed before the count is read and the id cleared, or their
    // call would be missing from the record. A command that drew nothing leaves no record.
    flush();
    if (spriteCallCount != 0) {
        workload().spriteCommands.push_back({uint32_t(spriteCallPairIndex), uint32_t(spriteCallProjectionIndex), uint32_t(spriteCallIndex),
                                             spriteCallCount, spriteCommandId});
    }
    spriteCommandId = 0;
}

void State::clearExtended() {
    extended = Extended();
    rsp->clearExtended();
    rdp->clearExtended();
}

void State::spInterrupt() {
    // Bit 0 is the SP interrupt in the MI register; dpInterrupt raises bit 5 in the same way. The
    // bit is set before the callback so that the callback finds it pending.
    if (miInterruptRegister != nullptr) *miInterruptRegister |= 0x01;
    if (checkInterrupts != nullptr) checkInterrupts();
}

void State::dpInterrupt() {
    if (miInterruptRegister != nullptr) *miInterruptRegister |= 0x20;
    if (checkInterrupts != nullptr) checkInterrupts();
}

void State::beginRawProjection(Projection::Type type) {
    FramebufferPair &pair = workload().currentFramebufferPair();
    // Raw drawing uses transform index 0, the neutral entry of the workload. Consecutive raw draws
    // of one type share a projection instead of opening a new one each time.
    if (!pair.inProjection(0, type)) {
        pair.changeProjection(0, type);
    }
}

} // namespace Prism

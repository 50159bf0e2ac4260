/*
 * Forwards the host's per-frame calls to the interpreter and the state, and hands configuration to
 * the render threads. The functions here use those components without null checks, so they must
 * exist before the first task or retrace. Configuration travels as whole copies placed in
 * sharedQueueResources under configurationMutex, so a reader holding that lock never sees a
 * half-written one.
 */
#include "prism/application/application.h"

#include <mutex>
#include <thread>

#include "prism/common/file_dialog.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/workload_queue.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

// Every entry of viRegisters must be non-null, since each is dereferenced. The masks drop bits
// above the field: an origin of 0x80200000 becomes 0x200000.
VI Application::Core::decodeVI() const {
    const auto reg = [this](uint32_t i) { return *viRegisters[i]; };
    VI vi;
    vi.status = reg(0);
    vi.origin = reg(1) & 0xFFFFFF;
    vi.width = reg(2) & 0xFFF;
    vi.vIntr = reg(3) & 0x3FF;
    vi.vCurrent = reg(4) & 0x3FF;
    vi.burst = reg(5);
    vi.vSync = reg(6) & 0x3FF;
    vi.hSync = reg(7);
    vi.leap = reg(8);
    vi.hStart = reg(9);
    vi.vStart = reg(10);
    vi.vBurst = reg(11);
    vi.xScale = reg(12);
    vi.yScale = reg(13);
    return vi;
}

// The standard library reports 0 when the thread count is unknown; 1 keeps the pool sizing on a
// real count.
uint32_t Application::threadsAvailableFor(uint32_t hardwareConcurrency) { return hardwareConcurrency == 0 ? 1 : hardwareConcurrency; }

Application::Application(const Core &core_, const ApplicationConfiguration &appConfig_) {
    Timer::initialize();
    FileDialog::initialize();
    core = core_;
    appConfig = appConfig_;
    threadsAvailable = threadsAvailableFor(std::thread::hardware_concurrency());
    // Detection replaces any appDataPath the caller supplied, so a chosen path needs
    // detectDataPath off.
    if (appConfig.detectDataPath) appConfig.appDataPath = UserPaths::detectDataPath(appConfig.appId);
    userPaths.setupPaths(appConfig.appDataPath);
    if (!userPaths.isEmpty()) checkDirectoryCreated(userPaths.dataPath);
}

Application::~Application() {
    end();
    applicationWindow.reset();
    interpreter.reset();
}

void Application::processDisplayLists(uint8_t *rdram, uint32_t dlStartAddress, uint32_t dlEndAddress, bool isHLEMode) {
    // While paused the task is skipped, but its interrupts are still raised, so a guest waiting
    // for completion can carry on.
    if (state->debuggerInspector.paused) {
        state->dpInterrupt();
        if (isHLEMode) state->spInterrupt();
    } else if (isHLEMode) {
        dlApiProfiler.logAndRestart();
        interpreter->processDisplayLists(dlStartAddress, reinterpret_cast<DisplayList *>(rdram + dlStartAddress));
        state->spInterrupt();
    } else {
        DisplayList *end = dlEndAddress == 0 ? nullptr : reinterpret_cast<DisplayList *>(rdram + dlEndAddress);
        interpreter->processRDPLists(dlStartAddress, reinterpret_cast<DisplayList *>(rdram + dlStartAddress), end);
    }

    // A request made before the settings are validated stays set and is tried again on the next
    // task. The lock covers only the flag's read, so the file is written without holding up the
    // render threads.
    if (state->saveConfigurationRequested) {
        bool validated;
        {
            std::lock_guard lock(sharedQueueResources->configurationMutex);
            validated = sharedQueueResources->userConfigValidated;
        }
        if (validated) {
            saveConfiguration();
            state->saveConfigurationRequested = false;
        }
    }
}

void Application::updateScreen() {
    applicationWindow->sdlCheckFilterInstallation();
    screenApiProfiler.logAndRestart();
    state->updateScreen(core.decodeVI(), false);
}

void Application::updateUserConfig(bool discardFramebuffers) {
    std::lock_guard lock(sharedQueueResources->configurationMutex);
    sharedQueueResources->userConfig = userConfig;
    sharedQueueResources->newUserConfig = true;
    // A discard still waiting for the render thread is not withdrawn by a later update.
    sharedQueueResources->discardFramebuffers = sharedQueueResources->discardFramebuffers || discardFramebuffers;
    // The new values have not been checked yet; clearing this holds back a requested save until
    // they are.
    sharedQueueResources->userConfigValidated = false;
}

void Application::updateEmulatorConfig() {
    std::lock_guard lock(sharedQueueResources->configurationMutex);
    sharedQueueResources->emulatorConfig = emulatorConfig;
}

void Application::updateEnhancementConfig() {
    std::lock_guard lock(sharedQueueResources->configurationMutex);
    sharedQueueResources->enhancementConfig = enhancementConfig;
}

} // namespace Prism

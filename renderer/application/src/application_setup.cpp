/*
 * Brings the renderer up, tears it down and rebuilds what depends on the sample count. Set-up goes
 * from configuration to window, device, workers, swap chain, shaders and caches, then hands raw
 * pointers to the State and to the workload and present queues, which do not own them. The
 * Application's members keep the ownership, so the release order has to mirror those borrowed
 * pointers. Settings reach the queues as copies in the shared resources, written under their
 * mutexes. A multisampling change first drains both queues, because it destroys pipelines and
 * targets they may still be using.
 */
#include "prism/application/application.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "prism/common/file_dialog.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/raster_shader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/workload_queue.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

namespace {

constexpr uint64_t MinimumReplacementPool = 512ull * 1024 * 1024;

// Milliseconds since the last lap, for the set-up's step times.
class StepClock {
  public:
    // Moves the mark to the time just read, so consecutive laps leave no gap between steps. The
    // steady clock keeps a change of the system time out of the figures.
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        return ms;
    }

  private:
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// Hands the code back so that a failing step can report and leave set-up in one return statement.
int fail(int result, const char *message) {
    std::fputs(message, stderr);
    return result;
}

} // namespace

// Of the three sizes only the streams are worked out here: a quarter of the threads, rounded down
// but at least one. 8 threads give 2 streams, 7 give 1, and 3 or fewer give 1 where the plain
// division would give 0.
Application::PoolSizes Application::poolSizes(uint32_t threads) {
    PoolSizes sizes;
    sizes.shaderCompilers = RasterShaderCache::compilationThreadCount(threads);
    sizes.uberPipelineBuilders = RasterShaderCache::uberPipelineThreadCount(threads);
    sizes.replacementStreams = threads < 4 ? 1 : threads / 4;
    return sizes;
}

// Two thirds of the device memory, with a floor of 512 MiB. The limit applies to the doubled size:
// 768 MiB doubles to 0x60000000, just above it, and a third of that is exactly 512 MiB, so the two
// branches meet without a jump. 12 GiB gives 8 GiB, and a reported size of 0 gives the floor.
uint64_t Application::replacementPoolMaxSize(uint64_t deviceLocalMemory) {
    const uint64_t twice = deviceLocalMemory * 2;
    return twice <= 0x5FFFFFFFull ? MinimumReplacementPool : twice / 3;
}

uint32_t Application::swapChainTextureCount(int32_t displayBuffering) { return displayBuffering == 1 ? 3 : 2; }

// Returns 0 on success, 2 for a graphics API that cannot be used here, 3 when a graphics object or
// pipeline cannot be made and 4 when no device is found. A failure leaves the members made so far
// in place; releaseComponents copes with such a partial set, both from end() and from the next
// set-up.
int Application::setup(uint32_t threadId) {
    setupTimes = {};
    StepClock clock;
    // Loading also reports false when the file is missing or damaged; the save then writes the
    // settings now in effect. This comes first because the window, device and format choices below
    // read userConfig.
    if (!loadConfiguration()) saveConfiguration();

    // A repeated set-up: the old threads stop before anything they use is replaced.
    releaseComponents();

    setupTimes.configuration = clock.lap();
    interpreter = std::make_unique<Interpreter>();
    state = std::make_unique<State>(core.rdram, core.rdramSize, core.miInterruptRegister, core.checkInterrupts);
    // The two refer to each other: the interpreter gets the State here, and the State gets the
    // interpreter through its External record near the end.
    interpreter->setup(state.get());

    applicationWindow = std::make_unique<ApplicationWindow>();
    // A window supplied by the host is adopted together with the given thread id; without one the
    // application opens its own.
    if (core.window != nullptr) applicationWindow->setup(core.window, this, threadId);
    else applicationWindow->setup("Prism", this);
    applicationWindow->detectRefreshRate();
    setupTimes.window = clock.lap();

    activeGraphicsAPI = UserConfiguration::resolveGraphicsAPI(userConfig.graphicsAPI);
    // The device survives releaseComponents, so a repeated set-up skips this block and builds new
    // components on the same device.
    if (device == nullptr) {
        switch (activeGraphicsAPI) {
        case UserConfiguration::GraphicsAPI::Vulkan:
            renderInterface = rhi::CreateVulkanInterface(applicationWindow->renderWindow, interfaceOptions);
            if (renderInterface == nullptr) return fail(3, "Unable to initialize graphics API.\n");
            device = renderInterface->createDevice();
            if (device == nullptr) return fail(4, "Unable to find compatible graphics device.\n");
            break;
        case UserConfiguration::GraphicsAPI::Metal:
            return fail(2, "Metal is not supported on this platform. Please select a different Graphics API.\n");
        case UserConfiguration::GraphicsAPI::D3D12:
            return fail(2, "D3D12 is not supported on this platform. Please select a different Graphics API.\n");
        default: return fail(2, "Unknown Graphics API specified in configuration.\n");
        }
    } else if (renderInterface == nullptr) {
        // A device without its interface is no use: the shader format and the pipeline set-up
        // below are taken from the interface.
        return fail(3, "Unable to initialize graphics API.\n");
    }

    setupTimes.device = clock.lap();
    const rhi::RenderDeviceDescription &description = device->getDescription();
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendorId);
    std::printf("Driver Version: 0x%" PRIx64 "\n", description.driverVersion);
    std::fflush(stdout);

    const rhi::RenderDeviceCapabilities &capabilities = device->getCapabilities();
    bool usesHDR = false;
    switch (userConfig.internalColorFormat) {
    case UserConfiguration::InternalColorFormat::High: usesHDR = true; break;
    // The result picks the colour format for the sample count query, the shader library and the
    // render target manager. These have to agree, so it is decided once here.
    case UserConfiguration::InternalColorFormat::Automatic: usesHDR = capabilities.preferHDR; break;
    default: usesHDR = false; break;
    }
    const bool usesHardwareResolve = userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;

    // The State is given uploaders 0 to 2 and the workload queue 3 to 5, so the two do not share
    // one.
    for (auto &uploader : bufferUploaders) uploader = std::make_unique<BufferUploader>(device.get());
    framebufferGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
    textureDirectWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
    textureCopyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
    workloadGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
    presentGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Present Graphics", rhi::RenderCommandListType::DIRECT);
    // Validity is checked before anything is built on the workers; the swap chain just below
    // already uses the present worker's command queue.
    for (const RenderWorker *worker : {framebufferGraphicsWorker.get(), textureDirectWorker.get(), textureCopyWorker.get(),
                                       workloadGraphicsWorker.get(), presentGraphicsWorker.get()}) {
        if (!worker->isValid()) return fail(3, "Unable to initialize graphics API.\n");
    }

    setupTimes.workers = clock.lap();
    // With present wait the limit is 2 frames on Vulkan and 1 on another API; without that
    // capability 0 is passed.
    const uint32_t maxFrameLatency = capabilities.presentWait ? (activeGraphicsAPI == UserConfiguration::GraphicsAPI::Vulkan ? 2 : 1) : 0;
    swapChain = presentGraphicsWorker->commandQueue->createSwapChain(rhi::RenderWindow{applicationWindow->renderWindow},
                                                                     swapChainTextureCount(userConfig.displayBuffering),
                                                                     rhi::RenderFormat::B8G8R8A8_UNORM, maxFrameLatency);
    if (swapChain == nullptr) return fail(3, "Unable to initialize graphics API.\n");

    setupTimes.swapChain = clock.lap();
    // One query covers both formats: the counts a colour and depth target can share.
    const uint32_t sampleCounts =
        device->getSampleCountsSupported(RenderTarget::colorBufferFormat(usesHDR), RenderTarget::depthBufferFormat());
    // The sample count serves as its own bit in the mask: a device reporting 1 and 2 has mask 3,
    // and 3 & 4 is 0, so a request for 4 falls back to no antialiasing. Changing userConfig itself
    // lets the pattern, the shared copy and the State below see the same count.
    if ((sampleCounts & userConfig.msaaSampleCount()) == 0) userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    const rhi::RenderMultisampling multisampling =
        RasterShader::generateMultisamplingPattern(userConfig.msaaSampleCount(), capabilities.sampleLocations);

    // The uber pipelines, which the first frame waits for, need only the library's samplers
    // (their layout): their builders start before the rest of the library is built. On a failed
    // library they run on; releasing the components joins them before the library goes.
    shaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, usesHardwareResolve);
    if (shaderLibrary->setupSamplers(device.get()) != 0) return fail(3, "Unable to initialize graphics API.\n");
    const PoolSizes pools = poolSizes(threadsAvailable);
    const rhi::RenderShaderFormat shaderFormat = renderInterface->getCapabilities().shaderFormat;
    rasterShaderCache = std::make_unique<RasterShaderCache>(pools.shaderCompilers, pools.uberPipelineBuilders);
    rasterShaderCache->setup(device.get(), shaderFormat, *shaderLibrary, multisampling);

    setupTimes.rasterShaderCache = clock.lap();
    // The second call runs only if the first succeeded. Both come after the uber pipeline builders
    // have started, so this work overlaps with theirs.
    if (shaderLibrary->setupCommonPipelines(renderInterface.get(), device.get()) != 0 ||
        shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling) != 0) {
        return fail(3, "Unable to initialize graphics API.\n");
    }

    setupTimes.shaderLibrary = clock.lap();
    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(), pools.replacementStreams, shaderLibrary.get());
    textureCache->setReplacementPoolMaxSize(replacementPoolMaxSize(description.dedicatedVideoMemory));

    // The queues exist before either is set up because each one's External record points to the
    // other.
    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedQueueResources = std::make_unique<SharedQueueResources>();

    {
        // The settings and their flags change under one lock, so a reader holding it cannot see
        // the new flag beside old settings. The copy starts out as not validated, which holds back
        // a requested save of the configuration.
        std::lock_guard lock(sharedQueueResources->configurationMutex);
        sharedQueueResources->userConfig = userConfig;
        sharedQueueResources->newUserConfig = true;
        sharedQueueResources->discardFramebuffers = false;
        sharedQueueResources->userConfigValidated = false;
    }
    updateEmulatorConfig();
    updateEnhancementConfig();
    sharedQueueResources->setSwapChainSize(swapChain->getWidth(), swapChain->getHeight());
    {
        std::lock_guard lock(sharedQueueResources->configurationMutex);
        sharedQueueResources->displayRefreshRate = uint32_t(applicationWindow->getRefreshRate());
    }
    {
        // Pipelines and render targets must agree on sample count and colour format, so the
        // manager gets the same values the raster shader cache and shader library were given.
        std::lock_guard lock(sharedQueueResources->targetsMutex);
        sharedQueueResources->renderTargetManager.setMultisampling(multisampling);
        sharedQueueResources->renderTargetManager.setUsesHDR(usesHDR);
    }

    // These are borrowed pointers. What they point to must outlive the queue, which is what the
    // order in releaseComponents ensures.
    WorkloadQueue::External workloadExternal;
    workloadExternal.device = device.get();
    workloadExternal.worker = workloadGraphicsWorker.get();
    for (uint32_t i = 0; i < 3; i++) workloadExternal.uploaders[i] = bufferUploaders[3 + i].get();
    workloadExternal.presentQueue = presentQueue.get();
    workloadExternal.sharedResources = sharedQueueResources.get();
    workloadExternal.rasterShaderCache = rasterShaderCache.get();
    workloadExternal.textureCache = textureCache.get();
    workloadExternal.shaderLibrary = shaderLibrary.get();
    workloadExternal.graphicsAPI = activeGraphicsAPI;
    workloadQueue->setup(workloadExternal);

    PresentQueue::External presentExternal;
    presentExternal.appWindow = applicationWindow.get();
    presentExternal.device = device.get();
    presentExternal.swapChain = swapChain.get();
    presentExternal.presentGraphicsWorker = presentGraphicsWorker.get();
    presentExternal.workloadQueue = workloadQueue.get();
    presentExternal.sharedResources = sharedQueueResources.get();
    presentExternal.shaderLibrary = shaderLibrary.get();
    presentExternal.graphicsAPI = activeGraphicsAPI;
    presentQueue->setup(presentExternal);

    State::External stateExternal;
    stateExternal.interpreter = interpreter.get();
    stateExternal.device = device.get();
    stateExternal.framebufferGraphicsWorker = framebufferGraphicsWorker.get();
    stateExternal.shaderLibrary = shaderLibrary.get();
    for (uint32_t i = 0; i < 3; i++) stateExternal.bufferUploaders[i] = bufferUploaders[i].get();
    stateExternal.workloadQueue = workloadQueue.get();
    stateExternal.presentQueue = presentQueue.get();
    stateExternal.rasterShaderCache = rasterShaderCache.get();
    stateExternal.textureCache = textureCache.get();
    // The State sees the application's own records through these pointers, while the queues work
    // from the copies in the shared resources; a change made here reaches those copies only when
    // it is published.
    stateExternal.emulatorConfig = &emulatorConfig;
    stateExternal.enhancementConfig = &enhancementConfig;
    stateExternal.userConfig = &userConfig;
    state->setup(stateExternal);
    State::DeveloperHost &host = state->developerHost;
    host.swapChain = swapChain.get();
    host.sharedResources = sharedQueueResources.get();
    host.window = applicationWindow != nullptr ? applicationWindow->sdlWindow : nullptr;
    host.inspectorJustOpened = &inspectorOpened;
    host.graphicsAPI = activeGraphicsAPI;
    // The callbacks capture this application, and the State holding them is the first component
    // released.
    host.updateMultisampling = [this] { updateMultisampling(); };
    host.displayRefreshRate = [this] { return applicationWindow != nullptr ? int(applicationWindow->getRefreshRate()) : 0; };
    host.displayListIntervalTimer = &dlApiProfiler;
    host.screenUpdateIntervalTimer = &screenApiProfiler;
    state->updateMultisampling(userConfig.msaaSampleCount());
    state->rdp->setGBI(interpreter->currentGBI);

    setupTimes.components = clock.lap();
    // A device that cannot build the uber pipelines would draw nothing at all.
    const bool built = rasterShaderCache->getGPUShaderUber()->waitForPipelineCreation();
    setupTimes.uberPipelines = clock.lap();
    if (!built) return fail(3, "Unable to create the raster pipelines.\n");
    return 0;
}

// Releases users before what they use. Null members are tolerated, so it works before the first
// set-up, after a failed one and when called twice. The window, interpreter, interface and device
// are left alone.
void Application::releaseComponents() {
    // The filter reaches the State and the present queue from the input thread.
    if (applicationWindow) applicationWindow->restoreEventFilter();
    state.reset();
    // The present thread may be waiting for a workload id: it ends before the workload queue goes.
    if (presentQueue) presentQueue->stop();
    workloadQueue.reset();
    presentQueue.reset();
    for (auto &uploader : bufferUploaders) uploader.reset();
    sharedQueueResources.reset();
    // Compilation still under way uses the shader library and the device, so it has to finish
    // before either is released.
    if (rasterShaderCache) rasterShaderCache->waitForAll();
    rasterShaderCache.reset();
    // The texture cache was built on the two texture workers and therefore goes before them.
    textureCache.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    // The swap chain came from the present worker's command queue, so it is released ahead of that
    // worker.
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    shaderLibrary.reset();
}

// The device was created by the interface and goes first; the components, built on the device, go
// before both.
void Application::end() {
    releaseComponents();
    device.reset();
    renderInterface.reset();
    FileDialog::finish();
}

// Without programmable sample locations nothing is rebuilt and the current pipelines stay in use.
// Otherwise the order matters: drain and destroy, rebuild the shaders for the new pattern, drop
// the old targets, then tell the workload queue and the State.
void Application::updateMultisampling() {
    if (!device->getCapabilities().sampleLocations) return;
    destroyShaderCache();
    const rhi::RenderMultisampling multisampling = RasterShader::generateMultisamplingPattern(userConfig.msaaSampleCount(), true);
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, *shaderLibrary, multisampling);
    {
        std::lock_guard lock(sharedQueueResources->interpolationMutex);
        // The flag is set under the mutex and the notification follows, so a thread waiting on the
        // condition wakes up and finds the skip already set.
        for (PresentCounter &counter : sharedQueueResources->presentCounters) counter.skip = true;
    }
    sharedQueueResources->interpolationCondition.notify_all();
    {
        // The old targets have the previous sample count. Destroying them and setting the new one
        // under a single lock keeps another holder of the mutex from seeing a mix.
        std::lock_guard lock(sharedQueueResources->targetsMutex);
        sharedQueueResources->renderTargetManager.destroyAll();
        sharedQueueResources->renderTargetManager.setMultisampling(multisampling);
    }
    workloadQueue->updateMultisampling();
    state->updateMultisampling(userConfig.msaaSampleCount());
    rasterShaderCache->getGPUShaderUber()->waitForPipelineCreation();
}

// Workloads are waited for first because the present thread may itself be waiting for one. Once
// both queues are idle and compilation has finished, nothing there is still using the pipelines
// about to be destroyed.
void Application::destroyShaderCache() {
    workloadQueue->waitForWorkloadId(state->workloadId);
    presentQueue->waitForPresentId(state->presentId);
    workloadQueue->waitForIdle();
    presentQueue->waitForIdle();
    rasterShaderCache->waitForAll();
    rasterShaderCache->destroyAll();
}

} // namespace Prism

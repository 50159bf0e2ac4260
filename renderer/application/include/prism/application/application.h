#pragma once

// The renderer's entry object. The port creates one on its Gfx Thread, hands it the host pointers
// and its settings, runs setup once and from then on sends it every graphics task and every
// video-interface retrace from that same thread. It owns every renderer component and releases
// them in dependency order: no renderer thread outlives what it reads.

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "prism/common/configuration.h"
#include "prism/common/timer.h"
#include "prism/common/user_configuration.h"
#include "prism/common/user_paths.h"
#include "prism/gpu/application_window.h"
#include "prism/gpu/vi.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/state.h"
#include "rhi/rhi.h"

namespace Prism {

struct BufferUploader;
struct RenderWorker;
class RasterShaderCache;
struct TextureCache;
struct ShaderLibrary;
struct WorkloadQueue;
class PresentQueue;
struct SharedQueueResources;

struct ApplicationConfiguration {
    std::filesystem::path appId = "prism";
    std::filesystem::path appDataPath;
    bool detectDataPath = true;
    bool useConfigurationFile = true;
};

struct Application : ApplicationWindow::Listener {
    static constexpr uint32_t BufferUploaderCount = 6;
    static constexpr uint32_t VIRegisterCount = 14;
    static constexpr uint32_t DPRegisterCount = 8;

    // Host pointers, filled by the port.
    struct Core {
        // Null: setup creates a window of its own.
        SDL_Window *window = nullptr;
        // Carried for the host; never read.
        uint8_t *auxiliaryBlock = nullptr;
        // Guest memory: physical address n lies at rdram + n.
        uint8_t *rdram = nullptr;
        // Carried for the host; never read.
        uint8_t *dmem = nullptr;
        uint8_t *imem = nullptr;
        uint32_t *miInterruptRegister = nullptr;
        // Carried for the host; never read.
        std::array<uint32_t *, DPRegisterCount> dpRegisters{};
        // STATUS, ORIGIN, WIDTH, V_INTR, V_CURRENT, BURST, V_SYNC, H_SYNC, LEAP, H_START,
        // V_START, V_BURST, X_SCALE, Y_SCALE.
        std::array<uint32_t *, VIRegisterCount> viRegisters{};
        void (*checkInterrupts)() = nullptr;
        // Bytes of guest memory the renderer may address from rdram (its checked view).
        uint32_t rdramSize = DefaultRDRAMSize;

        static constexpr uint32_t DefaultRDRAMSize = 512u * 1024u * 1024u;

        // The registers with the masks the video interface applies to them.
        VI decodeVI() const;
    };

    enum class DeveloperShortcut : int32_t {
        ToggleInspector = 0,
        ToggleWorkloadOption = 1,
        TogglePresentFromRAM = 2,
        ToggleTextureReplacements = 3,
    };

    // How many threads each pool of setup starts for a host with `threadsAvailable` threads.
    struct PoolSizes {
        uint32_t shaderCompilers = 1;
        uint32_t uberPipelineBuilders = 1;
        uint32_t replacementStreams = 1;
    };

    // Wall time of each step of the last setup, in milliseconds (what the first frame waits for).
    // The uber pipelines are built in the background from the raster shader cache's step on;
    // their own step is what is left of that build when everything else is set up.
    struct SetupTimes {
        double configuration = 0, window = 0, device = 0, workers = 0, swapChain = 0, rasterShaderCache = 0, shaderLibrary = 0,
               components = 0, uberPipelines = 0;
    };

    Core core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    UserConfiguration::GraphicsAPI activeGraphicsAPI = UserConfiguration::GraphicsAPI::Automatic;
    // Raised by the event filter's thread, cleared by the developer tools.
    std::atomic<bool> inspectorOpened{false};
    UserPaths userPaths;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> applicationWindow;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    std::array<std::unique_ptr<BufferUploader>, BufferUploaderCount> bufferUploaders;
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedQueueResources> sharedQueueResources;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    uint32_t threadsAvailable = 1;
    SetupTimes setupTimes;
    ProfilingTimer dlApiProfiler{120};
    ProfilingTimer screenApiProfiler{120};
    // Read when setup creates the render interface: the port (or a test) turns the validation
    // layer on here and decides where its messages go.
    rhi::RenderInterfaceOptions interfaceOptions;

    // No GPU or window work; touches no file unless the configuration names a data path.
    Application(const Core &core, const ApplicationConfiguration &appConfig);
    // Performs end() first.
    ~Application() override;
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // 0 success; 2 the configured graphics API is not available here; 3 the API could not be
    // initialised (or an uber pipeline could not be built); 4 no compatible device. A repeated
    // call keeps the device and interface and replaces every other component.
    int setup(uint32_t threadId);
    // Releases every component in dependency order; the Application is unusable afterwards.
    void end();
    // Applies a changed `userConfig.antialiasing`.
    void updateMultisampling();
    // Drops every specialised raster shader.
    void destroyShaderCache();

    // One graphics task (Gfx Thread). HLE mode interprets the display list at dlStartAddress and
    // raises the SP interrupt; raw RDP mode interprets commands up to dlEndAddress (0: no end).
    void processDisplayLists(uint8_t *rdram, uint32_t dlStartAddress, uint32_t dlEndAddress, bool isHLEMode);
    // One video-interface retrace (Gfx Thread).
    void updateScreen();
    // Publish a configuration to the render threads.
    void updateUserConfig(bool discardFramebuffers);
    void updateEmulatorConfig();
    void updateEnhancementConfig();
    void setFullScreen(bool on);

    // ApplicationWindow::Listener.
    bool usesWindowMessageFilter() override;
    bool sdlEventFilter(SDL_Event *event) override;
    void processDeveloperShortcut(DeveloperShortcut shortcut);

    // The configuration file; both false at once without a file.
    bool loadConfiguration();
    bool saveConfiguration();
    bool checkDirectoryCreated(const std::filesystem::path &path);

    // Set-up's sizing rules, apart so they can be checked without a device.
    static uint32_t threadsAvailableFor(uint32_t hardwareConcurrency);
    static PoolSizes poolSizes(uint32_t threadsAvailable);
    static uint64_t replacementPoolMaxSize(uint64_t deviceLocalMemory);
    static uint32_t swapChainTextureCount(int32_t displayBuffering);

  private:
    // Releases everything but the device and the interface, in teardown order.
    void releaseComponents();
    void releaseDevice();
};

} // namespace Prism

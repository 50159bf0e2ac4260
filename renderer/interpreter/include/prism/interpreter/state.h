#pragma once

// The renderer's hub for one console: the RSP and RDP models the interpreter drives, the draw call
// being assembled, frame-buffer tracking, and the full sync that closes a frame and hands its
// workload on. Everything here runs on the thread that interprets display lists.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "prism/common/configuration.h"
#include "prism/common/user_configuration.h"
#include "prism/common/timer.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/framebuffer_operation.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/tile_copy_ids.h"
#include "prism/interpreter/display_list.h"
#include "prism/interpreter/draw_call.h"
#include "prism/interpreter/framebuffer_pair.h"
#include "prism/interpreter/guest_memory.h"
#include "prism/interpreter/camera_controller.h"
#include "prism/interpreter/debugger_inspector.h"
#include "prism/presets/preset_draw_call_inspector.h"
#include "prism/presets/preset_lights_inspector.h"
#include "prism/presets/preset_material_inspector.h"
#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_material.h"
#include "prism/presets/preset_scene.h"
#include "prism/gpu/framebuffer_renderer.h"
#include "prism/gpu/rsp_processor.h"
#include "prism/gpu/vi.h"
#include "prism/interpreter/workload_queue.h"
#include "prism/interpreter/texture_manager.h"
#include "prism/interpreter/workload.h"

struct SDL_Window;

namespace Prism {

struct RSP;
struct RDP;
struct Interpreter;
class RasterShaderCache;
class PresentQueue;
struct Present;
struct BufferUploader;
struct RenderWorker;
struct ShaderLibrary;
struct TextureCache;
struct SharedQueueResources;

struct State {
    // What set-up hands in; the State never frees it.
    struct External {
        Interpreter *interpreter = nullptr;
        rhi::RenderDevice *device = nullptr;
        RenderWorker *framebufferGraphicsWorker = nullptr;
        const ShaderLibrary *shaderLibrary = nullptr;
        BufferUploader *bufferUploaders[3] = {nullptr, nullptr, nullptr};
        WorkloadQueue *workloadQueue = nullptr;
        RasterShaderCache *rasterShaderCache = nullptr;
        TextureCache *textureCache = nullptr;
        // Null: screen updates go to the State's own queue, which has no thread.
        PresentQueue *presentQueue = nullptr;
        // The application's configurations; null keeps the State's standalone defaults.
        EmulatorConfiguration *emulatorConfig = nullptr;
        EnhancementConfiguration *enhancementConfig = nullptr;
        UserConfiguration *userConfig = nullptr;
    };

    // Settings of the extended GBI; they last one frame.
    struct Extended {
        float4 texcoordWrapPoint{8092.0f, 8092.0f, 0.0f, 0.0f};
        uint16_t refreshRate = 0xFFFF;
        uint8_t renderToRAM = 0xFF;
        bool vertexTestZActive = false;
        float ditherNoiseStrength = 1.0f;
        bool extendedRDRAM = false;
    };

    // The refresh rates a list may ask for, those a user's target rate may have.
    static constexpr uint16_t MinRefreshRate = 10, MaxRefreshRate = 1000;
    // The last out-of-range rate warned about, so a list that sets it every frame warns once.
    uint16_t warnedRefreshRate = 0xFFFF;
    // Draws without a colour image were reported; once is enough for a list that keeps drawing.
    bool warnedNoColorImage = false;

    uint8_t *rdram = nullptr;
    // Every guest access of the renderer goes through `memory`.
    GuestMemory memory;
    uint32_t *miInterruptRegister = nullptr;
    void (*checkInterrupts)() = nullptr;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    TextureManager textureManager;
    FramebufferManager framebufferManager;
    // Tile-copy ids for this state's manager and the render thread's: issued here only.
    TileCopyIds tileCopyIds;
    FramebufferChangePool framebufferChangePool;
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    RenderTargetManager renderTargetManager;
    std::unique_ptr<RenderFramebufferManager> renderFramebufferManager;
    std::unique_ptr<RSPProcessor> rspProcessor;
    uint64_t submissionCounter = 0;
    std::vector<uint64_t> evictedTextureHashes;
    DrawCall drawCall;
    // Whole texel bounds (minS, minT, maxS, maxT) of the call's triangles so far, which its tiles'
    // bounds already take in.
    int32_t callTexelBounds[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    DrawStatus drawStatus{AllDrawAttributes};
    int32_t spriteCallPairIndex = 0, spriteCallProjectionIndex = 0, spriteCallIndex = 0;
    uint32_t spriteCallCount = 0;
    uint64_t spriteCommandId = 0;
    bool lightsPending = false;
    std::vector<FramebufferOperation> framebufferOperations;
    std::vector<uint32_t> framebufferDiscards;
    std::vector<DisplayList *> returnAddressStack;
    std::vector<Framebuffer *> changedFramebuffers;
    float sunLightIntensity = 1.5f;
    float sunLightDistance = 25000.0f;
    bool estimateSunLight = false;
    bool overrideLightValue = false;
    float lightValueOverride = 1.0f;
    uint32_t lastDisplayListAddress = 0;
    uint64_t displayListCount = 0;
    bool checkRDRAMPending = true;
    uint32_t lastFullSyncCursor = 0;
    VIHistory viHistory;
    VI lastScreenVI;
    uint64_t lastScreenHash = 0;
    uint32_t viCountSinceOriginChange = 0;
    ProfilingTimer screenIntervalTimer{120};
    PresetDrawCallLibrary presetDrawCalls;
    PresetLightsLibrary presetLights;
    PresetMaterialLibrary presetMaterials;
    PresetSceneLibrary presetScenes;
    DebuggerInspector debuggerInspector;
    CameraController cameraController;
    // No window of the developer interface hosts these editors; the debugger's "Create draw call
    // mod" prompts the draw-call one.
    PresetDrawCallLibraryInspector drawCallLibraryInspector;
    PresetLightsLibraryInspector lightsLibraryInspector;
    PresetMaterialLibraryInspector materialLibraryInspector;
    // What the developer interface reaches of the application; set by the application's set-up.
    struct DeveloperHost {
        const rhi::RenderSwapChain *swapChain = nullptr;
        SharedQueueResources *sharedResources = nullptr;
        SDL_Window *window = nullptr;
        // Raised when the inspector was just created: the free camera starts off.
        std::atomic<bool> *inspectorJustOpened = nullptr;
        UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
        std::function<void()> updateMultisampling;
        std::function<int()> displayRefreshRate;
        const ProfilingTimer *displayListIntervalTimer = nullptr;
        const ProfilingTimer *screenUpdateIntervalTimer = nullptr;
    };
    DeveloperHost developerHost;
    // The workload queue slot of the workload the interface shows (the one last recorded).
    uint32_t inspectedWorkloadSlot = 0;
    // Raised by the developer tools; the application saves the configuration once the render
    // thread has validated it, then clears this.
    bool saveConfigurationRequested = false;
    // The colour format this renderer started with, taken when the Configuration tab is first
    // drawn (-1 before): choosing another needs a restart. Each renderer keeps its own.
    int32_t startingColorFormat = -1;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer frameTimer{120};
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    uint32_t fullSyncCounter = 0;
    // Depth target of render-to-RAM pairs without a depth image; grows, never shrinks.
    std::unique_ptr<RenderTarget> fullSyncTarget;
    uint32_t renderFlagSampleCount = 0;
    External ext;
    Extended extended;

    // The configurations the models read: the application's own records, handed in by setup. A
    // State without an application (tools, tests) reads the defaults in `standaloneConfig`.
    struct StandaloneConfiguration {
        EmulatorConfiguration emulator;
        EnhancementConfiguration enhancement;
        UserConfiguration user;
    };
    StandaloneConfiguration standaloneConfig;
    EmulatorConfiguration *emulatorConfig = &standaloneConfig.emulator;
    EnhancementConfiguration *enhancementConfig = &standaloneConfig.enhancement;
    UserConfiguration *userConfig = &standaloneConfig.user;
    // Texture-dump directory (empty: no dump).
    std::filesystem::path textureDumpDirectory;

    // Bounds of the list walk: a list that calls itself or branches to itself ends its task
    // with a warning instead of exhausting memory or hanging the thread.
    static constexpr uint32_t DefaultMaxCallDepth = 64;
    uint32_t maxCallDepth = DefaultMaxCallDepth;
    // What one task may ask for: commands walked, vertices loaded, records added (triangles,
    // transforms, lights) and frames closed by full syncs. A list past any of them (one that loads
    // vertices and branches to itself) ends its task with a warning; the commands alone would let
    // it grow the draw data by gigabytes first, or render a frame a pass for hours.
    struct TaskBudget {
        static constexpr uint64_t DefaultCommands = 1ull << 22;
        static constexpr uint64_t DefaultVertices = 1ull << 20;
        static constexpr uint64_t DefaultRecords = 1ull << 21;
        // A game's task closes one frame, rarely a few.
        static constexpr uint64_t DefaultFrames = 16;
        uint64_t maxCommands = DefaultCommands;
        uint64_t maxVertices = DefaultVertices;
        uint64_t maxRecords = DefaultRecords;
        uint64_t maxFrames = DefaultFrames;
        uint64_t commands = 0;
        uint64_t vertices = 0;
        uint64_t records = 0;
        uint64_t frames = 0;
    };
    TaskBudget budget;
    bool taskAborted = false;
    // Where a branch lands: handlers point the cursor at jumpPad and the loop continues at jumpTarget.
    DisplayList jumpPad;
    DisplayList *jumpTarget = nullptr;
    // The RDP half words that multi-word commands carry.
    uint32_t rdpHalf1Word = 0;
    uint32_t rdpHalf2Word = 0;

    State(uint8_t *rdram, uint32_t rdramSize, uint32_t *miInterruptRegister, void (*checkInterrupts)());
    ~State();
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // Hands in the components; without a workload queue the State uses its own ring.
    void setup(const External &external);
    void reset();

    WorkloadQueue &workloadQueue() { return ext.workloadQueue != nullptr ? *ext.workloadQueue : ownQueue; }
    Workload &workload() { return workloadQueue().current(); }
    RDRAMView rdramView() const { return {memory.data(), memory.bytes()}; }
    uint8_t *fromRDRAM(uint32_t address) { return memory.valid(address, 1) ? rdram + address : nullptr; }
    bool dumpRDRAM(const std::string &path) const;

    // Command addressing.
    DisplayList *commandAt(uint32_t address);
    bool commandInRange(const DisplayList *command, uint32_t count = 1) const {
        const auto p = reinterpret_cast<uintptr_t>(command);
        const auto base = reinterpret_cast<uintptr_t>(memory.data());
        return p >= base && (p - base) % 4 == 0 && p - base <= memory.bytes() &&
               uint64_t(count) * sizeof(DisplayList) <= memory.bytes() - (p - base);
    }
    // Steps the cursor to the following command; false (cursor null, task ended) past guest memory.
    bool nextCommand(DisplayList **cursor);
    // Steps the cursor to the next command and charges it, as the list walk would, when that
    // command has the same opcode: a handler then carries on with it in one run. False, cursor
    // unchanged, when the run ends there (or null, task ended, when the command budget is spent).
    bool nextInRun(DisplayList **cursor) {
        DisplayList *next = *cursor + 1;
        if (taskAborted || !commandInRange(next) || (next->w0 >> 24) != ((*cursor)->w0 >> 24)) {
            return false;
        }
        *cursor = next;
        return spendCommand(cursor);
    }
    // Makes the interpreter continue at the guest address (a branch); a bad address ends the task.
    void branchTo(DisplayList **cursor, uint32_t address);
    // Ends the task (cursor null, call stack dropped) with one line on standard error. Without a
    // cursor (deep inside a command) the list walk stops after the command.
    void abortTask(DisplayList **cursor, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
    void startTaskBudget();
    // Charge the budget; false, with the task ended, once a part of it is spent.
    bool spendCommand(DisplayList **cursor) { return ++budget.commands <= budget.maxCommands || commandBudgetSpent(cursor); }
    bool commandBudgetSpent(DisplayList **cursor);
    bool spendVertices(uint64_t count);
    // A full sync about to close a frame; false, task ended, once the task closed its share.
    bool spendFrame(DisplayList **cursor);
    // Charged for every triangle: the budget that is not spent is checked inline.
    bool spendRecords(uint64_t count) {
        if (!taskAborted && budget.records + count <= budget.maxRecords) {
            budget.records += count;
            return true;
        }
        return spendFromBudget(budget.records, budget.maxRecords, count, "added", "draw records");
    }
    bool spendFromBudget(uint64_t &used, uint64_t limit, uint64_t count, const char *verb, const char *what);

    // Draw-call assembly.
    void updateDrawStatusAttribute(DrawAttribute attribute) { drawStatus.setChanged(attribute); }
    bool checkDrawState();
    void loadDrawState();
    void flush();
    void resetDrawCall();
    void resetCallTexcoordBounds() {
        callTexelBounds[0] = callTexelBounds[1] = INT32_MAX;
        callTexelBounds[2] = callTexelBounds[3] = INT32_MIN;
    }

    // When a check is pending: stores the tracked frame buffers' guest bytes for the current pair,
    // notices CPU writes to them and turns those into write-changes operations or discards.
    void checkRDRAM();
    void updateRenderFlagSampleCount(uint32_t sampleCount);
    // A new sample count: targets and framebuffers over them are dropped and made again with the
    // pattern the device allows for it. Called while no frame of this State is in flight.
    void updateMultisampling(uint32_t sampleCount);
    bool pushReturnAddress(DisplayList *command);
    DisplayList *popReturnAddress();
    void listProcessBegin() { displayListTimer.start(); }
    void listProcessEnd() { displayListTimer.end(); }

    void enableExtendedGBI(uint8_t opCode);
    void disableExtendedGBI();
    void setExtendedRDRAM(bool enabled) { extended.extendedRDRAM = enabled; }
    // Held to the range of the user's target rate; 0xFFFF (not set) is kept.
    void setRefreshRate(uint16_t rate);
    void setRenderToRAM(uint8_t mode) { extended.renderToRAM = mode; }
    void setDitherNoiseStrength(float strength) { extended.ditherNoiseStrength = strength; }
    void setTexcoordWrapPoint(int16_t x, int16_t y) { extended.texcoordWrapPoint = {float(x) / 4.0f, float(y) / 4.0f, 0.0f, 0.0f}; }
    void clearExtended();
    void startSpriteCommand(uint64_t id);
    void endSpriteCommand();

    // Closing pairs and frames.
    void submitFramebufferPair(FramebufferPair::FlushReason reason);
    void flushFramebufferOperations(FramebufferPair &pair);
    bool hasFramebufferOperationsPending() const { return !framebufferOperations.empty() || !framebufferDiscards.empty(); }
    void advanceWorkload(Workload &workload, bool paused);
    void advanceFramebufferRenderer() {
        if (framebufferRenderer) framebufferRenderer->advanceFrame();
    }
    void fullSync();
    // Replays the pair's loads into TMEM and gives each of its tiles a texture, advancing both
    // cursors.
    void fullSyncFramebufferPairTiles(Workload &workload, FramebufferPair &pair, uint32_t &loadCursor, uint32_t &tileCursor);
    // Batches the last full sync rendered into guest memory (0 when it took the path without).
    uint32_t renderToRAMBatches() const { return renderToRAM.batches; }
    // One video-interface retrace (earlyPresent false) or the full sync's early present (true):
    // queues a present when the shown registers or bytes changed and keeps the VI history.
    void updateScreen(const VI &vi, bool earlyPresent);
    // One frame of the developer interface (the "Game editor" window); nothing without an inspector.
    void inspect();
    // Stamps a present with the next present id, the last workload id and the debugger's view.
    void advancePresent(Present &present, bool paused);
    PresentQueue &presentQueue() { return ext.presentQueue != nullptr ? *ext.presentQueue : *ownPresentQueue; }
    void spInterrupt();
    void dpInterrupt();

    // Opens a projection of the given type in the current pair when it is not the last one.
    void beginRawProjection(Projection::Type type);

private:
    WorkloadQueue ownQueue;
    std::unique_ptr<PresentQueue> ownPresentQueue;
    // Discards the screen update's upload produces; the shown frame buffer is never dropped.
    std::vector<uint32_t> screenDiscards;
    // Scratch of the full sync, kept between frames.
    std::unordered_set<uint32_t> earlyPresentAddresses;
    std::vector<BufferUploader::Upload> transformUploads;
    void loadTiles();
    uint32_t descriptionFlags(const Projection &projection, const DrawCall &call, const DrawData &drawData) const;
    void checkTextureTiles(Workload &w);
    void buildCallRecords(Workload &w);
    void buildExtraParams(Workload &w);
    // Applies the materials the draw-call presets give the call, and adds their lights.
    void applyPresets(Workload &w, GameCall &call);
    void synchronizeTextures(Workload &w);
    void reinterpretTileCopy(FramebufferPair &pair, const DrawCall &call, DrawCallTile &tile);

    // Render-to-RAM.
    struct PairGeometry {
        Framebuffer *colorFb = nullptr, *depthFb = nullptr;
        uint32_t colorWidth = 0, depthWidth = 0;
        uint32_t colorRowStart = 0, colorRowEnd = 0, depthRowStart = 0, depthRowEnd = 0;
        RenderTargetKey colorKey, depthKey;
        RenderTarget *colorTarget = nullptr, *depthTarget = nullptr;
        uint32_t targetWidth = 0, targetHeight = 0;
    };
    // One full sync's progress through its pairs.
    struct RenderToRAM {
        uint32_t processed = 0;
        uint32_t batchIndex = 0;
        uint32_t tileCursor = 0;
        uint32_t tileUploadStart = 0;
        uint32_t batches = 0;
        bool rspProcessed = false;
    };
    bool canRenderToRAM() const;
    PairGeometry pairGeometry(const FramebufferPair &pair);
    void renderFramebuffersToRAM(Workload &w);
    void renderRangeToRAM(Workload &w, uint32_t end);
    void beginRenderToRAMBatch(Workload &w);
    void recordPairToRAM(Workload &w, uint32_t pairIndex, const PairGeometry &g);
    // Fills the target from its frame buffer's guest bytes (or clears it); true when a change was copied.
    bool loadTargetFromRAM(Workload &w, uint32_t pairIndex, Framebuffer &fb, RenderTarget *target, Framebuffer::Type type, uint8_t fmt,
                           bool syncRequired);
    void storeGuestRows(Workload &w, uint32_t pairIndex, uint32_t address, uint64_t bytes);
    void resizeDepthToColorTargets();
    void dropFramebuffersOfResizedTargets();
    RenderToRAM renderToRAM;
    std::set<RenderTarget *> resizedTargets;
    std::vector<std::pair<RenderTarget *, RenderTarget *>> colorDepthPairs;
    std::vector<BufferUploader *> batchUploaders;
    std::vector<BufferUploader::Upload> tileUploads;
};

} // namespace Prism

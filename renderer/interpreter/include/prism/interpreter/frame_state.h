#pragma once

// The frame state the interpreter feeds. This is the recording form: it keeps the draw data,
// draw calls, frame-buffer pairs, projections and load operations of the workload being built
// and hands each finished workload to a callback instead of to the GPU queues.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "prism/common/configuration.h"
#include "prism/common/fixed_rect.h"
#include "prism/common/load_records.h"
#include "prism/common/math_types.h"
#include "prism/common/timer.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/framebuffer_operation.h"
#include "prism/interpreter/display_list.h"
#include "prism/interpreter/guest_memory.h"
#include "prism/interpreter/interop.h"
#include "prism/interpreter/light_manager.h"
#include "prism/interpreter/texture_manager.h"

namespace Prism {

struct RSP;
struct RDP;
struct Interpreter;

enum class DrawAttribute : uint32_t {
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    ObjRenderMode = 25,
    Extended = 26,
    ExtendedRDPFlags = 27,
};

// One matrix-group entry: how the transforms it tags are interpolated between frames.
struct TransformGroup {
    uint32_t matrixId = 0xFFFFFFFFu;
    uint8_t decompose = 1;
    uint8_t groupSettings[12] = {2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0};
    bool operator==(const TransformGroup &) const = default;
};

// One recorded TMEM load.
struct LoadOperation {
    enum class Type : int32_t { Tile = 0, Block = 1, TLUT = 2 };
    Type type = Type::Tile;
    LoadTile tile;
    LoadTexture texture;
    uint8_t tileIndex = 0;
    uint16_t uls = 0, ult = 0, lrs = 0, lrt = 0;
};

struct Projection {
    enum class Type : uint32_t { None = 0, Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };
    Type type = Type::None;
    uint32_t transformsIndex = 0;
    LightManager lightManager;
    std::vector<interop::PointLight> pointLights;

    void reset() {
        type = Type::None;
        transformsIndex = 0;
        lightManager.reset();
        pointLights.clear();
    }
    void addPointLight(const interop::PointLight &light) { pointLights.push_back(light); }
};

// The per-draw texture-coordinate bounds of one tile.
struct DrawCallTile {
    int32_t minS = INT32_MAX, minT = INT32_MAX, maxS = INT32_MIN, maxT = INT32_MIN;
};

// One draw call: the primitives it holds and the state they were drawn with.
struct DrawCall {
    // Primitives.
    int32_t triangleCount = 0;
    uint32_t faceIndexStart = 0;    // first entry in faceIndices (RSP triangles)
    uint32_t rawVertexStart = 0;    // first entry in the raw-triangle arrays (rectangles, RDP triangles)
    uint32_t rawVertexCount = 0;
    uint16_t minWorldMatrix = UINT16_MAX;
    uint16_t maxWorldMatrix = 0;
    uint32_t projectionIndex = 0;
    Projection::Type projectionType = Projection::Type::None;
    // Texture switch and tiles.
    bool textureOn = false;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    // Rectangles.
    FixedRect rect;
    int16_t rectDsdx = 0, rectDtdy = 0;
    uint16_t rectLeftOrigin = 2048, rectRightOrigin = 2048;
    uint8_t rectAspect = 0;
    // State copied by loadDrawState.
    uint64_t combine = 0;
    uint32_t otherModeL = 0, otherModeH = 0;
    uint32_t geometryMode = 0;
    float4 primColor, envColor, fogColor, blendColor;
    uint32_t fillColor = 0;
    FixedRect scissor;
    uint8_t scissorMode = 0;
    uint32_t extendedFlags = 0;
    uint8_t vertexTestZMode = 0;
    uint32_t lightCount = 0;
    LoadTile tiles[8];
    // Copied by flush.
    uint32_t cullBothMask = 0, shadingSmoothMask = 0;
    bool noN = false;
};

struct FramebufferPair {
    uint32_t colorImageAddress = 0;
    uint8_t colorImageFmt = 0, colorImageSiz = 0;
    uint16_t colorImageWidth = 0;
    uint32_t depthImageAddress = 0;
    bool depthRead = false;
    bool depthWrite = false;
    FixedRect scissorRect, drawColorRect, drawDepthRect;
    std::vector<Projection> projections;
    uint32_t projectionCount = 0;
    std::vector<DrawCall> drawCalls;

    void reset();
    bool usesDepth() const { return depthRead || depthWrite; }
    bool empty() const { return drawCalls.empty() && projectionCount == 0; }
    bool inProjection(uint32_t viewProjIndex, Projection::Type type) const;
    uint32_t changeProjection(uint32_t viewProjIndex, Projection::Type type);
    Projection *lastProjection() { return projectionCount > 0 ? &projections[projectionCount - 1] : nullptr; }
};

// Ordered (address -> index) pairs; equal keys keep insertion order. Kept as an append-only array
// so a reused workload does not allocate per transform.
struct TransformAddressMap {
    std::vector<std::pair<uint32_t, uint32_t>> entries;

    void insert(uint32_t address, uint32_t index) { entries.emplace_back(address, index); }
    void clear() { entries.clear(); }
    template <typename F> void forEqual(uint32_t address, F &&f) const {
        for (const auto &e : entries) {
            if (e.first == address) f(e.second);
        }
    }
};

struct DrawData {
    std::vector<float3> positions;
    std::vector<float3> velocities;
    std::vector<float2> texcoords;
    std::vector<float2> texcoordVelocities;
    std::vector<uint32_t> colors; // four bytes r, g, b, a from the lowest address
    std::vector<uint16_t> viewProjIndices, worldIndices, fogIndices, lightIndices, lookAtIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint32_t> faceIndices;
    std::vector<std::pair<uint32_t, uint32_t>> modifyPositions;
    std::vector<float4> clipPositions;
    std::vector<float3> screenPositions;
    std::vector<float4x4> viewTransforms, projTransforms, viewProjTransforms, worldTransforms;
    std::vector<RSPViewport> rspViewports;
    std::vector<std::array<int16_t, 4>> viewportClipRatios;
    std::vector<uint16_t> viewportOrigins;
    std::vector<interop::RSPFog> rspFogs;
    std::vector<interop::RSPLight> rspLights;
    std::vector<interop::RSPLookAt> rspLookAts;
    std::vector<TransformGroup> transformGroups;
    std::vector<uint32_t> worldTransformGroupIndices, viewProjTransformGroupIndices;
    std::vector<uint32_t> worldTransformSegmentedAddresses, worldTransformPhysicalAddresses, worldTransformVertexStarts;
    // Rectangles and raw triangles.
    std::vector<float4> triPosFloats;
    std::vector<float2> triTcFloats;
    std::vector<float4> triColorFloats;
    std::vector<DrawCallTile> callTiles;

    uint32_t vertexCount() const { return uint32_t(worldIndices.size()); }
    void clear();
};

struct CommandWarning {
    uint32_t loadOperationNumber = 0;
    std::string message;
    static CommandWarning format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
};

// Change pools hold GPU objects: a copy of a workload (a recording of it) starts with an empty pool.
struct WorkloadChangePool : FramebufferChangePool {
    WorkloadChangePool() = default;
    WorkloadChangePool(const WorkloadChangePool &) : FramebufferChangePool() {}
    WorkloadChangePool &operator=(const WorkloadChangePool &) { return *this; }
};

struct Workload {
    uint64_t id = 0;
    std::vector<FramebufferPair> framebufferPairs;
    uint32_t framebufferPairCount = 0;
    DrawData drawData;
    std::vector<LoadOperation> loadOperations;
    std::vector<CommandWarning> commandWarnings;
    TransformAddressMap transformAddressMap;
    FramebufferStorage framebufferStorage;
    WorkloadChangePool framebufferChangePool;

    Workload();
    void reset();
    void addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                            uint32_t depthAddress);
    uint32_t currentFramebufferPairIndex() const { return framebufferPairCount > 0 ? framebufferPairCount - 1 : 0; }
    FramebufferPair &currentFramebufferPair() { return framebufferPairs[currentFramebufferPairIndex()]; }
};

struct State {
    enum class FlushReason : uint32_t { None = 0, SamplingFromColorImage = 1, SamplingFromDepthImage = 2, ColorImageChanged = 3, DepthImageChanged = 4 };

    // Guest memory; every access of the interpreter goes through `memory`.
    uint8_t *rdram = nullptr;
    GuestMemory memory;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    Interpreter *interpreter = nullptr;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    ProfilingTimer dlCpuProfiler{120};
    std::vector<DisplayList *> returnAddressStack;
    bool extendedRDRAM = false;
    uint32_t rdpHalf1Word = 0;
    uint32_t rdpHalf2Word = 0;

    // Frame buffers in guest memory, the frame-buffer operations waiting for the GPU, texture
    // uploads and the texture-dump directory (empty: no dump).
    FramebufferManager framebufferManager;
    std::vector<FramebufferOperation> framebufferOperations;
    TextureManager textureManager;
    TextureCache *textureCache = nullptr;
    RenderWorker *framebufferWorker = nullptr;
    const ShaderLibrary *shaderLibrary = nullptr;
    std::filesystem::path textureDumpDirectory;
    bool rdramCheckPending = false;
    FlushReason lastSubmitReason = FlushReason::None;
    std::vector<Framebuffer *> changedFramebuffers;
    std::vector<FramebufferOperation> ramOperations;
    std::vector<uint32_t> ramDiscards;

    // Configuration read by the models (owned by the application in the full renderer).
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    bool developerMode = false;

    // Values set by extended commands.
    uint16_t refreshRate = 0;
    uint8_t renderToRAM = 0;
    float ditherNoiseStrength = 1.0f;
    float2 texcoordWrapPoint;

    // The draw call being filled and the attributes changed since it was loaded.
    DrawCall drawCall;
    uint32_t drawStatus = 0;
    uint64_t currentSpriteId = 0;
    uint32_t spriteDrawCallCount = 0;
    uint64_t lastWorkloadId = 0;

    // Interrupt cell and the callback that reports a change of it.
    uint32_t *miInterruptRegister = nullptr;
    void (*checkInterrupts)() = nullptr;

    // The estimated sun added to perspective projections at the end of a frame (off by default).
    bool sunLightEnabled = false;
    float sunLightIntensity = 1.0f;
    float sunLightDistance = 100000.0f;

    // Recording: every finished workload goes to this callback before the next one starts.
    std::function<void(const Workload &)> onWorkloadSubmitted;
    uint32_t fullSyncCount = 0;
    uint32_t submittedPairCount = 0;
    uint32_t replayedLoadCount = 0;
    uint32_t multisamplingUpdates = 0;

    // Bounds of the list walk: a list that calls itself or branches to itself ends its task
    // with a warning instead of exhausting memory or hanging the thread.
    static constexpr uint32_t DefaultMaxCallDepth = 64;
    uint32_t maxCallDepth = DefaultMaxCallDepth;
    // What one task may ask for: commands walked, vertices loaded, and records added (triangles,
    // transforms, lights). A list past any of them (one that loads vertices and branches to
    // itself) ends its task with a warning; the commands alone would let it grow the draw data
    // by gigabytes first.
    struct TaskBudget {
        static constexpr uint64_t DefaultCommands = 1ull << 22;
        static constexpr uint64_t DefaultVertices = 1ull << 20;
        static constexpr uint64_t DefaultRecords = 1ull << 21;
        uint64_t maxCommands = DefaultCommands;
        uint64_t maxVertices = DefaultVertices;
        uint64_t maxRecords = DefaultRecords;
        uint64_t commands = 0;
        uint64_t vertices = 0;
        uint64_t records = 0;
    };
    TaskBudget budget;
    bool taskAborted = false;
    // Where a branch lands: handlers point the cursor at jumpPad and the loop continues at jumpTarget.
    DisplayList jumpPad;
    DisplayList *jumpTarget = nullptr;

    State(uint8_t *rdram, uint32_t rdramSize, uint32_t *miInterruptRegister, void (*checkInterrupts)());
    ~State();
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    void setup(Interpreter *interpreter);
    void reset();

    Workload &workload() { return currentWorkload; }
    const Workload &workload() const { return currentWorkload; }

    // Command addressing.
    DisplayList *commandAt(uint32_t address);
    bool commandInRange(const DisplayList *command, uint32_t count = 1) const;
    // Steps the cursor to the following command; false (cursor null, task ended) past guest memory.
    bool nextCommand(DisplayList **cursor);
    // Makes the interpreter continue at the guest address (a branch); a bad address ends the task.
    void branchTo(DisplayList **cursor, uint32_t address);
    // Ends the task (cursor null, call stack dropped) with one line on standard error. Without a
    // cursor (deep inside a command) the list walk stops after the command.
    void abortTask(DisplayList **cursor, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
    // A new task's budget.
    void startTaskBudget();
    // Charge the budget; false, with the task ended, once a part of it is spent.
    bool spendCommand(DisplayList **cursor);
    bool spendVertices(uint64_t count);
    bool spendRecords(uint64_t count);
    bool spendFromBudget(uint64_t &used, uint64_t limit, uint64_t count, const char *verb, const char *what);

    void updateDrawStatusAttribute(DrawAttribute attribute) { drawStatus |= 1u << uint32_t(attribute); }
    bool checkDrawState();
    void loadDrawState();
    void flush();
    // When a check is pending: stores the tracked frame buffers' guest bytes for the current pair,
    // notices CPU writes to them and turns those into write-changes operations or discards.
    void checkRDRAM();
    RDRAMView rdramView() const { return {memory.data(), memory.bytes()}; }
    bool pushReturnAddress(DisplayList *command);
    DisplayList *popReturnAddress();
    void enableExtendedGBI(uint8_t opCode);
    void disableExtendedGBI();
    void setExtendedRDRAM(bool enabled) { extendedRDRAM = enabled; }
    void setRefreshRate(uint16_t rate) { refreshRate = rate; }
    void setRenderToRAM(uint8_t mode) { renderToRAM = mode; }
    void setDitherNoiseStrength(float strength) { ditherNoiseStrength = strength; }
    void setTexcoordWrapPoint(int16_t x, int16_t y) { texcoordWrapPoint = {float(x) / 4.0f, float(y) / 4.0f}; }
    void submitFramebufferPair(FlushReason reason);
    void startSpriteCommand(uint64_t id);
    void endSpriteCommand();
    void fullSync();
    // Replays the workload's loads in order into TMEM; each is recorded as the last load into its
    // TMEM position (the per-call texture uploads belong to the frame-state stage).
    void fullSyncFramebufferPairTiles(Workload &workload, FramebufferPair &pair, uint32_t &loadIndex, uint32_t &callIndex);
    void updateMultisampling() { multisamplingUpdates++; }
    void clearExtended();
    void spInterrupt();
    void dpInterrupt();

    // Opens a projection of the given type in the current pair when it is not the last one.
    void beginRawProjection(Projection::Type type);

private:
    Workload currentWorkload;
};

} // namespace Prism

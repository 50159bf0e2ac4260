#pragma once

// A workload's three levels: framebuffer pairs (a colour image and its depth image), projections
// inside a pair, game calls inside a projection. Every container is reused between frames:
// vectors only grow, a count says how many entries are in use.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "prism/common/fixed_rect.h"
#include "prism/gpu/framebuffer_operation.h"
#include "prism/gpu/shader_description.h"
#include "prism/interpreter/draw_call.h"
#include "prism/interpreter/interop.h"
#include "prism/interpreter/light_manager.h"

namespace Prism {

struct GameCall {
    DrawCall callDesc;
    ShaderDescription shaderDesc;
    uint32_t rectVertexStart = 0;
    uint32_t faceIndexStart = 0;
    uint32_t highlightColor = 0;
    // Interpolated between frames; a material preset may switch it off.
    bool interpolationEnabled = true;
};

struct Projection {
    enum class Type : uint32_t { None = 0, Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

    Type type = Type::None;
    uint32_t transformsIndex = 0;
    std::vector<GameCall> gameCalls;
    uint32_t gameCallCount = 0;
    LightManager lightManager;
    std::vector<interop::PointLight> pointLights;
    uint32_t pointLightCount = 0;
    FixedRect scissorRect;

    void reset();
    bool usesViewport() const { return type == Type::Perspective || type == Type::Orthographic; }
    void addGameCall(const GameCall &call);
    void addPointLight(const interop::PointLight &light);
};

struct FramebufferPair {
    enum class FlushReason : uint32_t {
        None = 0,
        NextPairSamplesColor = 1,
        NextPairSamplesDepth = 2,
        ColorImageChanged = 3,
        DepthImageChanged = 4,
        DisplayListsProcessed = 5,
    };
    struct ColorImage {
        uint32_t address = 0;
        uint8_t fmt = 0;
        uint8_t siz = 0;
        uint16_t width = 0;
    };
    // A later pair uses this pair's colour image as its depth image.
    static constexpr uint8_t ColorUsedAsDepth = 1;

    ColorImage colorImage;
    bool colorSyncRequired = false;
    uint32_t depthImageAddress = 0;
    bool depthSyncRequired = false;
    uint8_t pairFlags = 0;
    uint32_t displayListAddress = 0;
    uint64_t displayListCount = 0;
    std::vector<Projection> projections;
    uint32_t projectionCount = 0;
    uint32_t gameCallCount = 0;
    bool depthRead = false;
    bool depthWrite = false;
    bool syncRequired = false;
    bool fillRectOnly = true;
    std::vector<uint32_t> discards;
    std::vector<FramebufferOperation> framebufferOperations;
    std::vector<FramebufferOperation> pairOperations;
    std::array<uint32_t, 4> ditherPatterns{};
    FixedRect scissorRect;
    FixedRect drawRect;
    FixedRect drawColorRect;
    FixedRect drawDepthRect;
    FlushReason flushReason = FlushReason::None;

    void reset();
    uint32_t changeProjection(uint32_t transformsIndex, Projection::Type type);
    bool inProjection(uint32_t transformsIndex, Projection::Type type) const;
    void addGameCall(const GameCall &call);
    bool isEmpty() const { return gameCallCount == 0 && framebufferOperations.empty() && pairOperations.empty(); }
    bool earlyPresentCandidate() const;
    Projection *lastProjection() { return projectionCount > 0 ? &projections[projectionCount - 1] : nullptr; }
    static const char *flushReasonText(FlushReason reason);
};

struct CommandWarning {
    enum class IndexType : int32_t { LoadOperation = 0, CallTile = 1, GameCall = 2 };

    IndexType indexType = IndexType::LoadOperation;
    std::string message;
    uint32_t indices[3] = {0, 0, 0};

    // printf-style; the message has the full formatted length (empty when formatting fails).
    static CommandWarning format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace Prism

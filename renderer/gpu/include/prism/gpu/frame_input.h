#pragma once

// What the GPU side reads of one frame: per framebuffer pair the colour image's pixel size, the
// rectangle the pair drew and its projections, each with its game calls; and the frame's draw data
// and buffers. The interpreter's workload provides it; the GPU side never sees the interpreter.

#include <cstdint>

#include "prism/common/fixed_rect.h"
#include "prism/gpu/draw_call.h"
#include "prism/gpu/draw_data.h"
#include "prism/gpu/shader_description.h"

namespace Prism {

// One call as the framebuffer renderer records it.
struct GameCall {
    DrawCall callDesc;
    ShaderDescription shaderDesc;
    uint32_t rectVertexStart = 0;
    uint32_t faceIndexStart = 0;
    uint32_t highlightColor = 0;
    // Interpolated between frames; a material preset may switch it off.
    bool interpolationEnabled = true;
};

enum class ProjectionType : uint32_t { None = 0, Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

struct ProjectionInput {
    ProjectionType type = ProjectionType::None;
    uint32_t transformsIndex = 0;
    FixedRect scissorRect;
    const GameCall *gameCalls = nullptr;
    uint32_t gameCallCount = 0;

    bool usesViewport() const { return type == ProjectionType::Perspective || type == ProjectionType::Orthographic; }
};

struct PairInput {
    // The colour image's pixel size (0-3).
    uint8_t colorSiz = 0;
    FixedRect drawRect;
    uint32_t projectionCount = 0;
};

class FrameInput {
  public:
    virtual PairInput pairInput(uint32_t pairIndex) const = 0;
    virtual ProjectionInput projectionInput(uint32_t pairIndex, uint32_t projectionIndex) const = 0;
    virtual const DrawData &inputDrawData() const = 0;
    virtual const DrawBuffers &inputDrawBuffers() const = 0;
    virtual const OutputBuffers &inputOutputBuffers() const = 0;

  protected:
    ~FrameInput() = default;
};

} // namespace Prism

#pragma once

#include <bitset>
#include <cstdint>

#include "prism/common/math_types.h"
#include "prism/interpreter/display_list.h"
#include "prism/interpreter/state.h"
#include "prism/gpu/interop.h"

namespace Prism {

// The CPU model of the graphics state the console's RSP microcode keeps: segments, matrix
// stacks, vertex cache, lights, viewport and modes. It appends transforms, projection records
// and vertices to the current workload; lighting and texture generation happen on the GPU.
struct RSP {
    static constexpr uint32_t MaxVertices = 256;
    static constexpr uint32_t MaxLights = 8;
    static constexpr uint32_t StackSize = 16;
    static constexpr uint32_t ModelStackSize = 32;
    static constexpr uint32_t GroupStackSize = 256;

    // Geometry-mode bits that are the same in every family.
    static constexpr uint32_t G_FOG = 0x00010000;
    static constexpr uint32_t G_LIGHTING = 0x00020000;
    static constexpr uint32_t G_TEXTURE_GEN = 0x00040000;
    static constexpr uint32_t G_TEXTURE_GEN_LINEAR = 0x00080000;
    static constexpr uint32_t G_POINT_LIGHTING = 0x00400000;

    struct Vertex {
        int16_t x, y, z;
        uint16_t flag;
        int16_t s, t;
        uint8_t color[4]; // r, g, b, a (or normal x, y, z and alpha when lit)
    };
    // A light record as the guest wrote it, bytes in guest order.
    struct Light {
        uint8_t bytes[16];
        uint8_t col(int i) const { return bytes[i]; }
        uint8_t kc() const { return bytes[3]; }
        uint8_t colc(int i) const { return bytes[4 + i]; }
        uint8_t kl() const { return bytes[7]; }
        int8_t dir(int i) const { return int8_t(bytes[8 + i]); }
        int16_t pos(int i) const { return int16_t((bytes[8 + 2 * i] << 8) | bytes[9 + 2 * i]); }
        uint8_t kq() const { return bytes[14]; }
    };
    struct Texture {
        uint8_t tile = 0;
        uint8_t levels = 0;
        uint8_t on = 0;
        uint16_t sc = 0;
        uint16_t tc = 0;
    };
    struct OtherMode {
        uint32_t L = 0;
        uint32_t H = 0;
    };

    State *state;
    float4x4 modelMatrixStack[ModelStackSize];
    uint32_t modelMatrixSegmentedAddressStack[ModelStackSize];
    uint32_t modelMatrixPhysicalAddressStack[ModelStackSize];
    int32_t modelMatrixStackSize;
    float4x4 viewMatrixStack[StackSize];
    float4x4 projMatrixStack[StackSize];
    float4x4 viewProjMatrixStack[StackSize];
    float4x4 invViewProjMatrixStack[StackSize];
    uint32_t projectionMatrixSegmentedAddressStack[StackSize];
    uint32_t projectionMatrixPhysicalAddressStack[StackSize];
    int32_t projectionMatrixStackSize;
    uint16_t curViewProjIndex;
    uint16_t curWorldIndex;
    uint16_t curFogIndex;
    uint16_t curLightIndex;
    uint16_t curLookAtIndex;
    uint8_t curLightCount;
    bool projectionChanged;
    bool invViewProjValid;
    bool viewportChanged;
    float4x4 modelViewProjMatrix;
    bool modelViewProjChanged;
    bool modelViewProjInserted;
    int32_t currentProjectionIndex;
    RSPViewport viewportStack[StackSize];
    int32_t viewportStackSize;
    int16_t clipRatios[4];
    Vertex vertices[MaxVertices];
    uint32_t vertexIndices[MaxVertices];
    std::bitset<MaxVertices> usedVertexBits;
    Light lights[MaxLights];
    uint32_t lightCount;
    uint32_t lastFogIndex;
    uint32_t lastLightsIndex;
    uint32_t lastLightsCount;
    uint32_t lastLookAtIndex;
    uint32_t vertexColorPDAddress;
    bool fogChanged;
    bool lightsChanged;
    bool lookAtChanged;
    float3 lookAt[2];
    OtherMode otherModeStack[StackSize];
    int32_t otherModeStackSize;
    uint32_t geometryModeStack[StackSize];
    int32_t geometryModeStackSize;
    Texture texture;
    uint32_t objRenderMode;
    // The 2D object microcodes: the last object record read and the four status words.
    uint8_t s2dStructBuffer[256] = {};
    uint32_t objStatus[4] = {};
    interop::RSPFog fog;
    bool noN;
    uint32_t cullBothMask;
    uint32_t cullFrontMask;
    uint32_t projMask;
    uint32_t loadMask;
    uint32_t pushMask;
    uint32_t shadingSmoothMask;
    uint32_t segments[16];
    uint16_t viewportAlignOrigin;
    int16_t viewportAlignOffsetX;
    int16_t viewportAlignOffsetY;
    uint16_t viewportOriginStack[StackSize];
    uint8_t vertexTestZMode;
    uint32_t vertexTestZIndex;
    TransformGroup worldGroupStack[GroupStackSize];
    int32_t worldGroupStackSize;
    bool worldGroupChanged;
    uint32_t worldGroupIndex;
    TransformGroup projGroupStack[GroupStackSize];
    int32_t projGroupStackSize;
    bool projGroupChanged;
    uint32_t projGroupIndex;
    float4x4 viewMatrixFloat;
    float4x4 projMatrixFloat;
    float4x4 viewProjMatrixFloat;
    float3x3 viewProjMatrixFloat3x3;
    float4x4 invViewMatrixFloat;
    float4x4 invProjMatrixFloat;
    float4x4 invViewProjMatrixFloat;
    uint32_t vertexSegmentDataAddresses[2];
    uint32_t vertexSegmentBaseAddresses[2];
    bool vertexSegmentEnabled[2];
    bool forceBranchFlag;

    explicit RSP(State *state);
    void reset();
    void clearExtended();

    // Addresses.
    uint32_t fromSegmented(uint32_t address) const;
    uint32_t fromSegmentedMasked(uint32_t address) const;
    uint32_t fromSegmentedMaskedPD(uint32_t address) const;
    void setSegment(uint32_t index, uint32_t address);
    void setGBI(const GBI *gbi);

    // Matrices and projections.
    void matrix(uint32_t address, uint8_t params);
    void matrixFloat(uint32_t address, uint8_t params);
    void matrixCommon(const float4x4 &m, uint32_t segmentedAddress, uint8_t params);
    void popMatrix(uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    void insertMatrix(uint32_t offset, uint32_t value);
    void forceMatrix(uint32_t address);
    void computeModelViewProj();
    void specialComputeModelViewProj();
    void setModelViewProjChanged(bool changed) { modelViewProjChanged = changed; }
    void setViewMatrixFloat(uint32_t address);
    void setProjectionMatrixFloat(uint32_t address);
    // Asked for every triangle: inline.
    Projection::Type getCurrentProjectionType() const {
        const float4x4 &p = projMatrixStack[projectionMatrixStackSize - 1];
        if (p[3][3] != 0.0f) {
            return Projection::Type::Orthographic;
        }
        return __builtin_fabsf(p[1][1]) > 1e-6f ? Projection::Type::Perspective : Projection::Type::Orthographic;
    }
    void addCurrentProjection(Projection::Type type);
    void matrixId(uint32_t id, bool push, bool proj, bool decompose, const uint8_t settings[12], bool editGroup,
                  bool editByAddress);
    void popMatrixId(uint8_t count, bool proj);

    // Modes.
    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }
    const OtherMode &otherMode() const { return otherModeStack[otherModeStackSize - 1]; }
    void setGeometryMode(uint32_t bits);
    void clearGeometryMode(uint32_t bits);
    void modifyGeometryMode(uint32_t andMask, uint32_t orBits);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeL(uint32_t length, uint32_t shift, uint32_t data);
    void setOtherModeH(uint32_t length, uint32_t shift, uint32_t data);
    void pushOtherMode();
    void popOtherMode();
    void setObjRenderMode(uint32_t mode);
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t sc, uint16_t tc);
    void setFog(int16_t mul, int16_t offset);
    void setLight(uint8_t index, uint32_t address);
    void setLightColor(uint8_t index, uint32_t color);
    void setLightCount(uint8_t count);
    void setLookAt(uint8_t index, uint32_t address);
    void setLookAtVectors(float3 x, float3 y);
    void setClipRatioEdge(uint8_t edge, int16_t ratio);
    void setClipRatioAll(int16_t ratio);
    void setPerspNorm(uint32_t) {}
    void setNoN(bool value);
    void setViewport(uint32_t address);
    void setViewport(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setVertexSegmentV1(bool enabled, uint32_t index, uint32_t dataAddress, uint32_t baseAddress);
    void setVertexColorPD(uint32_t address);

    // Vertices.
    void setVertex(uint32_t address, uint32_t count, uint32_t firstSlot);
    void setVertexPD(uint32_t address, uint32_t count, uint32_t firstSlot);
    void setVertexEXV1(uint32_t address, uint32_t count, uint32_t firstSlot);
    template <bool zeroVelocities, uint32_t stride> void setVertexCommon(uint32_t address, uint32_t firstSlot, uint32_t endSlot);
    template <uint32_t stride>
    void readExtendedVertexSegment(uint32_t address, uint32_t firstSlot, uint32_t endSlot, uint32_t dstIndex,
                                   uint32_t segment, std::vector<float3> &out);

    // Triangles of consecutive commands, with no other command between them. The workload and
    // frame-buffer pair a triangle draws into are looked up once, and the projection check is
    // skipped while the triangle before it needed no change of state; everything else is
    // checked for each triangle, as a lone triangle would be. The run's texture and screen
    // bounds are gathered and merged into the call's tiles and the pair's rectangles once, when
    // the run ends or before a triangle changes state: merging their union gives what merging
    // each triangle's bounds in turn gives.
    class TriangleRun {
    public:
        explicit TriangleRun(RSP &rsp) : rsp(rsp), state(*rsp.state), rdp(*state.rdp) {}
        TriangleRun(const TriangleRun &) = delete;
        TriangleRun &operator=(const TriangleRun &) = delete;
        ~TriangleRun() { mergeBounds(); }
        void draw(uint32_t a, uint32_t b, uint32_t c, bool rawIndices);
        void draw(uint32_t a, uint32_t b, uint32_t c) { draw(a, b, c, false); }

    private:
        void lookUpWorkload();
        void mergeBounds();

        RSP &rsp;
        State &state;
        RDP &rdp;
        // Null until the next triangle looks them up again.
        Workload *workload = nullptr;
        FramebufferPair *pair = nullptr;
        // The workload's vertex arrays: no command of a run adds vertices.
        uint32_t vertexCount = 0;
        const uint16_t *worldIndices = nullptr;
        const float2 *texcoords = nullptr;
        const float3 *screenPositions = nullptr;
        bool projectionHeld = false;
        // Bounds not merged yet: the least [s, t, -s, -t] of the corners with finite texture
        // coordinates; the union of the screen bounds that reach into the scissor, which is
        // the same for the whole run, and whether any triangle faced the viewer.
        alignas(16) float texcoordLeast[4] = {__builtin_inff(), __builtin_inff(), __builtin_inff(), __builtin_inff()};
        FixedRect scissor;
        alignas(16) int32_t drawn[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        bool scissored = false;
        bool anyVisible = false;
    };

    // Triangles, vertex edits and branches.
    void drawIndexedTri(uint32_t a, uint32_t b, uint32_t c, bool rawIndices) { TriangleRun(*this).draw(a, b, c, rawIndices); }
    void drawIndexedTri(uint32_t a, uint32_t b, uint32_t c) { drawIndexedTri(a, b, c, false); }
    void modifyVertex(uint16_t slot, uint16_t where, uint32_t value);
    void branchZ(uint32_t address, uint16_t slot, uint32_t zValue, DisplayList **cursor);
    void branchW(uint32_t address, uint16_t slot, uint32_t wValue, DisplayList **cursor);
    void forceBranch(bool value) { forceBranchFlag = value; }
    void vertexTestZ(uint8_t slot);
    void endVertexTestZ();

private:
    void worldTransformStep();
    void appendWorldTransform(const float4x4 &m);
    void appendLightRecord(uint32_t slot, bool pointLighting);
};

// A triangle command and the same commands right after it, drawn as one run: `triangles` draws
// one command's triangles into the run.
template <class Triangles> void drawTriangleCommands(State *state, DisplayList **cursor, Triangles triangles) {
    RSP::TriangleRun run(*state->rsp);
    do {
        triangles(run, **cursor);
    } while (state->nextInRun(cursor));
}

// Loads a float matrix set by an extended command into `target` (with its inverse) and
// rebuilds the combined extended matrices that depend on it.
void setExtendedMatrixFloat(RSP &rsp, uint32_t address, float4x4 &target, float4x4 &inverse);

} // namespace Prism

// Recording one framebuffer pair as raster instructions: viewports, scissors and screen
// transforms worked out on the CPU, one instruction and one RenderIndices record per game call.
#include "prism/gpu/framebuffer_renderer.h"

#include "prism/common/color_converter.h"
#include "prism/gpu/frame_input.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/texture_cache/texture_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Prism {

using RL = rhi::RenderTextureLayout;

namespace {

// Game calls of a framebuffer pair become raster instructions here, with rectangles, viewports and
// offsets already in target pixels or clip space. The rectangle helpers scale horizontal distances
// around an origin to correct the aspect ratio; an origin of 0x800 or more means none was given,
// and the middle is used. Each added pair appends to instruction and index lists shared by the
// frame. Tiles are resolved separately to texture slots, taken from the texture cache or from the
// framebuffer manager's tile copies. Once the pairs are added, endFramebuffers() uploads the
// gathered data and then updates the descriptor sets that refer to it.
constexpr uint16_t NoOrigin = 0x800;

// Places an origin given in 1024ths of the width and blends it with the middle by originWeight.
// With width 320, origin 1024 is 320 at weight 1, 240 at weight 0.5 and 160 at weight 0.
int32_t originOf(uint16_t origin, int32_t width, float originWeight) {
    const int32_t half = width / 2;
    if (origin >= NoOrigin) return half;
    // The product is formed in 64 bits, so a large origin times a large width cannot overflow
    // before the division.
    const int32_t aligned = int32_t(int64_t(origin) * width / 1024);
    return int32_t(std::lroundf(float(aligned) * originWeight + (1.0f - originWeight) * float(half)));
}

// The same blend without the final rounding. With no origin and a width of 321 it gives 160.5,
// where originOf() gives 160, so the two must not be swapped.
float originOfViewport(uint16_t origin, int32_t width, float originWeight) {
    if (origin >= NoOrigin) return float(width) * 0.5f;
    const int32_t aligned = int32_t(int64_t(origin) * width / 1024);
    return float(aligned) * originWeight + float(width / 2) * (1.0f - originWeight);
}

// Converting an out-of-range floating value to int is undefined in C++, and large scales can
// produce one. A double holds both int32 limits exactly, so the clamp itself loses nothing.
int32_t saturate(double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); }

bool spansHorizontally(const FixedRect &r, const FixedRect &drawRect) { return r.ulx <= drawRect.ulx && r.lrx >= drawRect.lrx; }

} // namespace

// Scales each side's distance from its origin by aspect, adds the origin back and applies the
// resolution scale. With width 320, no origins, aspect 0.75 and scale 2, the sides 0 and 320
// become 40 and 280, then 80 and 560. Vertical edges take no aspect.
rhi::RenderRect convertFixedRect(const FixedRect &rect, pmath::float2 scale, int32_t width, float aspect, float originWeight, int32_t misalignment,
                                 uint16_t leftOrigin, uint16_t rightOrigin) {
    if (rect.isNull()) return {0, 0, 0, 0};
    const int32_t oL = originOf(leftOrigin, width, originWeight);
    const int32_t oR = originOf(rightOrigin, width, originWeight);
    // Left rounds down and right rounds up, so the rectangle never loses a column that it partly
    // covers.
    int32_t left = saturate(std::floor((float(rect.left(true) - oL) * aspect + float(oL)) * scale.x));
    int32_t right = saturate(std::ceil((float(rect.right(true) - oR) * aspect + float(oR)) * scale.x));
    const int32_t top = saturate(std::lroundf(float(rect.top(true)) * scale.y));
    const int32_t bottom = saturate(std::lroundf(float(rect.bottom(true)) * scale.y));
    // Snapped to whole multiples of the vertical scale; at least 1, so a scale below 0.5 does not divide by 0.
    const int32_t m = std::max<int32_t>(1, int32_t(std::lroundf(scale.y)));
    // Only a side with an origin is snapped. At a vertical scale of 3, a left of 100 becomes 99
    // before the misalignment is taken off.
    if (leftOrigin < NoOrigin) left = left - (left % m) - misalignment;
    if (rightOrigin < NoOrigin) right = right - (right % m) - misalignment;
    return {left, top, right, bottom};
}

// The same mapping as convertFixedRect(), but kept in floats and with both sides rounded to
// nearest. It returns a position and a size, not two corners.
rhi::RenderViewport convertViewportRect(const FixedRect &rect, pmath::float2 scale, int32_t width, float aspect, float originWeight, float misalignment,
                                        uint16_t leftOrigin, uint16_t rightOrigin) {
    const float oL = originOfViewport(leftOrigin, width, originWeight);
    const float oR = originOfViewport(rightOrigin, width, originWeight);
    float x0 = std::roundf(((float(rect.left(true)) - oL) * aspect + oL) * scale.x);
    float x1 = std::roundf(((float(rect.right(true)) - oR) * aspect + oR) * scale.x);
    const float y0 = std::roundf(float(rect.top(true)) * scale.y);
    const float y1 = std::roundf(float(rect.bottom(true)) * scale.y);
    // Snaps to multiples of the exact vertical scale, not of the rounded one: at 1.5, 100 becomes
    // 99. The scale must be above 0, or fmod() has no valid result.
    if (leftOrigin < NoOrigin) x0 = x0 - std::fmod(x0, scale.y) - misalignment;
    if (rightOrigin < NoOrigin) x1 = x1 - std::fmod(x1, scale.y) - misalignment;
    return {x0, y0, x1 - x0, y1 - y0, 0.0f, 1.0f};
}

// Appends one pair to the frame. It prepares the pair's constants, descriptor sets and vertex
// views, then walks projections and game calls, producing one instruction and one index record for
// each call, up to maxDrawCalls.
void FramebufferRenderer::addFramebuffer(const DrawParams &params) {
    const pmath::float2 scale = params.resolutionScale;
    // The scale divides below: callers keep it above 0.
    if (!(scale.x > 0.0f) || !(scale.y > 0.0f) || params.input == nullptr || params.fbStorage == nullptr) {
        // The negated comparisons also catch a scale that is not a number. Returning before
        // framebufferCount grows leaves no half-filled entry behind.
        std::fprintf(stderr, "[Prism] A framebuffer pair was not recorded: scale %g x %g or no workload or storage\n", double(scale.x), double(scale.y));
        return;
    }
    const FrameInput &input = *params.input;
    const PairInput pair = input.pairInput(params.fbPairIndex);
    const DrawData &data = input.inputDrawData();
    const float sx = scale.x, sy = scale.y;
    const int32_t W = int32_t(params.fbWidth);
    const float B = params.extAspectPercentage;
    RenderFramebufferStorage *storage = params.fbStorage;

    const uint32_t e = framebufferCount++;
    // Entries are kept and reused, so buffers and sets are created only when a frame has more
    // pairs than have been seen before.
    while (framebuffers.size() < framebufferCount) {
        Framebuffer fresh;
        // FramebufferParams is copied into this buffer whole, so it must not grow beyond 256
        // bytes.
        fresh.paramsBuffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(256, rhi::RenderBufferFlag::CONSTANT));
        fresh.depthReadSet = std::make_unique<FramebufferRendererDescriptorFramebufferSet>(device);
        fresh.depthWriteSet = std::make_unique<FramebufferRendererDescriptorFramebufferSet>(device);
        fresh.viewport = {0, 0, 0, 0, 0, 1};
        framebuffers.push_back(std::move(fresh));
    }
    // Taken after the loop, because adding entries can move the ones already there.
    Framebuffer &entry = framebuffers[e];
    FramebufferParams fbParams;
    // The size in unscaled pixels: a target 640 wide at scale 2 gives 320.
    fbParams.resolution = {float(params.targetWidth) / sx, float(params.targetHeight) / sy};
    fbParams.resolutionScale = {sx, sy};
    fbParams.horizontalMisalignment = params.horizontalMisalignment;
    if (entry.paramsBuffer) {
        // Each pair has its own buffer, so writing it here does not disturb the constants of pairs
        // added earlier in the frame. If mapping fails the old contents stay.
        if (void *mapped = entry.paramsBuffer->map()) {
            std::memcpy(mapped, &fbParams, sizeof(fbParams));
            entry.paramsBuffer->unmap();
        }
    }
    // The dummy stands in when the pair has no color image, so the descriptor still refers to a
    // real texture.
    rhi::RenderTexture *colorTexture = dummyColorTarget.get();
    rhi::RenderTextureView *colorView = dummyColorTargetView.get();
    if (storage->colorTarget != nullptr && !storage->colorTarget->isEmpty()) {
        colorTexture = storage->colorTarget->getResolvedTexture();
        colorView = storage->colorTarget->getResolvedTextureView();
    }
    if (entry.depthReadSet->get() && entry.depthWriteSet->get() && storage->depthTarget != nullptr && !storage->depthTarget->isEmpty()) {
        for (FramebufferRendererDescriptorFramebufferSet *set : {entry.depthReadSet.get(), entry.depthWriteSet.get()}) {
            set->get()->setBuffer(set->fbParams, entry.paramsBuffer.get(), sizeof(FramebufferParams));
            set->get()->setTexture(set->texture, colorTexture, RL::SHADER_READ, colorView);
        }
        // The read set exposes the real depth image. The write set gets the dummy instead, since a
        // depth image cannot be sampled through a read-only layout while it is being written.
        entry.depthReadSet->get()->setTexture(entry.depthReadSet->backgroundDepth, storage->depthTarget->texture.get(), RL::DEPTH_READ,
                                              storage->depthTarget->textureView.get());
        entry.depthWriteSet->get()->setTexture(entry.depthWriteSet->backgroundDepth, dummyDepthTarget.get(), RL::DEPTH_READ,
                                               dummyDepthTargetView.get());
    }
    if (params.rasterShaderCache != nullptr) {
        // With no ubershader yet, the pointers from an earlier pair stay in place. They are not
        // owned here, so the ubershader has to outlive the recording.
        if (const RasterShaderUber *uber = params.rasterShaderCache->getGPUShaderUber()) {
            rasterPipelineLayout = uber->pipelineLayout.get();
            postBlendDitherNoiseAddPipeline = uber->postBlendDitherNoiseAddPipeline.get();
            postBlendDitherNoiseSubPipeline = uber->postBlendDitherNoiseSubPipeline.get();
            postBlendDitherNoiseSubNegativePipeline = uber->postBlendDitherNoiseSubNegativePipeline.get();
        }
    }

    const OutputBuffers &out = input.inputOutputBuffers();
    const DrawBuffers &buffers = input.inputDrawBuffers();
    // The second number is the stride in bytes. It must agree with the 16, 8 and 16 that size the
    // vertex views below.
    inputSlots[0] = {0, 16};
    inputSlots[1] = {1, 8};
    inputSlots[2] = {2, 16};
    const uint32_t V = data.vertexCount();
    // Transformed vertices are read from the compute output buffers, while rectangle vertices come
    // straight from the uploaded draw buffers. Both follow the same three slots, so one input
    // layout serves both.
    rspVertexViews[0] = {{out.buffers[OutputBuffers::ScreenPositions].buffer.get(), 0}, V * 16};
    rspVertexViews[1] = {{out.buffers[OutputBuffers::Texcoords].buffer.get(), 0}, V * 8};
    rspVertexViews[2] = {{out.buffers[OutputBuffers::Colors].buffer.get(), 0}, V * 16};
    const uint32_t Q = uint32_t(data.rectPositions.size());
    rectVertexViews[0] = {{buffers.pairs[DrawBuffers::RectPositions].defaultBuffer.get(), 0}, Q * 16};
    rectVertexViews[1] = {{buffers.pairs[DrawBuffers::RectTexcoords].defaultBuffer.get(), 0}, Q * 8};
    rectVertexViews[2] = {{buffers.pairs[DrawBuffers::RectColors].defaultBuffer.get(), 0}, Q * 16};
    faceIndexView = {{buffers.pairs[DrawBuffers::FaceIndices].defaultBuffer.get(), 0}, uint32_t(data.faceIndices.size() * 4), rhi::RenderFormat::R32_UINT};
    const ComputedBuffer &testZ = out.buffers[OutputBuffers::TestZFaceIndices];
    testZIndexBuffer = testZ.buffer.get();
    testZScreenPositions = out.buffers[OutputBuffers::ScreenPositions].buffer.get();
    // Covers the whole allocation, because the number of indices the tests will produce is only
    // added up in the loop below.
    testZIndexView = {{testZ.buffer.get(), 0}, uint32_t(testZ.allocatedSize), rhi::RenderFormat::R32_UINT};

    // One scene a pair: its index list keeps its storage from frame to frame.
    if (entry.scenes.empty()) entry.scenes.emplace_back();
    RasterScene &scene = entry.scenes[0];
    scene.instructionIndices.clear();
    entry.sceneOrder.clear();
    // Kept as a plain pointer, so the storage must stay alive until the pair has been drawn.
    entry.fbStorage = storage;

    float aspectScale = 1.0f;
    const float drawAspect = float(pair.drawRect.width(false, true)) / float(pair.drawRect.height(false, true));
    // The widening applies only when the drawn area is within 10% of the source aspect. A 320x240
    // area with a 4:3 source and a 16:9 target gives a scale of 1.333 and an inverse of 0.75. A
    // zero height gives a value that is not finite and is left alone.
    if (std::isfinite(drawAspect) && std::fabs(drawAspect / params.aspectRatioSource - 1.0f) < 0.1f) {
        aspectScale = params.aspectRatioTarget / params.aspectRatioSource;
    }
    const float invAspect = 1.0f / aspectScale;

    const float vpW = float(W) * sx, vpH = float(params.targetHeight);
    entry.viewport = {0.0f, 0.0f, vpW, vpH, 0.0f, 1.0f};
    const float halfW = vpW / 2.0f, halfH = vpH / 2.0f;
    // This comes down to sy / sx. With W 320, sx 4 and sy 3 it is 0.75, and D, the extra width on
    // each side, is 640 - 480 = 160.
    const float squeeze = (float(W) * sy) / (float(W) * sx);
    const float D = halfW - float(W) * sy / 2.0f;
    // Clip space is 2 units wide over vpW pixels, so 1 / vpW is half a pixel. The pair moves the
    // image half a pixel right and, y pointing up, half a pixel down.
    const pmath::float2 defaultOffset{1.0f / vpW, -1.0f / vpH};
    const bool hasColorTarget = storage->colorTarget != nullptr;

    // Counts game calls across the projections of this pair, so maxDrawCalls limits their sum and
    // can cut a projection short.
    uint32_t n = 0;
    // Position of the vertex depth test now open, or -1. It is an index because the instruction
    // list grows and may move while the test collects draws.
    int64_t testInstruction = -1;
    uint32_t testCursor = 0;
    for (uint32_t p = 0; p < pair.projectionCount && n < params.maxDrawCalls; p++) {
        const ProjectionInput projection = input.projectionInput(params.fbPairIndex, p);
        if (projection.scissorRect.isNull()) continue;
        pmath::float2 screenOffset = defaultOffset;
        float xScale = 1.0f;
        float A = invAspect;
        const uint32_t t = projection.transformsIndex;
        // A projection beyond the table counts as having no origin and stays centred.
        const uint16_t origin = t < data.viewportOrigins.size() ? data.viewportOrigins[t] : NoOrigin;
        rhi::RenderViewport vp;
        // Each transform uses four consecutive clip ratios, so the bound is checked on the last of
        // them.
        if (projection.usesViewport() && t < data.viewports.size() && size_t(t) * 4 + 3 < data.clipRatios.size()) {
            const RSPViewport &v = data.viewports[t];
            const int16_t *a = &data.clipRatios[size_t(t) * 4];
            // An edge lies at translate minus ratio times scale, and the factor 4 puts it in the
            // rectangle's fixed-point units. With translate 160 and scale 160, ratio 1 gives 0 and
            // ratio -1 gives 1280.
            const long l = std::lroundf(4.0f * (v.translate.x - float(a[0]) * v.scale.x));
            const long u = std::lroundf(4.0f * (v.translate.y - float(a[1]) * v.scale.y));
            const long r = std::lroundf(4.0f * (v.translate.x - float(a[2]) * v.scale.x));
            const long d = std::lroundf(4.0f * (v.translate.y - float(a[3]) * v.scale.y));
            // Ratios and scales may have either sign, so the edges are sorted before the rectangle
            // is built.
            const FixedRect vr(int32_t(std::min(l, r)), int32_t(std::min(u, d)), int32_t(std::max(l, r)), int32_t(std::max(u, d)));
            const FixedRect clip = projection.scissorRect.intersection(vr);
            // An unanchored view that spans the drawn area and is wider than tall is left at full
            // width. Other views are narrowed by the squeeze so that they keep their proportions.
            if (!clip.isEmpty() && origin == NoOrigin && spansHorizontally(clip, pair.drawRect)) {
                if (clip.width(true, true) > clip.height(true, true)) {
                    xScale = 1.0f;
                    A = 1.0f;
                } else {
                    xScale = squeeze;
                    A = invAspect;
                }
            } else {
                xScale = squeeze;
                A = invAspect;
                if (origin < 2048) {
                    // Moves an anchored view towards its side. With D 160, halfW 640 and B 1,
                    // origin 0 gives -0.25, 512 gives 0 and 1024 gives 0.25, each plus the half
                    // pixel. With B 0 the view stays centred.
                    screenOffset.x = (float(origin) * D / 512.0f * B + (1.0f - B) * D - D) / halfW + 1.0f / vpW;
                }
            }
            vp = convertViewportRect(vr, scale, W, A, B, 0.0f, origin, origin);
        }
        for (uint32_t g = 0; g < projection.gameCallCount && n < params.maxDrawCalls; g++, n++) {
            const GameCall &call = projection.gameCalls[g];
            const DrawCall &c = call.callDesc;
            const uint32_t L = c.otherModeL, H = c.otherModeH;
            const uint32_t cycleType = (H >> 20) & 3;
            RenderIndices indices;
            indices.instanceIndex = c.callIndex;
            indices.faceIndicesStart = call.faceIndexStart;
            indices.rdpTileIndex = c.tileIndex;
            indices.rdpTileCount = c.tileCount;
            indices.highlightColor = call.highlightColor;
            // Pushed for each call whatever its kind, just as an instruction is at the end of the
            // loop, so the two lists advance together.
            renderIndices.push_back(indices);
            RasterInstruction r;
            // Cycle type 3 becomes a clear and takes no pipeline. It is tested first, so such a
            // call is a clear whatever its vertexTestZ says.
            if (cycleType == 3) {
                r.kind = RasterInstruction::Kind::Clear;
                float4 color;
                // A highlight replaces the call's own fill color.
                if (call.highlightColor != 0) {
                    color = ColorConverter::RGBA32::toRGBAF(call.highlightColor);
                } else if (hasColorTarget) {
                    // The fill value is read in the format of the color image: all 32 bits for siz
                    // 3, otherwise the low 16 bits. Without a color target it is taken as a 16-bit
                    // depth and passed in the first component.
                    color = pair.colorSiz == 3 ? ColorConverter::RGBA32::toRGBAF(c.fillColor)
                                               : ColorConverter::RGBA16::toRGBAF(uint16_t(c.fillColor & 0xFFFF));
                } else {
                    color = float4{ColorConverter::D16::toF(uint16_t(c.fillColor & 0xFFFF)), 0.0f, 0.0f, 0.0f};
                }
                r.clearColor[0] = color.x;
                r.clearColor[1] = color.y;
                r.clearColor[2] = color.z;
                r.clearColor[3] = color.w;
                // A clear that spans the drawn area also covers the added width, with no aspect
                // factor or misalignment. Narrower ones are placed like the draws around them.
                const bool spans = spansHorizontally(c.rect, pair.drawRect);
                r.clearRect = convertFixedRect(c.rect, scale, W, spans ? 1.0f : invAspect, B, spans ? 0 : int32_t(params.horizontalMisalignment),
                                               c.rectLeftOrigin, c.rectRightOrigin);
            } else if (c.vertexTestZ == 1) {
                // Opens a test. Its index count starts at 0 and grows as the indexed draws that
                // follow are recorded; they read their indices from the test's output instead of
                // the face index buffer.
                r.kind = RasterInstruction::Kind::VertexTestZ;
                r.vertexTestZ.resolutionScale = {sx, sy};
                r.vertexTestZ.vertexIndex = c.vertexTestZIndex;
                r.vertexTestZ.srcIndexStart = call.faceIndexStart + 3;
                r.vertexTestZ.dstIndexStart = testCursor;
                r.vertexTestZ.indexCount = 0;
                testInstruction = int64_t(instructions.size());
            } else if (c.vertexTestZ == 2) {
                // Closes the test. The empty instruction is still added so that instructions and
                // index records keep matching.
                r.kind = RasterInstruction::Kind::None;
                testInstruction = -1;
            } else {
                r.shaderDesc = call.shaderDesc;
                r.triangleCount = c.triangleCount;
                if (!params.ubershadersOnly && params.rasterShaderCache != nullptr) {
                    if (RasterShader *shader = params.rasterShaderCache->getGPUShader(call.shaderDesc)) r.pipeline = shader->pipeline.get();
                }
                // Falls back to the ubershader when there is no specialised pipeline, either
                // because none was found or because only ubershaders were asked for. With no
                // shader cache the pipeline stays null.
                if (r.pipeline == nullptr && params.rasterShaderCache != nullptr && params.rasterShaderCache->getGPUShaderUber() != nullptr) {
                    const bool copy = cycleType == 2;
                    // Cycle type 2 turns depth compare and update off. Compare also needs the two
                    // bits at position 10 to differ from 3: L of 0x30 enables both, while 0xC30
                    // leaves only the update.
                    const bool zCmp = !copy && (L & 0x10) != 0 && ((L >> 10) & 3) != 3;
                    const bool zUpd = !copy && (L & 0x20) != 0;
                    r.pipeline = params.rasterShaderCache->getGPUShaderUber()->getPipeline(zCmp, zUpd, (L & 0x100) != 0);
                }
                float drawA = invAspect;
                int32_t C = 0;
                bool noise = false, negative = false;
                pmath::float2 screenScale{xScale, 1.0f};
                pmath::float2 offset = screenOffset;
                switch (projection.type) {
                case ProjectionType::Perspective:
                case ProjectionType::Orthographic:
                    r.kind = RasterInstruction::Kind::IndexedDraw;
                    // Inside an open test the draw starts where its indices will land in the
                    // output buffer, so this has to be read before the cursor moves on below.
                    r.start = testInstruction >= 0 ? testCursor : call.faceIndexStart;
                    drawA = A;
                    break;
                case ProjectionType::Triangle:
                    r.kind = RasterInstruction::Kind::TriangleDraw;
                    // Triangles and rectangles are not indexed; they share the rectangle vertex
                    // buffers and start at a vertex.
                    r.start = call.rectVertexStart;
                    break;
                case ProjectionType::Rectangle: {
                    r.kind = RasterInstruction::Kind::RectangleDraw;
                    r.start = call.rectVertexStart;
                    bool stretch;
                    // The values 2 and 1 force the choice and anything else decides by content.
                    // When stretch is true the inverse aspect is applied around the origins; when
                    // false the rectangle keeps a factor of 1 and widens with the target.
                    if (c.rectAspect == 2) {
                        stretch = true;
                    } else if (c.rectAspect == 1) {
                        stretch = false;
                    } else {
                        bool usesCopy = false;
                        for (uint32_t i = c.tileIndex; i < c.tileIndex + c.tileCount && i < data.callTiles.size(); i++) usesCopy |= data.callTiles[i].tileCopyUsed;
                        // An unanchored rectangle that spans the drawn area, such as a full-screen
                        // fade, has to reach both edges of a wider target. Rectangles that sample
                        // a tile copy are treated the same way.
                        const bool anchored = c.rectLeftOrigin == NoOrigin && c.rectRightOrigin == NoOrigin && spansHorizontally(c.rect, pair.drawRect);
                        stretch = !usesCopy && !anchored;
                    }
                    drawA = stretch ? invAspect : 1.0f;
                    C = stretch ? int32_t(params.horizontalMisalignment) : 0;
                    const rhi::RenderViewport vq =
                        convertViewportRect(c.rect, scale, W, drawA, B, stretch ? params.horizontalMisalignment : 0.0f, c.rectLeftOrigin, c.rectRightOrigin);
                    // Expresses the placed rectangle as a share of the viewport, and the offset as
                    // the distance between their centres. With vpW 640, a rectangle at x 160 and
                    // 320 wide gets scale 0.5 and offset 0 plus the half pixel. The y term is
                    // reversed because clip space points up.
                    screenScale = {vq.width / vpW, vq.height / vpH};
                    offset = {(vq.width / 2.0f + vq.x - halfW) / halfW + 1.0f / vpW, (halfH - (vq.height / 2.0f + vq.y)) / halfH - 1.0f / vpH};
                    if (params.postBlendNoise) {
                        // Noise needs value 2 in the two bits at position 6 of H, and neither the
                        // depth compare nor the depth update bit in L.
                        noise = ((H >> 6) & 3) == 2 && (L & 0x30) == 0;
                        negative = params.postBlendNoiseNegative;
                    }
                    break;
                }
                default:
                    r.kind = RasterInstruction::Kind::None;
                    break;
                }
                if (r.kind != RasterInstruction::Kind::None) {
                    // Uses the same aspect factor and misalignment as the geometry, so the clip
                    // edges move together with what they clip.
                    r.scissor = convertFixedRect(c.scissor, scale, W, drawA, B, C, c.scissorLeftOrigin, c.scissorRightOrigin);
                    // Inside the target: a negative scissor offset is invalid.
                    r.scissor.left = std::clamp<int32_t>(r.scissor.left, 0, int32_t(params.targetWidth));
                    r.scissor.right = std::clamp<int32_t>(r.scissor.right, 0, int32_t(params.targetWidth));
                    r.scissor.top = std::clamp<int32_t>(r.scissor.top, 0, int32_t(params.targetHeight));
                    r.scissor.bottom = std::clamp<int32_t>(r.scissor.bottom, 0, int32_t(params.targetHeight));
                    if (r.kind == RasterInstruction::Kind::IndexedDraw) {
                        // Indexed geometry can reach beyond its viewport, so the scissor is cut to
                        // it as well, rounded outwards to keep partly covered pixels.
                        r.scissor.left = std::max(r.scissor.left, int32_t(std::floor(vp.x)));
                        r.scissor.top = std::max(r.scissor.top, int32_t(std::floor(vp.y)));
                        r.scissor.right = std::min(r.scissor.right, int32_t(std::ceil(vp.x + vp.width)));
                        r.scissor.bottom = std::min(r.scissor.bottom, int32_t(std::ceil(vp.y + vp.height)));
                        if (testInstruction >= 0) {
                            r.flags |= RasterInstruction::TestZIndices;
                            // Extends the open test by this draw's indices. Draws of 10 and 4
                            // triangles start at 0 and 30 and bring the count to 42, so their
                            // source indices must follow each other without gaps.
                            instructions[size_t(testInstruction)].vertexTestZ.indexCount += 3 * c.triangleCount;
                            testCursor += 3 * c.triangleCount;
                        }
                    } else if (testInstruction >= 0) {
                        // Draws without indices are flagged as well but take no room in the
                        // output, so the cursor stays where it is.
                        r.flags |= RasterInstruction::TestZIndices;
                    }
                    if (noise) r.flags |= RasterInstruction::PostBlendNoise;
                    // The negative flag only qualifies the noise flag, so it is never set alone.
                    if (negative && noise) r.flags |= RasterInstruction::NegativeNoise;
                    r.screenScale = screenScale;
                    r.screenOffset = offset;
                }
            }
            // Read before the push below, so the size is the position the instruction is about to
            // take.
            scene.instructionIndices.push_back(uint32_t(instructions.size()));
            instructions.push_back(r);
        }
    }
    // A pair that recorded nothing gets no scene in its order, so there is nothing to draw for it.
    if (!scene.instructionIndices.empty()) entry.sceneOrder.push_back(0);
}

// Fills out[i] from tiles[i], so out needs room for count entries. Tiles that are invalid, or
// whose copy has no texture, are left as the caller had them.
void FramebufferRenderer::createGPUTiles(const DrawCallTile *tiles, uint32_t count, GPUTile *out, const FramebufferManager *framebufferManager,
                                         TextureCache *textureCache, uint64_t workloadId) {
    // Sized first: the clamp below must use the capacity the frame is drawn with. Every tile may
    // take one slot of its own besides the cache's.
    if (count != 0) ensureTextureSets(nextTextureIndex + count + 1);
    for (uint32_t i = 0; i < count; i++) {
        const DrawCallTile &tile = tiles[i];
        if (!tile.valid) continue;
        GPUTile &gpu = out[i];
        if (!tile.tileCopyUsed) {
            uint32_t slot = 0;
            float2 tcScale{1.0f, 1.0f};
            float3 dimensions{0.0f, 0.0f, 0.0f};
            bool replaced = false, hasMipmaps = false, replacementFlag = false;
            // Without a texture cache the defaults above stand: slot 0, scale 1 and zero
            // dimensions.
            if (textureCache != nullptr) textureCache->useTexture(tile.tmemHashOrID, workloadId, slot, tcScale, dimensions, replaced, hasMipmaps, replacementFlag);
            gpu.tcScale = {tcScale.x, tcScale.y};
            gpu.ulScale = gpu.tcScale;
            gpu.texelShift = {0, 0};
            gpu.texelMask = {0xFFFFFFFFu, 0xFFFFFFFFu};
            gpu.textureIndex = slot;
            gpu.textureDimensions = {dimensions.x, dimensions.y, dimensions.z};
            uint32_t low = 0;
            if (replaced) low |= 2;
            // A replacement texture does not depend on the size of the original data, so this bit
            // is dropped for it. A replaced tile with mipmaps gets 2 + 16 = 18.
            if (!replaced && tile.exceedsTMEM) low |= 8;
            if (hasMipmaps) low |= 16;
            if (replacementFlag) low |= 32;
            gpu.flags = (gpu.flags & ~0x3Fu) | low;
        } else {
            if (framebufferManager == nullptr) continue;
            // For a copied tile this field holds the tile copy id, not a hash, and it is the same
            // key that useTileCopy() stores under.
            auto it = framebufferManager->tileCopies.find(tile.tmemHashOrID);
            if (it == framebufferManager->tileCopies.end() || !it->second.texture) continue;
            const FramebufferManager::TileCopy &copy = it->second;
            // Turns tile texels into copy pixels: a copy 96 wide for a tile of 32 gives 3. A tile
            // of unknown size keeps 1, which avoids dividing by zero.
            const float tcx = tile.tileCopyWidth != 0 ? float(copy.width) / float(tile.tileCopyWidth) : 1.0f;
            const float tcy = tile.tileCopyHeight != 0 ? float(copy.height) / float(tile.tileCopyHeight) : 1.0f;
            gpu.tcScale = {tcx, tcy};
            gpu.ulScale = {copy.ulScaleS ? tcx : 1.0f, copy.ulScaleT ? tcy : 1.0f};
            gpu.texelShift = copy.texelShift;
            gpu.texelMask = copy.texelMask;
            gpu.textureIndex = getDestinationIndex();
            // Holds the texture by plain pointer until the descriptors are written, so the copy
            // must not be evicted or resized before then.
            dynamicTextureViews.push_back({copy.texture.get(), gpu.textureIndex, nullptr});
            tileCopyBarriers.push_back({copy.texture.get(), RL::SHADER_READ});
            // The allocated size, not the part in use: a copy 100 pixels wide sits in a texture of
            // 128, and coordinates have to be divided by the latter.
            gpu.textureDimensions = {float(copy.textureWidth), float(copy.textureHeight), 1.0f};
            gpu.flags = (gpu.flags & ~0x1Fu) | (tile.reinterpretTile ? 0u : 1u) | 6u;
        }
        // Slots past what the set holds sample the dummy (the set's last slot).
        if (textureSet && gpu.textureIndex >= textureSet->capacity - 1) {
            // Counts each tile that is turned away but prints only for the first, so a heavy scene
            // does not flood the log.
            if (overflowedSlots++ == 0) {
                std::fprintf(stderr, "[Prism] A tile uses texture slot %u; this device holds %u: it samples a blank texture this frame\n",
                             gpu.textureIndex, textureSet->capacity - 1);
            }
            gpu.textureIndex = textureSet->capacity - 1;
        }
    }
}

// Call once the pairs have been added. It uploads what they gathered, then points the shader and
// vertex test sets at the resulting buffers.
void FramebufferRenderer::endFramebuffers(RenderWorker *worker, DrawBuffers *drawBuffers, OutputBuffers *outputBuffers) {
    uploads.clear();
    // An empty list is left out, so no upload of zero elements is submitted.
    if (!renderIndices.empty()) {
        BufferUploader::Upload upload;
        // The upload points into the vector itself, so nothing may be added to it until the
        // uploader has finished reading.
        upload.data = renderIndices.data();
        upload.begin = 0;
        upload.end = renderIndices.size();
        upload.stride = sizeof(RenderIndices);
        upload.bufferFlags = rhi::RenderBufferFlag::STORAGE;
        upload.bufferPair = &renderIndicesBuffer;
        uploads.push_back(upload);
    }
    BufferUploader::Upload frame;
    frame.data = &frameParams;
    frame.begin = 0;
    frame.end = 1;
    frame.stride = sizeof(FrameParams);
    frame.bufferFlags = rhi::RenderBufferFlag::CONSTANT;
    frame.bufferPair = &frameParamsBuffer;
    uploads.push_back(frame);
    bufferUploader->submit(worker, uploads);
    // Comes after the submit, which receives the buffer pairs by pointer. The sets are then
    // written from whatever buffers it left in them.
    updateShaderDescriptorSet(worker, drawBuffers, outputBuffers);
    updateRSPVertexTestZSet(worker, drawBuffers, outputBuffers);
}

} // namespace Prism

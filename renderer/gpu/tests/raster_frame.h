// Raster frames filled by hand: every binding of the raster layout (set 0 records and samplers,
// the texture and TMEM arrays, the framebuffer set, the three vertex slots and RasterParams), so
// tests and benchmarks can draw with raster pipelines before any frame renderer exists.
#pragma once

#include "gpu_upload.h"
#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/raster_interface.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_description.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace prism_test {

// A value that is affine in the pixel position: origin + dx * x + dy * y.
template <typename T> struct Affine {
    // The origin is the value at pixel position (0, 0) of the target, not at the quad's corner:
    // with origin 0.5 and dx 0.25, a corner at x = 4 gets 1.5.
    T origin{}, dx{}, dy{};
    T at(float x, float y) const { return origin + dx * x + dy * y; }
};

// One axis-aligned quad (two triangles sharing the first corner, which is also the provoking
// vertex of both) with its call records.
struct RasterDraw {
    // Only the combiner, other-mode and flag words are uploaded from here; the pipeline that draws
    // the quad is chosen by the caller of draw().
    Prism::ShaderDescription desc;
    Prism::RDPParams params;
    // First tile and number of tiles, passed on unchecked, so they must fit the tile lists of the
    // frame.
    uint32_t tileIndex = 0, tileCount = 0;
    // Opposite corners in target pixels, since the frame is drawn at scale 1; 0 to 16 spans the
    // default width.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Affine<float> z;
    Affine<pmath::float2> texcoord;
    Affine<pmath::float4> color;
    uint32_t highlightColor = 0;
};

// The upload receives a bare pointer with the width and height, so rgba must be filled to match
// them. It starts empty even though the default size is 1 x 1.
struct RasterTexture {
    uint32_t width = 1, height = 1;
    std::vector<uint8_t> rgba; // width * height * 4 bytes
};

// Plain CPU-side input. RasterFrameResources copies it and uploads its contents in the
// constructor, so later edits do not reach resources already built.
struct RasterFrame {
    uint32_t width = 16, height = 16;
    pmath::float4 background;
    // Used twice, as the clear value of the depth target and as the texel of the background depth
    // texture, so that depth testing and shader reads start from the same value.
    float backgroundDepth = 1.0f;
    uint32_t frameCount = 0;
    std::vector<Prism::RDPTile> rdpTiles;
    std::vector<Prism::GPUTile> gpuTiles;
    std::vector<RasterTexture> textures;          // gTextures slots from 0
    std::vector<std::array<uint8_t, 4096>> tmem; // gTMEM slots from 0
    // Drawn in this order; the index is also what pipelineFor receives.
    std::vector<RasterDraw> draws;
};

// The GPU side of a frame: made once, drawn any number of times.
class RasterFrameResources {
  public:
    // Builds the buffers, images, descriptor sets and framebuffer in that order, returning early
    // with ok false when a stage fails. The array sets ask for at least one slot even when the
    // frame has no textures or TMEM.
    RasterFrameResources(rhi::RenderDevice *device_, Prism::RenderWorker *worker_, const Prism::ShaderLibrary &library, const RasterFrame &f)
        : device(device_), worker(worker_), frame(f), common(library.samplerLibrary, device_->getCapabilities().raytracing, device_),
          textureSet(uint32_t(std::max<size_t>(1, f.textures.size())), device_->getCapabilities(), device_),
          tmemSet(uint32_t(std::max<size_t>(1, f.tmem.size())), device_->getCapabilities(), device_), framebufferSet(device_) {
        std::vector<Prism::RDPParams> rdpParams;
        std::vector<Prism::RenderParams> renderParams;
        std::vector<Prism::RenderIndices> renderIndices;
        std::vector<pmath::float4> positions, colors;
        std::vector<pmath::float2> texcoords;
        // Draw i adds one entry to each record array and six vertices, so it owns records at i and
        // vertices 6 * i to 6 * i + 5. draw() depends on this numbering.
        for (uint32_t i = 0; i < f.draws.size(); i++) {
            const RasterDraw &d = f.draws[i];
            rdpParams.push_back(d.params);
            renderParams.push_back({d.desc.ccL, d.desc.ccH, d.desc.omL, d.desc.omH, d.desc.flags});
            Prism::RenderIndices ri;
            ri.instanceIndex = i;
            ri.rdpTileIndex = d.tileIndex;
            ri.rdpTileCount = d.tileCount;
            ri.highlightColor = d.highlightColor;
            renderIndices.push_back(ri);
            // For a quad from (0, 0) to (8, 4) this gives (0,0), (8,0), (8,4) and then (0,0),
            // (8,4), (0,4). Changing the order would move the provoking vertex and so change
            // flat-shaded values.
            const float corners[6][2] = {{d.x0, d.y0}, {d.x1, d.y0}, {d.x1, d.y1}, {d.x0, d.y0}, {d.x1, d.y1}, {d.x0, d.y1}};
            for (const auto &c : corners) {
                positions.push_back({c[0], c[1], d.z.at(c[0], c[1]), 1.0f});
                texcoords.push_back(d.texcoord.at(c[0], c[1]));
                colors.push_back(d.color.at(c[0], c[1]));
            }
        }
        std::vector<Prism::RDPTile> rdpTiles = f.rdpTiles;
        std::vector<Prism::GPUTile> gpuTiles = f.gpuTiles;
        // A frame without tiles still gets one default element, so that the buffer is not empty
        // and its descriptor can be written.
        if (rdpTiles.empty()) rdpTiles.resize(1);
        if (gpuTiles.empty()) gpuTiles.resize(1);
        const Prism::FrameParams frameParams{f.frameCount, 0, 1.0f};
        Prism::FramebufferParams fb;
        fb.resolution = {float(f.width), float(f.height)};
        // Together with the screen scale of 1 in draw(), this keeps one frame unit equal to one
        // target pixel.
        fb.resolutionScale = {1.0f, 1.0f};
        vertexCount = uint32_t(positions.size());

        auto vec = [&](const auto &v) { return uploadBuffer(device, worker, v.data(), v.size() * sizeof(v[0])); };
        // The order of these pushes is fixed: entries 0 to 5 go to the common set, 6 to the
        // framebuffer set, and 7 to 9 are the vertex streams used in draw(). Inserting a buffer in
        // between shifts the indices below.
        buffers.push_back(uploadBuffer(device, worker, &frameParams, sizeof(frameParams), 256));
        buffers.push_back(vec(rdpParams));
        buffers.push_back(vec(rdpTiles));
        buffers.push_back(vec(gpuTiles));
        buffers.push_back(vec(renderIndices));
        buffers.push_back(vec(renderParams));
        buffers.push_back(uploadBuffer(device, worker, &fb, sizeof(fb), 256));
        buffers.push_back(vec(positions));
        buffers.push_back(vec(texcoords));
        buffers.push_back(vec(colors));
        // Tested before anything is bound, because the code below dereferences these pointers.
        for (const auto &b : buffers) ok = ok && b != nullptr;
        ok = ok && common.get() && textureSet.get() && tmemSet.get() && framebufferSet.get();
        if (!ok) return;
        common.get()->setBuffer(common.frParams, buffers[0].get(), sizeof(frameParams));
        // Structured buffers pass their element size as the last argument, whereas the two
        // constant buffers pass the size of the struct.
        common.get()->setBuffer(common.instanceRDPParams, buffers[1].get(), 0, sizeof(Prism::RDPParams));
        common.get()->setBuffer(common.rdpTiles, buffers[2].get(), 0, sizeof(Prism::RDPTile));
        common.get()->setBuffer(common.gpuTiles, buffers[3].get(), 0, sizeof(Prism::GPUTile));
        common.get()->setBuffer(common.instanceRenderIndices, buffers[4].get(), 0, sizeof(Prism::RenderIndices));
        common.get()->setBuffer(common.dynamicRenderParams, buffers[5].get(), 0, sizeof(Prism::RenderParams));

        // Every slot of both arrays holds an image; unused ones a 1x1 placeholder.
        const uint32_t placeholderTexel = 0xFF00FFFF;
        const std::array<uint8_t, 4096> zeroTMEM{};
        images.push_back(uploadTexture(device, worker, 1, 1, rhi::RenderFormat::R8G8B8A8_UNORM, &placeholderTexel, rhi::RenderTextureLayout::SHADER_READ));
        images.push_back(uploadTexture(device, worker, 4096, 1, rhi::RenderFormat::R8_UINT, zeroTMEM.data(), rhi::RenderTextureLayout::SHADER_READ, 0, true));
        const float depthTexel = f.backgroundDepth;
        images.push_back(uploadTexture(device, worker, 1, 1, rhi::RenderFormat::R32_FLOAT, &depthTexel, rhi::RenderTextureLayout::SHADER_READ));
        // These raw pointers stay valid while images grows: reallocating the vector moves the
        // unique_ptrs, not the textures they own.
        const rhi::RenderTexture *placeholder = images[0].get(), *placeholderTMEM = images[1].get(), *backgroundDepth = images[2].get();
        // Runs over the set's capacity, not the texture count. With 3 textures and a capacity of
        // 8, slots 3 to 7 get the placeholder.
        for (uint32_t i = 0; i < textureSet.capacity; i++) {
            const rhi::RenderTexture *t = placeholder;
            if (i < f.textures.size()) {
                const RasterTexture &src = f.textures[i];
                images.push_back(uploadTexture(device, worker, src.width, src.height, rhi::RenderFormat::R8G8B8A8_UNORM, src.rgba.data(),
                                               rhi::RenderTextureLayout::SHADER_READ));
                t = images.back().get();
            }
            textureSet.get()->setTexture(textureSet.textures + i, t, rhi::RenderTextureLayout::SHADER_READ);
        }
        for (uint32_t i = 0; i < tmemSet.capacity; i++) {
            const rhi::RenderTexture *t = placeholderTMEM;
            if (i < f.tmem.size()) {
                // TMEM is bound as a one-dimensional texture of 4096 unsigned bytes, one texel for
                // each byte.
                images.push_back(uploadTexture(device, worker, 4096, 1, rhi::RenderFormat::R8_UINT, f.tmem[i].data(), rhi::RenderTextureLayout::SHADER_READ, 0, true));
                t = images.back().get();
            }
            tmemSet.get()->setTexture(tmemSet.textures + i, t, rhi::RenderTextureLayout::SHADER_READ);
        }
        for (const auto &image : images) ok = ok && image != nullptr;
        if (!ok) return;
        framebufferSet.get()->setBuffer(framebufferSet.fbParams, buffers[6].get(), sizeof(fb));
        // There is no framebuffer copy to sample in a hand-made frame, so a shader reading this
        // texture gets the placeholder colour.
        framebufferSet.get()->setTexture(framebufferSet.texture, placeholder, rhi::RenderTextureLayout::SHADER_READ);
        framebufferSet.get()->setTexture(framebufferSet.backgroundDepth, backgroundDepth, rhi::RenderTextureLayout::SHADER_READ);

        // readColor() reads four bytes per texel, so this format must stay four bytes wide.
        color = device->createTexture(rhi::RenderTextureDesc::ColorTarget(f.width, f.height, Prism::RenderTarget::colorBufferFormat(false)));
        depth = device->createTexture(rhi::RenderTextureDesc::DepthTarget(f.width, f.height, Prism::RenderTarget::depthBufferFormat()));
        if (color && depth) {
            rhi::RenderFramebufferDesc fbDesc;
            fbDesc.colorAttachments = {color.get()};
            fbDesc.depthAttachment = depth.get();
            framebuffer = device->createFramebuffer(fbDesc);
        }
        // The framebuffer is made only when both targets exist, so this one test covers all three.
        // It cannot hide an earlier failure, as those have already returned.
        ok = framebuffer != nullptr;
    }

    bool valid() const { return ok; }

    // Clears the targets to the frame's background and draws every call `repeats` times with
    // `pipelineFor(drawIndex)` (a null pipeline skips the call), then waits for the GPU.
    void draw(const rhi::RenderPipelineLayout *layout, const std::function<const rhi::RenderPipeline *(uint32_t)> &pipelineFor, uint32_t repeats = 1) {
        // Resources that failed to build draw nothing, rather than using null targets.
        if (!ok) return;
        Prism::RenderWorkerExecution exec(worker);
        auto *list = worker->commandList.get();
        // The transitions are recorded on each call, as a readback between two draws may have left
        // the colour target in another layout.
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{color.get(), rhi::RenderTextureLayout::COLOR_WRITE});
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{depth.get(), rhi::RenderTextureLayout::DEPTH_WRITE});
        list->setFramebuffer(framebuffer.get());
        const float bg[4] = {frame.background.x, frame.background.y, frame.background.z, frame.background.w};
        // Cleared once, ahead of the repeats, so repeated draws pile up on the same targets: with
        // repeats at 2, a blended quad is blended twice.
        list->clearColor(0, bg);
        list->clearDepthStencil(true, false, frame.backgroundDepth, 0);
        // Sets and vertex buffers are bound once for the whole loop, so the pipelines returned by
        // pipelineFor must be compatible with this layout.
        list->setGraphicsPipelineLayout(layout);
        list->setGraphicsDescriptorSet(common.get(), 0);
        list->setGraphicsDescriptorSet(textureSet.get(), 1);
        list->setGraphicsDescriptorSet(tmemSet.get(), 2);
        list->setGraphicsDescriptorSet(framebufferSet.get(), 3);
        list->setViewports(rhi::RenderViewport{0, 0, float(frame.width), float(frame.height), 0, 1});
        list->setScissors(rhi::RenderRect{0, 0, int32_t(frame.width), int32_t(frame.height)});
        // The strides are 16, 8 and 16 bytes for float4 positions, float2 texture coordinates and
        // float4 colours; one draw has 6 vertices and takes 96, 48 and 96 bytes.
        const rhi::RenderVertexBufferView views[3] = {{{buffers[7].get(), 0}, vertexCount * 16}, {{buffers[8].get(), 0}, vertexCount * 8}, {{buffers[9].get(), 0}, vertexCount * 16}};
        list->setVertexBuffers(0, views, 3, Prism::RasterInputSlots);
        for (uint32_t r = 0; r < repeats; r++) {
            for (uint32_t i = 0; i < frame.draws.size(); i++) {
                // Called again in each repeat, so the callback should be cheap when used for
                // timing.
                const rhi::RenderPipeline *pipeline = pipelineFor(i);
                if (pipeline == nullptr) continue;
                Prism::RasterParams raster;
                // Tells the shader which records belong to this draw, the same i they were pushed
                // under.
                raster.renderIndex = i;
                raster.screenScale = {1.0f, 1.0f};
                list->setPipeline(pipeline);
                list->setGraphicsPushConstants(0, &raster);
                // Draw 2 starts at vertex 12. Skipped draws keep their vertex range, so the others
                // need no renumbering.
                list->drawInstanced(6, 1, 6 * i, 0);
            }
        }
    }

    // A default 16 x 16 frame gives 1024 bytes; failed resources give an empty vector.
    std::vector<uint8_t> readColor() { return ok ? readTexture(device, worker, color.get(), frame.width, frame.height, 4) : std::vector<uint8_t>(); }

  private:
    // Neither the device nor the worker is owned, so both must outlive this object.
    rhi::RenderDevice *device;
    Prism::RenderWorker *worker;
    // A copy, so the caller's frame may go away between construction and draw().
    RasterFrame frame;
    Prism::FramebufferRendererDescriptorCommonSet common;
    Prism::FramebufferRendererDescriptorTextureSet textureSet, tmemSet;
    Prism::FramebufferRendererDescriptorFramebufferSet framebufferSet;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> buffers;
    std::vector<std::unique_ptr<rhi::RenderTexture>> images;
    std::unique_ptr<rhi::RenderTexture> color, depth;
    // Declared after the targets it refers to, and so destroyed before them.
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    uint32_t vertexCount = 0;
    bool ok = true;
};

} // namespace prism_test

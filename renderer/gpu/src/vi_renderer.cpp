/*
 * Draws a source texture into the swap chain as the video image, centred and with its aspect ratio
 * kept. render picks a pipeline and sampler for the filtering mode, binds the texture, places the
 * image through getViewportAndScissor and records one draw. The render hooks at the end are
 * separate, process-wide state that render does not touch.
 */
#include "prism/gpu/vi_renderer.h"

#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"

#include <atomic>
#include <cmath>

namespace Prism {

namespace {

// Each pointer is atomic on its own; the three are not exchanged as one unit.
std::atomic<RenderHookInit> hookInit{nullptr};
std::atomic<RenderHookDraw> hookDraw{nullptr};
std::atomic<RenderHookDeinit> hookDeinit{nullptr};

int32_t roundToInt(float v) { return int32_t(std::round(v)); }

} // namespace

void VIRenderer::getViewportAndScissor(uint32_t swapChainWidth, uint32_t swapChainHeight, const VI &vi, pmath::float2 resolutionScale,
                                       uint32_t downsample, bool useVISize, rhi::RenderViewport &viewport, rhi::RenderRect &scissor) {
    float w0 = 320.0f, h0 = 240.0f;
    if (useVISize) {
        const VI::Size size = vi.fbSize();
        // No image to place by: keep the console's usual frame so the bars stay sensible.
        if (!size.isEmpty()) {
            w0 = float(size.width);
            h0 = float(size.height);
        }
    }
    const float d = float(downsample == 0 ? 1 : downsample);
    const float w = w0 * resolutionScale.x / d;
    const float h = h0 * resolutionScale.y / d;
    const float W = float(swapChainWidth), H = float(swapChainHeight);
    // Stays zero for an empty image or a window without height, which avoids dividing by zero and
    // collapses the viewport to a point.
    float s = 0.0f;
    if (w > 0.0f && h > 0.0f && H > 0.0f) {
        // The tighter side sets the scale. For 320x240 in 1920x1080 the window is wider, so s =
        // 1080 / 240 = 4.5 and the image is 1440x1080, starting at x = 240 when the view covers
        // everything. Doubling the resolution scale on both axes halves s, so the placement stays
        // the same.
        s = (W / H > w / h) ? H / h : W / w;
    }
    const pmath::float4 view = vi.viewRectangle(), crop = vi.cropRectangle();
    viewport.x = W / 2.0f + (view.x - 0.5f) * w * s;
    viewport.y = H / 2.0f + (view.y - 0.5f) * h * s;
    viewport.width = view.z * w * s;
    viewport.height = view.w * h * s;
    viewport.minDepth = 0.0f;
    viewport.maxDepth = 1.0f;
    // The scissor takes whole pixels, so each edge is rounded from its own position rather than
    // from a rounded width.
    scissor.left = roundToInt(W / 2.0f + (crop.x - 0.5f) * w * s);
    scissor.top = roundToInt(H / 2.0f + (crop.y - 0.5f) * h * s);
    scissor.right = roundToInt(W / 2.0f + (crop.x + crop.z - 0.5f) * w * s);
    scissor.bottom = roundToInt(H / 2.0f + (crop.y + crop.w - 0.5f) * h * s);
}

bool VIRenderer::render(const RenderParams &p) {
    const ShaderLibrary &library = *p.shaderLibrary;
    const ShaderRecord *record = &library.videoInterfaceLinear;
    const rhi::RenderSampler *sampler = library.samplerLibrary.linear.borderBorder.get();
    if (p.filtering == UserConfiguration::Filtering::Nearest) {
        record = &library.videoInterfaceNearest;
        sampler = library.samplerLibrary.nearest.borderBorder.get();
    } else if (p.filtering == UserConfiguration::Filtering::AntiAliasedPixelScaling) {
        // Keeps the linear sampler chosen above; only the pipeline differs.
        record = &library.videoInterfacePixel;
    }
    // This and the descriptor failure below return before anything is recorded, so false leaves
    // the command list untouched.
    if (!record->built() || sampler == nullptr || p.vi == nullptr || p.sourceTexture == nullptr) {
        return false;
    }
    // The sampler is built into the set, so switching between nearest and linear needs a new set,
    // while a new texture only needs the update below. A failed creation clears descriptorSampler,
    // and the next call tries again.
    if (!descriptorSet || descriptorSampler != sampler) {
        rhi::RenderDescriptorSetDesc desc;
        desc.ranges = {{rhi::RenderDescriptorRangeType::TEXTURE, 1, 1, nullptr}, {rhi::RenderDescriptorRangeType::SAMPLER, 1, 2, sampler}};
        descriptorSet = p.device->createDescriptorSet(desc);
        descriptorSampler = descriptorSet ? sampler : nullptr;
        if (!descriptorSet) {
            return false;
        }
    }
    // The source must already be in the SHADER_READ layout, as no barrier is recorded here.
    descriptorSet->setTexture(0, p.sourceTexture, rhi::RenderTextureLayout::SHADER_READ);

    rhi::RenderViewport viewport;
    rhi::RenderRect scissor;
    getViewportAndScissor(p.swapChain, *p.vi, p.resolutionScale, p.downsample, p.useVISize, viewport, scissor);
    rhi::RenderCommandList *list = p.commandList;
    list->setViewports(viewport);
    list->setScissors(scissor);

    const VI::Size size = p.vi->fbSize();
    const float d = float(p.downsample == 0 ? 1 : p.downsample);
    VideoInterfaceCB constants;
    // Same scaling as the placement: 320x240 at resolution scale 4 with downsample 2 gives
    // 640x480.
    constants.videoResolution = {float(size.width) * p.resolutionScale.x / d, float(size.height) * p.resolutionScale.y / d};
    constants.textureResolution = {float(p.sourceWidth), float(p.sourceHeight)};
    constants.gamma = p.vi->gamma();
    list->setPipeline(record->pipeline.get());
    list->setGraphicsPipelineLayout(record->pipelineLayout.get());
    list->setGraphicsDescriptorSet(descriptorSet.get(), 0);
    list->setGraphicsPushConstants(0, &constants);
    // No vertex data is bound, so the vertex shader has to derive the triangle's three corners
    // from the vertex index.
    list->setVertexBuffers(0, nullptr, 0, nullptr);
    list->drawInstanced(3, 1, 0, 0);
    return true;
}

void SetRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit) {
    hookInit = init;
    hookDraw = draw;
    hookDeinit = deinit;
}
RenderHookInit GetRenderHookInit() { return hookInit; }
RenderHookDraw GetRenderHookDraw() { return hookDraw; }
RenderHookDeinit GetRenderHookDeinit() { return hookDeinit; }

} // namespace Prism

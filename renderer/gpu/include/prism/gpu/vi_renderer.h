// The last pass of every present: the image the video interface shows, scaled into the swap
// chain's framebuffer with the VI's gamma, its aspect kept (bars left and right or above and
// below). Render hooks let an embedding program draw over the picture.
#pragma once

#include "prism/common/math_types.h"
#include "prism/common/user_configuration.h"
#include "prism/gpu/vi.h"
#include "rhi/rhi.h"

#include <memory>

namespace Prism {

struct ShaderLibrary;

struct VIRenderer {
    struct RenderParams {
        rhi::RenderDevice *device = nullptr;
        // Recording, inside the swap chain's framebuffer.
        rhi::RenderCommandList *commandList = nullptr;
        rhi::RenderTexture *sourceTexture = nullptr;
        rhi::RenderSwapChain *swapChain = nullptr;
        const ShaderLibrary *shaderLibrary = nullptr;
        rhi::RenderFormat sourceFormat = rhi::RenderFormat::UNKNOWN;
        pmath::float2 resolutionScale{1.0f, 1.0f};
        uint32_t downsample = 1;
        // Size of the source texture, already divided by the downsample factor.
        uint32_t sourceWidth = 0;
        uint32_t sourceHeight = 0;
        UserConfiguration::Filtering filtering = UserConfiguration::Filtering::Linear;
        const VI *vi = nullptr;
        // Place by the VI's frame-buffer size instead of 320 x 240.
        bool useVISize = false;
    };

    std::unique_ptr<rhi::RenderDescriptorSet> descriptorSet;
    const rhi::RenderSampler *descriptorSampler = nullptr;

    // The largest centred rectangle of the content's aspect inside the swap chain.
    static void getViewportAndScissor(uint32_t swapChainWidth, uint32_t swapChainHeight, const VI &vi, pmath::float2 resolutionScale,
                                      uint32_t downsample, bool useVISize, rhi::RenderViewport &viewport, rhi::RenderRect &scissor);
    static void getViewportAndScissor(const rhi::RenderSwapChain *swapChain, const VI &vi, pmath::float2 resolutionScale, uint32_t downsample,
                                      bool useVISize, rhi::RenderViewport &viewport, rhi::RenderRect &scissor) {
        getViewportAndScissor(swapChain->getWidth(), swapChain->getHeight(), vi, resolutionScale, downsample, useVISize, viewport, scissor);
    }
    // Records the pass; false (nothing recorded) when the filter's pipeline or the set is missing.
    bool render(const RenderParams &p);
};

using RenderHookInit = void (*)(rhi::RenderInterface *, rhi::RenderDevice *);
using RenderHookDraw = void (*)(rhi::RenderCommandList *, rhi::RenderFramebuffer *);
using RenderHookDeinit = void (*)();

void SetRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit);
RenderHookInit GetRenderHookInit();
RenderHookDraw GetRenderHookDraw();
RenderHookDeinit GetRenderHookDeinit();

} // namespace Prism

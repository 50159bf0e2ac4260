// Formats of the renderer's render targets. The render-target class grows here; the shader
// library and framebuffer renderers only need the formats.
#pragma once

#include "rhi/rhi.h"

namespace Prism {

struct RenderTarget {
    static rhi::RenderFormat colorBufferFormat(bool usesHDR) {
        return usesHDR ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
    }
    static rhi::RenderFormat depthBufferFormat() { return rhi::RenderFormat::D32_FLOAT; }
};

} // namespace Prism

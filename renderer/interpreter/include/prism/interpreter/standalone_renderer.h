#pragma once

// The GPU pieces a State needs to render its frames itself, outside the application: the
// framebuffer, texture and copy workers, shader library, raster shader cache, the three buffer
// uploaders and a texture cache, on a device the caller owns (tools, tests and benchmarks).

#include <memory>

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

struct State;
struct Interpreter;

struct StandaloneRenderer {
    rhi::RenderInterface *renderInterface = nullptr;
    rhi::RenderDevice *device = nullptr;
    std::unique_ptr<RenderWorker> worker, textureWorker, copyWorker;
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RasterShaderCache> shaderCache;
    std::unique_ptr<BufferUploader> uploaders[3];
    std::unique_ptr<TextureCache> textureCache;

    StandaloneRenderer(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device);
    ~StandaloneRenderer();
    StandaloneRenderer(const StandaloneRenderer &) = delete;
    StandaloneRenderer &operator=(const StandaloneRenderer &) = delete;

    // False when the workers or the library's programs could not be made on the device.
    bool ready() const { return ready_; }
    // Hands the pieces to the State (single-sampled); the State must go before this.
    void attach(State &state, Interpreter *interpreter);

  private:
    bool ready_ = false;
};

} // namespace Prism

/*
 * Creates the GPU workers, shader library, caches and uploaders once and keeps ownership of them,
 * while attach() lends them to a State as raw pointers, so this object must outlive that State's
 * use of them.
 */
#include "prism/interpreter/standalone_renderer.h"

#include "prism/interpreter/state.h"

namespace Prism {

StandaloneRenderer::StandaloneRenderer(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device)
    : renderInterface(renderInterface), device(device) {
    worker = std::make_unique<RenderWorker>(device, "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
    // The texture cache submits on its own worker: the framebuffer worker's list stays open
    // through a render-to-RAM batch.
    textureWorker = std::make_unique<RenderWorker>(device, "Texture Direct", rhi::RenderCommandListType::DIRECT);
    copyWorker = std::make_unique<RenderWorker>(device, "Texture Copy", rhi::RenderCommandListType::COPY);
    library = std::make_unique<ShaderLibrary>(false, false);
    // The chain stops at the first failure, so no shader setup runs on an invalid worker; both
    // setup calls report success as 0.
    ready_ = worker->isValid() && textureWorker->isValid() && copyWorker->isValid() &&
             library->setupCommonShaders(renderInterface, device) == 0 &&
             library->setupMultisamplingShaders(renderInterface, device, rhi::RenderMultisampling{}) == 0;
    shaderCache = std::make_unique<RasterShaderCache>(1, 1);
    // After a failure the cache still exists but is not set up, which keeps the destructor's
    // unconditional waitForAll() from dereferencing null.
    if (ready_) shaderCache->setup(device, rhi::RenderShaderFormat::SPIRV, *library, rhi::RenderMultisampling{});
    for (auto &u : uploaders) u = std::make_unique<BufferUploader>(device);
    textureCache = std::make_unique<TextureCache>(textureWorker.get(), copyWorker.get(), 1, library.get());
}

StandaloneRenderer::~StandaloneRenderer() {
    // Waiting comes first, then both caches go while the workers and library whose pointers they
    // were given still exist.
    shaderCache->waitForAll();
    textureCache.reset();
    shaderCache.reset();
}

void StandaloneRenderer::attach(State &state, Interpreter *interpreter) {
    State::External ext;
    ext.interpreter = interpreter;
    ext.device = device;
    ext.framebufferGraphicsWorker = worker.get();
    ext.shaderLibrary = library.get();
    for (int i = 0; i < 3; i++) ext.bufferUploaders[i] = uploaders[i].get();
    ext.rasterShaderCache = shaderCache.get();
    ext.textureCache = textureCache.get();
    state.setup(ext);
    state.updateMultisampling(1);
}

} // namespace Prism

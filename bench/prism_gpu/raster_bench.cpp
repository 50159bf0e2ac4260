// Raster shaders: the per-call cost of finding a description's specialised shader against bare
// hashing, a two-cycle two-texture quad drawn with a specialised pipeline against the uber
// pipeline, and building a specialised pipeline against creating one uber pipeline.
#include <benchmark/benchmark.h>

#include "forwarding_device.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism_shaders.h"
#include "raster_frame.h"

#include <xxhash.h>

#include <cstdlib>
#include <random>
#include <thread>

namespace {

// Pipeline builds must compile each time, not come from the driver's disk cache.
[[maybe_unused]] const bool shaderCacheOff = [] { return setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0; }();

// Members are destroyed in reverse order, so the worker, library and uber shader, which were built
// from the device, go before it, and the device goes before its interface. Keep that order when
// adding members.
struct Gpu {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::RasterShaderUber> uber;
    Prism::OptimizerCacheSPIRV optimizer;
    bool ok = false;
    // Only the last statement can set ok. Each early return leaves it false, with the later
    // pointers still null, so a benchmark must test ok before it touches any member.
    Gpu() {
        renderInterface = rhi::CreateVulkanInterface(nullptr);
        if (renderInterface) device = renderInterface->createDevice();
        if (!device) return;
        worker = std::make_unique<Prism::RenderWorker>(device.get(), "Raster Bench", rhi::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        if (library->setupCommonShaders(renderInterface.get(), device.get()) != 0 ||
            library->setupMultisamplingShaders(renderInterface.get(), device.get(), rhi::RenderMultisampling{}) != 0) {
            return;
        }
        // hardware_concurrency() may return 0 when the count is unknown; max keeps at least one
        // thread.
        uber = std::make_unique<Prism::RasterShaderUber>(device.get(), rhi::RenderShaderFormat::SPIRV, rhi::RenderMultisampling{}, *library,
                                                         std::max(1u, std::thread::hardware_concurrency()));
        ok = uber->waitForPipelineCreation() && optimizer.initialize();
    }
};

// Built on the first call and shared by the benchmarks that need a device, so set-up is paid once.
// A failed set-up is not retried: ok stays false for the rest of the process.
Gpu &gpu() {
    static Gpu g;
    return g;
}

// Graphics pipelines become empty stand-in objects, so hundreds of shaders are "built" at once;
// the lookups measured never look inside them.
class StubPipelineDevice : public prism_test::ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &) override { return std::make_unique<rhi::RenderPipeline>(); }
};

// Spreads n over the two combiner words so that different indices give different descriptions: the
// low five bits go into ccL, the rest into ccH. For n = 199 = 6 x 32 + 7, ccL is 0x00F00007 and
// ccH is 0xFFFFF006. This holds while n >> 5 fits the 12 clear bits of ccH, that is for n below
// 131,072.
Prism::ShaderDescription lookupDescription(uint32_t n) {
    Prism::ShaderDescription d;
    d.ccL = 0x00F00000u | (n & 0x1F);
    d.ccH = 0xFFFFF000u | (n >> 5);
    d.omL = 0x00400030u;
    d.omH = 0x00100000u;
    d.flags = Prism::RenderFlag::NoN | Prism::RenderFlag::SmoothShade;
    return d;
}

// A frame of 4,096 calls over 200 distinct descriptions.
std::vector<Prism::ShaderDescription> frameCalls() {
    // The fixed seed gives both frame benchmarks the same call sequence, so their times differ by
    // the work done per call and not by the input.
    std::mt19937 rng(3);
    std::vector<Prism::ShaderDescription> calls;
    for (int i = 0; i < 4096; i++) calls.push_back(lookupDescription(rng() % 200));
    return calls;
}

void BM_DescriptionLookupFrame(benchmark::State &state) {
    Gpu &g = gpu();
    if (!g.ok) return state.SkipWithError("no Vulkan device");
    // Declared before the cache, which receives its address, so it is destroyed after it.
    StubPipelineDevice stub(g.device.get());
    Prism::RasterShaderCache cache(std::max(1u, std::thread::hardware_concurrency() / 2), 1);
    cache.setup(&stub, rhi::RenderShaderFormat::SPIRV, *g.library, {});
    cache.getGPUShaderUber()->waitForPipelineCreation();
    // These are the same indices 0 to 199 that frameCalls draws from. The wait that follows has no
    // timeout and ends only when the cache counts 200 shaders, so the timed lookups start with the
    // whole set built.
    for (uint32_t n = 0; n < 200; n++) cache.submit(lookupDescription(n));
    while (cache.shaderCount() < 200) std::this_thread::yield();
    const auto calls = frameCalls();
    for (auto _ : state) {
        for (const Prism::ShaderDescription &d : calls) {
            benchmark::DoNotOptimize(d.hash());
            benchmark::DoNotOptimize(cache.getGPUShader(d));
        }
    }
    // One item is one call, 4,096 per iteration, as in BM_BareHashFrame, so the items-per-second
    // figures can be set side by side.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(calls.size()));
}
BENCHMARK(BM_DescriptionLookupFrame);

void BM_BareHashFrame(benchmark::State &state) {
    const auto calls = frameCalls();
    for (auto _ : state) {
        for (const Prism::ShaderDescription &d : calls) benchmark::DoNotOptimize(XXH3_64bits(&d, sizeof(d)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(calls.size()));
}
BENCHMARK(BM_BareHashFrame);

prism_test::RasterFrame quadFrame() {
    prism_test::RasterFrame f;
    f.width = 320, f.height = 240;
    f.background = {0.1f, 0.2f, 0.3f, 1.0f};
    std::mt19937 rng(9);
    for (int t = 0; t < 2; t++) {
        prism_test::RasterTexture tex;
        tex.width = tex.height = 32;
        tex.rgba.resize(32 * 32 * 4);
        for (auto &b : tex.rgba) b = uint8_t(rng());
        f.textures.push_back(tex);
        Prism::RDPTile rdp;
        rdp.masks = rdp.maskt = 32;
        rdp.shifts = rdp.shiftt = 1.0f;
        // The last texel of a 32-wide tile is 31, stored in quarter-texel units: 31 x 4 = 124.
        rdp.lrs = rdp.lrt = 31 * 4.0f;
        Prism::GPUTile gpuTile;
        gpuTile.tcScale = gpuTile.ulScale = {1.0f, 1.0f};
        gpuTile.texelMask = {0xFFFFFFFFu, 0xFFFFFFFFu};
        // Tile t samples texture t, so the textures and both tile lists must grow together, one
        // entry each per pass.
        gpuTile.textureIndex = uint32_t(t);
        gpuTile.textureDimensions = {32.0f, 32.0f, 1.0f};
        f.rdpTiles.push_back(rdp);
        f.gpuTiles.push_back(gpuTile);
    }
    prism_test::RasterDraw d;
    d.x1 = 320, d.y1 = 240;
    d.texcoord.dx = {0.3f, 0.0f};
    d.texcoord.dy = {0.0f, 0.3f};
    d.color.origin = {0.8f, 0.6f, 0.4f, 0.7f};
    d.params.primColor = {0.5f, 0.5f, 0.5f, 0.5f};
    // Cycle 0: (texel 0 - texel 1) x shade + texel 1; cycle 1: combined x primitive; blended.
    d.desc.ccL = (1u << 20) | (4u << 15) | (1u << 12) | (4u << 9) | (0u << 5) | 3u;
    // Together with ccL this selects the formula above. Alpha differs from colour in cycle 0: its
    // added term is selector 7, zero, where colour adds texel 1. The lowest three bits are the
    // alpha term added in cycle 1, also zero here; BM_BuildSpecialisedPipeline varies just those
    // bits.
    d.desc.ccH = (2u << 28) | (8u << 24) | (0u << 21) | (3u << 18) | (2u << 15) | (2u << 12) | (7u << 9) | (7u << 6) | (7u << 3) | 7u;
    d.desc.omH = 0x100000u | 0x2000u;
    d.desc.omL = (0u << 30) | (0u << 26) | (1u << 22) | (0u << 18) | (0u << 28) | (0u << 24) | (1u << 20) | (0u << 16) | 0x4000u;
    // The flags have to agree with the mode words: the combiner reads both texels and the shade
    // colour, so both texture flags and SmoothShade are set.
    d.desc.flags = Prism::RenderFlag::NoN | Prism::RenderFlag::SmoothShade | Prism::RenderFlag::LinearFiltering | Prism::RenderFlag::UsesTexture0 |
                   Prism::RenderFlag::UsesTexture1;
    d.tileCount = 2;
    f.draws.push_back(d);
    return f;
}

// Both variants share the frame, resources and pipeline layout, and both build the specialised
// shader during set-up, so the timed loops differ only in the pipeline bound.
void drawQuad(benchmark::State &state, bool specialised) {
    Gpu &g = gpu();
    if (!g.ok) return state.SkipWithError("no Vulkan device");
    const auto frame = quadFrame();
    Prism::RasterShader shader(g.device.get(), frame.draws[0].desc, g.uber->pipelineLayout.get(), rhi::RenderShaderFormat::SPIRV, {}, g.optimizer);
    prism_test::RasterFrameResources resources(g.device.get(), g.worker.get(), *g.library, frame);
    if (!shader.pipeline || !resources.valid()) return state.SkipWithError("set-up failed");
    // A borrowed pointer: the pipeline stays owned by the local shader or by the shared uber
    // shader, and both outlive the draws below.
    const rhi::RenderPipeline *pipeline = specialised ? shader.pipeline.get() : g.uber->getPipeline(frame.draws[0].desc);
    // The first draw with a pipeline also finishes the driver's work on it; it is not timed.
    resources.draw(g.uber->pipelineLayout.get(), [&](uint32_t) { return pipeline; });
    for (auto _ : state) resources.draw(g.uber->pipelineLayout.get(), [&](uint32_t) { return pipeline; }, 4);
    // One item is one pixel. The 4 must match the count passed to draw, giving 4 x 320 x 240 =
    // 307,200 pixels per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * 4 * 320 * 240);
}
void BM_DrawQuadSpecialised(benchmark::State &state) { drawQuad(state, true); }
void BM_DrawQuadUber(benchmark::State &state) { drawQuad(state, false); }
// Wall-clock time is used because CPU time of the calling thread would leave out time spent
// waiting for the GPU.
BENCHMARK(BM_DrawQuadSpecialised)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawQuadUber)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildSpecialisedPipeline(benchmark::State &state) {
    Gpu &g = gpu();
    if (!g.ok) return state.SkipWithError("no Vulkan device");
    Prism::ShaderDescription d = quadFrame().draws[0].desc;
    uint32_t n = 0;
    for (auto _ : state) {
        // Three bits give eight values, so successive builds differ and the ninth uses the first
        // description again. Constructing RasterShader directly bypasses RasterShaderCache, so a
        // repeated description is still built anew.
        d.ccH = (d.ccH & ~0x7u) | (n++ & 7u); // a different description each time
        Prism::RasterShader shader(g.device.get(), d, g.uber->pipelineLayout.get(), rhi::RenderShaderFormat::SPIRV, {}, g.optimizer);
        if (!shader.pipeline) return state.SkipWithError("build failed");
    }
}
BENCHMARK(BM_BuildSpecialisedPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateUberPipeline(benchmark::State &state) {
    Gpu &g = gpu();
    if (!g.ok) return state.SkipWithError("no Vulkan device");
    // The two shader modules are created once, outside the timed loop, so only pipeline creation
    // is measured. The creation record holds raw pointers to them, so they must stay alive until
    // the loop ends.
    auto vs = g.device->createShader(RasterVSDynamicBlobSPIRV, RasterVSDynamicBlobSPIRV_size, "VSMain", rhi::RenderShaderFormat::SPIRV);
    auto ps = g.device->createShader(RasterPSDynamicBlobSPIRV, RasterPSDynamicBlobSPIRV_size, "PSMain", rhi::RenderShaderFormat::SPIRV);
    Prism::PipelineCreation c;
    c.device = g.device.get();
    c.pipelineLayout = g.uber->pipelineLayout.get();
    c.vertexShader = vs.get();
    c.pixelShader = ps.get();
    c.alphaBlend = true;
    c.NoN = true;
    // The texture array size depends on the device's capabilities, so it is supplied as a
    // specialisation constant at pipeline creation instead of being fixed in the shader blob.
    c.specConstants = {{Prism::RasterTextureArraySizeConstantId, Prism::rasterTextureArraySize(g.device->getCapabilities())}};
    for (auto _ : state) {
        // The result is only tested, not kept, so each iteration creates a pipeline from the same
        // settings; a null one ends the run with an error.
        if (!Prism::RasterShader::createPipeline(c)) return state.SkipWithError("create failed");
    }
}
BENCHMARK(BM_CreateUberPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

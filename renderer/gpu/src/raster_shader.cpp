/*
 * Builds the graphics pipelines that draw triangles, in two forms. RasterShader bakes one
 * ShaderDescription into SPIR-V as specialisation constants, using modules parsed beforehand by
 * OptimizerCacheSPIRV, and takes its fixed state from the same description through
 * fillPipelineState. RasterShaderUber makes a small set of pipelines chosen by depth and coverage
 * bits, on threads started by its constructor, and also owns the raster layout and the post-blend
 * passes. waitForPipelineCreation must return true before the uber pipelines are used. Both forms
 * set the texture array size from the device's capabilities.
 */
#include "prism/gpu/raster_shader.h"

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_library.h"
#include "prism_shaders.h"

#include <algorithm>
#include <cstdio>

namespace Prism {

namespace {

// These values occupy a two-bit field, bits 20 and 21 of omH: 0x100000, 0x200000 and 0x300000 are
// 1, 2 and 3. The remaining value, 0, has no constant and takes the last branch in
// fillPipelineState.
constexpr uint32_t CycleTypeMask = 0x300000;
constexpr uint32_t CycleCopy = 0x200000;
constexpr uint32_t CycleFill = 0x300000;
constexpr uint32_t CycleTwo = 0x100000;
constexpr uint32_t ForceBlend = 0x4000;

// Per-thread specialisation state, made on a thread's first shader and reused.
struct SpecialisationBuffers {
    spirv_specialiser::Specialiser specialiser{true};
    std::vector<spirv_specialiser::SpecConstant> constants;
    std::vector<uint32_t> vertexWords, pixelWords;
};

SpecialisationBuffers &specialisationBuffers() {
    thread_local SpecialisationBuffers buffers;
    return buffers;
}

// A cycle depends on the colour already in the target when p or m selects it (value 1), unless the
// matching factor selector, a or b, is 3 and drops that term. For example p = 0, a = 0, m = 1, b =
// 0 gives true, and the same with b = 3 gives false.
bool blenderCycleReadsMemory(uint32_t p, uint32_t a, uint32_t m, uint32_t b) { return (p == 1 && a != 3) || (m == 1 && b != 3); }

rhi::RenderPipelineLayoutDesc rasterLayoutDesc(const SamplerLibrary &samplers, const rhi::RenderDeviceCapabilities &caps) {
    FramebufferRendererDescriptorCommonSet common(samplers, caps.raytracing);
    FramebufferRendererDescriptorTextureSet textures(RasterTextureArrayMaxSize, caps);
    FramebufferRendererDescriptorFramebufferSet framebuffer;
    rhi::RenderPipelineLayoutDesc desc;
    desc.descriptorSetDescs = {common.getDesc(), textures.getDesc(), textures.getDesc(), framebuffer.getDesc()};
    desc.pushConstantRanges = {{0, uint32_t(sizeof(uint32_t) * 8), rhi::RenderShaderStageFlag::VERTEX | rhi::RenderShaderStageFlag::PIXEL}};
    return desc;
}

} // namespace

uint32_t rasterTextureArraySize(const rhi::RenderDeviceCapabilities &caps) {
    return caps.descriptorIndexing ? RasterTextureArrayMaxSize : RasterTextureArrayFallbackSize;
}

// Parses the modules up front so that later shaders need just the specialising step. It's all or
// nothing: one failure resets every member in the table, including those parsed before it, so the
// cache isn't left half filled.
bool OptimizerCacheSPIRV::initialize() {
    struct Source {
        std::unique_ptr<spirv_specialiser::ParsedModule> OptimizerCacheSPIRV::*member;
        const uint8_t *code;
        size_t size;
        const char *name;
    } sources[] = {
        {&OptimizerCacheSPIRV::rasterVS, RasterVSSpecConstantBlobSPIRV, RasterVSSpecConstantBlobSPIRV_size, "RasterVSSpecConstant"},
        {&OptimizerCacheSPIRV::rasterVSFlat, RasterVSSpecConstantFlatBlobSPIRV, RasterVSSpecConstantFlatBlobSPIRV_size, "RasterVSSpecConstantFlat"},
        {&OptimizerCacheSPIRV::rasterPS, RasterPSSpecConstantBlobSPIRV, RasterPSSpecConstantBlobSPIRV_size, "RasterPSSpecConstant"},
        {&OptimizerCacheSPIRV::rasterPSMS, RasterPSSpecConstantMSBlobSPIRV, RasterPSSpecConstantMSBlobSPIRV_size, "RasterPSSpecConstantMS"},
        {&OptimizerCacheSPIRV::rasterPSFlat, RasterPSSpecConstantFlatBlobSPIRV, RasterPSSpecConstantFlatBlobSPIRV_size, "RasterPSSpecConstantFlat"},
        {&OptimizerCacheSPIRV::rasterPSFlatMS, RasterPSSpecConstantFlatMSBlobSPIRV, RasterPSSpecConstantFlatMSBlobSPIRV_size, "RasterPSSpecConstantFlatMS"},
    };
    for (const Source &s : sources) {
        this->*(s.member) = spirv_specialiser::ParsedModule::parse(s.code, s.size);
        if (!(this->*(s.member))) {
            fprintf(stderr, "[TEZO/Prism] Unable to parse the raster module %s.\n", s.name);
            for (const Source &r : sources) (this->*(r.member)).reset();
            return false;
        }
    }
    return true;
}

// Leaves the device, layout, shaders, multisampling and specialisation constants to the caller.
// The depth rules here have to agree with RasterShaderUber::getPipeline, or the same description
// would test depth differently depending on which form draws it.
void RasterShader::fillPipelineState(const ShaderDescription &desc, PipelineCreation &c) {
    const uint32_t L = desc.omL, H = desc.omH;
    const uint32_t cycleType = H & CycleTypeMask;
    if (cycleType == CycleCopy) {
        c.alphaBlend = c.culling = c.zCmp = c.zUpd = false;
    } else {
        c.culling = (desc.flags & RenderFlag::Culling) != 0;
        // Compare needs bit 0x10, but is switched off when both bits of 0xC00 are set. 0x30 gives
        // compare and update; 0xC30 gives update alone.
        c.zCmp = (L & 0x10) != 0 && (L & 0xC00) != 0xC00;
        c.zUpd = (L & 0x20) != 0;
        // The selectors of the two cycles are interleaved, two bits each: p1 sits in bits 30-31
        // and p2 in 28-29, a1 in 26-27 and a2 in 24-25, and so on down to b2 in 16-17.
        const uint32_t p1 = (L >> 30) & 3, a1 = (L >> 26) & 3, m1 = (L >> 22) & 3, b1 = (L >> 18) & 3;
        const uint32_t p2 = (L >> 28) & 3, a2 = (L >> 24) & 3, m2 = (L >> 20) & 3, b2 = (L >> 16) & 3;
        const bool cycle1Memory = blenderCycleReadsMemory(p1, a1, m1, b1);
        const bool cycle2Memory = blenderCycleReadsMemory(p2, a2, m2, b2);
        const bool force = (L & ForceBlend) != 0;
        // With a cycle type of 0, L = 0x404000 has ForceBlend, m1 = 1 and b1 = 0, so cycle1Memory
        // is true and blending is on; 0x4C4000 makes b1 = 3 and turns it off. Without ForceBlend,
        // 0x400000 is judged by p1, which is 0, and blending stays off.
        if (cycleType == CycleFill) c.alphaBlend = false;
        else if (cycleType == CycleTwo) c.alphaBlend = force ? (cycle2Memory || cycle1Memory) : (p2 == 1 || cycle1Memory);
        else c.alphaBlend = force ? cycle1Memory : p1 == 1;
    }
    c.NoN = (desc.flags & RenderFlag::NoN) != 0;
    c.cvgAdd = (L & 0x100) != 0;
    c.usesHDR = (desc.flags & RenderFlag::UsesHDR) != 0;
}

// Shared by RasterShader and the uber threads, and works from its argument alone, so threads can
// call it at the same time. Returns null when the device, the layout or a shader is missing, or
// when the device can't create the pipeline.
std::unique_ptr<rhi::RenderPipeline> RasterShader::createPipeline(const PipelineCreation &c) {
    if (c.device == nullptr || c.pipelineLayout == nullptr || c.vertexShader == nullptr || c.pixelShader == nullptr) return nullptr;
    rhi::RenderGraphicsPipelineDesc d;
    d.pipelineLayout = c.pipelineLayout;
    d.vertexShader = c.vertexShader;
    d.pixelShader = c.pixelShader;
    d.inputSlots = RasterInputSlots;
    d.inputSlotsCount = uint32_t(std::size(RasterInputSlots));
    d.inputElements = RasterInputElements;
    d.inputElementsCount = uint32_t(std::size(RasterInputElements));
    d.primitiveTopology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST;
    d.frontFaceClockwise = true;
    d.cullMode = c.culling ? rhi::RenderCullMode::FRONT : rhi::RenderCullMode::NONE;
    d.depthClipEnabled = !c.NoN;
    d.depthTargetFormat = RenderTarget::depthBufferFormat();
    // Depth has to be enabled even for a write without a compare, because depth isn't written
    // while the test is off. ALWAYS then lets the fragments through to the write.
    d.depthEnabled = c.zCmp || c.zUpd;
    d.depthFunction = c.zCmp ? rhi::RenderComparisonFunction::LESS : rhi::RenderComparisonFunction::ALWAYS;
    d.depthWriteEnabled = c.zUpd;
    d.renderTargetFormat[0] = RenderTarget::colorBufferFormat(c.usesHDR);
    d.renderTargetCount = 1;
    rhi::RenderBlendDesc &blend = d.renderTargetBlend[0];
    blend = rhi::RenderBlendDesc::Copy();
    if (c.alphaBlend) {
        blend.blendEnabled = true;
        // SRC1 is the pixel shader's second output, so the blend factor is separate from the alpha
        // stored in the target. With a factor of 0.25, source 1.0 over target 0.0 gives 0.25.
        blend.srcBlend = rhi::RenderBlend::SRC1_ALPHA;
        blend.dstBlend = rhi::RenderBlend::INV_SRC1_ALPHA;
    }
    if (c.cvgAdd) {
        blend.blendEnabled = true;
        // The target's alpha is added in at full weight instead of being replaced. Blending must
        // be on for this even if the colour isn't blended.
        blend.dstBlendAlpha = rhi::RenderBlend::ONE;
    }
    d.multisampling = c.multisampling;
    d.specConstants = c.specConstants;
    return c.device->createGraphicsPipeline(d);
}

// A failure at any step is logged and leaves pipeline null. The two shader objects are locals,
// since they have to live just until createPipeline has returned.
RasterShader::RasterShader(rhi::RenderDevice *device_, const ShaderDescription &desc_, const rhi::RenderPipelineLayout *pipelineLayout,
                           rhi::RenderShaderFormat shaderFormat, const rhi::RenderMultisampling &multisampling, const OptimizerCacheSPIRV &cache)
    : desc(desc_), device(device_) {
    if (shaderFormat != rhi::RenderShaderFormat::SPIRV || device == nullptr || pipelineLayout == nullptr || !cache.ready()) {
        fprintf(stderr, "[TEZO/Prism] Unable to build a specialised raster shader without a SPIR-V device, layout and parsed sources.\n");
        return;
    }
    const bool smooth = (desc.flags & RenderFlag::SmoothShade) != 0;
    const bool multisampled = multisampling.sampleCount > 1;
    // The vertex and pixel modules have to come from the same shading variant, because the flat
    // one passes an additional uninterpolated colour between the stages. Multisampling changes the
    // pixel module only.
    const spirv_specialiser::ParsedModule &vs = smooth ? *cache.rasterVS : *cache.rasterVSFlat;
    const spirv_specialiser::ParsedModule &ps =
        smooth ? (multisampled ? *cache.rasterPSMS : *cache.rasterPS) : (multisampled ? *cache.rasterPSFlatMS : *cache.rasterPSFlat);

    SpecialisationBuffers &b = specialisationBuffers();
    b.constants.assign({{0, desc.omL},
                        {1, desc.omH},
                        {2, desc.ccL},
                        {3, desc.ccH},
                        {4, desc.flags},
                        {RasterTextureArraySizeConstantId, rasterTextureArraySize(device->getCapabilities())}});
    if (!b.specialiser.run(vs, b.constants.data(), b.constants.size(), b.vertexWords) ||
        !b.specialiser.run(ps, b.constants.data(), b.constants.size(), b.pixelWords)) {
        fprintf(stderr, "[TEZO/Prism] Unable to specialise the raster modules for %s.\n", desc.toShader().c_str());
        return;
    }
    auto vertexShader = device->createShader(b.vertexWords.data(), b.vertexWords.size() * sizeof(uint32_t), "VSMain", shaderFormat);
    auto pixelShader = device->createShader(b.pixelWords.data(), b.pixelWords.size() * sizeof(uint32_t), "PSMain", shaderFormat);
    if (!vertexShader || !pixelShader) {
        fprintf(stderr, "[TEZO/Prism] Unable to create the specialised raster modules for %s.\n", desc.toShader().c_str());
        return;
    }
    PipelineCreation c;
    c.device = device;
    c.pipelineLayout = pipelineLayout;
    c.vertexShader = vertexShader.get();
    c.pixelShader = pixelShader.get();
    fillPipelineState(desc, c);
    c.multisampling = multisampling;
    pipeline = createPipeline(c);
    if (!pipeline) fprintf(stderr, "[TEZO/Prism] Unable to create the specialised raster pipeline for %s.\n", desc.toShader().c_str());
}

// Produces HLSL that returns the description from getRenderParams and calls RasterVS and RasterPS,
// which are declared but not defined, so the text has to be combined with code that holds them.
// The unnamed parameter has no effect.
void RasterShader::generateShaderText(const ShaderDescription &desc, bool, std::string &vertexText, std::string &pixelText) {
    const bool smooth = (desc.flags & RenderFlag::SmoothShade) != 0;
    const std::string header = "uint select_uint(bool c, uint a, uint b) { return c ? a : b; }\n"
                               "int select_int(bool c, int a, int b) { return c ? a : b; }\n"
                               "struct RenderParams { uint ccL; uint ccH; uint omL; uint omH; uint flags; };\n"
                               "RenderParams getRenderParams() {" +
                               desc.toShader() + "; return rp; }\n";
    vertexText = header;
    vertexText += "void RasterVS(RenderParams rp, float4 iPosition, float2 iUV, float4 iColor, out float4 oPosition, out float2 oUV, out float4 oSmoothColor, "
                  "out float4 oFlatColor);\n";
    // With smooth shading no flat colour crosses the stages: the vertex side writes it to a local,
    // and the pixel side uses the smooth colour in its place. The two texts have to agree on this,
    // as their outputs and inputs must line up.
    if (smooth) {
        vertexText += "void VSMain(in float4 iPosition : POSITION, in float2 iUV : TEXCOORD, in float4 iColor : COLOR, out float4 oPosition : SV_POSITION, "
                      "out float2 oUV : TEXCOORD, out float4 oSmoothColor : COLOR0) {\n"
                      "    float4 oFlatColor;\n";
    } else {
        vertexText += "void VSMain(in float4 iPosition : POSITION, in float2 iUV : TEXCOORD, in float4 iColor : COLOR, out float4 oPosition : SV_POSITION, "
                      "out float2 oUV : TEXCOORD, out float4 oSmoothColor : COLOR0, out nointerpolation float4 oFlatColor : COLOR1) {\n";
    }
    vertexText += "    RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);\n}\n";

    pixelText = header;
    pixelText += "bool RasterPS(RenderParams rp, float4 vertexPosition, float2 vertexUV, float4 vertexSmoothColor, float4 vertexFlatColor, out float4 resultColor, "
                 "out float4 resultAlpha);\n";
    if (smooth) {
        pixelText += "void PSMain(in float4 vertexPosition : SV_POSITION, in float2 vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0, "
                     "out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {\n"
                     "    float4 vertexFlatColor = vertexSmoothColor;\n";
    } else {
        pixelText += "void PSMain(in float4 vertexPosition : SV_POSITION, in float2 vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0, "
                     "nointerpolation in float4 vertexFlatColor : COLOR1, out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {\n";
    }
    pixelText += "    if (!RasterPS(getRenderParams(), vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, pixelColor, pixelAlpha)) discard;\n}\n";
}

// Deals the pipeline indices out in turn: with three lists the first gets 0, 3 and so on, the
// second 1, 4, the third 2, 5. A thread count of 0 still gives one list. Index 0 heads list 0,
// which threadCreatePipelines relies on.
std::vector<std::vector<uint32_t>> RasterShaderUber::creationLists(uint32_t threadCount) {
    const uint32_t lists = std::clamp<uint32_t>(threadCount, 1, PipelineCount);
    std::vector<std::vector<uint32_t>> out(lists);
    for (uint32_t i = 0; i < PipelineCount; i++) out[i % lists].push_back(i);
    return out;
}

RasterShaderUber::RasterShaderUber(rhi::RenderDevice *device, rhi::RenderShaderFormat shaderFormat, const rhi::RenderMultisampling &multisampling,
                                   const ShaderLibrary &library, uint32_t threadCount) {
    if (shaderFormat != rhi::RenderShaderFormat::SPIRV || device == nullptr) {
        fprintf(stderr, "[TEZO/Prism] The raster shaders need a SPIR-V device.\n");
        creationFailed = true;
        // Marking creation as finished lets waitForPipelineCreation return false at once, with no
        // threads to join.
        pipelinesCreated = true;
        return;
    }
    const bool multisampled = multisampling.sampleCount > 1;
    vertexShader = device->createShader(RasterVSDynamicBlobSPIRV, RasterVSDynamicBlobSPIRV_size, "VSMain", shaderFormat);
    pixelShader = multisampled ? device->createShader(RasterPSDynamicMSBlobSPIRV, RasterPSDynamicMSBlobSPIRV_size, "PSMain", shaderFormat)
                               : device->createShader(RasterPSDynamicBlobSPIRV, RasterPSDynamicBlobSPIRV_size, "PSMain", shaderFormat);
    const auto &caps = device->getCapabilities();
    pipelineLayout = device->createPipelineLayout(rasterLayoutDesc(library.samplerLibrary, caps));
    if (!vertexShader || !pixelShader || !pipelineLayout) {
        fprintf(stderr, "[TEZO/Prism] Unable to create the uber raster modules or the raster layout.\n");
        creationFailed = true;
        pipelinesCreated = true;
        vertexShader.reset();
        pixelShader.reset();
        return;
    }

    const std::vector<rhi::RenderSpecConstant> arraySize = {{RasterTextureArraySizeConstantId, rasterTextureArraySize(caps)}};
    for (const std::vector<uint32_t> &list : creationLists(threadCount)) {
        std::vector<PipelineCreation> creations;
        for (uint32_t i : list) {
            PipelineCreation c;
            c.device = device;
            c.pipelineLayout = pipelineLayout.get();
            c.vertexShader = vertexShader.get();
            c.pixelShader = pixelShader.get();
            c.alphaBlend = true;
            c.culling = false;
            c.NoN = true;
            // The three low bits of i are the key: i = 5 means depth compare and coverage add
            // without depth update. alphaBlend, culling and NoN are the same in all of these
            // pipelines, since getPipeline doesn't choose by them.
            c.zCmp = (i & 1) != 0;
            c.zUpd = (i & 2) != 0;
            c.cvgAdd = (i & 4) != 0;
            c.usesHDR = library.usesHDR;
            c.specConstants = arraySize;
            c.multisampling = multisampling;
            creations.push_back(std::move(c));
        }
        pipelineThreadCreations.push_back(std::move(creations));
    }
    // Threads start once the creation lists are complete, because they read
    // pipelineThreadCreations without a lock and adding to it could move what they read. They hold
    // this, so the object has to stay in place until they're joined.
    for (uint32_t t = 0; t < pipelineThreadCreations.size(); t++) {
        pipelineThreads.push_back(std::make_unique<std::thread>(&RasterShaderUber::threadCreatePipelines, this, t));
    }

    // The post-blend passes: noise added to or subtracted from the target, alpha kept.
    struct PostBlend {
        std::unique_ptr<rhi::RenderPipeline> RasterShaderUber::*member;
        const uint8_t *code;
        size_t size;
        rhi::RenderBlendOperation op;
    } postBlends[] = {
        {&RasterShaderUber::postBlendDitherNoiseAddPipeline, PostBlendDitherNoiseAddPSBlobSPIRV, PostBlendDitherNoiseAddPSBlobSPIRV_size, rhi::RenderBlendOperation::ADD},
        {&RasterShaderUber::postBlendDitherNoiseSubPipeline, PostBlendDitherNoiseSubPSBlobSPIRV, PostBlendDitherNoiseSubPSBlobSPIRV_size,
         rhi::RenderBlendOperation::REV_SUBTRACT},
        {&RasterShaderUber::postBlendDitherNoiseSubNegativePipeline, PostBlendDitherNoiseSubNegativePSBlobSPIRV, PostBlendDitherNoiseSubNegativePSBlobSPIRV_size,
         rhi::RenderBlendOperation::REV_SUBTRACT},
    };
    // These are built on the constructing thread while the others are working. REV_SUBTRACT
    // computes target minus source: target 0.5 and noise 0.1 give 0.4, where ADD gives 0.6. The
    // alpha factors ZERO and ONE leave the target's alpha as it was.
    for (const PostBlend &p : postBlends) {
        auto ps = device->createShader(p.code, p.size, "PSMain", shaderFormat);
        if (ps) {
            rhi::RenderGraphicsPipelineDesc d;
            d.pipelineLayout = pipelineLayout.get();
            d.vertexShader = vertexShader.get();
            d.pixelShader = ps.get();
            d.inputSlots = RasterInputSlots;
            d.inputSlotsCount = uint32_t(std::size(RasterInputSlots));
            d.inputElements = RasterInputElements;
            d.inputElementsCount = uint32_t(std::size(RasterInputElements));
            d.primitiveTopology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST;
            d.cullMode = rhi::RenderCullMode::NONE;
            d.depthEnabled = false;
            d.depthTargetFormat = RenderTarget::depthBufferFormat();
            d.renderTargetFormat[0] = RenderTarget::colorBufferFormat(library.usesHDR);
            d.renderTargetCount = 1;
            d.multisampling = multisampling;
            d.specConstants = arraySize;
            rhi::RenderBlendDesc &blend = d.renderTargetBlend[0];
            blend.blendEnabled = true;
            blend.srcBlend = rhi::RenderBlend::ONE;
            blend.dstBlend = rhi::RenderBlend::ONE;
            blend.blendOp = p.op;
            blend.srcBlendAlpha = rhi::RenderBlend::ZERO;
            blend.dstBlendAlpha = rhi::RenderBlend::ONE;
            blend.blendOpAlpha = rhi::RenderBlendOperation::ADD;
            this->*(p.member) = device->createGraphicsPipeline(d);
        }
        if (!(this->*(p.member))) {
            fprintf(stderr, "[TEZO/Prism] Unable to create a post-blend dither-noise pipeline.\n");
            // The pipeline threads may set the same flag at this moment, so it's written under
            // their mutex.
            std::lock_guard<std::mutex> lock(firstPipelineMutex);
            creationFailed = true;
        }
    }
}

// Works through one list per thread. Storing the later pipelines needs no lock, as an index
// appears in one list only and so has a single writer; the mutex covers pipeline 0 and the shared
// flags.
void RasterShaderUber::threadCreatePipelines(uint32_t listIndex) {
    if (listIndex != 0) {
        // Pipeline 0 goes first and alone; whether it worked or not, the wait ends.
        std::unique_lock<std::mutex> lock(firstPipelineMutex);
        firstPipelineCondition.wait(lock, [this] { return firstPipelineDone; });
        if (!pipelines[0]) return;
    }
    for (const PipelineCreation &c : pipelineThreadCreations[listIndex]) {
        const uint32_t index = pipelineStateIndex(c.zCmp, c.zUpd, c.cvgAdd);
        if (index == 0) {
            bool ok;
            {
                std::lock_guard<std::mutex> lock(firstPipelineMutex);
                pipelines[0] = RasterShader::createPipeline(c);
                ok = pipelines[0] != nullptr;
                // Set on failure too, or the other threads would wait forever and joining them
                // would hang.
                firstPipelineDone = true;
                if (!ok) creationFailed = true;
            }
            firstPipelineCondition.notify_all();
            if (!ok) return;
        } else {
            auto pipeline = RasterShader::createPipeline(c);
            if (!pipeline) {
                std::lock_guard<std::mutex> lock(firstPipelineMutex);
                creationFailed = true;
            }
            pipelines[index] = std::move(pipeline);
        }
    }
}

// The first call joins the threads and then frees the creation lists and shader modules. That
// order matters, because a running thread still reads both. Later calls just return the result,
// which a failed post-blend pipeline also makes false.
bool RasterShaderUber::waitForPipelineCreation() {
    if (!pipelinesCreated) {
        for (auto &thread : pipelineThreads) thread->join();
        pipelineThreads.clear();
        pipelineThreadCreations.clear();
        vertexShader.reset();
        pixelShader.reset();
        pipelinesCreated = true;
        if (creationFailed) fprintf(stderr, "[TEZO/Prism] Unable to create the uber raster pipelines.\n");
    }
    return !creationFailed;
}

// Follows the depth rules of fillPipelineState. omL = 0x130 selects compare, update and coverage
// add; 0xD30 drops compare; in copy mode both depth settings are off and coverage add still
// counts. It doesn't wait, so creation must have finished first.
const rhi::RenderPipeline *RasterShaderUber::getPipeline(const ShaderDescription &desc) const {
    const bool copy = (desc.omH & CycleTypeMask) == CycleCopy;
    const bool zCmp = !copy && (desc.omL & 0x10) != 0 && (desc.omL & 0xC00) != 0xC00;
    const bool zUpd = !copy && (desc.omL & 0x20) != 0;
    return getPipeline(zCmp, zUpd, (desc.omL & 0x100) != 0);
}

// Joining comes first, because the threads use the layout and the pipeline array, and destroying a
// std::thread that is still joinable ends the program.
RasterShaderUber::~RasterShaderUber() {
    waitForPipelineCreation();
    pipelineLayout.reset();
    postBlendDitherNoiseAddPipeline.reset();
    postBlendDitherNoiseSubPipeline.reset();
    postBlendDitherNoiseSubNegativePipeline.reset();
    for (auto &p : pipelines) p.reset();
}

} // namespace Prism

/*
 * Builds the renderer's compute and graphics pipelines from embedded SPIR-V blobs, together with
 * the samplers that their layouts refer to. The samplers come first, then the common pipelines and
 * those that depend on the sample count; both pipeline steps test for the samplers and stop
 * without them. A local builder carries one failure flag through each run, so the calls form a
 * flat list and the outcome is read once at the end. A run that fails empties the records it was
 * filling, so that callers do not meet a partly built group.
 */
#include "prism/gpu/shader_library.h"

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/raster_interface.h"
#include "prism/gpu/render_target.h"
#include "prism_shaders.h"

#include <cfloat>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace Prism {

namespace {

using RT = rhi::RenderDescriptorRangeType;

struct Module {
    const uint8_t *code;
    size_t size;
    const char *name;
};
// Derives the blob, its size and its printable name from one token: PRISM_MODULE(IdleCS) yields
// IdleCSBlobSPIRV, IdleCSBlobSPIRV_size and "IdleCS". A misspelt module therefore fails at compile
// time.
#define PRISM_MODULE(n) Module{n##BlobSPIRV, n##BlobSPIRV_size, #n}

// Describes a single descriptor. A sampler given here becomes part of the layout description,
// which is why the samplers have to exist before the layouts are made.
rhi::RenderDescriptorRange range(RT type, uint32_t binding, const rhi::RenderSampler *sampler = nullptr) { return {type, 1, binding, sampler}; }

rhi::RenderDescriptorSetDesc set(std::initializer_list<rhi::RenderDescriptorRange> ranges) {
    rhi::RenderDescriptorSetDesc d;
    d.ranges = ranges;
    return d;
}

// A push size of zero adds no push constant range at all. The stage defaults to compute, so
// graphics passes with push constants must name the pixel stage themselves.
rhi::RenderPipelineLayoutDesc layout(std::initializer_list<rhi::RenderDescriptorSetDesc> sets, uint32_t pushSize = 0,
                                     uint32_t pushStages = rhi::RenderShaderStageFlag::COMPUTE) {
    rhi::RenderPipelineLayoutDesc d;
    d.descriptorSetDescs = sets;
    if (pushSize > 0) d.pushConstantRanges.push_back({0, pushSize, pushStages});
    return d;
}

enum class Blend { Opaque, Alpha };

// The parts of a graphics pipeline that differ between the passes here; the rest is fixed in
// Builder::graphics.
struct GraphicsState {
    rhi::RenderFormat target = rhi::RenderFormat::R8G8B8A8_UNORM;
    Blend blend = Blend::Opaque;
    rhi::RenderMultisampling multisampling;
    bool writesDepth = false; // depth test on with always-pass, depth write, D32 target
};

// Creates shader modules and pipelines, checking each result; the first failure is reported
// by name and stops the set-up.
class Builder {
  public:
    Builder(rhi::RenderDevice *device_, rhi::RenderShaderFormat format_) : device(device_), format(format_) {}

    // The embedded code is SPIR-V, so for any other shader format the device receives a null
    // pointer and size zero, with just the entry name and format. Once a step has failed, no
    // further module is created.
    std::unique_ptr<rhi::RenderShader> shader(const Module &m, const char *entry) {
        if (failed) return nullptr;
        const bool spirv = format == rhi::RenderShaderFormat::SPIRV;
        auto s = device->createShader(spirv ? m.code : nullptr, spirv ? m.size : 0, entry, format);
        if (!s) fail("shader module", m.name);
        return s;
    }

    // Works on local objects and touches the record only at the end. The shader module is released
    // on return, since only the pipeline and its layout are kept.
    bool compute(ShaderRecord &record, const char *name, const rhi::RenderPipelineLayoutDesc &layoutDesc, const Module &m, uint32_t x, uint32_t y, uint32_t z) {
        if (failed) return false;
        auto pipelineLayout = device->createPipelineLayout(layoutDesc);
        if (!pipelineLayout) return fail("pipeline layout", name);
        auto cs = shader(m, "CSMain");
        if (!cs) return false;
        rhi::RenderComputePipelineDesc desc;
        desc.pipelineLayout = pipelineLayout.get();
        desc.computeShader = cs.get();
        desc.threadGroupSizeX = x;
        desc.threadGroupSizeY = y;
        desc.threadGroupSizeZ = z;
        auto pipeline = device->createComputePipeline(desc);
        if (!pipeline) return fail("compute pipeline", name);
        // Both moves come after the last check, so a failure leaves the record as it was and never
        // with a layout but no pipeline.
        record.pipeline = std::move(pipeline);
        record.pipelineLayout = std::move(pipelineLayout);
        return true;
    }

    bool graphics(ShaderRecord &record, const char *name, const rhi::RenderPipelineLayoutDesc &layoutDesc, const rhi::RenderShader *vs, const Module &ps,
                  const GraphicsState &state) {
        // This also covers a null vertex shader: if creating it failed through this builder, the
        // flag is already set and vs is never used.
        if (failed) return false;
        auto pipelineLayout = device->createPipelineLayout(layoutDesc);
        if (!pipelineLayout) return fail("pipeline layout", name);
        auto pixel = shader(ps, "PSMain");
        if (!pixel) return false;
        rhi::RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = pipelineLayout.get();
        desc.vertexShader = vs;
        desc.pixelShader = pixel.get();
        desc.primitiveTopology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST;
        desc.cullMode = rhi::RenderCullMode::NONE;
        desc.renderTargetFormat[0] = state.target;
        // Copy overwrites the target, while AlphaBlend mixes the result with what is already
        // there.
        desc.renderTargetBlend[0] = state.blend == Blend::Alpha ? rhi::RenderBlendDesc::AlphaBlend() : rhi::RenderBlendDesc::Copy();
        desc.renderTargetCount = 1;
        desc.multisampling = state.multisampling;
        if (state.writesDepth) {
            // Depth writes take place only while the depth test is enabled, so the test is
            // switched on and given a function that passes every fragment.
            desc.depthEnabled = true;
            desc.depthWriteEnabled = true;
            desc.depthFunction = rhi::RenderComparisonFunction::ALWAYS;
            desc.depthTargetFormat = RenderTarget::depthBufferFormat();
        }
        auto pipeline = device->createGraphicsPipeline(desc);
        if (!pipeline) return fail("graphics pipeline", name);
        record.pipeline = std::move(pipeline);
        record.pipelineLayout = std::move(pipelineLayout);
        return true;
    }

    // Returns false so that a caller can report and leave in one statement. Only the first failure
    // is printed; later ones would be consequences or noise.
    bool fail(const char *what, const char *name) {
        if (!failed) fprintf(stderr, "[TEZO/Prism] Unable to create the %s of %s.\n", what, name);
        failed = true;
        return false;
    }

    rhi::RenderDevice *device;
    rhi::RenderShaderFormat format;
    bool failed = false;
};

std::unique_ptr<rhi::RenderSampler> makeSampler(rhi::RenderDevice *device, rhi::RenderFilter filter, bool anisotropy, rhi::RenderTextureAddressMode u,
                                                rhi::RenderTextureAddressMode v) {
    rhi::RenderSamplerDesc desc;
    desc.minFilter = filter;
    desc.magFilter = filter;
    desc.mipmapMode = rhi::RenderMipmapMode::LINEAR;
    desc.addressU = u;
    desc.addressV = v;
    desc.addressW = rhi::RenderTextureAddressMode::CLAMP;
    // Shifts the chosen mip level towards the sharper side: a computed level of 1.0 is sampled at
    // 0.75, before the clamp to minLOD.
    desc.mipLODBias = -0.25f;
    desc.maxAnisotropy = 16;
    // maxAnisotropy has an effect only when this is true, so the fixed 16 does no harm for the
    // nearest samplers.
    desc.anisotropyEnabled = anisotropy;
    desc.comparisonEnabled = false;
    desc.comparisonFunction = rhi::RenderComparisonFunction::NEVER;
    desc.borderColor = rhi::RenderBorderColor::OPAQUE_BLACK;
    desc.minLOD = 0.0f;
    // Sets no practical upper limit, so the texture's own mip count decides the last level.
    desc.maxLOD = FLT_MAX;
    desc.shaderVisibility = rhi::RenderShaderStageFlag::ALL;
    return device->createSampler(desc);
}

// Fills the ten members of a set from a table of address mode pairs. It stops at the first failure
// with the earlier samplers still in place, so the caller has to clear the set.
bool fillSamplerSet(rhi::RenderDevice *device, SamplerSet &set, rhi::RenderFilter filter, bool anisotropy) {
    using A = rhi::RenderTextureAddressMode;
    struct Entry {
        // A pointer to member lets one loop assign each named sampler, keeping the member and its
        // two address modes side by side in one row.
        std::unique_ptr<rhi::RenderSampler> SamplerSet::*member;
        A u, v;
    } entries[] = {
        {&SamplerSet::wrapWrap, A::WRAP, A::WRAP},       {&SamplerSet::wrapMirror, A::WRAP, A::MIRROR},     {&SamplerSet::wrapClamp, A::WRAP, A::CLAMP},
        {&SamplerSet::mirrorWrap, A::MIRROR, A::WRAP},   {&SamplerSet::mirrorMirror, A::MIRROR, A::MIRROR}, {&SamplerSet::mirrorClamp, A::MIRROR, A::CLAMP},
        {&SamplerSet::clampWrap, A::CLAMP, A::WRAP},     {&SamplerSet::clampMirror, A::CLAMP, A::MIRROR},   {&SamplerSet::clampClamp, A::CLAMP, A::CLAMP},
        {&SamplerSet::borderBorder, A::BORDER, A::BORDER},
    };
    for (const Entry &e : entries) {
        // The border pair serves only the video-interface pass, which samples level 0 at texel
        // centres and shapes its own footprint: anisotropic filtering would widen it over the
        // neighbouring texels and, at the picture's edge, over the black border.
        const bool filterAnisotropically = anisotropy && e.member != &SamplerSet::borderBorder;
        set.*(e.member) = makeSampler(device, filter, filterAnisotropically, e.u, e.v);
        if (!(set.*(e.member))) {
            fprintf(stderr, "[TEZO/Prism] Unable to create a sampler.\n");
            return false;
        }
    }
    return true;
}

} // namespace

// The index is 3 * u + v with wrap = 0, mirror = 1 and clamp = 2. For example, mirror across and
// clamp down is 3 * 1 + 2 = 5, mirrorClamp. An index of 9 or more gives null, and the border
// sampler cannot be reached this way.
const rhi::RenderSampler *SamplerSet::rasterSampler(uint32_t index) const {
    const std::unique_ptr<rhi::RenderSampler> *members[9] = {&wrapWrap, &wrapMirror, &wrapClamp, &mirrorWrap, &mirrorMirror, &mirrorClamp, &clampWrap, &clampMirror, &clampClamp};
    return index < 9 ? members[index]->get() : nullptr;
}

ShaderLibrary::ShaderLibrary(bool usesHDR_, bool usesHardwareResolve_) : usesHDR(usesHDR_), usesHardwareResolve(usesHardwareResolve_) {}

ShaderLibrary::~ShaderLibrary() {
    // Records from the last to the first (pipeline before layout), then the samplers.
    ShaderRecord *records[] = {&bicubicScaling, &boxFilter, &compose, &debug, &fbChangesClear, &fbChangesDrawColor, &fbChangesDrawDepth, &fbReadAnyChanges,
                               &fbReadAnyFull, &fbReinterpret, &fbWriteColor, &fbWriteDepth, &fbWriteDepthMS, &gaussianFilterRGB3x3, &histogramAverage,
                               &histogramClear, &histogramSet, &idle, &luminanceHistogram, &postProcess, &rspModify, &rspProcess, &rspSmoothNormal,
                               &rspVertexTestZ, &rspVertexTestZMS, &rspWorld, &rtCopyColorToDepth, &rtCopyColorToDepthMS, &rtCopyDepthToColor,
                               &rtCopyDepthToColorMS, &textureDecode, &textureCopy, &textureResolve, &videoInterfaceLinear, &videoInterfaceNearest,
                               &videoInterfacePixel};
    // Tests before decrementing, so the unsigned index runs from the last element down to 0 and
    // the loop ends without using a wrapped value.
    for (size_t i = std::size(records); i-- > 0;) {
        records[i]->pipeline.reset();
        records[i]->pipelineLayout.reset();
    }
}

// The list must match what setupCommonPipelines builds. A record added there but not here would
// survive a failed set-up while its companions are emptied.
void ShaderLibrary::releaseCommonRecords() {
    for (ShaderRecord *r : {&bicubicScaling, &boxFilter, &compose, &idle, &fbChangesClear, &fbReadAnyChanges, &fbReadAnyFull, &fbReinterpret, &fbWriteColor,
                            &fbWriteDepth, &fbWriteDepthMS, &gaussianFilterRGB3x3, &histogramAverage, &histogramClear, &histogramSet, &luminanceHistogram,
                            &rspModify, &rspProcess, &rspSmoothNormal, &rspWorld, &textureCopy, &textureDecode, &videoInterfaceNearest,
                            &videoInterfaceLinear, &videoInterfacePixel}) {
        *r = {};
    }
}

// Empties what setupMultisamplingShaders builds. The three records in the second list exist only
// for 2, 4 or 8 samples, so the caller chooses whether they go as well.
void ShaderLibrary::releaseMultisamplingRecords(bool includingMultisampleOnly) {
    for (ShaderRecord *r : {&fbChangesDrawColor, &fbChangesDrawDepth, &rtCopyDepthToColor, &rtCopyColorToDepth, &postProcess, &debug, &rspVertexTestZ, &rspVertexTestZMS}) {
        *r = {};
    }
    if (includingMultisampleOnly) {
        for (ShaderRecord *r : {&rtCopyDepthToColorMS, &rtCopyColorToDepthMS, &textureResolve}) *r = {};
    }
}

// Runs both common steps in their required order. They are also separate methods, so the pipelines
// can be built later than the samplers.
int ShaderLibrary::setupCommonShaders(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device) {
    if (setupSamplers(device) != SetupSuccess) return SetupGraphicsAPIFailed;
    if (setupCommonPipelines(renderInterface, device) != SetupSuccess) {
        // setupCommonPipelines keeps the samplers when it fails, so this combined path clears them
        // itself and ends with neither part set up.
        samplerLibrary = {};
        return SetupGraphicsAPIFailed;
    }
    return SetupSuccess;
}

// Leaves either both sets complete or the whole library empty. The linear set asks for anisotropic
// filtering and the nearest set does not.
int ShaderLibrary::setupSamplers(rhi::RenderDevice *device) {
    if (!fillSamplerSet(device, samplerLibrary.linear, rhi::RenderFilter::LINEAR, true) ||
        !fillSamplerSet(device, samplerLibrary.nearest, rhi::RenderFilter::NEAREST, false)) {
        samplerLibrary = {};
        return SetupGraphicsAPIFailed;
    }
    return SetupSuccess;
}

int ShaderLibrary::setupCommonPipelines(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device) {
    namespace S = rhi::RenderShaderStageFlag;
    // One sampler is enough to test, because setupSamplers clears everything when any sampler
    // fails.
    if (!samplerLibrary.linear.clampClamp) {
        fprintf(stderr, "[TEZO/Prism] The samplers must be set up before the common pipelines.\n");
        return SetupGraphicsAPIFailed;
    }
    // The results of the calls below are not checked one by one: after a failure the remaining
    // calls return at once, and b.failed is read at the end.
    Builder b(device, renderInterface->getCapabilities().shaderFormat);
    // One vertex shader serves all the graphics passes of this method. It must live until the last
    // of them is built, as each pipeline description holds a plain pointer to it.
    auto fullScreenVS = b.shader(PRISM_MODULE(FullScreenVS), "VSMain");
    const rhi::RenderFormat colorTarget = RenderTarget::colorBufferFormat(usesHDR);
    const rhi::RenderFormat viFormat = rhi::RenderFormat::B8G8R8A8_UNORM;
    const GraphicsState opaqueColor{colorTarget, Blend::Opaque, {}, false};

    // The number after the sets is the push constant size in bytes, and the last three are the
    // thread group size. Code that dispatches a pass has to divide by the same group size.
    b.compute(bicubicScaling, "bicubicScaling",
              layout({set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2), range(RT::SAMPLER, 3, samplerLibrary.nearest.clampClamp.get())})}, 16),
              PRISM_MODULE(BicubicScalingCS), 8, 8, 1);
    b.compute(boxFilter, "boxFilter", layout({set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2)})}, 24), PRISM_MODULE(BoxFilterCS), 8, 8, 1);
    // Blends into a 32-bit float target whatever usesHDR says, and takes no push constants. The
    // linear clamp sampler sits at binding 0, ahead of the seven textures.
    b.graphics(compose, "compose",
               layout({set({range(RT::SAMPLER, 0, samplerLibrary.linear.clampClamp.get()), range(RT::TEXTURE, 1), range(RT::TEXTURE, 2), range(RT::TEXTURE, 3),
                            range(RT::TEXTURE, 4), range(RT::TEXTURE, 5), range(RT::TEXTURE, 6), range(RT::TEXTURE, 7)})}),
               fullScreenVS.get(), PRISM_MODULE(ComposePS), {rhi::RenderFormat::R32G32B32A32_FLOAT, Blend::Alpha, {}, false});
    b.compute(idle, "idle", layout({}), PRISM_MODULE(IdleCS), 1, 1, 1);
    b.compute(fbChangesClear, "fbChangesClear", layout({set({range(RT::READ_WRITE_STRUCTURED_BUFFER, 0)})}), PRISM_MODULE(FbChangesClearCS), 1, 1, 1);

    // Shared by the two read-any passes, so a caller can bind the same sets and 36 bytes of
    // constants for either. The buffers are in set 0 and the writable textures in set 1.
    const auto readAnyLayout = layout({set({range(RT::FORMATTED_BUFFER, 1), range(RT::FORMATTED_BUFFER, 2), range(RT::READ_WRITE_STRUCTURED_BUFFER, 3)}),
                                       set({range(RT::READ_WRITE_TEXTURE, 0), range(RT::READ_WRITE_TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2)})},
                                      36);
    b.compute(fbReadAnyChanges, "fbReadAnyChanges", readAnyLayout, PRISM_MODULE(FbReadAnyChangesCS), 8, 8, 1);
    b.compute(fbReadAnyFull, "fbReadAnyFull", readAnyLayout, PRISM_MODULE(FbReadAnyFullCS), 8, 8, 1);
    b.compute(fbReinterpret, "fbReinterpret", layout({set({range(RT::TEXTURE, 1), range(RT::TEXTURE, 2), range(RT::READ_WRITE_TEXTURE, 3)})}, 52),
              PRISM_MODULE(FbReinterpretCS), 8, 8, 1);
    // Colour, depth and multisampled depth writes share this layout; only the shader tells them
    // apart.
    const auto fbWriteLayout = layout({set({range(RT::READ_WRITE_FORMATTED_BUFFER, 1)}), set({range(RT::TEXTURE, 0)})}, 36);
    b.compute(fbWriteColor, "fbWriteColor", fbWriteLayout, PRISM_MODULE(FbWriteColorCS), 8, 8, 1);
    b.compute(fbWriteDepth, "fbWriteDepth", fbWriteLayout, PRISM_MODULE(FbWriteDepthCS), 8, 8, 1);
    b.compute(fbWriteDepthMS, "fbWriteDepthMS", fbWriteLayout, PRISM_MODULE(FbWriteDepthCSMS), 8, 8, 1);
    b.compute(gaussianFilterRGB3x3, "gaussianFilterRGB3x3",
              layout({set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2), range(RT::SAMPLER, 3, samplerLibrary.nearest.clampClamp.get())})}, 16),
              PRISM_MODULE(GaussianFilterRGB3x3CS), 8, 8, 1);
    b.compute(histogramAverage, "histogramAverage", layout({set({range(RT::BYTE_ADDRESS_BUFFER, 1), range(RT::READ_WRITE_TEXTURE, 2)})}, 20),
              PRISM_MODULE(HistogramAverageCS), 8, 8, 1);
    b.compute(histogramClear, "histogramClear", layout({set({range(RT::READ_WRITE_BYTE_ADDRESS_BUFFER, 0)})}), PRISM_MODULE(HistogramClearCS), 8, 8, 1);
    b.compute(histogramSet, "histogramSet", layout({set({range(RT::READ_WRITE_TEXTURE, 1)})}, 4), PRISM_MODULE(HistogramSetCS), 1, 1, 1);
    b.compute(luminanceHistogram, "luminanceHistogram", layout({set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_BYTE_ADDRESS_BUFFER, 2)})}, 16),
              PRISM_MODULE(LuminanceHistogramCS), 8, 8, 1);
    // RSPProcessor rounds its dispatch up to groups of 64, so this size and that division must
    // change together.
    b.compute(rspModify, "rspModify", layout({set({range(RT::FORMATTED_BUFFER, 1), range(RT::READ_WRITE_STRUCTURED_BUFFER, 2)})}, 4),
              PRISM_MODULE(RSPModifyCS), 64, 1, 1);
    {
        // Must mirror RSPProcessDescriptorSet binding by binding: 1 to 12 formatted, 13 to 18
        // structured, 19 to 21 writable. A change on one side alone makes the set incompatible
        // with the pipeline.
        rhi::RenderDescriptorSetDesc processSet;
        for (uint32_t binding = 1; binding <= 12; binding++) processSet.ranges.push_back(range(RT::FORMATTED_BUFFER, binding));
        for (uint32_t binding = 13; binding <= 18; binding++) processSet.ranges.push_back(range(RT::STRUCTURED_BUFFER, binding));
        for (uint32_t binding = 19; binding <= 21; binding++) processSet.ranges.push_back(range(RT::READ_WRITE_STRUCTURED_BUFFER, binding));
        b.compute(rspProcess, "rspProcess", layout({processSet}, 16), PRISM_MODULE(RSPProcessCS), 64, 1, 1);
    }
    b.compute(rspSmoothNormal, "rspSmoothNormal",
              layout({set({range(RT::STRUCTURED_BUFFER, 1), range(RT::STRUCTURED_BUFFER, 2), range(RT::STRUCTURED_BUFFER, 3), range(RT::READ_WRITE_STRUCTURED_BUFFER, 4)})},
                     8),
              PRISM_MODULE(RSPSmoothNormalCS), 64, 1, 1);
    {
        // The counterpart of RSPWorldDescriptorSet, with the same rule: 1 to 4 formatted, 5 to 7
        // structured, 8 to 10 writable.
        rhi::RenderDescriptorSetDesc worldSet;
        for (uint32_t binding = 1; binding <= 4; binding++) worldSet.ranges.push_back(range(RT::FORMATTED_BUFFER, binding));
        for (uint32_t binding = 5; binding <= 7; binding++) worldSet.ranges.push_back(range(RT::STRUCTURED_BUFFER, binding));
        for (uint32_t binding = 8; binding <= 10; binding++) worldSet.ranges.push_back(range(RT::READ_WRITE_STRUCTURED_BUFFER, binding));
        b.compute(rspWorld, "rspWorld", layout({worldSet}, 16), PRISM_MODULE(RSPWorldCS), 64, 1, 1);
    }
    b.graphics(textureCopy, "textureCopy", layout({set({range(RT::TEXTURE, 1)})}, 16, S::PIXEL), fullScreenVS.get(), PRISM_MODULE(TextureCopyPS), opaqueColor);
    b.compute(textureDecode, "textureDecode", layout({set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2)})}, 32), PRISM_MODULE(TextureDecodeCS), 8, 8,
              1);
    // The output format is fixed here and does not follow usesHDR, unlike the colour targets.
    const GraphicsState viState{viFormat, Blend::Opaque, {}, false};
    b.graphics(videoInterfaceNearest, "videoInterfaceNearest",
               layout({set({range(RT::TEXTURE, 1), range(RT::SAMPLER, 2, samplerLibrary.nearest.borderBorder.get())})}, 20, S::PIXEL), fullScreenVS.get(),
               PRISM_MODULE(VideoInterfacePSRegular), viState);
    // The linear and pixel variants share this layout and differ in their pixel shader. The
    // nearest variant has the same shader as the linear one but another sampler in its layout.
    const auto viLinearLayout = layout({set({range(RT::TEXTURE, 1), range(RT::SAMPLER, 2, samplerLibrary.linear.borderBorder.get())})}, 20, S::PIXEL);
    b.graphics(videoInterfaceLinear, "videoInterfaceLinear", viLinearLayout, fullScreenVS.get(), PRISM_MODULE(VideoInterfacePSRegular), viState);
    b.graphics(videoInterfacePixel, "videoInterfacePixel", viLinearLayout, fullScreenVS.get(), PRISM_MODULE(VideoInterfacePSPixel), viState);

    if (b.failed) {
        // No half-built library: records that would be bound later stay empty together. The
        // samplers stay: a layout made from them may still be building pipelines.
        releaseCommonRecords();
        return SetupGraphicsAPIFailed;
    }
    return SetupSuccess;
}

// Builds the pipelines whose state or shader depends on the sample count, along with their
// single-sampled partners. A different count needs another run, because the sample count is fixed
// inside a graphics pipeline.
int ShaderLibrary::setupMultisamplingShaders(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device, const rhi::RenderMultisampling &multisampling) {
    namespace S = rhi::RenderShaderStageFlag;
    if (!samplerLibrary.linear.clampClamp) {
        fprintf(stderr, "[TEZO/Prism] The common shaders must be set up before the multisampling shaders.\n");
        return SetupGraphicsAPIFailed;
    }
    Builder b(device, renderInterface->getCapabilities().shaderFormat);
    auto fullScreenVS = b.shader(PRISM_MODULE(FullScreenVS), "VSMain");
    const rhi::RenderFormat colorTarget = RenderTarget::colorBufferFormat(usesHDR);
    const uint32_t N = multisampling.sampleCount;
    // Shader variants exist for 2, 4 and 8 samples only. With any other count, the multisampled
    // copies and the resolve are not built and this is not treated as a failure.
    const bool multisampleOnly = N == 2 || N == 4 || N == 8;
    const GraphicsState single{colorTarget, Blend::Opaque, {}, false};
    GraphicsState multi{colorTarget, Blend::Opaque, multisampling, false};

    const auto changesLayout = layout({set({range(RT::TEXTURE, 1), range(RT::TEXTURE, 2), range(RT::TEXTURE, 3)})}, 8, S::PIXEL);
    b.graphics(fbChangesDrawColor, "fbChangesDrawColor", changesLayout, fullScreenVS.get(), PRISM_MODULE(FbChangesDrawColorPS), multi);
    // Copies the multisampled state and adds the depth write, so the sample count stays the same
    // in the colour and depth versions.
    GraphicsState multiDepth = multi;
    multiDepth.writesDepth = true;
    b.graphics(fbChangesDrawDepth, "fbChangesDrawDepth", changesLayout, fullScreenVS.get(), PRISM_MODULE(FbChangesDrawDepthPS), multiDepth);

    const auto copyLayout = layout({set({range(RT::TEXTURE, 1)})}, 4, S::PIXEL);
    // Draws into a single-sampled target even when multisampling is on; the variant built below
    // draws into a multisampled one.
    b.graphics(rtCopyDepthToColor, "rtCopyDepthToColor", copyLayout, fullScreenVS.get(), PRISM_MODULE(RtCopyDepthToColorPS), single);
    const Module depthToColorMS[] = {PRISM_MODULE(RtCopyDepthToColor2XPS), PRISM_MODULE(RtCopyDepthToColor4XPS), PRISM_MODULE(RtCopyDepthToColor8XPS)};
    const Module colorToDepthMS[] = {PRISM_MODULE(RtCopyColorToDepth2XPS), PRISM_MODULE(RtCopyColorToDepth4XPS), PRISM_MODULE(RtCopyColorToDepth8XPS)};
    const Module resolveMS[] = {PRISM_MODULE(TextureResolveSamples2XPS), PRISM_MODULE(TextureResolveSamples4XPS), PRISM_MODULE(TextureResolveSamples8XPS)};
    // Picks the row of the three tables: 2 samples give 0, 4 give 1 and 8 give 2. Other counts
    // also come out as 2, but the value is used only under multisampleOnly.
    const int variant = N == 2 ? 0 : (N == 4 ? 1 : 2);
    if (multisampleOnly) b.graphics(rtCopyDepthToColorMS, "rtCopyDepthToColorMS", copyLayout, fullScreenVS.get(), depthToColorMS[variant], multi);
    GraphicsState singleDepth = single;
    singleDepth.writesDepth = true;
    b.graphics(rtCopyColorToDepth, "rtCopyColorToDepth", copyLayout, fullScreenVS.get(), PRISM_MODULE(RtCopyColorToDepthPS), singleDepth);
    if (multisampleOnly) b.graphics(rtCopyColorToDepthMS, "rtCopyColorToDepthMS", copyLayout, fullScreenVS.get(), colorToDepthMS[variant], multiDepth);

    GraphicsState multiAlpha = multi;
    multiAlpha.blend = Blend::Alpha;
    // Takes its parameters from a constant buffer at binding 0 instead of push constants, and
    // blends over the multisampled target.
    b.graphics(postProcess, "postProcess",
               layout({set({range(RT::CONSTANT_BUFFER, 0), range(RT::TEXTURE, 1), range(RT::TEXTURE, 2), range(RT::TEXTURE, 3),
                            range(RT::SAMPLER, 4, samplerLibrary.linear.clampClamp.get())})}),
               fullScreenVS.get(), PRISM_MODULE(PostProcessPS), multiAlpha);

    const auto &caps = device->getCapabilities();
    // Without descriptor indexing the debug record stays as it was and the set-up can still
    // succeed, so users of that record must check that it is built.
    if (caps.descriptorIndexing) {
        // The developer view reads the texture array by index: only devices with descriptor indexing.
        FramebufferRendererDescriptorCommonSet commonSet(samplerLibrary, caps.raytracing);
        FramebufferRendererDescriptorTextureSet textureSet(RasterTextureArrayMaxSize, caps);
        FramebufferRendererDescriptorFramebufferSet framebufferSet;
        rhi::RenderPipelineLayoutDesc rasterLayout;
        // The position in this list is the set number: common 0, the texture sets 1 and 2,
        // framebuffer 3. Both texture sets use one description.
        rasterLayout.descriptorSetDescs = {commonSet.getDesc(), textureSet.getDesc(), textureSet.getDesc(), framebufferSet.getDesc()};
        b.graphics(debug, "debug", rasterLayout, fullScreenVS.get(), PRISM_MODULE(DebugPS), multiAlpha);
    }

    // The depth test passes bind the same kind of framebuffer set as the developer view, but as
    // set 1 and not set 3.
    FramebufferRendererDescriptorFramebufferSet testZSet1;
    rhi::RenderPipelineLayoutDesc testZLayout = layout(
        {set({range(RT::STRUCTURED_BUFFER, 1), range(RT::STRUCTURED_BUFFER, 2), range(RT::READ_WRITE_STRUCTURED_BUFFER, 3)}), testZSet1.getDesc()}, 24);
    // Both variants are built whatever the sample count, so a caller can pick one by the depth
    // target it has.
    b.compute(rspVertexTestZ, "rspVertexTestZ", testZLayout, PRISM_MODULE(RSPVertexTestZCS), 1, 1, 1);
    b.compute(rspVertexTestZMS, "rspVertexTestZMS", testZLayout, PRISM_MODULE(RSPVertexTestZCSMS), 1, 1, 1);
    if (multisampleOnly) {
        // The target is single-sampled because the pass reads the separate samples of its source
        // and writes one result per pixel.
        b.graphics(textureResolve, "textureResolve", layout({set({range(RT::TEXTURE, 1)})}, 16, S::PIXEL), fullScreenVS.get(), resolveMS[variant], single);
    }

    if (b.failed) {
        // Passing true drops the multisample-only records too, so no part of this group stays
        // behind after a failure.
        releaseMultisamplingRecords(true);
        return SetupGraphicsAPIFailed;
    }
    return SetupSuccess;
}

} // namespace Prism

// Every fixed pipeline of the renderer with its layout, and the samplers all raster and
// post-processing work shares. Built once at set-up; the sample-count dependent pipelines are
// rebuilt on antialiasing changes. Read without locks afterwards.
#pragma once

#include "rhi/rhi.h"

#include <memory>
#include <string>

namespace Prism {

struct ShaderRecord {
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    std::unique_ptr<rhi::RenderPipelineLayout> pipelineLayout;
    bool built() const { return pipeline && pipelineLayout; }
};

struct SamplerSet {
    std::unique_ptr<rhi::RenderSampler> wrapWrap, wrapMirror, wrapClamp, mirrorWrap, mirrorMirror, mirrorClamp, clampWrap, clampMirror, clampClamp, borderBorder;
    // The first nine in member order (the raster shaders' fixed samplers).
    const rhi::RenderSampler *rasterSampler(uint32_t index) const;
};

struct SamplerLibrary {
    SamplerSet linear;
    SamplerSet nearest;
};

struct ShaderLibrary {
    // Set-up results, the renderer's set-up codes.
    static constexpr int SetupSuccess = 0;
    static constexpr int SetupGraphicsAPIFailed = 3;

    SamplerLibrary samplerLibrary;
    bool usesHDR = false;
    bool usesHardwareResolve = false;
    ShaderRecord bicubicScaling, boxFilter, compose, debug, fbChangesClear, fbChangesDrawColor, fbChangesDrawDepth, fbReadAnyChanges, fbReadAnyFull,
        fbReinterpret, fbWriteColor, fbWriteDepth, fbWriteDepthMS, gaussianFilterRGB3x3, histogramAverage, histogramClear, histogramSet, idle,
        luminanceHistogram, postProcess, rspModify, rspProcess, rspSmoothNormal, rspVertexTestZ, rspVertexTestZMS, rspWorld, rtCopyColorToDepth,
        rtCopyColorToDepthMS, rtCopyDepthToColor, rtCopyDepthToColorMS, textureDecode, textureCopy, textureResolve, videoInterfaceLinear,
        videoInterfaceNearest, videoInterfacePixel;

    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary &) = delete;
    ShaderLibrary &operator=(const ShaderLibrary &) = delete;

    // Samplers and every pipeline that does not depend on the sample count. Every creation is
    // checked: on the first failure a message names the object, the records built by this call
    // are released, and SetupGraphicsAPIFailed is returned.
    int setupCommonShaders(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device);
    // The same in two halves, for a caller that starts work needing only the samplers (the
    // raster layout) in between: the samplers, then the pipelines. A failure of the second
    // releases its records but keeps the samplers.
    int setupSamplers(rhi::RenderDevice *device);
    int setupCommonPipelines(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device);
    // The pipelines that depend on the sample count (1, 2, 4 or 8 and the sample positions).
    // With a count other than 2, 4 or 8 the three multisample-only records keep what they had.
    int setupMultisamplingShaders(rhi::RenderInterface *renderInterface, rhi::RenderDevice *device, const rhi::RenderMultisampling &multisampling);

  private:
    void releaseCommonRecords();
    void releaseMultisamplingRecords(bool includingMultisampleOnly);
};

} // namespace Prism

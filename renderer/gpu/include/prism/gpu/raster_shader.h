// Raster pipelines: the uber shader, which reads each draw's combine and other-mode words from
// a buffer and exists from set-up on, and the specialised shaders, which carry the words of one
// ShaderDescription as specialisation constants and are built in the background.
#pragma once

#include "prism/gpu/raster_interface.h"
#include "prism/gpu/shader_description.h"
#include "rhi/rhi.h"
#include "spirv_specialiser/specialiser.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Prism {

struct ShaderLibrary;

// Specialisation constant of the raster modules that sizes the two texture arrays.
constexpr uint32_t RasterTextureArraySizeConstantId = 5;
// Texture-array length the raster modules are built with on this device: every slot of the set
// where the device has descriptor indexing, the fixed fallback otherwise.
uint32_t rasterTextureArraySize(const rhi::RenderDeviceCapabilities &caps);

// The six specialisation sources, parsed once per cache set-up and then only read.
struct OptimizerCacheSPIRV {
    std::unique_ptr<spirv_specialiser::ParsedModule> rasterVS, rasterVSFlat, rasterPS, rasterPSMS, rasterPSFlat, rasterPSFlatMS;

    // False (with a message) when a source does not parse; nothing is kept then.
    bool initialize();
    bool ready() const { return rasterVS != nullptr; }
};

struct RasterShader {
    ShaderDescription desc;
    rhi::RenderDevice *device = nullptr;
    std::unique_ptr<rhi::RenderPipeline> pipeline;

    // Specialises the modules and builds the pipeline at once. Every step is checked: on a
    // failure a message names it and `pipeline` stays empty.
    RasterShader(rhi::RenderDevice *device, const ShaderDescription &desc, const rhi::RenderPipelineLayout *pipelineLayout, rhi::RenderShaderFormat shaderFormat,
                 const rhi::RenderMultisampling &multisampling, const OptimizerCacheSPIRV &optimizerCache);

    // The depth, blend, culling and format switches a description asks of its pipeline.
    static void fillPipelineState(const ShaderDescription &desc, PipelineCreation &creation);
    // Null when the device refuses the pipeline.
    static std::unique_ptr<rhi::RenderPipeline> createPipeline(const PipelineCreation &creation);
    static rhi::RenderMultisampling generateMultisamplingPattern(uint32_t sampleCount, bool sampleLocationsSupported) {
        return Prism::generateMultisamplingPattern(sampleCount, sampleLocationsSupported);
    }
    // Vertex and pixel source texts of the description for the developer tools.
    static void generateShaderText(const ShaderDescription &desc, bool unused, std::string &vertexText, std::string &pixelText);
};

class RasterShaderUber {
  public:
    static constexpr uint32_t PipelineCount = 8;

    std::unique_ptr<rhi::RenderPipeline> pipelines[PipelineCount];
    std::unique_ptr<rhi::RenderPipeline> postBlendDitherNoiseAddPipeline, postBlendDitherNoiseSubPipeline, postBlendDitherNoiseSubNegativePipeline;
    std::unique_ptr<rhi::RenderPipelineLayout> pipelineLayout;

    // Starts building the eight pipelines on min(threadCount, 8) threads (pipeline 0 first and
    // alone) and builds the post-blend pipelines on the calling thread meanwhile.
    RasterShaderUber(rhi::RenderDevice *device, rhi::RenderShaderFormat shaderFormat, const rhi::RenderMultisampling &multisampling, const ShaderLibrary &library,
                     uint32_t threadCount);
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber &) = delete;
    RasterShaderUber &operator=(const RasterShaderUber &) = delete;

    // Joins the creation threads once. False when any raster pipeline, module or the layout could
    // not be created (reported each call); the pipelines that exist stay usable.
    bool waitForPipelineCreation();
    static uint32_t pipelineStateIndex(bool zCmp, bool zUpd, bool cvgAdd) { return uint32_t(zCmp) + 2 * uint32_t(zUpd) + 4 * uint32_t(cvgAdd); }
    // Null until creation has finished or when that pipeline failed.
    const rhi::RenderPipeline *getPipeline(bool zCmp, bool zUpd, bool cvgAdd) const { return pipelines[pipelineStateIndex(zCmp, zUpd, cvgAdd)].get(); }
    // The entry a draw with this description uses while it has no specialised pipeline.
    const rhi::RenderPipeline *getPipeline(const ShaderDescription &desc) const;
    // Pipeline indices per creation thread for `threadCount` threads.
    static std::vector<std::vector<uint32_t>> creationLists(uint32_t threadCount);

  private:
    void threadCreatePipelines(uint32_t listIndex);

    std::mutex firstPipelineMutex;
    std::condition_variable firstPipelineCondition;
    bool firstPipelineDone = false;
    bool pipelinesCreated = false;
    bool creationFailed = false;
    std::vector<std::vector<PipelineCreation>> pipelineThreadCreations;
    std::vector<std::unique_ptr<std::thread>> pipelineThreads;
    std::unique_ptr<rhi::RenderShader> vertexShader, pixelShader;
};

} // namespace Prism

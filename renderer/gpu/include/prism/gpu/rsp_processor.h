// The RSP stage on the GPU: transforms the workload's loaded vertices into screen positions,
// texture coordinates and colours, then applies the vertex-modify records. The world stage (the
// vertex processor, run only for interpolated frames) gives world positions, normals and
// velocities. `process` picks the vertices added since the output counters were last reset and
// binds the current buffers; `recordCommandList` records one dispatch per stage (none for an
// empty stage).
#pragma once

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"
#include "rhi/descriptor_set_base.h"

#include <cstdint>
#include <memory>

namespace Prism {

struct DrawData;
struct DrawBuffers;
struct OutputBuffers;

struct RSPProcessDescriptorSet : rhi::RenderDescriptorSetBase {
    // Bindings 1 to 21 in order: twelve formatted sources, six structured records, three outputs.
    uint32_t bindings[21] = {};
    explicit RSPProcessDescriptorSet(rhi::RenderDevice *device);
};

struct RSPModifyDescriptorSet : rhi::RenderDescriptorSetBase {
    uint32_t srcModifyPos = 0, screenPos = 0;
    explicit RSPModifyDescriptorSet(rhi::RenderDevice *device);
};

struct RSPWorldDescriptorSet : rhi::RenderDescriptorSetBase {
    // Bindings 1 to 10 in order: four formatted sources, three matrix arrays, three outputs.
    uint32_t bindings[10] = {};
    explicit RSPWorldDescriptorSet(rhi::RenderDevice *device);
};

struct RSPProcessor {
    struct ProcessParams {
        RenderWorker *worker = nullptr;
        const DrawData *drawData = nullptr;
        const DrawBuffers *drawBuffers = nullptr;
        OutputBuffers *outputBuffers = nullptr;
        float prevFrameWeight = 0.0f;
        float curFrameWeight = 1.0f;
    };

    RSPProcessCB processCB;
    RSPModifyCB modifyCB;
    std::unique_ptr<RSPProcessDescriptorSet> processDescriptorSet;
    std::unique_ptr<RSPModifyDescriptorSet> modifyDescriptorSet;

    explicit RSPProcessor(rhi::RenderDevice *device);
    ~RSPProcessor();
    RSPProcessor(const RSPProcessor &) = delete;
    RSPProcessor &operator=(const RSPProcessor &) = delete;

    // Every buffer it binds must exist at its final size (the draw data uploaded, the output
    // buffers grown) before it runs.
    void process(const ProcessParams &params);
    void recordCommandList(RenderWorker *worker, const ShaderLibrary *library, const OutputBuffers *outputBuffers);
};

struct VertexProcessor {
    struct ProcessParams {
        RenderWorker *worker = nullptr;
        const DrawData *drawData = nullptr;
        const DrawBuffers *drawBuffers = nullptr;
        OutputBuffers *outputBuffers = nullptr;
        float curFrameWeight = 1.0f;
        float prevFrameWeight = 0.0f;
    };

    RSPWorldCB worldCB;
    std::unique_ptr<RSPWorldDescriptorSet> worldDescriptorSet;

    explicit VertexProcessor(rhi::RenderDevice *device);
    ~VertexProcessor();
    VertexProcessor(const VertexProcessor &) = delete;
    VertexProcessor &operator=(const VertexProcessor &) = delete;

    // As RSPProcessor::process, over the world outputs.
    void process(const ProcessParams &params);
    void recordCommandList(RenderWorker *worker, const ShaderLibrary *library, const OutputBuffers *outputBuffers);
};

} // namespace Prism

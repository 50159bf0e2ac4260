// The RSP stage on the GPU: transforms the workload's loaded vertices into screen positions,
// texture coordinates and colours, then applies the vertex-modify records. `process` picks the
// vertices added since the output counters were last reset and binds the current buffers;
// `recordCommandList` records one dispatch per stage (none for an empty stage).
//
// It reads the workload the interpreter fills, so its source builds into the interpreter's library.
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

} // namespace Prism

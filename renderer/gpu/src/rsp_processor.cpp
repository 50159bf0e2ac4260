/*
 * Prepares and records the compute passes that turn uploaded draw data into screen-space and
 * world-space vertex outputs. For each processor, process comes first: it works out the range of
 * vertices not yet handled, advances the output sizes and binds the buffers. recordCommandList
 * then uses the stored constants and descriptor set to record the dispatch with its barriers. The
 * binding numbers here must agree with the pipeline layouts built in the shader library, because
 * nothing in this code compares them.
 */
#include "prism/gpu/rsp_processor.h"

#include "prism/gpu/draw_data.h"

namespace Prism {

using RT = rhi::RenderDescriptorRangeType;
using BB = rhi::RenderBufferBarrier;
namespace Stage = rhi::RenderBarrierStage;

namespace {

// Draw buffers of bindings 1 to 12 (the colours twice: the second view reads them as normals).
constexpr uint32_t FormattedSources[12] = {DrawBuffers::Positions,       DrawBuffers::PositionDeltas, DrawBuffers::Texcoords,
                                           DrawBuffers::TexcoordDeltas,  DrawBuffers::Colors,         DrawBuffers::Colors,
                                           DrawBuffers::ViewProjIndices, DrawBuffers::WorldIndices,   DrawBuffers::FogIndices,
                                           DrawBuffers::LightIndices,    DrawBuffers::LightCounts,    DrawBuffers::LookAtIndices};
struct Structured {
    uint32_t buffer;
    uint32_t stride;
};
// In order of bindings 13 to 18, each with its element size in bytes: binding 13 reads Viewports
// in steps of 24, binding 18 reads WorldTransforms in steps of 64.
constexpr Structured StructuredSources[6] = {{DrawBuffers::Viewports, 24}, {DrawBuffers::Fogs, 8},
                                             {DrawBuffers::Lights, 48},    {DrawBuffers::LookAts, 24},
                                             {DrawBuffers::ViewProjTransforms, 64}, {DrawBuffers::WorldTransforms, 64}};
// Bytes per vertex in the first three output buffers. The same index picks the buffer, its stride
// and its binding from 19 to 21.
constexpr uint32_t OutputStrides[3] = {16, 8, 16};
// Draw buffers of the world stage's bindings 1 to 4 (the colours' second view as normals) and 5 to 7.
constexpr uint32_t WorldFormattedSources[4] = {DrawBuffers::Positions, DrawBuffers::PositionDeltas, DrawBuffers::Colors, DrawBuffers::WorldIndices};
constexpr uint32_t WorldMatrixSources[3] = {DrawBuffers::WorldTransforms, DrawBuffers::InvTWorldTransforms, DrawBuffers::PrevWorldTransforms};
constexpr uint32_t WorldOutputs[3] = {OutputBuffers::WorldPositions, OutputBuffers::WorldNormals, OutputBuffers::WorldVelocities};

// Returns null when the pair has no view at that index, so the caller needs no range check of its
// own.
const rhi::RenderBufferFormattedView *view(const BufferPair &pair, size_t index) {
    return index < pair.formattedViews.size() ? pair.formattedViews[index].get() : nullptr;
}

} // namespace

RSPProcessDescriptorSet::RSPProcessDescriptorSet(rhi::RenderDevice *device) {
    // bindings is indexed from zero while shader bindings start at 1, so binding 13 lands in slot
    // 12 and binding 19 in slot 18. process relies on these offsets.
    for (uint32_t b = 1; b <= 12; b++) bindings[b - 1] = addRange(RT::FORMATTED_BUFFER, b);
    for (uint32_t b = 13; b <= 18; b++) bindings[b - 1] = addRange(RT::STRUCTURED_BUFFER, b);
    for (uint32_t b = 19; b <= 21; b++) bindings[b - 1] = addRange(RT::READ_WRITE_STRUCTURED_BUFFER, b);
    create(device);
}

RSPModifyDescriptorSet::RSPModifyDescriptorSet(rhi::RenderDevice *device) {
    srcModifyPos = addRange(RT::FORMATTED_BUFFER, 1);
    screenPos = addRange(RT::READ_WRITE_STRUCTURED_BUFFER, 2);
    create(device);
}

RSPWorldDescriptorSet::RSPWorldDescriptorSet(rhi::RenderDevice *device) {
    for (uint32_t b = 1; b <= 4; b++) bindings[b - 1] = addRange(RT::FORMATTED_BUFFER, b);
    for (uint32_t b = 5; b <= 7; b++) bindings[b - 1] = addRange(RT::STRUCTURED_BUFFER, b);
    for (uint32_t b = 8; b <= 10; b++) bindings[b - 1] = addRange(RT::READ_WRITE_STRUCTURED_BUFFER, b);
    create(device);
}

RSPProcessor::RSPProcessor(rhi::RenderDevice *device)
    : processDescriptorSet(std::make_unique<RSPProcessDescriptorSet>(device)), modifyDescriptorSet(std::make_unique<RSPModifyDescriptorSet>(device)) {}

RSPProcessor::~RSPProcessor() {
    modifyDescriptorSet.reset();
    processDescriptorSet.reset();
}

void RSPProcessor::process(const ProcessParams &params) {
    OutputBuffers &out = *params.outputBuffers;
    const DrawBuffers &buffers = *params.drawBuffers;
    // The size already counted gives the first new vertex. With 1600 bytes counted and 150
    // vertices in the draw data, the start is 1600 / 16 = 100 and the count is 50. The subtraction
    // is unsigned, so the draw data must never hold fewer vertices than were counted before.
    processCB.vertexStart = uint32_t(out.buffers[OutputBuffers::ScreenPositions].computedSize / 16);
    processCB.vertexCount = params.drawData->vertexCount() - processCB.vertexStart;
    processCB.prevFrameWeight = params.prevFrameWeight;
    processCB.curFrameWeight = params.curFrameWeight;
    // Advancing the sizes here makes the next call continue after this range, so the start must be
    // read before this line.
    for (uint32_t i = 0; i < 3; i++) out.buffers[i].computedSize += uint64_t(processCB.vertexCount) * OutputStrides[i];
    // This counts the complete list of modified positions, not just those added since the last
    // call.
    modifyCB.modifyCount = uint32_t(params.drawData->modifyPositions.size());

    rhi::RenderDescriptorSet *set = processDescriptorSet->get();
    if (set != nullptr) {
        for (uint32_t i = 0; i < 12; i++) {
            const BufferPair &pair = buffers.pairs[FormattedSources[i]];
            // A source without a GPU buffer is skipped and its binding keeps whatever it held
            // before.
            if (!pair.defaultBuffer) continue;
            // The normals are the colours' second view.
            set->setBuffer(processDescriptorSet->bindings[i], pair.defaultBuffer.get(), 0, 0, view(pair, i == 5 ? 1 : 0));
        }
        for (uint32_t i = 0; i < 6; i++) {
            const BufferPair &pair = buffers.pairs[StructuredSources[i].buffer];
            if (pair.defaultBuffer) set->setBuffer(processDescriptorSet->bindings[12 + i], pair.defaultBuffer.get(), 0, StructuredSources[i].stride);
        }
        for (uint32_t i = 0; i < 3; i++) {
            if (out.buffers[i].buffer) set->setBuffer(processDescriptorSet->bindings[18 + i], out.buffers[i].buffer.get(), 0, OutputStrides[i]);
        }
    }
    if (rhi::RenderDescriptorSet *modify = modifyDescriptorSet->get()) {
        const BufferPair &pair = buffers.pairs[DrawBuffers::ModifyPositions];
        // The modify set is filled apart from the process set because its pass can run even when
        // there are no new vertices.
        if (pair.defaultBuffer) modify->setBuffer(modifyDescriptorSet->srcModifyPos, pair.defaultBuffer.get(), 0, 0, view(pair, 0));
        const ComputedBuffer &screen = out.buffers[OutputBuffers::ScreenPositions];
        if (screen.buffer) modify->setBuffer(modifyDescriptorSet->screenPos, screen.buffer.get(), 0, 16);
    }
}

void RSPProcessor::recordCommandList(RenderWorker *worker, const ShaderLibrary *library, const OutputBuffers *outputBuffers) {
    rhi::RenderCommandList *list = worker->commandList.get();
    rhi::RenderBuffer *outputs[3];
    for (uint32_t i = 0; i < 3; i++) outputs[i] = outputBuffers->buffers[i].buffer.get();
    // All three outputs must exist because the shader's set binds them together; otherwise the
    // pass is left out and the modify pass is still considered.
    if (processCB.vertexCount != 0 && outputs[0] && outputs[1] && outputs[2] && library->rspProcess.built()) {
        const BB writes[3] = {BB::Write(outputs[0]), BB::Write(outputs[1]), BB::Write(outputs[2])};
        list->barriers(Stage::COMPUTE, writes, 3, nullptr, 0);
        list->setPipeline(library->rspProcess.pipeline.get());
        list->setComputePipelineLayout(library->rspProcess.pipelineLayout.get());
        list->setComputePushConstants(0, &processCB);
        list->setComputeDescriptorSet(processDescriptorSet->get(), 0);
        // Rounds up to whole groups of 64, the group size the pipeline is built with: 64 vertices
        // give 1 group, 65 give (65 + 63) / 64 = 2.
        list->dispatch((processCB.vertexCount + 63) / 64, 1, 1);
        // Read by the draws and by the vertex depth-test pass, a compute pass.
        const BB reads[3] = {BB::Read(outputs[0]), BB::Read(outputs[1]), BB::Read(outputs[2])};
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, reads, 3, nullptr, 0);
    }
    // Runs after the vertex pass because it writes into the same screen positions; in the opposite
    // order the vertex pass could overwrite the modified values.
    if (modifyCB.modifyCount != 0 && outputs[0] && library->rspModify.built()) {
        // The first pass left this buffer in a read state, so it needs a new write barrier before
        // the second dispatch touches it.
        list->barriers(Stage::COMPUTE, BB::Write(outputs[0]));
        list->setPipeline(library->rspModify.pipeline.get());
        list->setComputePipelineLayout(library->rspModify.pipelineLayout.get());
        list->setComputePushConstants(0, &modifyCB);
        list->setComputeDescriptorSet(modifyDescriptorSet->get(), 0);
        list->dispatch((modifyCB.modifyCount + 63) / 64, 1, 1);
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, BB::Read(outputs[0]));
    }
}

VertexProcessor::VertexProcessor(rhi::RenderDevice *device) : worldDescriptorSet(std::make_unique<RSPWorldDescriptorSet>(device)) {}

VertexProcessor::~VertexProcessor() { worldDescriptorSet.reset(); }

// Works like RSPProcessor::process but measures progress by the world positions, so the two
// processors advance independently over the same draw data.
void VertexProcessor::process(const ProcessParams &params) {
    OutputBuffers &out = *params.outputBuffers;
    const DrawBuffers &buffers = *params.drawBuffers;
    worldCB.vertexStart = uint32_t(out.buffers[OutputBuffers::WorldPositions].computedSize / 16);
    worldCB.vertexCount = params.drawData->vertexCount() - worldCB.vertexStart;
    worldCB.prevFrameWeight = params.prevFrameWeight;
    worldCB.curFrameWeight = params.curFrameWeight;
    // The three world outputs share a 16-byte element, so 50 new vertices add 800 bytes to each.
    for (uint32_t o : WorldOutputs) out.buffers[o].computedSize += uint64_t(worldCB.vertexCount) * 16;

    rhi::RenderDescriptorSet *set = worldDescriptorSet->get();
    if (set == nullptr) return;
    for (uint32_t i = 0; i < 4; i++) {
        const BufferPair &pair = buffers.pairs[WorldFormattedSources[i]];
        // Index 2 is the colour buffer, whose second view reads the same bytes as normals.
        if (pair.defaultBuffer) set->setBuffer(worldDescriptorSet->bindings[i], pair.defaultBuffer.get(), 0, 0, view(pair, i == 2 ? 1 : 0));
    }
    for (uint32_t i = 0; i < 3; i++) {
        const BufferPair &pair = buffers.pairs[WorldMatrixSources[i]];
        if (pair.defaultBuffer) set->setBuffer(worldDescriptorSet->bindings[4 + i], pair.defaultBuffer.get(), 0, 64);
    }
    for (uint32_t i = 0; i < 3; i++) {
        const ComputedBuffer &o = out.buffers[WorldOutputs[i]];
        // Slots 7 to 9 are shader bindings 8 to 10, after four formatted and three matrix sources.
        if (o.buffer) set->setBuffer(worldDescriptorSet->bindings[7 + i], o.buffer.get(), 0, 16);
    }
}

void VertexProcessor::recordCommandList(RenderWorker *worker, const ShaderLibrary *library, const OutputBuffers *outputBuffers) {
    rhi::RenderBuffer *outputs[3];
    for (uint32_t i = 0; i < 3; i++) outputs[i] = outputBuffers->buffers[WorldOutputs[i]].buffer.get();
    // Nothing is recorded unless there are new vertices, all three outputs and a built pipeline,
    // so a skipped pass leaves no stray barriers.
    if (worldCB.vertexCount == 0 || !outputs[0] || !outputs[1] || !outputs[2] || !library->rspWorld.built()) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    const BB writes[3] = {BB::Write(outputs[0]), BB::Write(outputs[1]), BB::Write(outputs[2])};
    list->barriers(Stage::COMPUTE, writes, 3, nullptr, 0);
    list->setPipeline(library->rspWorld.pipeline.get());
    list->setComputePipelineLayout(library->rspWorld.pipelineLayout.get());
    list->setComputePushConstants(0, &worldCB);
    list->setComputeDescriptorSet(worldDescriptorSet->get(), 0);
    list->dispatch((worldCB.vertexCount + 63) / 64, 1, 1);
    // The world outputs are next read by compute work.
    const BB reads[3] = {BB::Read(outputs[0]), BB::Read(outputs[1]), BB::Read(outputs[2])};
    list->barriers(Stage::COMPUTE, reads, 3, nullptr, 0);
}

} // namespace Prism

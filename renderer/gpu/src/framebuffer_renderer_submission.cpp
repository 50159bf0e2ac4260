// Replaying recorded framebuffer entries into the command list, leaving out state changes that
// would repeat the current state.
#include "prism/gpu/framebuffer_renderer.h"

#include <algorithm>

namespace Prism {

using RL = rhi::RenderTextureLayout;
namespace Stage = rhi::RenderBarrierStage;
using Kind = RasterInstruction::Kind;

namespace {

// Exact comparison of the four edges, used to leave out a repeated setScissors.
bool sameRect(const rhi::RenderRect &a, const rhi::RenderRect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Replays one framebuffer's scenes in sceneOrder. An index outside the current frame, or storage
// without a writable framebuffer, records nothing.
void FramebufferRenderer::recordFramebuffer(RenderWorker *worker, uint32_t index) {
    if (index >= framebufferCount) return;
    const Framebuffer &entry = framebuffers[index];
    RenderFramebufferStorage *storage = entry.fbStorage;
    if (storage == nullptr || !storage->colorDepthWrite) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    // Only attachments that exist get a barrier, so storage with colour alone or depth alone works
    // too. The transitions come before setFramebuffer, which expects the attachments in their
    // write layouts.
    framebufferBarriers.clear();
    if (storage->colorTarget != nullptr && storage->colorTarget->texture) framebufferBarriers.push_back({storage->colorTarget->texture.get(), RL::COLOR_WRITE});
    if (storage->depthTarget != nullptr && storage->depthTarget->texture) framebufferBarriers.push_back({storage->depthTarget->texture.get(), RL::DEPTH_WRITE});
    list->barriers(Stage::GRAPHICS, framebufferBarriers);
    list->setFramebuffer(storage->colorDepthWrite.get());
    bool depthRead = false;
    for (size_t i = 0; i < entry.sceneOrder.size(); i++) {
        // A scene may leave depth readable, as submitRasterScene changes depthRead through the
        // reference. Each later scene is therefore returned to the writable state that the first
        // one starts in.
        if (i > 0 && depthRead) setDepthRead(list, entry, storage, false, depthRead);
        submitRasterScene(worker, entry, storage, entry.scenes[entry.sceneOrder[i]], depthRead);
    }
}

// Binds the layout, sets 0 to 3 and the viewport. It does not check its pointers, so callers test
// canDraw first. Set 3 has to match the depth layout in force, hence the depthRead argument.
void FramebufferRenderer::bindRasterState(rhi::RenderCommandList *list, const Framebuffer &entry, RenderFramebufferStorage *, bool depthRead) {
    list->setGraphicsPipelineLayout(rasterPipelineLayout);
    list->setGraphicsDescriptorSet(commonSet->get(), 0);
    list->setGraphicsDescriptorSet(textureSet->get(), 1);
    list->setGraphicsDescriptorSet(tmemSet->get(), 2);
    list->setGraphicsDescriptorSet(depthRead ? entry.depthReadSet->get() : entry.depthWriteSet->get(), 3);
    list->setViewports(entry.viewport);
}

// Moves the depth layout, the framebuffer and descriptor set 3 together, since a mismatch would
// have draws use depth in the wrong layout. Without a depth texture it returns early and leaves
// depthRead as it was.
void FramebufferRenderer::setDepthRead(rhi::RenderCommandList *list, const Framebuffer &entry, RenderFramebufferStorage *storage, bool read,
                                       bool &depthRead) {
    if (storage->depthTarget == nullptr || !storage->depthTarget->texture) return;
    list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{storage->depthTarget->texture.get(), read ? RL::DEPTH_READ : RL::DEPTH_WRITE});
    list->setFramebuffer(read ? storage->colorDepthRead.get() : storage->colorDepthWrite.get());
    depthRead = read;
    if (rasterPipelineLayout != nullptr) list->setGraphicsDescriptorSet(read ? entry.depthReadSet->get() : entry.depthWriteSet->get(), 3);
}

// Walks the scene's instructions while remembering the state last set, so repeated state is not
// recorded. Those records are local, so each scene sets its state afresh with its first draw.
void FramebufferRenderer::submitRasterScene(RenderWorker *worker, const Framebuffer &entry, RenderFramebufferStorage *storage, const RasterScene &scene,
                                            bool &depthRead) {
    rhi::RenderCommandList *list = worker->commandList.get();
    const bool hasColorTarget = storage->colorTarget != nullptr;
    // Without the uber shader's layout nothing can be drawn (its pipelines failed or never came).
    const bool canDraw = rasterPipelineLayout != nullptr && textureSet && tmemSet;
    if (hasColorTarget && canDraw) bindRasterState(list, entry, storage, depthRead);
    Kind lastKind = Kind::None;
    bool lastTestZ = false;
    const rhi::RenderPipeline *lastPipeline = nullptr;
    // An all-zero rectangle can never equal a scissor that reaches the comparison, because empty
    // scissors are skipped before it. The first real draw therefore always sets its own.
    rhi::RenderRect lastScissor{0, 0, 0, 0};
    for (uint32_t i : scene.instructionIndices) {
        const RasterInstruction &r = instructions[i];
        switch (r.kind) {
        case Kind::IndexedDraw:
        case Kind::TriangleDraw:
        case Kind::RectangleDraw: {
            if (!canDraw || r.pipeline == nullptr) break;
            const bool testZ = (r.flags & RasterInstruction::TestZIndices) != 0;
            if (r.kind == Kind::IndexedDraw) {
                // A change of index source also forces a rebind: the kind stays the same, but
                // tested draws read testZIndexView and the others faceIndexView.
                if (lastKind != Kind::IndexedDraw || lastTestZ != testZ) {
                    list->setVertexBuffers(0, rspVertexViews, 3, inputSlots);
                    list->setIndexBuffer(testZ ? &testZIndexView : &faceIndexView);
                    lastKind = r.kind;
                    lastTestZ = testZ;
                }
            } else if (lastKind != r.kind) {
                // Triangle and rectangle draws are not indexed and share rectVertexViews, so the
                // index buffer is unbound for them.
                list->setVertexBuffers(0, rectVertexViews, 3, inputSlots);
                list->setIndexBuffer(nullptr);
                lastKind = r.kind;
            }
            if (r.scissor.right <= r.scissor.left || r.scissor.bottom <= r.scissor.top) break;
            const uint32_t omL = r.shaderDesc.omL;
            // An omL of 0xC00 gives 3 in bits 10 and 11 and makes depth readable; an omL of 0x20
            // makes it writable again. A draw with neither keeps the current state, which avoids
            // needless barriers and framebuffer changes.
            if (((omL >> 10) & 3) == 3 && !depthRead) {
                setDepthRead(list, entry, storage, true, depthRead);
            } else if ((omL & 0x20) != 0 && depthRead) {
                setDepthRead(list, entry, storage, false, depthRead);
            }
            if (!sameRect(r.scissor, lastScissor)) {
                list->setScissors(r.scissor);
                lastScissor = r.scissor;
            }
            if (r.pipeline != lastPipeline) {
                list->setPipeline(r.pipeline);
                lastPipeline = r.pipeline;
            }
            RasterParams params;
            // This is the position in the instructions array, not within the scene, so it stays
            // right whatever order the scenes are replayed in. The noise draws below reuse the
            // same constants.
            params.renderIndex = i;
            params.screenScale = r.screenScale;
            params.screenOffset = r.screenOffset;
            list->setGraphicsPushConstants(0, &params);
            const auto draw = [&] {
                // The start value is an index offset here and a vertex offset in the other branch.
                // A triangleCount of 2 draws 6 indices or vertices from there.
                if (r.kind == Kind::IndexedDraw) list->drawIndexedInstanced(3 * r.triangleCount, 1, r.start, 0, 0);
                else list->drawInstanced(3 * r.triangleCount, 1, r.start, 0);
            };
            draw();
            // Noise is applied by drawing the same geometry again over the finished draw: one
            // subtracting pass for the negative variant, otherwise an adding pass followed by a
            // subtracting one.
            if ((r.flags & RasterInstruction::PostBlendNoise) != 0) {
                if ((r.flags & RasterInstruction::NegativeNoise) != 0) {
                    list->setPipeline(postBlendDitherNoiseSubNegativePipeline);
                    draw();
                } else {
                    list->setPipeline(postBlendDitherNoiseAddPipeline);
                    draw();
                    list->setPipeline(postBlendDitherNoiseSubPipeline);
                    draw();
                }
                // A noise pipeline is still bound. If the old value stayed, a following draw with
                // the same r.pipeline would skip setPipeline and be drawn with the noise pipeline.
                lastPipeline = nullptr;
            }
            break;
        }
        case Kind::Clear: {
            // The colour target is cleared if there is one, otherwise depth, so a single
            // instruction never clears both.
            RenderTarget *target = hasColorTarget ? storage->colorTarget : storage->depthTarget;
            if (target == nullptr) break;
            // Clamped to the target; an empty rectangle clears nothing (clears outside the render area are invalid).
            rhi::RenderRect rect = r.clearRect;
            rect.left = std::clamp<int32_t>(rect.left, 0, int32_t(target->width));
            rect.right = std::clamp<int32_t>(rect.right, 0, int32_t(target->width));
            rect.top = std::clamp<int32_t>(rect.top, 0, int32_t(target->height));
            rect.bottom = std::clamp<int32_t>(rect.bottom, 0, int32_t(target->height));
            if (rect.right <= rect.left || rect.bottom <= rect.top) break;
            // Tested after clamping, so an oversized rectangle counts as a full clear. On a 320 by
            // 240 target, edges -8, 0, 400, 240 become 0, 0, 320, 240, and no rectangle is passed.
            const bool whole = rect.left == 0 && rect.top == 0 && rect.right == int32_t(target->width) && rect.bottom == int32_t(target->height);
            if (hasColorTarget) {
                list->clearColor(0, r.clearColor, whole ? nullptr : &rect, whole ? 0 : 1);
            } else {
                // The depth value travels in the first component of clearColor; stencil is left
                // untouched.
                list->clearDepthStencil(true, false, r.clearColor[0], 0, whole ? nullptr : &rect, whole ? 0 : 1);
            }
            break;
        }
        // Runs the depth test in compute and writes testZIndexBuffer, so it must precede the draws
        // flagged TestZIndices that depend on it.
        case Kind::VertexTestZ: {
            if (!canDraw || !vertexTestZSet || testZIndexBuffer == nullptr) break;
            // The compute shader reads depth through depthReadSet, so depth must leave its write
            // layout first. It stays readable afterwards until a draw or the next scene switches
            // it back.
            if (!depthRead) setDepthRead(list, entry, storage, true, depthRead);
            // The sample count comes from the colour target, or the depth target without one.
            const RenderTarget *samples = hasColorTarget ? storage->colorTarget : storage->depthTarget;
            const ShaderRecord &record =
                samples != nullptr && samples->multisampling.sampleCount > 1 ? shaderLibrary->rspVertexTestZMS : shaderLibrary->rspVertexTestZ;
            // A compute pass: the depth drawn so far and the RSP's screen positions must be
            // visible to the compute stage, not only to the draws.
            const rhi::RenderBufferBarrier buffers[2] = {rhi::RenderBufferBarrier::Write(testZIndexBuffer),
                                                         rhi::RenderBufferBarrier::Read(testZScreenPositions)};
            const rhi::RenderTextureBarrier depth{storage->depthTarget != nullptr ? storage->depthTarget->texture.get() : nullptr, RL::DEPTH_READ};
            // The counts leave out whichever resource is absent. The screen positions are placed
            // second so that a count of 1 drops just them.
            list->barriers(Stage::COMPUTE, buffers, testZScreenPositions != nullptr ? 2 : 1, &depth, depth.texture != nullptr ? 1 : 0);
            list->setPipeline(record.pipeline.get());
            list->setComputePipelineLayout(record.pipelineLayout.get());
            list->setComputePushConstants(0, &r.vertexTestZ);
            list->setComputeDescriptorSet(vertexTestZSet->get(), 0);
            list->setComputeDescriptorSet(entry.depthReadSet->get(), 1);
            list->dispatch(1, 1, 1);
            // Makes the indices written by the dispatch visible to the draws that follow.
            list->barriers(Stage::GRAPHICS, rhi::RenderBufferBarrier::Read(testZIndexBuffer));
            // The dispatch replaced the bound pipeline and layout, so the raster bindings are
            // restored and the remembered state is forgotten. The next draw then sets its buffers,
            // scissor and pipeline again.
            bindRasterState(list, entry, storage, depthRead);
            lastKind = Kind::None;
            lastTestZ = false;
            lastPipeline = nullptr;
            lastScissor = {0, 0, 0, 0};
            break;
        }
        default:
            break;
        }
    }
    // Both targets are marked even if every instruction was skipped.
    if (storage->colorTarget != nullptr) storage->colorTarget->markForResolve();
    if (storage->depthTarget != nullptr) storage->depthTarget->markForResolve();
}

} // namespace Prism

// Several threads, each with its own worker and uploader, upload random-sized arrays, run a
// compute copy and a draw, and read every byte back, all on one device with one hardware queue.
#include "gpu_test_fixture.h"
#include "prism/gpu/buffer_uploader.h"
#include "selftest_shaders.h"

#include <cstring>
#include <random>
#include <thread>

using Prism::BufferPair;
using Prism::BufferUploader;
using Prism::RenderWorker;

namespace {

// Both sides of the square render target. The point grid, viewport, push constants and pixel
// readback derive from it, so 16 gives 256 points and 256 pixels, one point for each pixel.
constexpr uint32_t TargetSize = 16;

// Built once before the threads start and then passed to them as const, so they share it without a
// lock. The layouts are kept beside the pipelines because recording binds them again, and
// copySetDesc is kept so that each thread can create its own descriptor set from it.
struct SelftestPipelines {
    std::unique_ptr<rhi::RenderPipelineLayout> copyLayout, pointsLayout;
    std::unique_ptr<rhi::RenderPipeline> copyPipeline, pointsPipeline;
    rhi::RenderDescriptorSetDesc copySetDesc;
    // The 16-byte stride equals the four uint32 values of one point. Pipeline creation and the
    // vertex buffer binding both use this same slot, so the two cannot disagree.
    rhi::RenderInputSlot slot{0, 16, rhi::RenderInputSlotClassification::PER_VERTEX};

    // Returns false as soon as a layout or shader is missing, before a pipeline is built from it.
    // The shaders are locals: they have to live only until the pipelines are created.
    bool create(rhi::RenderDevice *device) {
        copySetDesc.ranges = {{rhi::RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 0, nullptr},
                              {rhi::RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 1, nullptr}};
        rhi::RenderPipelineLayoutDesc copyDesc;
        copyDesc.descriptorSetDescs = {copySetDesc};
        // Four bytes hold the single uint32 word count that the worker pushes before its dispatch.
        copyDesc.pushConstantRanges = {{0, 4, rhi::RenderShaderStageFlag::COMPUTE}};
        copyLayout = device->createPipelineLayout(copyDesc);
        auto cs = device->createShader(SelftestCopyCSBlobSPIRV, SelftestCopyCSBlobSPIRV_size, "CSMain", rhi::RenderShaderFormat::SPIRV);
        if (!copyLayout || !cs) return false;
        rhi::RenderComputePipelineDesc cpd;
        cpd.pipelineLayout = copyLayout.get();
        cpd.computeShader = cs.get();
        cpd.threadGroupSizeX = 64;
        copyPipeline = device->createComputePipeline(cpd);

        rhi::RenderPipelineLayoutDesc pointsDesc;
        // Eight bytes hold two floats, the target's width and height.
        pointsDesc.pushConstantRanges = {{0, 8, rhi::RenderShaderStageFlag::VERTEX}};
        pointsDesc.allowInputLayout = true;
        pointsLayout = device->createPipelineLayout(pointsDesc);
        auto vs = device->createShader(SelftestPointsVSBlobSPIRV, SelftestPointsVSBlobSPIRV_size, "VSMain", rhi::RenderShaderFormat::SPIRV);
        auto ps = device->createShader(SelftestPointsPSBlobSPIRV, SelftestPointsPSBlobSPIRV_size, "PSMain", rhi::RenderShaderFormat::SPIRV);
        if (!pointsLayout || !vs || !ps) return false;
        static const rhi::RenderInputElement element{"POSITION", 0, 0, rhi::RenderFormat::R32G32B32A32_UINT, 0, 0};
        rhi::RenderGraphicsPipelineDesc gpd;
        gpd.pipelineLayout = pointsLayout.get();
        gpd.vertexShader = vs.get();
        gpd.pixelShader = ps.get();
        gpd.inputSlots = &slot;
        gpd.inputSlotsCount = 1;
        gpd.inputElements = &element;
        gpd.inputElementsCount = 1;
        gpd.primitiveTopology = rhi::RenderPrimitiveTopology::POINT_LIST;
        // An unsigned 32-bit target keeps the random point values bit for bit, so the readback can
        // be compared for equality without rounding.
        gpd.renderTargetFormat[0] = rhi::RenderFormat::R32_UINT;
        gpd.renderTargetCount = 1;
        pointsPipeline = device->createGraphicsPipeline(gpd);
        return copyPipeline && pointsPipeline;
    }
};

// One thread's work: `iterations` rounds of upload, compute copy, draw, read back and compare.
void runWorkerThread(rhi::RenderDevice *device, const SelftestPipelines &pipes, uint32_t seed, int iterations, std::vector<std::string> &failures) {
    // The worker, uploader, target and descriptor set belong to this thread; the device and
    // pipelines are shared. Errors go into the caller's vector, which no other thread touches,
    // rather than being asserted here.
    RenderWorker worker(device, "Selftest " + std::to_string(seed), rhi::RenderCommandListType::DIRECT);
    BufferUploader uploader(device);
    if (!worker.isValid()) {
        failures.push_back("worker creation failed");
        return;
    }
    // These pairs outlive the loop, so from the second round on submit receives pairs already used
    // for arrays of another size. The wait at the end of a round ensures the GPU has finished with
    // them by then.
    BufferPair bytesPair, pointsPair, indexPair;
    // A fixed seed per thread makes sizes and contents repeatable, so the seed in a failure
    // message is enough to rerun the same data.
    std::mt19937 rng(seed);
    auto target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(TargetSize, TargetSize, rhi::RenderFormat::R32_UINT));
    rhi::RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = {target.get()};
    auto framebuffer = device->createFramebuffer(fbDesc);
    auto set = device->createDescriptorSet(pipes.copySetDesc);
    if (!target || !framebuffer || !set) {
        failures.push_back("resource creation failed");
        return;
    }

    for (int it = 0; it < iterations; it++) {
        // Random-sized byte array (not a multiple of 4 in general) and one point per pixel.
        const size_t byteCount = 1 + rng() % 20000;
        // The size is between 1 and 20000 bytes, so an empty upload never occurs here.
        std::vector<uint8_t> bytes(byteCount);
        for (auto &b : bytes) b = uint8_t(rng());
        std::vector<uint32_t> points(TargetSize * TargetSize * 4);
        // Each point holds its pixel's x and y, then a random value; the fourth word stays zero.
        // For example, i = 17 gives x = 1, y = 1, and its value is expected at px[17].
        for (uint32_t i = 0; i < TargetSize * TargetSize; i++) {
            points[i * 4 + 0] = i % TargetSize;
            points[i * 4 + 1] = i / TargetSize;
            points[i * 4 + 2] = uint32_t(rng());
        }
        // Points are drawn through an index buffer in reverse order.
        std::vector<uint32_t> indices(TargetSize * TargetSize);
        // The first index is 255 and the last is 0. Each point is still drawn exactly once, so the
        // expected image does not depend on the order.
        for (uint32_t i = 0; i < indices.size(); i++) indices[i] = uint32_t(indices.size()) - 1 - i;
        // Rounds up to whole 32-bit words, the unit of the compute copy: 5 bytes give 2 words, so
        // the destination and readback buffers take 8 bytes.
        const uint32_t words = uint32_t((byteCount + 3) / 4);
        auto copied = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(words * 4, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::UNORDERED_ACCESS));
        auto readBytes = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(words * 4));
        auto readPixels = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(TargetSize * TargetSize * 4));
        if (!copied || !readBytes || !readPixels) {
            failures.push_back("buffer creation failed");
            return;
        }

        uploader.submit(&worker, {{bytes.data(), 0, byteCount, 1, rhi::RenderBufferFlag::STORAGE, {}, &bytesPair},
                                  {points.data(), 0, TargetSize * TargetSize, 16, rhi::RenderBufferFlag::VERTEX, {}, &pointsPair},
                                  {indices.data(), 0, indices.size(), 4, rhi::RenderBufferFlag::INDEX, {}, &indexPair}});
        auto *list = worker.commandList.get();
        list->begin();
        // These three calls go into the list ahead of the dispatch and draw, in this order, so the
        // uploaded buffers are filled and ready before the commands that read them.
        uploader.commandListBeforeBarriers(&worker);
        uploader.commandListCopyResources(&worker);
        uploader.commandListAfterBarriers(&worker);

        // Compute copy of the uploaded words.
        set->setBuffer(0, bytesPair.defaultBuffer.get());
        // The set is rewritten each round with new buffers, which is allowed because the previous
        // round's GPU work has already been waited for.
        set->setBuffer(1, copied.get());
        list->barriers(rhi::RenderBarrierStage::COMPUTE, rhi::RenderBufferBarrier::Write(copied.get()));
        list->setPipeline(pipes.copyPipeline.get());
        list->setComputePipelineLayout(pipes.copyLayout.get());
        list->setComputeDescriptorSet(set.get(), 0);
        list->setComputePushConstants(0, &words);
        // Rounds up to groups of 64, the thread group size given to the pipeline. With 250 words,
        // (250 + 63) / 64 = 4 groups, where plain division would give 3 and leave the last 58
        // words uncopied.
        list->dispatch((words + 63) / 64, 1, 1);

        // Draw: every pixel receives its point's value.
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(framebuffer.get());
        const float zero[4] = {0, 0, 0, 0};
        // Clearing first gives a pixel that no point reaches a known zero, which then shows up as
        // a mismatch against its random value.
        list->clearColor(0, zero);
        list->setPipeline(pipes.pointsPipeline.get());
        list->setGraphicsPipelineLayout(pipes.pointsLayout.get());
        const float size[2] = {float(TargetSize), float(TargetSize)};
        list->setGraphicsPushConstants(0, size);
        list->setViewports(rhi::RenderViewport{0, 0, float(TargetSize), float(TargetSize), 0, 1});
        list->setScissors(rhi::RenderRect{0, 0, int32_t(TargetSize), int32_t(TargetSize)});
        rhi::RenderVertexBufferView view{{pointsPair.defaultBuffer.get(), 0}, TargetSize * TargetSize * 16};
        list->setVertexBuffers(0, &view, 1, &pipes.slot);
        rhi::RenderIndexBufferView indexView{{indexPair.defaultBuffer.get(), 0}, uint32_t(indices.size() * 4), rhi::RenderFormat::R32_UINT};
        list->setIndexBuffer(&indexView);
        list->drawIndexedInstanced(uint32_t(indices.size()), 1, 0, 0, 0);

        // Makes the compute shader's writes visible to the copy that follows; the next barrier
        // does the same for the draw's output and moves the target to the layout a copy source
        // needs.
        list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderBufferBarrier::Read(copied.get()));
        list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COPY_SOURCE});
        list->copyBuffer(readBytes.get(), copied.get());
        rhi::RenderTextureCopyLocation loc;
        loc.texture = target.get();
        loc.buffer = readPixels.get();
        list->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, TargetSize, TargetSize, 1});
        // Recorded after both copies, so that their results are visible to the CPU when the
        // readback buffers are mapped.
        const rhi::RenderBufferBarrier toHost[] = {rhi::RenderBufferBarrier::HostRead(readBytes.get()),
                                                   rhi::RenderBufferBarrier::HostRead(readPixels.get())};
        list->barriers(rhi::RenderBarrierStage::HOST, toHost, 2, nullptr, 0);
        uploader.wait();
        list->end();
        worker.execute();
        // The mapped results may be read only after this wait. It also lets the round's local
        // buffers be destroyed and the list be recorded again.
        worker.wait();

        if (memcmp(readBytes->map(), bytes.data(), byteCount) != 0) failures.push_back("compute copy differs, seed " + std::to_string(seed));
        // The pixels are read as tightly packed rows of 16 values, so index i matches the point
        // numbering.
        const auto *px = static_cast<const uint32_t *>(readPixels->map());
        for (uint32_t i = 0; i < TargetSize * TargetSize; i++) {
            if (px[i] != points[i * 4 + 2]) {
                failures.push_back("pixel " + std::to_string(i) + " differs, seed " + std::to_string(seed));
                // One message per round is enough; a broken draw would otherwise report up to 256
                // pixels.
                break;
            }
        }
    }
}

class GpuSelftest : public prism_test::GpuTest {};

TEST_F(GpuSelftest, ThreadsWithOwnWorkersAndUploadersShareOneQueue) {
    SelftestPipelines pipes;
    ASSERT_TRUE(pipes.create(device()));
    constexpr int Threads = 4;
    // Sized before any thread starts and never resized, so the references handed to the threads
    // stay valid.
    std::vector<std::vector<std::string>> failures(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; t++) {
        // Seeds run from 100 to 103, with three rounds each. std::thread copies its arguments, and
        // the pipelines hold unique_ptr members that cannot be copied, hence std::cref.
        threads.emplace_back(runWorkerThread, device(), std::cref(pipes), uint32_t(100 + t), 3, std::ref(failures[t]));
    }
    // Joining first means the vectors are no longer being written when they are read below, and
    // that the pipelines outlive their users.
    for (auto &t : threads) t.join();
    for (auto &f : failures) {
        for (auto &m : f) ADD_FAILURE() << m;
    }
}

} // namespace

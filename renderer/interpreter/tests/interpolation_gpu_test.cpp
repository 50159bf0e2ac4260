// What matching and the interpolation processors upload, read back from the GPU: each array
// lands in the draw buffer the raster and RSP stages read, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "frame_builder.h"
#include "gpu_test_fixture.h"
#include "gpu_upload.h"
#include "prism/interpreter/interpolation_processors.h"

namespace Prism::test {
namespace {

// Fixture for the upload tests. The first helper records and runs the copies, the second reads a
// draw buffer back through the same worker and compares it with the array on the CPU. The
// read-back finds the data because the first helper returns only after its wait on the worker.
class InterpolationGpuTest : public prism_test::GpuTest {
  protected:
    // Records and runs the copies of the submitted uploaders.
    void runUploads(RenderWorker &worker, std::initializer_list<BufferUploader *> uploaders) {
        // Each step is done for all uploaders before the next begins, so one command list holds
        // all the before-barriers, then all the copies, then all the after-barriers. Every
        // uploader is waited for before the list is closed and executed.
        worker.commandList->begin();
        for (BufferUploader *u : uploaders) u->commandListBeforeBarriers(&worker);
        for (BufferUploader *u : uploaders) u->commandListCopyResources(&worker);
        for (BufferUploader *u : uploaders) u->commandListAfterBarriers(&worker);
        for (BufferUploader *u : uploaders) u->wait();
        worker.commandList->end();
        worker.execute();
        worker.wait();
    }
    // The ASSERTs return from this helper alone, so a failed array does not keep the test from
    // checking the ones after it.
    template <typename T> void expectUploaded(RenderWorker &worker, Workload &w, uint32_t pair, const std::vector<T> &data, const char *what) {
        ASSERT_TRUE(w.drawBuffers.pairs[pair].defaultBuffer) << what;
        const size_t bytes = data.size() * sizeof(T);
        // An empty array would make the memcmp below compare zero bytes and pass without proving
        // anything.
        ASSERT_GT(bytes, 0u) << what;
        const std::vector<uint8_t> got = prism_test::readBuffer(device(), &worker, w.drawBuffers.pairs[pair].defaultBuffer.get(), bytes);
        EXPECT_EQ(memcmp(got.data(), data.data(), bytes), 0) << what;
    }
};

TEST_F(InterpolationGpuTest, MatchAndProcessorsUploadIntoTheDrawBuffers) {
    RenderWorker worker(device(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    BufferUploader matchUploader(device());
    MovingFrames m(false, &worker, &matchUploader);
    ASSERT_TRUE(m.f.velocitiesUploaded);
    // The deltas from matching get a submission of their own, finished before the processors'
    // uploaders are set up.
    runUploads(worker, {&matchUploader});
    Workload &w = m.r[1];
    // The model moved from x = 0 to x = 10 between the two frames, so the delta is the whole step,
    // not a weighted part of it.
    EXPECT_EQ(w.drawData.positionDeltas[0], float3(10, 0, 0));
    expectUploaded(worker, w, DrawBuffers::PositionDeltas, w.drawData.positionDeltas, "position deltas");

    // Something for the look-at and tile processors to carry over.
    w.drawData.lookAts.push_back({float3(1, 2, 3), float3(4, 5, 6)});
    w.drawData.rdpTiles.emplace_back();
    // The current frame's map gets one entry for each element added above, so both arrays have a
    // map entry at index 0.
    m.f.current().map.workloads[1].lookAts.resize(1);
    m.f.current().map.workloads[1].tiles.resize(1);

    ProjectionProcessor projections;
    TransformProcessor transforms;
    LookAtProcessor lookAts;
    TileProcessor tiles;
    for (InterpolationProcessor *p : std::initializer_list<InterpolationProcessor *>{&projections, &transforms, &lookAts, &tiles}) {
        p->setup(&worker);
    }
    auto params = m.params<ProjectionProcessor::ProcessParams>(0.25f, 0.5f);
    params.worker = &worker;
    // Processing comes before the upload for each processor, as it fills the arrays that are sent
    // and later compared.
    projections.process(params);
    projections.upload(params);
    transforms.process(params);
    transforms.upload(params);
    lookAts.process(params);
    lookAts.upload(params);
    tiles.process(params);
    tiles.upload(params);
    runUploads(worker, {projections.uploader.get(), transforms.uploader.get(), lookAts.uploader.get(), tiles.uploader.get()});

    const DrawData &d = w.drawData;
    expectUploaded(worker, w, DrawBuffers::ViewProjTransforms, d.interpViewProjTransforms, "view-projections");
    expectUploaded(worker, w, DrawBuffers::WorldTransforms, d.interpWorldTransforms, "world matrices");
    expectUploaded(worker, w, DrawBuffers::PrevWorldTransforms, d.prevWorldTransforms, "previous world matrices");
    expectUploaded(worker, w, DrawBuffers::InvTWorldTransforms, d.invTWorldTransforms, "inverse transposes");
    expectUploaded(worker, w, DrawBuffers::LookAts, d.interpLookAts, "look-ats");
    expectUploaded(worker, w, DrawBuffers::RDPTiles, d.interpRdpTiles, "tiles");
    // Equal bytes alone would also hold for matrices that were never interpolated; 0 + 10 * 0.5 =
    // 5 shows that the blended value was uploaded.
    EXPECT_FLOAT_EQ(d.interpWorldTransforms[1][3].x, 5.0f);
}

} // namespace
} // namespace Prism::test

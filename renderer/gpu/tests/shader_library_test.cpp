/*
 * Checks that setting up a shader library either builds the records a step covers or reports
 * failure and leaves them unbuilt, and checks the sample positions generated for multisampling.
 * Two lists pair record names with pointers into a library, so a test can sweep a group and name
 * the record that failed. Failures come from a wrapper that passes calls on to the fixture's real
 * device but returns null for one chosen graphics pipeline. The order under test is samplers,
 * common pipelines, then multisampling pipelines, with retries on the same library after a
 * failure.
 */
#include "forwarding_device.h"
#include "gpu_test_fixture.h"
#include "prism/gpu/raster_interface.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_library.h"

#include <atomic>

using Prism::ShaderLibrary;
using Prism::ShaderRecord;

namespace {

// Forwards to a real device but fails the n-th graphics pipeline creation.
class FailingDevice : public prism_test::ForwardingDevice {
  public:
    FailingDevice(rhi::RenderDevice *inner_, int failAt_) : ForwardingDevice(inner_), failAt(failAt_) {}
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &d) override {
        // The count rises before the comparison, so `failAt` is 1-based: with 2, the first call
        // forwards, the second returns null and the third forwards again. One object therefore
        // injects a single failure.
        if (++graphicsCount == failAt) return nullptr;
        return inner->createGraphicsPipeline(d);
    }

    int failAt;
    // Runs on across set-ups made through the same object; nothing resets it.
    int graphicsCount = 0;
};

// The pointers refer into `l`, so the library must outlive the list. A record missing from this
// list is not swept by the tests, so a new common record has to be added by hand.
std::vector<std::pair<const char *, const ShaderRecord *>> commonRecords(const ShaderLibrary &l) {
    return {{"bicubicScaling", &l.bicubicScaling}, {"boxFilter", &l.boxFilter}, {"compose", &l.compose}, {"idle", &l.idle},
            {"fbChangesClear", &l.fbChangesClear}, {"fbReadAnyChanges", &l.fbReadAnyChanges}, {"fbReadAnyFull", &l.fbReadAnyFull},
            {"fbReinterpret", &l.fbReinterpret}, {"fbWriteColor", &l.fbWriteColor}, {"fbWriteDepth", &l.fbWriteDepth}, {"fbWriteDepthMS", &l.fbWriteDepthMS},
            {"gaussianFilterRGB3x3", &l.gaussianFilterRGB3x3}, {"histogramAverage", &l.histogramAverage}, {"histogramClear", &l.histogramClear},
            {"histogramSet", &l.histogramSet}, {"luminanceHistogram", &l.luminanceHistogram}, {"rspModify", &l.rspModify}, {"rspProcess", &l.rspProcess},
            {"rspSmoothNormal", &l.rspSmoothNormal}, {"rspWorld", &l.rspWorld}, {"textureCopy", &l.textureCopy}, {"textureDecode", &l.textureDecode},
            {"videoInterfaceNearest", &l.videoInterfaceNearest}, {"videoInterfaceLinear", &l.videoInterfaceLinear},
            {"videoInterfacePixel", &l.videoInterfacePixel}};
}

// Holds the records that the multisampling set-up builds even for one sample; the three that need
// more than one sample are checked by name in the tests instead.
std::vector<std::pair<const char *, const ShaderRecord *>> multisamplingRecords(const ShaderLibrary &l) {
    return {{"fbChangesDrawColor", &l.fbChangesDrawColor}, {"fbChangesDrawDepth", &l.fbChangesDrawDepth}, {"rtCopyDepthToColor", &l.rtCopyDepthToColor},
            {"rtCopyColorToDepth", &l.rtCopyColorToDepth}, {"postProcess", &l.postProcess}, {"rspVertexTestZ", &l.rspVertexTestZ},
            {"rspVertexTestZMS", &l.rspVertexTestZMS}};
}

class ShaderLibraryTest : public prism_test::GpuTest {};

TEST_F(ShaderLibraryTest, SingleSampleSetUpBuildsEveryRecordButTheMultisampleOnes) {
    for (bool hdr : {false, true}) {
        // A new library for each colour mode, so a record built in the first pass cannot satisfy
        // the checks of the second.
        ShaderLibrary library(hdr, false);
        ASSERT_EQ(library.setupCommonShaders(vd.renderInterface.get(), device()), ShaderLibrary::SetupSuccess);
        ASSERT_EQ(library.setupMultisamplingShaders(vd.renderInterface.get(), device(), Prism::generateMultisamplingPattern(1, false)),
                  ShaderLibrary::SetupSuccess);
        for (auto [name, record] : commonRecords(library)) EXPECT_TRUE(record->built()) << name;
        for (auto [name, record] : multisamplingRecords(library)) EXPECT_TRUE(record->built()) << name;
        EXPECT_FALSE(library.rtCopyDepthToColorMS.built());
        EXPECT_FALSE(library.rtCopyColorToDepthMS.built());
        EXPECT_FALSE(library.textureResolve.built());
        // Whether this record is built depends on the device, so the expectation follows the
        // capability instead of a fixed value.
        EXPECT_EQ(library.debug.built(), device()->getCapabilities().descriptorIndexing);
        EXPECT_NE(library.samplerLibrary.linear.clampClamp, nullptr);
        EXPECT_NE(library.samplerLibrary.nearest.borderBorder, nullptr);
    }
}

TEST_F(ShaderLibraryTest, MultisampledSetUpFromAHandedRecordAndRebuild) {
    const uint32_t counts = device()->getSampleCountsSupported(Prism::RenderTarget::colorBufferFormat(false), Prism::RenderTarget::depthBufferFormat());
    uint32_t n = 0;
    // `counts` is a bit mask in which each sample count is its own bit, and the search runs from
    // the highest down. A mask of 7 (1, 2 and 4 samples) fails the test against 8 and stops at 4;
    // with none of the three bits set, `n` stays 0 and the assertion below ends the test.
    for (uint32_t c : {8u, 4u, 2u}) {
        if (counts & c) {
            n = c;
            break;
        }
    }
    ASSERT_NE(n, 0u) << "the device supports no multisampling";
    // The device may lack custom sample locations; the pattern is handed to the library as it would be on one that has them.
    rhi::RenderMultisampling ms = Prism::generateMultisamplingPattern(n, true);
    // A pattern that had fallen back to one sample would leave the multisample-only records
    // unbuilt, so the count is confirmed before the library sees it.
    ASSERT_EQ(ms.sampleCount, n);
    ShaderLibrary library(false, false);
    ASSERT_EQ(library.setupCommonShaders(vd.renderInterface.get(), device()), ShaderLibrary::SetupSuccess);
    ASSERT_EQ(library.setupMultisamplingShaders(vd.renderInterface.get(), device(), ms), ShaderLibrary::SetupSuccess);
    EXPECT_TRUE(library.rtCopyDepthToColorMS.built());
    EXPECT_TRUE(library.rtCopyColorToDepthMS.built());
    EXPECT_TRUE(library.textureResolve.built());
    for (auto [name, record] : multisamplingRecords(library)) EXPECT_TRUE(record->built()) << name;

    // Back to one sample: the multisample-only records keep what they had, the rest are replaced.
    const auto *previousResolve = library.textureResolve.pipeline.get();
    // Kept for comparing addresses only: the next set-up replaces this pipeline, so the pointer
    // must not be dereferenced after it.
    const auto *previousDraw = library.fbChangesDrawColor.pipeline.get();
    ASSERT_EQ(library.setupMultisamplingShaders(vd.renderInterface.get(), device(), Prism::generateMultisamplingPattern(1, false)), ShaderLibrary::SetupSuccess);
    EXPECT_EQ(library.textureResolve.pipeline.get(), previousResolve);
    EXPECT_NE(library.fbChangesDrawColor.pipeline.get(), previousDraw);
}

TEST_F(ShaderLibraryTest, AFailedCreationFailsSetUpAndLeavesNoHalfBuiltLibrary) {
    // Fail the second graphics pipeline of each set-up.
    FailingDevice failing(device(), 2);
    ShaderLibrary library(false, false);
    EXPECT_EQ(library.setupCommonShaders(vd.renderInterface.get(), &failing), ShaderLibrary::SetupGraphicsAPIFailed);
    // The first graphics pipeline was created successfully before the second failed, so this also
    // shows that records finished before the failure are released.
    for (auto [name, record] : commonRecords(library)) EXPECT_FALSE(record->built()) << name;
    // The combined set-up drops its samplers on failure too, unlike `setupCommonPipelines`, which
    // keeps the ones made earlier by `setupSamplers`.
    EXPECT_EQ(library.samplerLibrary.linear.clampClamp, nullptr);
    // The multisampling set-up refuses to run without the common one.
    EXPECT_EQ(library.setupMultisamplingShaders(vd.renderInterface.get(), device(), {}), ShaderLibrary::SetupGraphicsAPIFailed);

    // The same library object is used again, so a failed set-up must leave it in a state from
    // which a retry succeeds.
    ASSERT_EQ(library.setupCommonShaders(vd.renderInterface.get(), device()), ShaderLibrary::SetupSuccess);
    // A new wrapper is needed because the count in `failing` has already reached 2 and would not
    // match again.
    FailingDevice failingAgain(device(), 2);
    EXPECT_EQ(library.setupMultisamplingShaders(vd.renderInterface.get(), &failingAgain, {}), ShaderLibrary::SetupGraphicsAPIFailed);
    for (auto [name, record] : multisamplingRecords(library)) EXPECT_FALSE(record->built()) << name;
    // The common records are untouched by a failed multisampling set-up.
    for (auto [name, record] : commonRecords(library)) EXPECT_TRUE(record->built()) << name;
}

// Set up in halves (samplers first, for work that needs only the raster layout): the pipelines
// need the samplers, and a failed pipeline releases the records but keeps the samplers.
TEST_F(ShaderLibraryTest, SetUpInHalvesKeepsTheSamplersOnAFailedPipeline) {
    ShaderLibrary library(false, false);
    // The real device is passed here, so the refusal comes from the missing samplers and not from
    // an injected failure.
    EXPECT_EQ(library.setupCommonPipelines(vd.renderInterface.get(), device()), ShaderLibrary::SetupGraphicsAPIFailed);
    for (auto [name, record] : commonRecords(library)) EXPECT_FALSE(record->built()) << name;

    ASSERT_EQ(library.setupSamplers(device()), ShaderLibrary::SetupSuccess);
    const rhi::RenderSampler *sampler = library.samplerLibrary.linear.clampClamp.get();
    ASSERT_NE(sampler, nullptr);
    FailingDevice failing(device(), 2);
    EXPECT_EQ(library.setupCommonPipelines(vd.renderInterface.get(), &failing), ShaderLibrary::SetupGraphicsAPIFailed);
    for (auto [name, record] : commonRecords(library)) EXPECT_FALSE(record->built()) << name;
    // Comparing the address, not just testing for null, shows that the sampler survived and was
    // not released and made again.
    EXPECT_EQ(library.samplerLibrary.linear.clampClamp.get(), sampler);

    // Retries only the half that failed; `setupSamplers` is not called a second time.
    ASSERT_EQ(library.setupCommonPipelines(vd.renderInterface.get(), device()), ShaderLibrary::SetupSuccess);
    for (auto [name, record] : commonRecords(library)) EXPECT_TRUE(record->built()) << name;
    EXPECT_EQ(library.samplerLibrary.linear.clampClamp.get(), sampler);
}

// Runs without the GPU fixture, since the pattern depends only on the two arguments. Without
// support for sample locations the count drops to 1 whatever was asked, and a request for 0 also
// gives 1.
TEST(MultisamplingPattern, TablesAndDevicesWithoutLocations) {
    struct Case {
        uint32_t asked;
        bool supported;
        uint32_t count;
        bool enabled;
        // Expected positions in sample order, with coordinates from 0 to 7. An empty list means
        // that every location is expected to be (0, 0), which includes the 16-sample case although
        // its locations are enabled.
        std::vector<std::pair<int, int>> locations;
    } cases[] = {
        {8, false, 1, false, {}},
        {2, true, 2, true, {{2, 2}, {6, 6}}},
        {4, true, 4, true, {{3, 1}, {7, 3}, {1, 5}, {5, 7}}},
        {8, true, 8, true, {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}},
        {1, true, 1, false, {}},
        {0, true, 1, false, {}},
        {16, true, 16, true, {}},
    };
    for (const Case &c : cases) {
        const auto ms = Prism::generateMultisamplingPattern(c.asked, c.supported);
        EXPECT_EQ(ms.sampleCount, c.count) << c.asked;
        EXPECT_EQ(ms.sampleLocationsEnabled, c.enabled) << c.asked;
        // Goes through the whole fixed-size array and not just the samples in use, so stale
        // entries are caught: for 2 samples, entries 0 and 1 must be (2, 2) and (6, 6) and the
        // rest (0, 0).
        for (uint32_t i = 0; i < rhi::RenderMultisampling::MaxLocations; i++) {
            const auto expected = i < c.locations.size() ? c.locations[i] : std::pair<int, int>{0, 0};
            EXPECT_EQ(ms.sampleLocations[i].x, expected.first) << c.asked << " " << i;
            EXPECT_EQ(ms.sampleLocations[i].y, expected.second) << c.asked << " " << i;
        }
    }
}

} // namespace

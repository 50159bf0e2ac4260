/*
 * Checks how the uploader creates, reuses and grows buffer pairs and which bytes it copies into
 * them. A batch is submitted, its barriers and copies are recorded into the worker's command list,
 * and the list is executed and waited for before the GPU-local buffer is read back and compared.
 * Each submit must be matched by a wait before the next one.
 */
#include "gpu_test_fixture.h"
#include "gpu_upload.h"
#include "prism/gpu/buffer_uploader.h"

#include <cstring>
#include <numeric>

using Prism::BufferPair;
using Prism::BufferUploader;
using Prism::RenderWorker;
using Prism::RenderWorkerExecution;

namespace {

class UploaderTest : public prism_test::GpuTest {
  protected:
    // Reads the pair's GPU-local buffer back.
    std::vector<uint8_t> readBack(RenderWorker &worker, BufferPair &pair, size_t bytes) {
        // Uses the same worker as the uploads, so the previous batch must have finished;
        // `uploadBatch` ensures this by waiting at its end.
        return prism_test::readBuffer(device(), &worker, pair.defaultBuffer.get(), bytes);
    }
    void uploadBatch(RenderWorker &worker, BufferUploader &uploader, const std::vector<BufferUploader::Upload> &list) {
        uploader.submit(&worker, list);
        worker.commandList->begin();
        uploader.commandListBeforeBarriers(&worker);
        uploader.commandListCopyResources(&worker);
        uploader.commandListAfterBarriers(&worker);
        // Ends the submission: without this wait the next `submit` on the same uploader would
        // abort the process.
        uploader.wait();
        worker.commandList->end();
        worker.execute();
        worker.wait();
    }
};

TEST(BufferUploaderSizes, GrowToOneAndAHalfInStepsOf256) {
    // The needed size is multiplied by 1.5, dropping the fraction, then rounded up to a multiple
    // of 256, with 256 as the minimum. So 171 gives 256 and stays there, while 172 gives 258 and
    // moves up to 512.
    const std::pair<uint64_t, uint64_t> cases[] = {{0, 256}, {171, 256}, {172, 512}, {1000, 1536}, {2400, 3840}, {4096, 6144}};
    for (auto [needed, size] : cases) EXPECT_EQ(BufferUploader::allocationSizeFor(needed), size) << needed;
}

TEST_F(UploaderTest, EmptyExecutionAndIdleUploaderReturn) {
    RenderWorker worker(device(), "Test", rhi::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    { RenderWorkerExecution exec(&worker); }
    BufferUploader uploader(device());
    uploader.wait(); // nothing submitted: returns at once
}

// One pair passes through all three batches, so each step relies on the buffers and contents left
// by the one before.
TEST_F(UploaderTest, CreatesGrowsAndCopiesOnlyTheRange) {
    RenderWorker worker(device(), "Test", rhi::RenderCommandListType::DIRECT);
    BufferUploader uploader(device());
    BufferPair pair;

    // 100 elements of 24 bytes into a new pair: two 3840-byte buffers, with a formatted view.
    std::vector<uint8_t> a(100 * 24);
    // The byte values wrap from 255 to 0, so the pattern repeats every 256 bytes and a copy at a
    // wrong element offset shows up in the comparison.
    std::iota(a.begin(), a.end(), uint8_t(1));
    BufferUploader::Upload up{a.data(), 40, 100, 24, rhi::RenderBufferFlag::FORMATTED, {rhi::RenderFormat::R32_UINT}, &pair};
    uploadBatch(worker, uploader, {up});
    ASSERT_TRUE(pair.defaultBuffer);
    EXPECT_EQ(pair.allocatedSize, 3840u);
    EXPECT_EQ(pair.defaultBuffer->getSize(), 3840u);
    EXPECT_EQ(pair.formattedViews.size(), 1u);
    // The pair was new, so the whole range [0, end) was copied although begin was 40.
    EXPECT_EQ(readBack(worker, pair, a.size()), a);

    // Big enough now: elements 10..19 only are copied, at byte offset 10 x stride.
    std::vector<uint8_t> b(a.size(), 0xEE);
    BufferUploader::Upload partial{b.data(), 10, 20, 24, rhi::RenderBufferFlag::FORMATTED, {}, &pair};
    uploadBatch(worker, uploader, {partial});
    EXPECT_EQ(pair.allocatedSize, 3840u);
    auto got = readBack(worker, pair, a.size());
    // Elements 10 to 19 at 24 bytes each cover bytes 240 up to, but not including, 480; the rest
    // must still hold the first upload.
    for (size_t i = 0; i < a.size(); i++) ASSERT_EQ(got[i], (i >= 240 && i < 480) ? 0xEE : a[i]) << i;
    EXPECT_EQ(pair.formattedViews.size(), 1u); // the pair was reused unchanged

    // Too small: both buffers are recreated and elements 0..end copied.
    std::vector<uint8_t> c(200 * 24, 0x5A);
    BufferUploader::Upload grow{c.data(), 150, 200, 24, 0, {}, &pair};
    uploadBatch(worker, uploader, {grow});
    // 200 x 24 is 4800 bytes, more than the 3840 allocated; the new size is 7200 rounded up to
    // 7424.
    EXPECT_EQ(pair.allocatedSize, BufferUploader::allocationSizeFor(200 * 24));
    // This upload asks for no formats, so the recreated pair has no views.
    EXPECT_TRUE(pair.formattedViews.empty());
    EXPECT_EQ(readBack(worker, pair, c.size()), c);
}

TEST_F(UploaderTest, InvalidUploadsStillCreateBuffersButCopyNothing) {
    RenderWorker worker(device(), "Test", rhi::RenderCommandListType::DIRECT);
    BufferUploader uploader(device());
    BufferPair fresh, existing;
    std::vector<uint32_t> data(8, 7);
    uploadBatch(worker, uploader, {{data.data(), 0, 8, 4, 0, {}, &existing}});
    const auto *before = existing.defaultBuffer.get();
    uploadBatch(worker, uploader,
                {{nullptr, 0, 10, 4, rhi::RenderBufferFlag::FORMATTED, {rhi::RenderFormat::R32_UINT}, &fresh}, {data.data(), 5, 5, 4, 0, {}, &existing}});
    ASSERT_TRUE(fresh.defaultBuffer);
    // 10 elements of 4 bytes need 40 bytes, which the minimum size covers. The null source does
    // not prevent the allocation.
    EXPECT_EQ(fresh.allocatedSize, 256u);
    EXPECT_EQ(fresh.formattedViews.size(), 1u);
    EXPECT_EQ(existing.defaultBuffer.get(), before);
}

using UploaderDeathTest = UploaderTest;

TEST_F(UploaderDeathTest, SecondSubmitBeforeWaitIsRefused) {
    // This style runs the test binary again for the child process instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RenderWorker worker(device(), "Test", rhi::RenderCommandListType::DIRECT);
    std::vector<uint32_t> data(64, 1);
    BufferPair pair;
    // The block runs in the child process, so `pair` is still empty here when the batches below
    // use it.
    EXPECT_DEATH(
        {
            BufferUploader uploader(device());
            uploader.submit(&worker, {{data.data(), 0, 64, 4, 0, {}, &pair}});
            uploader.submit(&worker, {{data.data(), 0, 64, 4, 0, {}, &pair}});
        },
        "submit called again before wait");
    // The callers' order (submit, record, wait, submit) is accepted.
    BufferUploader uploader(device());
    uploadBatch(worker, uploader, {{data.data(), 0, 64, 4, 0, {}, &pair}});
    uploadBatch(worker, uploader, {{data.data(), 0, 64, 4, 0, {}, &pair}});
}

} // namespace

// A device lost under the workers: the handler runs once, and every worker's submissions and
// waits return at once from then on, whichever thread meets the loss.
#include "prism/gpu/render_worker.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gpu_test_fixture.h"
#include "losing_device.h"

namespace {

using Prism::RenderWorker;
using Prism::RenderWorkerExecution;
using prism_test::LosingDevice;
using rhi::RenderCommandStatus;

std::atomic<int> handlerCalls{0};
void countLoss() { handlerCalls.fetch_add(1); }

class DeviceLoss : public prism_test::GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        handlerCalls.store(0);
        Prism::setDeviceLostHandler(countLoss);
    }
    void TearDown() override {
        Prism::setDeviceLostHandler(nullptr);
        GpuTest::TearDown();
    }
};

// Submits empty lists and waits for each until one of the two fails; that failure's status.
RenderCommandStatus submitUntilLost(RenderWorker &worker) {
    for (;;) {
        worker.commandList->begin();
        worker.commandList->end();
        const RenderCommandStatus submitted = worker.execute();
        const RenderCommandStatus waited = worker.wait();
        if (submitted != RenderCommandStatus::SUCCESS) return submitted;
        if (waited != RenderCommandStatus::SUCCESS) return waited;
    }
}

// Two threads like the render and the present thread, on queues of one device lost at a chosen
// submission: both end their loops with the loss, the handler ran once.
TEST_F(DeviceLoss, EveryWorkerEndsItsWaitsAndTheHandlerRunsOnce) {
    for (uint32_t lostAt : {0u, 1u, 7u}) {
        handlerCalls.store(0);
        Prism::setDeviceLostHandler(countLoss);
        LosingDevice losing(device(), lostAt);
        RenderWorker render(&losing, "Render", rhi::RenderCommandListType::DIRECT);
        RenderWorker present(&losing, "Present", rhi::RenderCommandListType::DIRECT);
        ASSERT_TRUE(render.isValid() && present.isValid());
        RenderCommandStatus renderEnd = RenderCommandStatus::SUCCESS, presentEnd = RenderCommandStatus::SUCCESS;
        std::thread renderThread([&] { renderEnd = submitUntilLost(render); });
        std::thread presentThread([&] { presentEnd = submitUntilLost(present); });
        renderThread.join();
        presentThread.join();
        EXPECT_EQ(renderEnd, RenderCommandStatus::DEVICE_LOST) << lostAt;
        EXPECT_EQ(presentEnd, RenderCommandStatus::DEVICE_LOST) << lostAt;
        EXPECT_EQ(handlerCalls.load(), 1) << lostAt;
        EXPECT_GE(losing.submissions(), lostAt + 1) << lostAt;
    }
}

// The synchronous guard submits and waits at scope exit: on a lost device it returns, having
// reported the loss; a later wait reports it again without calling the handler a second time.
TEST_F(DeviceLoss, ScopedSubmissionReturnsOnALostDevice) {
    LosingDevice losing(device(), 1);
    RenderWorker worker(&losing, "Setup", rhi::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    { RenderWorkerExecution first(&worker); }
    EXPECT_FALSE(losing.lost());
    EXPECT_EQ(handlerCalls.load(), 0);
    { RenderWorkerExecution second(&worker); }
    EXPECT_TRUE(losing.lost());
    EXPECT_EQ(handlerCalls.load(), 1);
    EXPECT_EQ(worker.wait(), RenderCommandStatus::DEVICE_LOST);
    EXPECT_EQ(handlerCalls.load(), 1);
}

// Without a handler the loss is only returned; a handler set afterwards hears of the next loss.
TEST_F(DeviceLoss, WithoutAHandlerTheStatusIsOnlyReturned) {
    Prism::setDeviceLostHandler(nullptr);
    LosingDevice losing(device(), 0);
    RenderWorker worker(&losing, "Render", rhi::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    EXPECT_EQ(submitUntilLost(worker), RenderCommandStatus::DEVICE_LOST);
    EXPECT_EQ(handlerCalls.load(), 0);
    Prism::setDeviceLostHandler(countLoss);
    EXPECT_EQ(submitUntilLost(worker), RenderCommandStatus::DEVICE_LOST);
    EXPECT_EQ(handlerCalls.load(), 1);
}

} // namespace

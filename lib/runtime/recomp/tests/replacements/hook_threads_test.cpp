// Mod hooks on game threads: a return hook that waits for a message lets other threads run
// hooks meanwhile, and still reads its own hooked function's result when it resumes.
#include <gmock/gmock.h>

#include <string>

#include "n64os/messages.h"
#include "n64os/threads.h"
#include "os_test_support.h"
#include "recomp/mods.h"
#include "recomp/overlays.h"

namespace n64os::testing {
namespace {

EventLog log;
int32_t wake_queues[2];

// The hook of slot 0: waits on the queue its thread's a0 names, then reads the result.
void waiting_return_hook(uint8_t* rdram, recomp_context* ctx) {
    const int which = static_cast<int>(ctx->r4);
    osRecvMesg(rdram, wake_queues[which], 0, OS_MESG_BLOCK);
    recomp::overlays::get_base_export("recomphook_get_return_s32")(rdram, ctx);
    log.add("thread " + std::to_string(which) + " sees " + std::to_string(static_cast<int64_t>(ctx->r2)));
}

// A hooked function returning 111 or 222 by its thread.
void hooked_caller(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = ctx->r4 == 0 ? 111u : 222u;
    recomp::mods::run_hook(rdram, ctx, 0);
}

class HookThreadsTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        log.clear();
        recomp::mods::register_hook_exports();
        recomp::mods::setup_hooks(1);
        recomp::mods::set_hook_type(0, true);
        recomp::mods::register_hook(0, 0, waiting_return_hook);
        recomp::mods::finish_hook_setup(context_);
    }
    void TearDown() override {
        OsTest::TearDown();
        recomp::mods::reset_hooks();
    }
    recomp::mods::ModContext context_;
};

TEST_F(HookThreadsTest, AWaitingReturnHookReadsItsOwnResult) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        int32_t park = t->create_queue(1);
        t->start_idle_thread();
        for (int32_t& q : wake_queues) q = t->create_queue(1);
        // Both hooks wait inside their hooked functions, the first one entered first.
        osStartThread(rdram, t->create_thread(5, 0, hooked_caller, 20, 0));
        osStartThread(rdram, t->create_thread(6, 0, hooked_caller, 20, 1));
        // The first one resumes while the second one's hook is the last one entered.
        osSendMesg(rdram, wake_queues[0], 0, OS_MESG_NOBLOCK);
        osSendMesg(rdram, wake_queues[1], 0, OS_MESG_NOBLOCK);
        log.add("boot done");
        osRecvMesg(rdram, park, 0, OS_MESG_BLOCK);
    });
    ASSERT_TRUE(wait_until([] { return log.size() == 3; }));
    EXPECT_THAT(log.entries(), ::testing::ElementsAre("thread 0 sees 111", "thread 1 sees 222", "boot done"));
}

}  // namespace
}  // namespace n64os::testing

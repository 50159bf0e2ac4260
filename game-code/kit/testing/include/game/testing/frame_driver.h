// Frames for a behaviour body or a waiting function run on the fake console: each blocking
// receive on the driven thread's slot queue is one frame. The driver raises FrameCounter, runs
// what the test gives for that frame, and posts the frame token (or what the test names, such
// as the coroutine's end message); after the frames it was given it posts nothing, so the
// receive throws WouldBlock and the run ends where the thread would wait.
//
//   FrameDriver frames(os, rdram);
//   frames.drive(slot, 3);
//   frames.each_frame = [&](int n) { ... };              // before the post of frame n (1-based)
//   frames.message = [&](int n) { return n == 3 ? CoroutineEndMessage : kRetraceRecord; };
//   EXPECT_TRUE(frames.run(rdram, ctx, func_800499B0, {descriptor}));   // blocked after 3 frames
#ifndef GAME_TESTING_FRAME_DRIVER_H
#define GAME_TESTING_FRAME_DRIVER_H

#include <functional>
#include <initializer_list>

#include "game/kit/call.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler.h"
#include "game/system/thread.h"
#include "game/testing/fake_os.h"
#include "game/world/frame_services.h"

namespace game::testing {

class FrameDriver {
public:
    FrameDriver(FakeOs& os, uint8_t* rdram) : os_(os), rdram_(rdram) {
        os_.on_block = [this](uint32_t queue) { frame(queue); };
    }
    ~FrameDriver() { os_.on_block = nullptr; }
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // The thread whose slot queue counts the frames, and how many it gets.
    void drive(uint32_t slot, int frames) {
        queue_ = ThreadSlots.at(slot) + ThreadSlot::queue.offset;
        limit_ = frames;
        done_ = 0;
        View<SysMessage>(rdram_, kRetraceRecord)[SysMessage::type] = kMsgRetrace;
        View<SysMessage>(rdram_, CoroutineEndMessage)[SysMessage::type] = kMsgBehaviour;
    }
    std::function<void(int frame)> each_frame;
    std::function<GuestAddr(int frame)> message;
    int frames() const { return done_; }

    // Runs f; true when it ended waiting after its frames, false when it returned.
    bool run(uint8_t* rdram, recomp_context* ctx, recomp_func_t* f, std::initializer_list<Arg> args = {}) {
        try {
            call(f, rdram, ctx, args);
        } catch (const WouldBlock& b) {
            if (b.queue != queue_) throw;
            return true;
        }
        return false;
    }

private:
    void frame(uint32_t queue) {
        if (queue != queue_ || done_ >= limit_) return;
        ++done_;
        FrameCounter(rdram_) += 1u;
        if (each_frame) each_frame(done_);
        os_.send(queue_, message ? message(done_) : kRetraceRecord, false);
    }

    FakeOs& os_;
    uint8_t* rdram_;
    uint32_t queue_ = 0;
    int limit_ = 0, done_ = 0;
};

}  // namespace game::testing

#endif

/*
 * Stands in for the console's OS calls so that game code can run in a test on one host thread. The
 * `_recomp` functions take their arguments from the guest registers and stack and act on the
 * current FakeOs, which must exist by then and have its rdram set. Message queues live in guest
 * memory, as the game sees them, while threads, events, video, audio and controller state are kept
 * in the FakeOs for tests to set or read. Nothing really waits: a blocking call that cannot go on
 * throws WouldBlock.
 */
#include "game/testing/fake_os.h"

#include <algorithm>
#include <cstring>

#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "recomp/guest_memory.h"

namespace game::testing {

FakeOs* FakeOs::current_ = nullptr;

// The newest instance becomes the current one. An earlier one is not restored when it goes, so
// tests should keep one alive at a time.
FakeOs::FakeOs() { current_ = this; }
FakeOs::~FakeOs() {
    // An instance that has been replaced must not clear its successor's registration.
    if (current_ == this) current_ = nullptr;
}

FakeOs& FakeOs::current() {
    if (current_ == nullptr) throw std::logic_error("no FakeOs in this test");
    return *current_;
}

int32_t FakeOs::send(uint32_t queue, uint32_t msg, bool block) {
    View<OSMesgQueue> q(rdram, queue);
    const int32_t count = q[OSMesgQueue::msg_count];
    const int32_t valid = q[OSMesgQueue::valid_count];
    // Also catches a queue with a count of 0, so the modulo below never divides by zero. The queue
    // is unchanged on both ways out.
    if (valid >= count) {
        if (block) throw WouldBlock(queue);
        return -1;
    }
    // The queue is a ring: with 4 slots, first 3 and 2 messages waiting, the new one goes to slot
    // (3 + 2) % 4 = 1.
    const int32_t slot = (q[OSMesgQueue::first] + valid) % count;
    store<uint32_t>(rdram, q[OSMesgQueue::msg] + 4 * static_cast<uint32_t>(slot), msg);
    q[OSMesgQueue::valid_count] = valid + 1;
    return 0;
}

int32_t FakeOs::recv(uint32_t queue, uint32_t out_addr, bool block) {
    View<OSMesgQueue> q(rdram, queue);
    if (q[OSMesgQueue::valid_count] == 0) {
        if (!block) return -1;
        // Before giving up, the queue's own hook and then on_block get one chance each to send the
        // message another thread would have sent. The count is read again after each, so on_block
        // is not called if the hook delivered.
        if (auto hook = queue_hooks.find(queue); hook != queue_hooks.end()) hook->second();
        if (q[OSMesgQueue::valid_count] == 0 && on_block) on_block(queue);
        if (q[OSMesgQueue::valid_count] == 0) throw WouldBlock(queue);
    }
    const int32_t first = q[OSMesgQueue::first];
    const uint32_t msg = load<uint32_t>(rdram, q[OSMesgQueue::msg] + 4 * static_cast<uint32_t>(first));
    q[OSMesgQueue::first] = (first + 1) % q[OSMesgQueue::msg_count];
    q[OSMesgQueue::valid_count] -= 1;
    // An output address of 0 takes the message off the queue and discards it.
    if (out_addr != 0) store<uint32_t>(rdram, out_addr, msg);
    return 0;
}

int32_t FakeOs::pending(uint32_t queue) const { return View<OSMesgQueue>(rdram, queue)[OSMesgQueue::valid_count]; }

void FakeOs::raise_event(uint32_t event) {
    auto it = events.find(event);
    // Sent without blocking, so a full queue drops the event. An event with no registration, or
    // one with queue 0, does nothing.
    if (it != events.end() && it->second.first != 0) send(it->second.first, it->second.second, false);
}

void FakeOs::raise_retrace() {
    // Each call sends one message; the retrace count given to osViSetEvent is only recorded, not
    // used to skip retraces.
    if (vi_queue != 0) send(vi_queue, vi_message, false);
}

int FakeOs::pak_used_notes() const {
    int n = 0;
    for (const FakeNote& note : notes) n += note.used ? 1 : 0;
    return n;
}

}  // namespace game::testing

using namespace game;
using game::testing::FakeOs;

namespace {

FakeOs& os() { return FakeOs::current(); }

// Record 0 means the running thread. An unknown record throws, so using a thread that was never
// created shows up in the test.
game::testing::FakeThread& thread_of(uint32_t record) {
    FakeOs& o = os();
    auto it = o.threads.find(record == 0 ? o.running : record);
    if (it == o.threads.end()) throw std::logic_error("unknown thread record");
    return it->second;
}

void write_cont_status(uint8_t* rdram, uint32_t status) {
    for (uint32_t ch = 0; ch < 4; ++ch) {
        store<uint16_t>(rdram, status + 4 * ch, 0x0005);
        // Only the first port can show a pak; the other three differ from it in this byte alone.
        store_byte(rdram, status + 4 * ch + 2, ch == 0 && os().pak_inserted ? 0x01 : 0x00);
        store_byte(rdram, status + 4 * ch + 3, 0);
    }
}

}  // namespace

// Throwing leaves the guest function that wanted to pause and hands control back to the host
// caller that catches it.
void game_pause_self(uint8_t*) { throw game::testing::ThreadParked(); }

extern "C" {

void osInitialize_recomp(uint8_t*, recomp_context*) {}

void osCreateThread_recomp(uint8_t* rdram, recomp_context* ctx) {
    game::testing::FakeThread t;
    t.record = a0(ctx);
    t.id = static_cast<int32_t>(a1(ctx));
    t.entry = a2(ctx);
    t.arg = a3(ctx);
    // The first four arguments are in registers; the stack top and the priority come from the
    // guest stack.
    t.stack_top = stack_arg(rdram, ctx, 0);
    t.priority = static_cast<int32_t>(stack_arg(rdram, ctx, 1));
    // Creating a record again replaces its earlier entry.
    os().threads[t.record] = t;
}
// Starting, stopping and destroying only set flags; the thread's entry function is not called from
// here.
void osStartThread_recomp(uint8_t*, recomp_context* ctx) { thread_of(a0(ctx)).started = true; }
void osStopThread_recomp(uint8_t*, recomp_context* ctx) { thread_of(a0(ctx)).stopped = true; }
void osDestroyThread_recomp(uint8_t*, recomp_context* ctx) { thread_of(a0(ctx)).destroyed = true; }
void osSetThreadPri_recomp(uint8_t*, recomp_context* ctx) {
    // Test code may run without having created a thread. Its own priority is then kept apart,
    // where thread_of would throw.
    if (a0(ctx) == 0 && os().threads.find(os().running) == os().threads.end()) {
        os().running_priority = static_cast<int32_t>(a1(ctx));
        return;
    }
    thread_of(a0(ctx)).priority = static_cast<int32_t>(a1(ctx));
}
void osGetThreadPri_recomp(uint8_t*, recomp_context* ctx) { set_v0(ctx, thread_of(a0(ctx)).priority); }
void osYieldThread_recomp(uint8_t*, recomp_context*) {}

void osCreateMesgQueue_recomp(uint8_t* rdram, recomp_context* ctx) {
    View<game::testing::OSMesgQueue> q(rdram, a0(ctx));
    using Q = game::testing::OSMesgQueue;
    // Only the queue's header is set; the message slots keep their old contents, which valid_count
    // 0 makes unreachable.
    q[Q::mtqueue] = 0u;
    q[Q::fullqueue] = 0u;
    q[Q::valid_count] = 0;
    q[Q::first] = 0;
    q[Q::msg_count] = static_cast<int32_t>(a2(ctx));
    q[Q::msg] = a1(ctx);
}
// Only a flag of exactly 1 blocks; other values return at once, with -1 if the queue is full.
void osSendMesg_recomp(uint8_t*, recomp_context* ctx) { set_v0(ctx, os().send(a0(ctx), a1(ctx), a2(ctx) == 1)); }
void osRecvMesg_recomp(uint8_t*, recomp_context* ctx) { set_v0(ctx, os().recv(a0(ctx), a1(ctx), a2(ctx) == 1)); }
void osSetEventMesg_recomp(uint8_t*, recomp_context* ctx) { os().events[a0(ctx)] = {a1(ctx), a2(ctx)}; }
void osViSetEvent_recomp(uint8_t*, recomp_context* ctx) {
    os().vi_queue = a0(ctx);
    os().vi_message = a1(ctx);
    os().vi_retrace_count = a2(ctx);
}

void osGetTime_recomp(uint8_t*, recomp_context* ctx) {
    // A 64-bit result is returned in two registers, high word first, each sign-extended as the CPU
    // holds 32-bit values. A low word of 0x80000000 becomes 0xFFFFFFFF80000000.
    ctx->r2 = S32(static_cast<uint32_t>(os().time >> 32));
    ctx->r3 = S32(static_cast<uint32_t>(os().time));
}
void osGetCount_recomp(uint8_t*, recomp_context* ctx) { ctx->r2 = os().count; }

void osCreatePiManager_recomp(uint8_t*, recomp_context*) {}
void osPiStartDma_recomp(uint8_t* rdram, recomp_context* ctx) {
    // Drops the top four address bits, so 0xB0001000 and 0x00001000 name the same ROM byte.
    const uint32_t offset = a3(ctx) & 0x0FFFFFFFu;
    const uint32_t dst = stack_arg(rdram, ctx, 0);
    const uint32_t size = stack_arg(rdram, ctx, 1);
    const uint32_t queue = stack_arg(rdram, ctx, 2);
    FakeOs& o = os();
    // Logged before the copy, so a transfer that then fails on its destination is still listed.
    o.pi_reads.push_back({offset, dst, size});
    // Bytes past the image read as 0. A destination inside guest memory takes the image's
    // bytes in one copy; one that leaves it fails at its first byte outside, as byte stores do.
    const uint64_t in_rom = offset < o.rom.size() ? std::min<uint64_t>(size, o.rom.size() - offset) : 0;
    if (recomp::guest::is_valid_range(dst, size)) {
        // A 0x20-byte read at 0xFF0 of a 0x1000-byte image copies 0x10 bytes and clears the other
        // 0x10. When the offset lies past the image nothing is copied, and the test keeps the
        // source pointer from being formed.
        if (in_rom != 0) recomp::guest::copy_to_guest(rdram, dst, o.rom.data() + offset, in_rom);
        recomp::guest::fill_guest(rdram, dst + static_cast<uint32_t>(in_rom), 0, size - in_rom);
    } else {
        for (uint32_t i = 0; i < size; ++i) {
            const uint8_t b = offset + i < o.rom.size() ? o.rom[offset + i] : 0;
            store_byte(rdram, dst + i, b);
        }
    }
    // The transfer is finished by now, so the completion message is already queued when the game
    // waits for it. It is sent without blocking and is lost if the queue is full.
    o.send(queue, 0, false);
    set_v0(ctx, 0);
}

void osWritebackDCacheAll_recomp(uint8_t*, recomp_context*) { ++os().writebacks; }
void osInvalDCache_recomp(uint8_t*, recomp_context*) {}
void osSetIntMask_recomp(uint8_t*, recomp_context*) {}
void osVirtualToPhysical_recomp(uint8_t*, recomp_context* ctx) {
    const uint32_t a = a0(ctx);
    // Cached and uncached addresses map to the same physical one: 0x80100000 and 0xA0100000 both
    // give 0x00100000. Addresses outside that range pass unchanged.
    ctx->r2 = (a >= 0x80000000u && a <= 0xBFFFFFFFu) ? (a & 0x1FFFFFFFu) : a;
}

void osCreateViManager_recomp(uint8_t*, recomp_context*) {}
void osViSetMode_recomp(uint8_t*, recomp_context* ctx) { os().vi_mode = a0(ctx); }
void osViBlack_recomp(uint8_t*, recomp_context* ctx) {
    // Only the low byte of the argument counts. Blanking and swaps share vi_calls, so a test can
    // check their order.
    os().vi_black = (a0(ctx) & 0xFF) != 0;
    os().vi_calls.push_back(os().vi_black ? "black 1" : "black 0");
}
void osViSwapBuffer_recomp(uint8_t*, recomp_context* ctx) {
    // Only the next framebuffer changes; vi_current_fb is left for the test to move on, as a
    // retrace would.
    os().vi_next_fb = a0(ctx);
    os().swaps.push_back(a0(ctx));
    os().vi_calls.push_back("swap");
}
void osViSetSpecialFeatures_recomp(uint8_t*, recomp_context* ctx) { os().vi_features = a0(ctx); }
void osViGetCurrentFramebuffer_recomp(uint8_t*, recomp_context* ctx) { set_v0_u(ctx, os().vi_current_fb); }
void osViGetNextFramebuffer_recomp(uint8_t*, recomp_context* ctx) { set_v0_u(ctx, os().vi_next_fb); }

void osSpTaskLoad_recomp(uint8_t*, recomp_context*) {}
// The task is only recorded, not run, and no completion event is raised here.
void osSpTaskStartGo_recomp(uint8_t*, recomp_context* ctx) { os().started_tasks.push_back(a0(ctx)); }
void osSpTaskYield_recomp(uint8_t*, recomp_context*) { ++os().yield_requests; }
void osSpTaskYielded_recomp(uint8_t*, recomp_context* ctx) { set_v0(ctx, os().tasks_yield ? 1 : 0); }
void osDpSetNextBuffer_recomp(uint8_t*, recomp_context*) { ++os().dp_buffers; }

void osAiSetFrequency_recomp(uint8_t*, recomp_context* ctx) {
    os().ai_frequency = a0(ctx);
    // Returns exactly the rate asked for, where real hardware would give the nearest it can reach.
    set_v0_u(ctx, a0(ctx));
}
void osAiSetNextBuffer_recomp(uint8_t*, recomp_context* ctx) {
    os().ai_buffers.push_back({a0(ctx), a1(ctx)});
    set_v0(ctx, 0);
}
void osAiGetLength_recomp(uint8_t*, recomp_context* ctx) { set_v0_u(ctx, os().ai_length); }

void osContInit_recomp(uint8_t* rdram, recomp_context* ctx) {
    // Reports the first port alone as connected, although a status is written for all four.
    store_byte(rdram, a1(ctx), 0x01);
    write_cont_status(rdram, a2(ctx));
    set_v0(ctx, 0);
}
void osContReset_recomp(uint8_t* rdram, recomp_context* ctx) {
    write_cont_status(rdram, a1(ctx));
    set_v0(ctx, 0);
}
void osContStartReadData_recomp(uint8_t*, recomp_context* ctx) {
    ++os().cont_reads_started;
    // Raised inside the call, so a queue registered for event 5 already holds its message when the
    // game goes to wait for the read.
    os().raise_event(5);
    set_v0(ctx, 0);
}
void osContGetReadData_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t base = a0(ctx);
    for (uint32_t i = 0; i < 4; ++i) {
        const game::testing::FakePad& p = os().pads[i];
        // Entries are 6 bytes apart, and the last byte of each is left as it was.
        store<uint16_t>(rdram, base + 6 * i, p.buttons);
        store_byte(rdram, base + 6 * i + 2, static_cast<uint8_t>(p.stick_x));
        store_byte(rdram, base + 6 * i + 3, static_cast<uint8_t>(p.stick_y));
        store_byte(rdram, base + 6 * i + 4, p.error);
    }
}

}  // extern "C"

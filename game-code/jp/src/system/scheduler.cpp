/*
 * Shares the RSP and RDP between audio and graphics tasks and passes video retraces on to a list
 * of client queues. One thread blocks on the interrupt queue; a video, RSP or RDP event runs its
 * handler, which updates the task lists and the fields naming each unit's current task, then
 * normally picks and starts the next work. New tasks arrive through the command queue and are
 * taken in at video events, not when they are sent. A task's outstanding bits fall as its RSP and
 * RDP parts end, and its owner gets a reply once both are clear. Creation has to come before the
 * thread starts, since the thread receives from the queues at once.
 */
#include "game/system/scheduler.h"

#include "game/system/frame_timing.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/mathutil.h"
#include "game/system/os_imports.h"

using namespace game;

namespace {

using Sched = View<Scheduler>;
using Task = View<SchedulerTask>;
using Client = View<SchedulerClient>;

constexpr GuestAddr kSchedulerThreadEntry = 0x8009756C;
constexpr int32_t kSchedulerThreadId = 4;
// More clients than thread slots means the list was damaged.
constexpr uint32_t kMaxClients = 64;

Task task_at(uint8_t* rdram, GuestAddr addr) { return Task(rdram, addr); }

// Visits the client list in order; a list longer than any real one stops the walk.
template <typename Visit>
void for_each_client(const Sched& s, Visit visit) {
    // The next link is read after the visit, so a visitor must leave it intact. A list of exactly
    // 64 clients ends normally; the warning needs a 65th link, as a cycle would give.
    GuestAddr c = s[Scheduler::clients];
    for (uint32_t n = 0; c != 0; ++n) {
        if (n == kMaxClients) {
            warn("scheduler: client list does not end");
            return;
        }
        const Client client(s.rdram(), c);
        visit(client);
        c = client[SchedulerClient::next];
    }
}

// Goes on walking after a match, since the visitor cannot stop the walk; on a cyclic list the
// limit of 64 still ends it.
bool client_listed(const Sched& s, GuestAddr client) {
    bool found = false;
    for_each_client(s, [&](const Client& c) { found = found || c.addr() == client; });
    return found;
}

// Returns 0 in v0 when the client was linked and -1 when it was already listed. The arguments are
// read before the first call because each call reuses the same argument registers.
void add_client(uint8_t* rdram, recomp_context* ctx, uint32_t flags) {
    const Sched s(rdram, a0(ctx));
    const Client client(rdram, a1(ctx));
    const GuestAddr queue = a2(ctx);
    call(osSetIntMask_recomp, rdram, ctx, {1u});
    // A client already in the list would be linked twice into a cycle.
    if (client_listed(s, client.addr())) {
        // The early return needs its own closing osSetIntMask call, or the mask set above would
        // stay in force.
        call(osSetIntMask_recomp, rdram, ctx, {0u});
        return set_v0(ctx, -1);
    }
    client[SchedulerClient::queue] = queue;
    // Clients go in at the head, so adding A and then B gives the order B, A. The new client's
    // link is filled before the head changes; the other way round the old list would be lost.
    client[SchedulerClient::next] = s[Scheduler::clients].get();
    s[Scheduler::clients] = client.addr();
    client[SchedulerClient::flags] = flags;
    call(osSetIntMask_recomp, rdram, ctx, {0u});
    set_v0(ctx, 0);
}

// Takes the head off a task list, clearing the tail when the list becomes empty.
void pop_head(const Sched& s, Field<uint32_t> head, Field<uint32_t> tail) {
    // The list must not be empty, because the head is followed without a test. The removed task
    // keeps its old next link; whoever queues it again has to overwrite it.
    const Task t = task_at(s.rdram(), s[head]);
    s[head] = t[SchedulerTask::next].get();
    // push_tail decides by the tail whether the list is empty. A stale tail would make it hang the
    // next task behind a removed one while the head stayed 0.
    if (s[head] == 0) s[tail] = 0u;
}

// The task's next link must already be 0 here, as AppendTask arranges, since the new tail has to
// end the list.
void push_tail(const Sched& s, Field<uint32_t> head, Field<uint32_t> tail, GuestAddr task) {
    if (s[tail] != 0) {
        task_at(s.rdram(), s[tail])[SchedulerTask::next] = task;
    } else {
        s[head] = task;
    }
    s[tail] = task;
}

// A unit is free when no task is recorded for it. With the RSP busy and the RDP idle the result is
// kUnitRdp alone.
uint32_t free_units(const Sched& s) {
    return (s[Scheduler::rsp_task] == 0 ? kUnitRsp : 0) | (s[Scheduler::rdp_task] == 0 ? kUnitRdp : 0);
}

// Asks ScheduleTask for work for the idle units and starts what it chose. The two result words
// live on the guest stack because the callee takes guest addresses; they sit above the 16 bytes
// that the MIPS calling convention reserves for a callee's arguments.
void reschedule(uint8_t* rdram, recomp_context* ctx, const Sched& s) {
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr rsp_result = frame.addr(16), rdp_result = frame.addr(20);
    // ScheduleTask writes a result word just when it fills it, and ExecuteTask reads 0 as no task,
    // so both must start at 0.
    store<uint32_t>(rdram, rsp_result, 0u);
    store<uint32_t>(rdram, rdp_result, 0u);
    const uint32_t units = free_units(s);
    const uint32_t left = static_cast<uint32_t>(call(Scheduler_ScheduleTask, rdram, ctx, {s.addr(), rsp_result, rdp_result, units}));
    // An unchanged mask means that no unit was given work, even if ScheduleTask dropped tasks on
    // the way.
    if (left != units) {
        call(Scheduler_ExecuteTask, rdram, ctx,
             {s.addr(), load<uint32_t>(rdram, rsp_result), load<uint32_t>(rdram, rdp_result)});
    }
}

// Clients with any of skip_flags are passed over; 0 reaches the whole list. They receive the
// address of a record inside the scheduler. Sending does not block, so a client with a full queue
// loses the message instead of stopping the scheduler thread.
void send_to_clients(uint8_t* rdram, recomp_context* ctx, const Sched& s, GuestAddr record, uint32_t skip_flags) {
    for_each_client(s, [&](const Client& c) {
        if ((c[SchedulerClient::flags] & skip_flags) == 0) {
            call(osSendMesg_recomp, rdram, ctx, {c[SchedulerClient::queue].get(), record, kNoBlock});
        }
    });
}

}  // namespace

extern "C" {

// Prepares lists, message records, queues and video. Mode and retrace count are cut to their low
// byte.
void Scheduler_CreateScheduler(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const uint32_t mode = a1(ctx) & 0xFFu, retraces = a2(ctx) & 0xFFu;
    for (Field<uint32_t> f : {Scheduler::clients, Scheduler::audio_head, Scheduler::gfx_head, Scheduler::audio_tail,
                              Scheduler::gfx_tail, Scheduler::rsp_task, Scheduler::rdp_task, Scheduler::retraces_a,
                              Scheduler::retraces_b}) {
        // Zero stands for an empty list, an idle unit or a count not yet begun, depending on the
        // field.
        s[f] = 0u;
    }
    s[Scheduler::audio_pending] = 0;
    s[Scheduler::retrace_message][SysMessage::type] = kMsgRetrace;
    s[Scheduler::pre_nmi_message][SysMessage::type] = kMsgPreNmi;
    s[Scheduler::alt_retrace_message][SysMessage::type] = kMsgAltRetrace;
    View<SysMessage>(rdram, CoroutineEndMessage)[SysMessage::type] = kMsgBehaviour;
    SystemFlags(rdram) = 0u;

    const GuestAddr interrupts = s.addr_of(Scheduler::interrupt_queue);
    // The queues have to exist before the event calls below name the interrupt queue as their
    // target.
    call(osCreateMesgQueue_recomp, rdram, ctx, {interrupts, s.addr_of(Scheduler::interrupt_buffer), kSchedulerQueueCapacity});
    call(osCreateMesgQueue_recomp, rdram, ctx,
         {s.addr_of(Scheduler::command_queue), s.addr_of(Scheduler::command_buffer), kSchedulerQueueCapacity});
    call(osCreateViManager_recomp, rdram, ctx, {254u});
    // The mode is an index into a table of equal entries: mode 2 selects the address kViModeTable
    // + 2 * kViModeSize.
    call(osViSetMode_recomp, rdram, ctx, {kViModeTable + kViModeSize * mode});
    // The screen starts black; Scheduler_IsTaskComplete lifts this at a buffer swap when
    // UnblankOnSwap is set.
    call(osViBlack_recomp, rdram, ctx, {1u});
    call(osSetEventMesg_recomp, rdram, ctx, {kEventSp, interrupts, kMsgSpDone});
    call(osSetEventMesg_recomp, rdram, ctx, {kEventDp, interrupts, kMsgDpDone});
    call(osSetEventMesg_recomp, rdram, ctx, {kEventPreNmi, interrupts, kMsgPreNmiEvent});
    // The last argument is the number of retraces per message: with 2, kMsgVi arrives on every
    // second retrace, and the counters in the video handler count those messages.
    call(osViSetEvent_recomp, rdram, ctx, {interrupts, kMsgVi, retraces});
}

void Scheduler_CreateSchedulerThread(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const uint32_t stack_top = a1(ctx), priority = a2(ctx);
    // The scheduler's own address is the thread argument, which a thread entry receives in a0. A
    // created thread stays stopped until osStartThread.
    call(osCreateThread_recomp, rdram, ctx,
         {s.addr_of(Scheduler::thread), kSchedulerThreadId, kSchedulerThreadEntry, s.addr(), stack_top, priority});
    call(osStartThread_recomp, rdram, ctx, {s.addr_of(Scheduler::thread)});
}

// Never returns. A handler runs to its end before the next event is received, so the handlers do
// not interleave with each other while they change the lists.
void Scheduler_Thread(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    for (;;) {
        call(osRecvMesg_recomp, rdram, ctx, {s.addr_of(Scheduler::interrupt_queue), message, kBlock});
        const uint32_t event = load<uint32_t>(rdram, message);
        recomp_func_t* handler = event == kMsgVi       ? Scheduler_HandleVideoMesg
                                 : event == kMsgSpDone ? Scheduler_HandleRspMesg
                                 : event == kMsgDpDone ? Scheduler_HandleRdpMesg
                                                       : nullptr;
        if (handler != nullptr) {
            call(handler, rdram, ctx, {s.addr()});
            // The game's random sequence advances once per video, RSP and RDP event.
            call(guRandom, rdram, ctx);
        } else if (event == kMsgPreNmiEvent) {
            // The skip mask is 0, so clients marked kClientNoRetrace get this message too. Events
            // that match no case are ignored.
            send_to_clients(rdram, ctx, s, s.addr_of(Scheduler::pre_nmi_message), 0);
        }
    }
}

// Takes in new tasks, gives out idle units, then informs the clients and updates the counters and
// the time of the retrace.
void Scheduler_HandleVideoMesg(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    {
        StackFrame frame(ctx, 16 + 8);
        const GuestAddr received = frame.addr(16);
        // The queue is emptied before scheduling, so that a task sent since the last video event
        // can start in this one. A receive that does not block returns -1 when nothing is left.
        while (call(osRecvMesg_recomp, rdram, ctx, {s.addr_of(Scheduler::command_queue), received, kNoBlock}) != -1) {
            call(Scheduler_AppendTask, rdram, ctx, {s.addr(), load<uint32_t>(rdram, received)});
        }
    }
    // Audio is waiting but the RSP is taken. The running task is asked to yield and nothing is
    // scheduled yet; the RSP event raised when it stops leads to HandleRspMesg, which reschedules.
    if (s[Scheduler::audio_pending] != 0 && s[Scheduler::rsp_task] != 0) {
        call(Scheduler_RspTaskYield, rdram, ctx, {s.addr()});
    } else {
        reschedule(rdram, ctx, s);
    }

    GuestAddr record = s.addr_of(Scheduler::retrace_message);
    const uint32_t flags = SystemFlags(rdram);
    // Bit 0x1 selects the alternative record and bit 0x2 delays that by one event. With both set,
    // this event sends the normal record and clears 0x2; the next one sends the alternative.
    if ((flags & 0x1u) != 0) {
        if ((flags & 0x2u) != 0) {
            SystemFlags(rdram) = flags & ~0x2u;
        } else {
            record = s.addr_of(Scheduler::alt_retrace_message);
        }
    }
    send_to_clients(rdram, ctx, s, record, kClientNoRetrace);

    s[Scheduler::retraces_a] += 1u;
    s[Scheduler::retraces_b] += 1u;
    SystemFlags(rdram) |= 0x8u;
    call(osGetTime_recomp, rdram, ctx);
    // The 64-bit time comes back with its high word in r2 and its low word in r3. Both are cut to
    // 32 bits first, or a sign-extended low word such as 0x80000000 would overwrite the high half.
    RetraceTime(rdram) = (static_cast<uint64_t>(static_cast<uint32_t>(ctx->r2)) << 32) | static_cast<uint32_t>(ctx->r3);
}

void Scheduler_HandleRspMesg(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const GuestAddr finished = s[Scheduler::rsp_task];
    // Cleared before rescheduling, so that free_units counts the RSP as idle.
    s[Scheduler::rsp_task] = 0u;
    if (finished != 0) {
        const Task t = task_at(rdram, finished);
        // A requested yield does not prove that the task yielded: it may have ended first.
        // osSpTaskYielded decides, and a task that ended takes the normal path below.
        if ((t[SchedulerTask::state] & kStateYieldRequested) != 0 &&
            call(osSpTaskYielded_recomp, rdram, ctx, {t.addr_of(SchedulerTask::task)}) != 0) {
            t[SchedulerTask::state] |= kStateYielded;
            // A flags 3 task left the list when it started, so it goes back to the head to resume
            // before later graphics. Kinds 2, 6 and 7 stay listed while their RSP part runs;
            // linking them again would damage the list.
            if ((t[SchedulerTask::flags] & 7u) == 3u) {
                t[SchedulerTask::next] = s[Scheduler::gfx_head].get();
                s[Scheduler::gfx_head] = finished;
                if (s[Scheduler::gfx_tail] == 0) s[Scheduler::gfx_tail] = finished;
            }
        } else {
            // Clears the RSP part alone; the reply still waits if the RDP part is outstanding.
            t[SchedulerTask::state] &= ~kStateRspOutstanding;
            call(Scheduler_IsTaskComplete, rdram, ctx, {s.addr(), finished});
        }
    }
    reschedule(rdram, ctx, s);
}

// The RDP side has no yield case: its event means that the recorded task's RDP part has ended.
void Scheduler_HandleRdpMesg(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const GuestAddr finished = s[Scheduler::rdp_task];
    s[Scheduler::rdp_task] = 0u;
    if (finished != 0) {
        task_at(rdram, finished)[SchedulerTask::state] &= ~kStateRdpOutstanding;
        call(Scheduler_IsTaskComplete, rdram, ctx, {s.addr(), finished});
    }
    reschedule(rdram, ctx, s);
}

// Returns 1 when a task is given and no buffer swap is waiting for a retrace, which shows as equal
// current and next framebuffers. Address 0 gives 0, so ScheduleTask can pass an empty list's head.
void Scheduler_IsTaskReady(uint8_t* rdram, recomp_context* ctx) {
    if (a0(ctx) == 0) return set_v0(ctx, 0);
    const uint32_t current = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
    const uint32_t next = static_cast<uint32_t>(call(osViGetNextFramebuffer_recomp, rdram, ctx));
    set_v0(ctx, current == next ? 1 : 0);
}

// Besides testing, this finishes the task: it sends the reply and may swap buffers. A task with
// both parts outstanding gives 0 at the first of its two events and 1 at the second.
void Scheduler_IsTaskComplete(uint8_t* rdram, recomp_context* ctx) {
    const Task t = task_at(rdram, a1(ctx));
    if ((t[SchedulerTask::state] & (kStateRdpOutstanding | kStateRspOutstanding)) != 0) return set_v0(ctx, 0);
    call(osSendMesg_recomp, rdram, ctx, {t[SchedulerTask::reply_queue].get(), t[SchedulerTask::reply_message].get(), kBlock});
    const uint32_t flags = t[SchedulerTask::flags];
    constexpr uint32_t kSwap = kTaskSwapWhenDone | kTaskLastOfFrame;
    // Both flags are required, so a graphics task that lacks kTaskLastOfFrame replies without
    // showing its buffer.
    if (t[SchedulerTask::task][OSTask::type] == kTaskTypeGraphics && (flags & kSwap) == kSwap) {
        if (UnblankOnSwap(rdram) != 0) {
            call(osViBlack_recomp, rdram, ctx, {0u});
            UnblankOnSwap(rdram) = 0u;
        }
        call(osViSwapBuffer_recomp, rdram, ctx, {t[SchedulerTask::frame_buffer].get()});
    }
    set_v0(ctx, 1);
}

void Scheduler_AppendTask(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const Task t = task_at(rdram, a1(ctx));
    t[SchedulerTask::next] = 0u;
    // The low two flag bits become the outstanding parts: flags 7 and 3 both start with state 3,
    // flags 6 with state 2. This also wipes yield bits left from an earlier run.
    t[SchedulerTask::state] = t[SchedulerTask::flags] & 3u;
    if (t[SchedulerTask::task][OSTask::type] == kTaskTypeAudio) {
        push_tail(s, Scheduler::audio_head, Scheduler::audio_tail, t.addr());
        // Makes the video handler ask a running graphics task to yield, and ScheduleTask consider
        // audio first.
        s[Scheduler::audio_pending] = 1;
    } else {
        push_tail(s, Scheduler::gfx_head, Scheduler::gfx_tail, t.addr());
    }
}

// Starts the chosen tasks and records them as owners of their units. Address 0 means no task for
// that unit; equal addresses mean one task uses both.
void Scheduler_ExecuteTask(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const GuestAddr rsp = a1(ctx), rdp = a2(ctx);
    if (rsp != 0) {
        const Task t = task_at(rdram, rsp);
        // The RSP reads main memory, not the CPU cache, so the audio data must be written back
        // first.
        if (t[SchedulerTask::task][OSTask::type] == kTaskTypeAudio) call(osWritebackDCacheAll_recomp, rdram, ctx);
        // Old yield bits must go before the start, or HandleRspMesg could take the end of this run
        // for another yield.
        t[SchedulerTask::state] &= ~(kStateYieldRequested | kStateYielded);
        call(osSpTaskLoad_recomp, rdram, ctx, {t.addr_of(SchedulerTask::task)});
        call(osSpTaskStartGo_recomp, rdram, ctx, {t.addr_of(SchedulerTask::task)});
        s[Scheduler::rsp_task] = rsp;
        // A task that holds both units drives the RDP from its RSP part, so no buffer is handed
        // over here.
        if (rsp == rdp) s[Scheduler::rdp_task] = rsp;
    }
    if (rdp != 0 && rdp != rsp) {
        const View<OSTask> task = task_at(rdram, rdp)[SchedulerTask::task];
        const uint64_t size = load<uint64_t>(rdram, task[OSTask::output_buff_size]);
        // The size is a 64-bit argument, which the calling convention puts in an even-aligned
        // register pair. The 0 fills a1, and a size of 0x1000 travels as 0 in a2 and 0x1000 in a3.
        call(osDpSetNextBuffer_recomp, rdram, ctx,
             {task[OSTask::output_buff].get(), 0u, static_cast<uint32_t>(size >> 32), static_cast<uint32_t>(size)});
        s[Scheduler::rdp_task] = rdp;
    }
}

// The caller must have checked that rsp_task is not 0. A running audio task is left to finish. The
// request bit is set before the yield call, so it is in place when the RSP event is handled.
void Scheduler_RspTaskYield(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const Task t = task_at(rdram, s[Scheduler::rsp_task]);
    if (t[SchedulerTask::task][OSTask::type] == kTaskTypeGraphics) {
        t[SchedulerTask::state] |= kStateYieldRequested;
        call(osSpTaskYield_recomp, rdram, ctx);
    }
}

// Takes the idle units in a3 and returns those still idle. Each pass gives work to at most one
// task, then calls itself with the units left, so audio can get the RSP and graphics the RDP in
// one round. Passes end because each removes a unit or shortens the graphics list.
void Scheduler_ScheduleTask(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const GuestAddr rsp_result = a1(ctx), rdp_result = a2(ctx);
    const uint32_t given = a3(ctx);
    uint32_t units = given;
    const GuestAddr gfx = s[Scheduler::gfx_head];

    if (s[Scheduler::audio_pending] != 0 && (units & kUnitRsp) != 0) {
        // A graphics head with kTaskBesideAudio gets the RSP in place of audio, without the
        // readiness test. Neither list is popped and audio_pending stays set.
        if (gfx != 0 && (task_at(rdram, gfx)[SchedulerTask::flags] & kTaskBesideAudio) != 0) {
            store<uint32_t>(rdram, rsp_result, gfx);
        } else {
            store<uint32_t>(rdram, rsp_result, s[Scheduler::audio_head].get());
            s[Scheduler::audio_pending] = 0;
            pop_head(s, Scheduler::audio_head, Scheduler::audio_tail);
        }
        units &= ~kUnitRsp;
    } else if (call(Scheduler_IsTaskReady, rdram, ctx, {gfx}) != 0) {
        const Task t = task_at(rdram, gfx);
        const uint32_t state = t[SchedulerTask::state];
        switch (t[SchedulerTask::flags] & 7u) {
            case 3:
                if ((state & kStateYielded) != 0) {
                    if ((units & kUnitRsp) != 0) {
                        store<uint32_t>(rdram, rsp_result, gfx);
                        units &= ~kUnitRsp;
                        if ((state & kStateRdpOutstanding) != 0) {
                            // The same task in both results takes the rsp == rdp path in
                            // ExecuteTask, which records it for the RDP without handing over a
                            // buffer.
                            store<uint32_t>(rdram, rdp_result, gfx);
                            units &= ~kUnitRdp;
                        }
                        pop_head(s, Scheduler::gfx_head, Scheduler::gfx_tail);
                    }
                } else if (units == (kUnitRsp | kUnitRdp)) {
                    // A fresh flags 3 task starts with both units or not at all; with one busy it
                    // stays at the head and the mask is returned unchanged.
                    store<uint32_t>(rdram, rsp_result, gfx);
                    store<uint32_t>(rdram, rdp_result, gfx);
                    units = 0;
                    pop_head(s, Scheduler::gfx_head, Scheduler::gfx_tail);
                }
                break;
            case 2:
            case 6:
            case 7:
                // These kinds use the units one after the other. For flags 7, the first start
                // takes the RSP and leaves the task listed; once its RSP bit is clear, the branch
                // below gives it the RDP and removes it.
                if ((state & kStateRspOutstanding) != 0 && (units & kUnitRsp) != 0) {
                    store<uint32_t>(rdram, rsp_result, gfx);
                    units &= ~kUnitRsp;
                } else if ((state & kStateRdpOutstanding) != 0 && (units & kUnitRdp) != 0) {
                    store<uint32_t>(rdram, rdp_result, gfx);
                    units &= ~kUnitRdp;
                    pop_head(s, Scheduler::gfx_head, Scheduler::gfx_tail);
                } else if ((state & (kStateRspOutstanding | kStateRdpOutstanding)) == 0 && s[Scheduler::rsp_task] != gfx) {
                    // A task without an RDP part is finished once its RSP part is: it leaves
                    // the list instead of blocking every later task.
                    pop_head(s, Scheduler::gfx_head, Scheduler::gfx_tail);
                    // Tries the new head with the same units, since the finished task used none.
                    return set_v0(ctx, call(Scheduler_ScheduleTask, rdram, ctx, {s.addr(), rsp_result, rdp_result, given}));
                }
                break;
            default:
                // Flags 1, 4 and 5 never start: such a task is answered and dropped so that it
                // does not hold the list.
                warn("scheduler: graphics task 0x%08X with flags 0x%X cannot start; dropped", gfx,
                     t[SchedulerTask::flags].get());
                pop_head(s, Scheduler::gfx_head, Scheduler::gfx_tail);
                // With its outstanding bits gone, the task also counts as free in frame_task_out
                // and CreateGfxTask.
                t[SchedulerTask::state] = 0u;
                call(osSendMesg_recomp, rdram, ctx,
                     {t[SchedulerTask::reply_queue].get(), t[SchedulerTask::reply_message].get(), kNoBlock});
                return set_v0(ctx, call(Scheduler_ScheduleTask, rdram, ctx, {s.addr(), rsp_result, rdp_result, given}));
        }
    }
    if (units != given) {
        // A changed mask means one task was placed; the next pass can fill the other unit.
        units = static_cast<uint32_t>(call(Scheduler_ScheduleTask, rdram, ctx, {s.addr(), rsp_result, rdp_result, units}));
    }
    set_v0_u(ctx, units);
}

void func_800970CC(uint8_t* rdram, recomp_context* ctx) { add_client(rdram, ctx, 0); }
void func_80097150(uint8_t* rdram, recomp_context* ctx) { add_client(rdram, ctx, kClientMainThread); }
// The flag exempts this client's queue from the emptying in func_80097420.
void func_800971D4(uint8_t* rdram, recomp_context* ctx) { add_client(rdram, ctx, kClientKeepQueue); }
// Such a client is skipped by the video handler and gets its retrace record from func_800974C0
// instead.
void func_80097258(uint8_t* rdram, recomp_context* ctx) { add_client(rdram, ctx, kClientNoRetrace); }

void func_800972DC(uint8_t* rdram, recomp_context* ctx) { Client(rdram, a0(ctx))[SchedulerClient::flags] |= kClientMarker; }
void func_800972FC(uint8_t* rdram, recomp_context* ctx) { Client(rdram, a0(ctx))[SchedulerClient::flags] &= ~kClientMarker; }

// Unlinks the client if it is listed and otherwise changes nothing; no result is returned.
void Scheduler_RemoveClient(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    const GuestAddr client = a1(ctx);
    call(osSetIntMask_recomp, rdram, ctx, {1u});
    GuestAddr link = s.addr_of(Scheduler::clients);  // the word that points at the next client
    for (uint32_t n = 0; n < kMaxClients; ++n) {
        const GuestAddr c = load<uint32_t>(rdram, link);
        if (c == 0) break;
        if (c == client) {
            // Because link is the address of a word, the head needs no special case. In the list
            // B, A, removing B rewrites the scheduler's clients field and removing A rewrites B's
            // next field.
            store<uint32_t>(rdram, link, Client(rdram, c)[SchedulerClient::next].get());
            break;
        }
        link = Client(rdram, c).addr_of(SchedulerClient::next);
    }
    call(osSetIntMask_recomp, rdram, ctx, {0u});
}

// Computes the address of the command queue without reading memory; CreateGfxTask sends its tasks
// there.
void func_80097408(uint8_t*, recomp_context* ctx) { set_v0_u(ctx, a0(ctx) + Scheduler::command_queue.offset); }

void func_80097420(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    for_each_client(s, [&](const Client& c) {
        if ((c[SchedulerClient::flags] & kClientKeepQueue) == 0) {
            // A message count of 0 empties the queue; the stored message words stay but are no
            // longer received.
            View<OSMesgQueue>(rdram, c[SchedulerClient::queue])[OSMesgQueue::valid_count] = 0;
        }
    });
}

// Clears the bit that the video handler sets at each video event.
void func_80097498(uint8_t* rdram, recomp_context*) { SystemFlags(rdram) &= ~0x8u; }

// Serves the clients that the video handler leaves out. The count covers attempts, including sends
// that a full queue refused, and the thread yields if there was at least one, so waiting threads
// of equal priority can run.
void func_800974C0(uint8_t* rdram, recomp_context* ctx) {
    const Sched s(rdram, a0(ctx));
    uint32_t sent = 0;
    for_each_client(s, [&](const Client& c) {
        if ((c[SchedulerClient::flags] & kClientNoRetrace) != 0) {
            call(osSendMesg_recomp, rdram, ctx, {c[SchedulerClient::queue].get(), s.addr_of(Scheduler::retrace_message), kNoBlock});
            ++sent;
        }
    });
    if (sent > 0) call(osYieldThread_recomp, rdram, ctx);
}

}  // extern "C"

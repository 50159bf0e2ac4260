/*
 * Runs the threads that stand in for the console's video, graphics and task hardware, and posts
 * their completion messages to the game's queues. The osVi calls edit the next video state. At a
 * retrace the VI Thread turns that state into registers, flips the two states and hands the Gfx
 * Thread a screen update. The Gfx Thread owns the renderer and takes display lists from the same
 * queue, while other tasks go to the SP Task Thread. Closing the queues at exit lets both
 * consumers end, and reset_events reopens them for the next run.
 */
#include "n64os/events.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "blocking_queue.h"
#include "events_internal.h"
#include "guest_records.h"
#include "lifecycle_internal.h"
#include "n64os/error_handling.h"
#include "n64os/input.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/renderer.h"
#include "n64os/rsp.h"
#include "n64os/threads.h"
#include "n64os/timers.h"
#include "timers_internal.h"

namespace n64os {

namespace {

namespace vm = guest::vi_mode;
using ViRegisters = std::array<uint32_t, renderer::VI_REGISTER_COUNT>;

// Frame buffers shown while no game runs (320 x 240 x 2 bytes apart).
constexpr uint32_t idle_frame_buffers[2] = {0x80700000u, 0x80725800u};

// Bits of VideoState::flags; compute_registers applies them by zeroing registers.
constexpr uint32_t flag_black = 0x20;
constexpr uint32_t flag_repeat_line = 0x40;

// The registers of a video mode the emulation uses: the common ones and field 0.
struct ModeRegisters {
    uint32_t control, width, burst, v_sync, h_sync, leap, h_start, x_scale;
    uint32_t origin, y_scale, v_start, v_burst, v_intr;
};

// Built-in NTSC mode, 320 pixels wide.
constexpr ModeRegisters dummy_mode{0x311E,     320,   0x03E52239, 0x20D,      0xC15,      0x0C150C15, 0x006C02EC,
                                   0x200,      0x280, 0x400,      0x002501FF, 0x000E0204, 2};

// The setters write the next state, and the retrace makes it current and copies it back, so a
// setting lasts until it is changed.
struct VideoState {
    bool has_mode = false;
    bool dummy = false;        // the built-in mode instead of a guest record
    uint32_t mode = 0;         // guest address of the mode record
    uint32_t frame_buffer = 0;
    int32_t event_queue = 0;
    int32_t event_message = 0;
    uint32_t flags = 0;
    uint32_t control = 0;
    // Retraces from one message on event_queue to the next.
    uint32_t retrace_count = 1;
};

// Holds a copy of the task, so the game may reuse its guest record once submit_rsp_task has
// returned.
struct SpTaskAction {
    OSTask task;
};
// The registers travel beside the queue (EventsContext::pending_screen): one update at most
// waits, and the VI Thread refreshes its registers while it does.
struct ScreenUpdateAction {};
// Carries no settings: the Gfx Thread fetches the configuration when it handles the action, and so
// sees the newest one.
struct UpdateConfigAction {};
using GfxAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction>;

// A message to post once when a display list reaches a stage: kind 0 is submitted, 1 parsed, 2
// completed.
struct DisplayListEvent {
    int32_t queue;
    int32_t message;
    uint32_t display_list;
    uint32_t kind;
};

struct EventsContext {
    std::thread vi_thread;
    // Index of the state being shown, 0 or 1; the other one is open to the setters.
    uint32_t current = 0;
    VideoState states[2];
    ViRegisters vi_registers{};        // computed by the VI Thread
    ViRegisters renderer_registers{};  // as the renderer last received them (Gfx Thread only)
    std::thread gfx_thread;
    std::thread task_thread;
    detail::EventRegistration registrations[7];
    // Guards the states, current, vi_registers and the registrations. Where display_list_mutex is
    // needed as well, as in reset_events, this one is taken first.
    std::mutex message_mutex;
    detail::BlockingQueue<GfxAction> actions;
    std::mutex screen_mutex;
    std::optional<ViRegisters> pending_screen;  // set while a ScreenUpdateAction is queued
    // An item holding no task is the stop request of join_event_threads, distinct from the empty
    // result of a closed queue.
    detail::BlockingQueue<std::optional<OSTask>> sp_tasks;
    std::mutex display_list_mutex;
    std::vector<DisplayListEvent> display_list_events;
    // Kept for osViSetSpecialFeatures, which is not given the memory pointer by its caller.
    uint8_t* rdram = nullptr;
};

EventsContext& events_context() {
    // Never destroyed: a library that calls exit() from another thread (Xlib on a lost display)
    // must not meet joinable threads in static destructors.
    static EventsContext& context = *new EventsContext;
    return context;
}

events::callbacks_t event_callbacks{};

// Zero means success. The Gfx Thread stores a failure before it signals ready, so init_events can
// read it right after its wait.
std::atomic<int32_t> renderer_setup_result{0};
std::atomic<int32_t> renderer_chosen_api{0};
std::atomic<uint32_t> display_refresh_rate{60};
std::atomic<float> resolution_scale{1.0f};
// Number of the retrace the VI Thread will wait for next, counted from the start time; it can jump
// by more than one.
std::atomic<uint64_t> total_vis{0};
std::atomic<int64_t> retrace_lateness_ns{0};

VideoState& next_state(EventsContext& ev) { return ev.states[ev.current ^ 1u]; }
VideoState& current_state(EventsContext& ev) { return ev.states[ev.current]; }

// Reads the mode's registers; a record outside guest memory falls back to the built-in mode.
ModeRegisters read_mode(const uint8_t* rdram, const VideoState& state) {
    if (state.dummy || rdram == nullptr) return dummy_mode;
    uint32_t m = state.mode;
    ModeRegisters r{};
    // The whole record is checked once, ahead of the raw loads below.
    if (!guest::is_valid_range(m, vm::size)) {
        std::fprintf(stderr, "[WARN] Video mode record 0x%08X lies outside guest memory; using the default mode\n", m);
        return dummy_mode;
    }
    auto word = [&](int32_t offset) { return guest::raw_load_u32(rdram, guest::field(static_cast<int32_t>(m), offset)); };
    r.control = word(vm::control);
    r.width = word(vm::width);
    r.burst = word(vm::burst);
    r.v_sync = word(vm::v_sync);
    r.h_sync = word(vm::h_sync);
    r.leap = word(vm::leap);
    r.h_start = word(vm::h_start);
    r.x_scale = word(vm::x_scale);
    r.origin = word(vm::field0 + vm::origin);
    r.y_scale = word(vm::field0 + vm::y_scale);
    r.v_start = word(vm::field0 + vm::v_start);
    r.v_burst = word(vm::field0 + vm::v_burst);
    r.v_intr = word(vm::field0 + vm::v_intr);
    return r;
}

ViRegisters compute_registers(const uint8_t* rdram, const VideoState& state) {
    using namespace renderer;
    ModeRegisters m = read_mode(rdram, state);
    ViRegisters r{};
    r[VI_STATUS] = state.control;
    // With the built-in mode, frame buffer 0x80700000 becomes physical 0x00700000 plus 0x280,
    // giving 0x00700280. Repeating a line drops the offset and leaves 0x00700000.
    r[VI_ORIGIN] = osVirtualToPhysical(state.frame_buffer) + ((state.flags & flag_repeat_line) ? 0 : m.origin);
    r[VI_WIDTH] = m.width;
    r[VI_V_INTR] = m.v_intr;
    r[VI_BURST] = m.burst;
    r[VI_V_SYNC] = m.v_sync;
    r[VI_H_SYNC] = m.h_sync;
    r[VI_LEAP] = m.leap;
    // Zero makes the start and end of the visible span equal, which blanks the picture while the
    // other timing stays as it was.
    r[VI_H_START] = (state.flags & flag_black) ? 0 : m.h_start;
    r[VI_V_START] = m.v_start;
    r[VI_V_BURST] = m.v_burst;
    r[VI_X_SCALE] = m.x_scale;
    // A zero vertical step shows the same source line all the way down.
    r[VI_Y_SCALE] = (state.flags & flag_repeat_line) ? 0 : m.y_scale;
    return r;
}

// Leaves the event registration, flags and retrace count as they are, so the game's requests
// survive the fallback. The caller holds message_mutex.
void give_dummy_mode(VideoState& state, uint32_t frame_buffer) {
    state.has_mode = true;
    state.dummy = true;
    state.mode = 0;
    state.control = dummy_mode.control;
    state.frame_buffer = frame_buffer;
}

// Posts matching events in the order they were queued and removes them. After an erase the index
// stays put because the next entry has moved into its place: with two matches in front, both are
// handled at index 0.
void dispatch_display_list_events(uint32_t display_list, uint32_t kind) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.display_list_mutex);
    auto& list = ev.display_list_events;
    for (size_t i = 0; i < list.size();) {
        if (list[i].display_list == display_list && list[i].kind == kind) {
            enqueue_external_message_src(list[i].queue, list[i].message, false, EventMessageSource::SP);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Creates, uses and shuts down the renderer on this one thread. Each path signals ready exactly
// once, since init_events blocks on it. The semaphore lives on that function's stack and must not
// be touched after the signal.
void gfx_thread_main(uint8_t* rdram, detail::LightweightSemaphore* ready, SDL_Window* window) {
    set_native_thread_name("Gfx Thread");
    set_native_thread_priority(ThreadPriority::Normal);
    EventsContext& ev = events_context();

    renderer::GraphicsConfig applied = renderer::get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, applied.developer_mode);
    if (!context) {
        renderer_setup_result.store(-1);
        ready->signal();
        return;
    }
    renderer_chosen_api.store(static_cast<int32_t>(context->get_chosen_api()));
    if (!context->valid()) {
        int32_t result = context->get_setup_result();
        // An invalid context must stop start-up even if it reports success.
        renderer_setup_result.store(result != 0 ? result : -1);
        ready->signal();
        context.reset();
        return;
    }
    if (event_callbacks.gfx_init_callback != nullptr) event_callbacks.gfx_init_callback();
    rsp::init();
    ready->signal();

    bool instant_present = false;
    while (!exit_requested()) {
        // The queue is closed at exit, which ends the wait; no polling needed.
        std::optional<GfxAction> action = ev.actions.wait_pop();
        if (!action || exit_requested()) continue;
        if (auto* sp = std::get_if<SpTaskAction>(&*action)) {
            measure_input_latency();
            // Switched on once, at the first display list handled after the game has started.
            if (is_game_started() && !instant_present) {
                context->enable_instant_present();
                instant_present = true;
            }
            {
                // The SP message goes out before the list is processed and the DP message after
                // send_dl returns, so a game waiting for the SP can already prepare its next
                // frame. The lock is dropped in between, so a long list does not hold up the
                // setters or the retrace.
                std::lock_guard lock(ev.message_mutex);
                detail::post_registered_locked(EventMessageSource::SP);
            }
            dispatch_display_list_events(sp->task.data_ptr, 0);
            context->send_dl(&sp->task);
            {
                std::lock_guard lock(ev.message_mutex);
                detail::post_registered_locked(EventMessageSource::DP);
            }
            // Events already sent through the on_displaylist functions have left the list, so
            // these calls do not send them twice.
            dispatch_display_list_events(sp->task.data_ptr, 1);
            dispatch_display_list_events(sp->task.data_ptr, 2);
        } else if (std::holds_alternative<ScreenUpdateAction>(*action)) {
            std::optional<ViRegisters> registers;
            {
                std::lock_guard lock(ev.screen_mutex);
                // Takes the registers and marks the slot empty in one step; from here on the VI
                // Thread queues a new action.
                registers.swap(ev.pending_screen);
            }
            if (!registers) continue;
            // Stored before update_screen, so that get_vi_regs shows the new values during the
            // call.
            ev.renderer_registers = *registers;
            context->update_screen();
            display_refresh_rate.store(context->get_display_framerate());
            resolution_scale.store(context->get_resolution_scale());
        } else {
            renderer::GraphicsConfig requested = renderer::get_graphics_config();
            // When update_config returns false, applied keeps its old value, and the next request
            // is compared with the last accepted one.
            if (context->update_config(applied, requested)) applied = requested;
        }
    }
    // The renderer outlives the exit request until this is signalled, and join_event_threads waits
    // in its join until then.
    detail::graphics_shutdown_ready().wait();
    context->shutdown();
    context.reset();
}

// Runs tasks one at a time in the order submitted and posts the SP message after each. A task that
// cannot be run ends the process with status 1.
void task_thread_main(uint8_t* rdram, detail::LightweightSemaphore* ready) {
    set_native_thread_name("SP Task Thread");
    set_native_thread_priority(ThreadPriority::Normal);
    EventsContext& ev = events_context();
    ready->signal();
    for (;;) {
        std::optional<std::optional<OSTask>> item = ev.sp_tasks.wait_pop();
        // Closed at exit, or the null task of join_event_threads.
        if (!item || !item->has_value() || exit_requested()) break;
        const OSTask& task = **item;
        if (!rsp::run_task(rdram, &task)) {
            std::fprintf(stderr, "Failed to execute task type: %u\n", task.type);
            error_handling::quick_exit(__FILE__, __LINE__, "task_thread_func", 1);
        }
        // Locked after the task has run, so a long task does not delay retraces.
        std::lock_guard lock(ev.message_mutex);
        detail::post_registered_locked(EventMessageSource::SP);
    }
}

// Each pass sleeps until the next retrace, passes on the registers of the previous one, makes the
// next state current and posts the VI and AI messages. The times are computed from the start time
// instead of the last wake-up, so lateness does not add up.
void vi_thread_main(uint8_t* rdram) {
    set_native_thread_name("VI Thread");
    detail::use_precise_sleeps();
    set_native_thread_priority(ThreadPriority::Critical);
    EventsContext& ev = events_context();
    uint32_t remaining_retraces = 1;
    uint32_t idle_toggle = 0;
    uint32_t missing_mode_toggle = 0;
    const auto start = get_start();
    // Retraces per second: a speed multiplier of 2 gives 120.
    const uint64_t rate = 60ull * get_speed_multiplier();

    while (!exit_requested()) {
        uint64_t vis = total_vis.load();
        // Rounded up: at the tick's own time the count below must already have reached it, or
        // the tick would come round again at once.
        auto next = start + std::chrono::nanoseconds(static_cast<int64_t>((vis * 1'000'000'000 + rate - 1) / rate));
        auto now = clock::now();
        // A tick already due, or one 2 s or more ahead, happens at once.
        if (next < now || next - now >= std::chrono::seconds(2)) next = now;
        sleep_until(next);
        if (exit_requested()) break;
        retrace_lateness_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - next).count());

        // Missed retraces are not replayed: the count jumps to the present.
        auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count();
        // At rate 60, retrace 1 is due at 16,666,667 ns, where the division gives 1 and the count
        // becomes 2. One nanosecond earlier it would give 0 and repeat retrace 1. Waking at 50 ms
        // gives 3, so retrace 4 is next.
        total_vis.store(static_cast<uint64_t>(since) * rate / 1'000'000'000 + 1);

        // Read once, so that both locked sections of this pass agree on whether a game runs.
        const bool started = is_game_started();
        ViRegisters previous;
        {
            std::lock_guard lock(ev.message_mutex);
            if (!started) {
                give_dummy_mode(next_state(ev), idle_frame_buffers[idle_toggle]);
                idle_toggle ^= 1u;
            }
            previous = ev.vi_registers;
        }
        // The screen update carries the registers of the previous tick. While one still waits
        // for a slow display, it takes the newer registers instead of queueing another.
        bool queued;
        {
            std::lock_guard lock(ev.screen_mutex);
            queued = ev.pending_screen.has_value();
            // If the Gfx Thread has popped its action but not yet taken the registers, it finds
            // these newer ones.
            ev.pending_screen = previous;
        }
        if (!queued) ev.actions.push(ScreenUpdateAction{});

        {
            std::lock_guard lock(ev.message_mutex);
            VideoState& next_video = next_state(ev);
            if (!next_video.has_mode) {
                give_dummy_mode(next_video, idle_frame_buffers[missing_mode_toggle]);
                missing_mode_toggle ^= 1u;
            }
            ev.vi_registers = compute_registers(rdram, next_video);
            ev.current ^= 1u;
            // Starts the new next state as a copy, so a setter that changes one field leaves the
            // others as shown. Without it, settings would alternate between two older states.
            next_state(ev) = current_state(ev);

            if (started) {
                // With a retrace count of 2, a message goes out at every second retrace. A count
                // changed by osViSetEvent is used once the running countdown has ended.
                if (--remaining_retraces == 0) {
                    const VideoState& cur = current_state(ev);
                    enqueue_external_message_src(cur.event_queue, cur.event_message, false, EventMessageSource::VI);
                    remaining_retraces = cur.retrace_count;
                }
                // The AI message is paced by the retrace here, once per pass while a game runs.
                detail::post_registered_locked(EventMessageSource::AI);
            }
        }
        // Called with no lock held, so the callback may itself use the osVi functions.
        if (event_callbacks.vi_callback != nullptr) event_callbacks.vi_callback();
    }
}

}  // namespace

namespace events {
void set_callbacks(const callbacks_t& callbacks) { event_callbacks = callbacks; }
}  // namespace events

std::chrono::nanoseconds detail::last_retrace_lateness() {
    return std::chrono::nanoseconds(retrace_lateness_ns.load());
}

std::mutex& detail::event_message_mutex() { return events_context().message_mutex; }

detail::EventRegistration& detail::event_registration(EventMessageSource source) {
    return events_context().registrations[static_cast<uint32_t>(source)];
}

void detail::post_registered_locked(EventMessageSource source) {
    const EventRegistration& r = event_registration(source);
    enqueue_external_message_src(r.queue, r.message, false, source);
}

// Starts the VI Thread last, once a working renderer can take its screen updates. Both waits must
// finish before this returns or throws, because the threads signal semaphores on this stack.
void init_events(uint8_t* rdram, SDL_Window* window) {
    EventsContext& ev = events_context();
    ev.rdram = rdram;
    detail::LightweightSemaphore gfx_ready;
    detail::LightweightSemaphore task_ready;
    renderer_setup_result.store(0);
    ev.gfx_thread = std::thread(gfx_thread_main, rdram, &gfx_ready, window);
    ev.task_thread = std::thread(task_thread_main, rdram, &task_ready);
    gfx_ready.wait();
    task_ready.wait();

    int32_t result = renderer_setup_result.load();
    if (result != 0) {
        std::string api = renderer::get_graphics_api_name(static_cast<renderer::GraphicsApi>(renderer_chosen_api.load()));
        std::string message;
        switch (result) {
            case renderer::SetupDynamicLibrariesNotFound:
                message = "Failed to load dynamic libraries. Make sure the DLLs are next to the recomp executable.";
                break;
            case renderer::SetupApiNotSupported:
                message = api + " is not supported on this platform. Please select a different graphics API.";
                break;
            case renderer::SetupApiFailed:
                message = "Unable to initialize " + api + "." +
                          "\nPlease make sure your GPU drivers and your OS are up to date.";
                break;
            case renderer::SetupNoCompatibleDevice:
                message = "Unable to find compatible graphics device.\nPlease make sure your GPU drivers and your OS are "
                          "up to date.";
                break;
            // Other codes show no message box but still throw below.
            default: break;
        }
        if (!message.empty())
            error_handling::message_box(("An error has been encountered on startup: " + message).c_str());
        throw std::runtime_error("Failed to initialize the renderer");
    }
    ev.vi_thread = std::thread(vi_thread_main, rdram);
}

void join_event_threads() {
    // Only called at shutdown: make sure every event thread sees the exit flag.
    request_exit();
    EventsContext& ev = events_context();
    // joinable() skips a thread that was not started, such as the VI Thread after a failed
    // renderer setup.
    if (ev.gfx_thread.joinable()) ev.gfx_thread.join();
    if (ev.vi_thread.joinable()) ev.vi_thread.join();
    // Wakes a task thread still blocked on a queue that was not closed.
    ev.sp_tasks.push(std::nullopt);
    if (ev.task_thread.joinable()) ev.task_thread.join();
    detail::join_timer_thread();
}

void submit_rsp_task(uint8_t* rdram, int32_t task) {
    OSTask copy = read_task(rdram, static_cast<uint32_t>(task));
    EventsContext& ev = events_context();
    // Display lists share one queue with screen updates, so the renderer handles both in the order
    // they were queued.
    if (copy.type == M_GFXTASK) {
        ev.actions.push(SpTaskAction{copy});
    } else {
        ev.sp_tasks.push(copy);
    }
}

void trigger_config_action() { events_context().actions.push(UpdateConfigAction{}); }

namespace renderer {
// Points into the context, which lives as long as the process; the values change on the Gfx Thread
// with each screen update.
uint32_t* get_vi_regs() { return events_context().renderer_registers.data(); }
}  // namespace renderer

// Reads just the control word now. The retrace reads the rest of the record again each time, so
// the record must stay intact while the mode is in use. Setting a mode also discards control bits
// changed by osViSetSpecialFeatures.
void osViSetMode(uint8_t* rdram, int32_t mode) {
    uint32_t control = guest::load_u32(rdram, guest::field(mode, vm::control));
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    VideoState& next = next_state(ev);
    next.has_mode = true;
    next.dummy = false;
    next.mode = static_cast<uint32_t>(mode);
    next.control = control;
}

// Takes effect at the next retrace; a second call before then replaces the first. The registers
// reach the renderer one retrace later still.
void osViSwapBuffer(uint8_t*, int32_t frame_buffer) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    next_state(ev).frame_buffer = static_cast<uint32_t>(frame_buffer);
}

void osViSetEvent(uint8_t*, int32_t queue, int32_t message, uint32_t retrace_count) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    VideoState& next = next_state(ev);
    next.event_queue = queue;
    next.event_message = message;
    next.retrace_count = retrace_count;
}

void osViBlack(uint8_t active) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    VideoState& next = next_state(ev);
    next.flags = active ? (next.flags | flag_black) : (next.flags & ~flag_black);
}

void osViRepeatLine(uint8_t active) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    VideoState& next = next_state(ev);
    next.flags = active ? (next.flags | flag_repeat_line) : (next.flags & ~flag_repeat_line);
}

// Works on pairs of on and off bits in rising order, so the later bit wins if both are given. From
// control 0x311E, features 0x42 clear 0x08 and 0x300 and set 0x10000, giving 0x13016. Features
// 0x80 then give 0x3116.
void osViSetSpecialFeatures(uint32_t features) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    VideoState& next = next_state(ev);
    uint32_t c = next.control;
    if (features & 0x01) c |= 0x08;
    if (features & 0x02) c &= ~0x08u;
    if (features & 0x04) c |= 0x04;
    if (features & 0x08) c &= ~0x04u;
    if (features & 0x10) c |= 0x10;
    if (features & 0x20) c &= ~0x10u;
    if (features & 0x40) {
        c &= ~0x300u;
        c |= 0x10000;
    }
    if (features & 0x80) {
        c &= ~0x10000u;
        // The bits cleared by 0x40 are no longer in control, so they come from the mode again.
        c |= read_mode(ev.rdram, next).control & 0x300u;
    }
    next.control = c;
}

uint32_t osViGetNextFramebuffer() {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    return next_state(ev).frame_buffer;
}

uint32_t osViGetCurrentFramebuffer() {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.message_mutex);
    return current_state(ev).frame_buffer;
}

// Scale requests have no effect; both scales come from the mode.
void osViSetXScale(float) {}
void osViSetYScale(float) {}

// Strips the segment bits from the two directly mapped ranges: 0x80700000 and 0xA0700000 both
// become 0x00700000. Other addresses pass unchanged.
uint32_t osVirtualToPhysical(uint32_t address) {
    if (address >= 0x80000000u && address <= 0xBFFFFFFFu) return address & 0x1FFFFFFFu;
    return address;
}

uint64_t get_total_vis() { return total_vis.load(); }

// Tests for a changed count instead of the next number, since the count may skip retraces. Also
// returns on exit, when no further retrace may come.
void wait_one_frame() {
    uint64_t seen = total_vis.load();
    while (total_vis.load() == seen && !exit_requested()) std::this_thread::sleep_for(std::chrono::microseconds(500));
}

uint32_t get_display_refresh_rate() { return display_refresh_rate.load(); }
float get_resolution_scale() { return resolution_scale.load(); }

// In display mode this is the rate the renderer last reported, or 60 before the first screen
// update.
uint32_t get_target_framerate(uint32_t game_rate) {
    renderer::GraphicsConfig config = renderer::get_graphics_config();
    switch (config.refresh_rate_mode()) {
        case renderer::RefreshRateDisplay: return get_display_refresh_rate();
        case renderer::RefreshRateManual: return static_cast<uint32_t>(config.manual_refresh_rate());
        default: return game_rate;
    }
}

// The address must equal the task's data_ptr for a match. An event queued after its stage has
// passed stays in the list until that address comes round again or reset_events clears it.
void osExQueueDisplaylistEvent(int32_t queue, int32_t message, uint32_t display_list, uint32_t kind) {
    EventsContext& ev = events_context();
    std::lock_guard lock(ev.display_list_mutex);
    ev.display_list_events.push_back({queue, message, display_list, kind});
}

namespace extensions {
void on_displaylist_submitted(uint32_t display_list) { dispatch_display_list_events(display_list, 0); }
void on_displaylist_parsed(uint32_t display_list) { dispatch_display_list_events(display_list, 1); }
void on_displaylist_completed(uint32_t display_list) { dispatch_display_list_events(display_list, 2); }
}  // namespace extensions

// Ends the queue waits of the Gfx and task threads. The VI Thread waits on no queue and tests the
// exit flag around its sleep.
void detail::wake_events_for_exit() {
    EventsContext& ev = events_context();
    ev.actions.close();
    ev.sp_tasks.close();
}

void detail::reset_events() {
    EventsContext& ev = events_context();
    // Emptied before reopening, so work left from the last run does not reach the next one.
    ev.actions.clear();
    ev.actions.reopen();
    {
        std::lock_guard lock(ev.screen_mutex);
        // Must go together with the actions: a leftover value would make the VI Thread believe an
        // update is still queued, and it would not push another.
        ev.pending_screen.reset();
    }
    ev.sp_tasks.clear();
    ev.sp_tasks.reopen();
    std::lock_guard lock(ev.message_mutex);
    ev.current = 0;
    ev.states[0] = VideoState{};
    ev.states[1] = VideoState{};
    ev.vi_registers = {};
    ev.renderer_registers = {};
    for (auto& r : ev.registrations) r = {};
    {
        std::lock_guard dl_lock(ev.display_list_mutex);
        ev.display_list_events.clear();
    }
    // From 0, the first retrace of the next run is due at its start time.
    total_vis.store(0);
    renderer_setup_result.store(0);
    display_refresh_rate.store(60);
    resolution_scale.store(1.0f);
}

}  // namespace n64os

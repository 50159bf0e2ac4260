// What every frame loop of the main thread shares: its slot, its queue and its frame word (the
// graphics tasks in flight), the drain before a change of views, the start of a frame's
// display list and the submission of its task, and the object-list pass.
#ifndef GAME_FRAME_LOOP_H
#define GAME_FRAME_LOOP_H

#include "game/kit/call.h"
#include "game/kit/guest.h"

namespace game {

class MainThread {
public:
    // `control` is the thread's ThreadControl; `received` a guest word the receives fill.
    MainThread(uint8_t* rdram, recomp_context* ctx, GuestAddr control, GuestAddr received);

    uint32_t slot() const { return slot_; }
    GuestAddr control() const { return control_; }

    // Blocks for the next message; its type, or 0 for a message that names no record.
    int16_t receive();
    // Posts to the thread's own queue without waiting; false when the queue is full.
    bool post(GuestAddr message);
    void empty_queue();
    void reset_timing();
    void reset_clients();
    void read_controllers();
    void clear_control_word();

    uint32_t tasks_in_flight() const { return frame_word_; }
    void clear_tasks() { frame_word_ = 0u; }
    void task_queued() { frame_word_ += 1u; }
    // One task done: the frame step follows the retraces; the count never goes below 0.
    void task_done();
    // Receives until no task is in flight, counting task replies down; other messages drop.
    void drain();

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    GuestAddr control_;
    GuestAddr received_;
    uint32_t slot_;
    Ref<uint32_t> frame_word_;
};

// The frame's start: draw lists and matrix pool reset, the display list started with the
// projection words, near and far handed to the depth ranking.
void begin_frame_list(uint8_t* rdram, recomp_context* ctx);
// Full sync and the graphics task; false when the scheduler refused it (no reply will come).
bool submit_frame_list(uint8_t* rdram, recomp_context* ctx);
// Every object of the object list placed and added to the draw lists.
void draw_object_list(uint8_t* rdram, recomp_context* ctx);
void draw_object(uint8_t* rdram, recomp_context* ctx, GuestAddr object);
void render_draw_lists(uint8_t* rdram, recomp_context* ctx);
// The draw-list render and the carried object, in the order GameStateFlags 0x0100 asks.
void render_with_carried_object(uint8_t* rdram, recomp_context* ctx);
// The end of a mode loop's frame: the object list, the render with the carried object, the
// resident pass, the second preamble and render, the task, the pads, the flip and the area
// BGM; whether the task was queued.
bool finish_mode_frame(uint8_t* rdram, recomp_context* ctx, MainThread& t);
// osGetTime into RetraceTime.
void stamp_retrace_time(uint8_t* rdram, recomp_context* ctx);

}  // namespace game

#endif

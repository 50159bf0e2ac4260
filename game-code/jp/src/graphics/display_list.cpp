#include "game/graphics/display_list.h"

#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"

using namespace game;

namespace {

// Host-side, like the scratch size: guest memory has no word for it.
bool refused = false;

// The buffer a frame-list cursor writes into. A cursor parked at the end of the second buffer
// belongs to it (full); one at the end of the first is the start of the second, which the
// refusal covers while it holds.
GuestAddr frame_buffer_of(GuestAddr cursor) {
    if (cursor == kDisplayListBufferB + kDisplayListBufferSize) return kDisplayListBufferB;
    return display_list_buffer_of(cursor);
}

}  // namespace

bool game::frame_list_refused() { return refused; }
void game::refuse_frame_list() { refused = true; }
void game::start_frame_list() { refused = false; }

DisplayList::DisplayList(uint8_t* rdram, GuestAddr cursor_word)
    : rdram_(rdram), cursor_word_(cursor_word), start_(load<uint32_t>(rdram, cursor_word)), cursor_(start_) {
    const GuestAddr buffer = frame_buffer_of(cursor_);
    end_ = buffer == 0 ? 0 : buffer + kDisplayListBufferSize;
    // The frame is already lost: nothing more goes into either buffer.
    if (buffer != 0 && refused) failed_ = true;
}

void DisplayList::add(uint32_t w0, uint32_t w1) {
    if (failed_) return;
    if (end_ != 0 && refused) return overflow();
    if (end_ != 0 && (cursor_ < end_ ? end_ - cursor_ : 0) < 8) return overflow();
    // A list outside the frame buffers has no end to check; its cursor must still name memory
    // (the word holding it is game data, which can be overwritten).
    if (end_ == 0 && !recomp::guest::is_valid_range(cursor_, 8)) return overflow();
    store<uint32_t>(rdram_, cursor_, w0);
    store<uint32_t>(rdram_, cursor_ + 4, w1);
    cursor_ += 8;
}

void DisplayList::overflow() {
    if (failed_) return;
    failed_ = true;
    if (end_ != 0) {
        if (!refused) warn("display list: frame buffer full at 0x%08X, frame dropped", cursor_);
        refused = true;
        cursor_ = end_;
    } else {
        warn("display list at 0x%08X: commands dropped", start_);
        cursor_ = start_;
    }
}

void DisplayList::finish() {
    if (finished_) return;
    finished_ = true;
    store<uint32_t>(rdram_, cursor_word_, cursor_);
}

void game::store_vertex(uint8_t* rdram, GuestAddr at, const Vertex& v) {
    store<int16_t>(rdram, at + 0, v.x);
    store<int16_t>(rdram, at + 2, v.y);
    store<int16_t>(rdram, at + 4, v.z);
    store<uint16_t>(rdram, at + 6, 0);
    store<int16_t>(rdram, at + 8, v.s);
    store<int16_t>(rdram, at + 10, v.t);
    store<uint8_t>(rdram, at + 12, v.r);
    store<uint8_t>(rdram, at + 13, v.g);
    store<uint8_t>(rdram, at + 14, v.b);
    store<uint8_t>(rdram, at + 15, v.a);
}

VertexScratch::VertexScratch(uint8_t* rdram)
    : rdram_(rdram), cursor_(FrameScratchCursor(rdram)), end_(frame_scratch_end(rdram, cursor_)) {}

VertexScratch::~VertexScratch() { FrameScratchCursor(rdram_) = cursor_; }

GuestAddr VertexScratch::take(uint32_t count) {
    const uint32_t bytes = 16 * count;
    if (cursor_ == 0) return 0;
    // Without a known block (scratch set up by other means) the vertices must still be memory.
    const bool fits = end_ != 0 ? cursor_ <= end_ && end_ - cursor_ >= bytes
                                : recomp::guest::is_valid_range(cursor_, bytes);
    if (!fits) return 0;
    const GuestAddr at = cursor_;
    cursor_ += bytes;
    return at;
}

MatrixScope::MatrixScope(uint8_t* rdram, recomp_context* ctx, Start start) : rdram_(rdram), ctx_(ctx) {
    pushed_ = call(start == Start::Copy ? MtxUtil_PushCopy : MtxUtil_PushIdentity, rdram, ctx) != -1;
    if (pushed_) return;
    const View<MtxF> top(rdram, MatrixStackCurrent(rdram));
    for (uint32_t i = 0; i < 16; ++i) saved_[i] = top[MtxF::word(i)];
    if (start == Start::Identity) call(MtxUtil_Identity, rdram, ctx, {0u});
}

MatrixScope::~MatrixScope() {
    if (pushed_) {
        call(MtxUtil_Pop, rdram_, ctx_);
        return;
    }
    const View<MtxF> top(rdram_, MatrixStackCurrent(rdram_));
    for (uint32_t i = 0; i < 16; ++i) top[MtxF::word(i)] = saved_[i];
}

// The debug menu's own frame loop: the item list (or the page an item started) drawn as text
// into one of two 256 x 240 images, alternating by frame buffer so the image the previous
// frame's task may still read is never redrawn; the card turn in and out; the area-view
// reload the area view page asks for; and the way back to the caller with the chosen area.
#include "game/debug/debug_menu.h"

#include <set>

#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_views.h"
#include "game/loops/frame_loop.h"
#include "game/loops/game_state.h"
#include "game/loops/main_loop.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "game/world/frame_services.h"

using namespace game;
namespace dm = game::debug_menu;

namespace game {

namespace {
// More items than a screen of rows can show: a table without its end record.
constexpr uint32_t kMaxDebugItems = 256;
}  // namespace

// `called` tells a handler that returned 0 from one that was never run. run_page needs the
// difference, because 0 keeps a page open while a page that cannot be called must be closed.
int32_t call_debug_function(uint8_t* rdram, recomp_context* ctx, GuestAddr function, GuestAddr item, int32_t a1, bool& called) {
    called = false;
    if (function == 0) return 0;
    recomp_func_t* f = find_function(function);
    if (f == nullptr) {
        static std::set<GuestAddr> warned;
        // The insert succeeds once per function address, so an item drawn every frame warns only
        // the first time.
        if (warned.insert(function).second) {
            warn("debug menu: item 0x%08X names 0x%08X, which is no translated function; skipped", item, function);
        }
        return 0;
    }
    called = true;
    return call(f, rdram, ctx, {item, a1});
}

// Draws each record and runs the handler of each selectable one, not just the one under the
// cursor, so that all values stay on screen. Returns the item under the cursor if its handler gave
// a nonzero result and `starts` is set, otherwise 0. The cursor counts selectable items only, not
// records.
GuestAddr show_debug_list(uint8_t* rdram, recomp_context* ctx, GuestAddr table, const DebugListFormats& formats, int32_t& cursor,
                          bool starts) {
    GuestAddr started_item = 0;
    int32_t selectable = 0, row_counter = 0;
    for (GuestAddr a = table;; a += DebugMenuItem::kSize) {
        // The whole record must fit below kRamEnd before its marker is read; the second test stops
        // a table with no end record after 256 items.
        if (a + DebugMenuItem::kSize > kRamEnd || a - table >= kMaxDebugItems * DebugMenuItem::kSize) {
            static std::set<GuestAddr> warned;
            if (warned.insert(table).second) warn("debug menu: the table at 0x%08X has no end record; cut at %u items", table, kMaxDebugItems);
            break;
        }
        const View<DebugMenuItem> item(rdram, a);
        if (item[DebugMenuItem::marker] == kDebugTableEnd) break;
        const int32_t row = item[DebugMenuItem::row];
        // A fixed row also resets the running counter: a record on row 5 followed by two next-row
        // records puts them on rows 6 and 7.
        if (row == kDebugNextRow) {
            call(func_8008EAA8, rdram, ctx, {item[DebugMenuItem::column].get(), row_counter});
            row_counter = wrap_add(row_counter, 1);
        } else {
            call(func_8008EAA8, rdram, ctx, {item[DebugMenuItem::column].get(), row});
            row_counter = wrap_add(row, 1);
        }
        if (item[DebugMenuItem::selectable] == 0) {
            call(func_8008ECE4, rdram, ctx, {formats.label, item[DebugMenuItem::label].get()});
            continue;
        }
        const bool under = selectable == cursor;
        // The label goes out before the handler runs, so that the handler's own text follows it.
        call(func_8008ECE4, rdram, ctx, {under ? formats.cursor : formats.selectable, item[DebugMenuItem::label].get()});
        bool called = false;
        const int32_t v = call_debug_function(rdram, ctx, item[DebugMenuItem::handler], a, under ? 0 : -1, called);
        if (under && called && v != 0 && starts) started_item = a;
        ++selectable;
    }
    const uint16_t repeat = LatchedPad0Repeat(rdram);
    if ((repeat & ButtonMask_DUp(rdram)) != 0) cursor = wrap_sub(cursor, 1);
    if ((repeat & ButtonMask_DDown(rdram)) != 0) cursor = wrap_add(cursor, 1);
    // The cursor wraps at both ends: with 5 selectable items, up from 0 gives -1 and then 4, and
    // down from 4 gives 5 and then 0. The move comes after drawing, so it shows on the next pass.
    if (cursor < 0) cursor = selectable - 1;
    if (cursor >= selectable) cursor = 0;
    return started_item;
}

}  // namespace game

namespace {

using Object = View<GfxObject>;

constexpr uint32_t kFlat = 0x8, kTurned = 0x10;
constexpr int32_t kFrameTimeRow = 18;

struct MenuFrame {
    static constexpr uint32_t kSize = 0x10;
    static constexpr uint32_t received = 0x0;
};

// Clearing happens before setting, so a bit named in both masks ends up set.
void set_flags(const Object& o, uint32_t clear, uint32_t set) { o[GfxObject::flags] = (o[GfxObject::flags] & ~clear) | set; }

void rotate_by(uint8_t* rdram, recomp_context* ctx, const Object& o) {
    // The order Z, Y, X matters, because matrix rotations about different axes do not commute.
    call(MtxUtil_RotateZ, rdram, ctx, {o[GfxObject::rot(2)].get()});
    call(MtxUtil_RotateY, rdram, ctx, {o[GfxObject::rot(1)].get()});
    call(MtxUtil_RotateX, rdram, ctx, {o[GfxObject::rot(0)].get()});
}

// One object lives for one visit to the menu: run() calls enter(), serves thread messages until
// done_ is set, then calls leave(). The images and palette are owned through fields of the guest
// layer object, not by a destructor, so a successful enter() must be paired with leave().
class DebugMenu {
public:
    DebugMenu(uint8_t* rdram, recomp_context* ctx, GuestAddr control)
        : rdram_(rdram), ctx_(ctx), frame_(ctx, MenuFrame::kSize), t_(rdram, ctx, control, frame_.addr(MenuFrame::received)),
          layer_(DebugLayer(rdram)), card_(LayerObjects(rdram, dm::kCardObject)) {}

    void run();

private:
    // The flag is read afresh on each call. Its value must stay the same between enter() and
    // leave(), since both use it to choose matching steps.
    bool status_case() const { return (GameStateFlags(rdram_) & game_flag::kStatusScreen) != 0; }
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram_, ctx_, args); }
    bool enter();
    void leave();
    void frame();
    void run_page();
    void show_list();
    void turn();
    void place();
    void task_reply();
    void reload_view();
    void drain_and_reset() {
        t_.drain();
        t_.reset_timing();
        t_.reset_clients();
    }
    // Writes 16-bit palette entry 1. func_8001C1F4 fills the images with byte 1, so this one entry
    // recolours the whole background without touching a pixel.
    void ground(uint16_t colour) { store<uint16_t>(rdram_, layer_[GfxObject::palette] + 2, colour); }
    void clear_images() { fn(func_8001C1F4, {layer_.addr()}); }

    uint8_t* rdram_;
    recomp_context* ctx_;
    // Must stay declared ahead of t_, which is constructed with an address inside this frame.
    StackFrame frame_;
    MainThread t_;
    Object layer_, card_;
    int32_t cursor_ = 0;
    GuestAddr page_ = 0, page_item_ = 0;
    float angle_ = dm::kShownAngle;
    bool leaving_ = false, done_ = false;
    uint16_t saved_colour_ = 0;
};

bool DebugMenu::enter() {
    const GuestAddr a = heap_alloc(rdram_, ctx_, kDebugImageBytes), b = heap_alloc(rdram_, ctx_, kDebugImageBytes),
                    palette = heap_alloc(rdram_, ctx_, kDebugPaletteBytes);
    // One failed allocation abandons the menu: the blocks are handed back in reverse order, and
    // the mode word gets the same 1 as on a normal exit. run() then returns without calling
    // leave(), so nothing else may have been changed by this point.
    if (a == 0 || b == 0 || palette == 0) {
        warn("debug menu: no heap for its two %u-byte images and its palette; not opened", kDebugImageBytes);
        heap_release(rdram_, ctx_, palette);
        heap_release(rdram_, ctx_, b);
        heap_release(rdram_, ctx_, a);
        View<ThreadControl>(rdram_, t_.control())[ThreadControl::mode_word] = 1u;
        return false;
    }
    if (status_case()) {
        card_[GfxObject::scale(0)] = 1.0f;
        card_[GfxObject::scale(1)] = 1.0f;
        set_flags(card_, kFlat, 0x810);
        for (uint32_t axis = 0; axis < 3; ++axis) card_[GfxObject::rot(axis)] = 0.0f;
    }
    for (uint32_t i = 0; i < DebugViewObjects.kCount; ++i) fn(func_80099E2C, {DebugViewObjects.at(i)});
    fn(func_800A6670, {0u, DebugViewObjects.at(0)});
    fn(func_800A6670, {4u, DebugViewObjects.at(4)});

    fn(func_80099E2C, {layer_.addr()});
    layer_[GfxObject::flags] = kDebugLayerFlags;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        layer_[GfxObject::pos(axis)] = 0.0f;
        layer_[GfxObject::rot(axis)] = 0.0f;
    }
    layer_[GfxObject::origin_x] = 0;
    layer_[GfxObject::origin_y] = 0;
    layer_[GfxObject::scale(0)] = 1.0f;
    layer_[GfxObject::scale(1)] = 1.0f;
    layer_[GfxObject::size_w] = static_cast<int16_t>(kDebugWidth);
    layer_[GfxObject::size_h] = static_cast<int16_t>(kDebugHeight);
    layer_[GfxObject::anchor] = uint16_t{4};
    layer_[GfxObject::kind] = int16_t{1};
    layer_[GfxObject::alpha] = int16_t{255};
    layer_[kDebugImageA] = a;
    layer_[kDebugImageB] = b;
    layer_[GfxObject::palette] = palette;
    fn(func_80090A38, {palette, 256u});

    // The first text palette entry is borrowed for the menu; leave() puts this saved value back.
    saved_colour_ = TextPalette(rdram_, 0);
    TextPalette(rdram_, 0) = dm::kTextZero;
    // This needs the image addresses and the size already stored in the layer, because
    // func_8001C1F4 reads them from there.
    clear_images();
    leaving_ = done_ = false;
    angle_ = status_case() ? dm::kOpeningAngle : dm::kShownAngle;
    // The selection starts from the current area. Outside the status screen leave() copies it
    // back; from the status screen the choice is left in AreaSelectId.
    AreaSelectId.copy_from(rdram_, CurrentAreaId);
    page_ = page_item_ = 0;
    if (!status_case()) {
        t_.reset_timing();
        t_.reset_clients();
    }
    return true;
}

void DebugMenu::leave() {
    // Outside the status screen, the drain comes before the images and palette are released
    // further down.
    if (!status_case()) drain_and_reset();
    fn(func_800A6670, {0u, DebugViewObjects.at(0)});
    fn(func_800A6670, {4u, DebugViewObjects.at(4)});
    fn(func_80005460);
    fn(func_800A6670, {0u, LayerObjects.at(0)});
    fn(func_800A6670, {4u, LayerObjects.at(4)});
    heap_release(rdram_, ctx_, layer_[GfxObject::palette]);
    heap_release(rdram_, ctx_, layer_[kDebugImageB]);
    heap_release(rdram_, ctx_, layer_[kDebugImageA]);
    // The addresses are zeroed so that the layer does not keep pointing at released heap;
    // func_8001C1F4 refuses a layer whose image addresses are zero.
    layer_[GfxObject::palette] = 0u;
    layer_[kDebugImageA] = 0u;
    layer_[kDebugImageB] = 0u;
    layer_[GfxObject::texture] = 0u;
    TextPalette(rdram_, 0) = saved_colour_;
    if (!status_case()) CurrentAreaId.copy_from(rdram_, AreaSelectId);
}

void DebugMenu::run_page() {
    ground(dm::kPageGround);
    bool called = false;
    const int32_t v = call_debug_function(rdram_, ctx_, page_, page_item_, 0, called);
    // A negative result ends the page, as does a page function that could not be run. The list
    // returns on the next frame.
    if (!called || v < 0) {
        page_ = page_item_ = 0;
        clear_images();
    }
    // show_list() sets this to 0 when a page starts, so the page function sees 0 on its first
    // call; from here on it is at least 1.
    if (DebugPageFrames(rdram_) == 0) DebugPageFrames(rdram_) = 1;
    call(func_8008EAA8, rdram_, ctx_, {0, kFrameTimeRow});
    const float divisor = DebugFrameTimeDivisor(rdram_);
    const int32_t time = trunc_w_saturate(static_cast<float>(static_cast<int32_t>(FlipInterval(rdram_).get())) / divisor);
    // The bits of the double are split into two words for the printer: a step of 1.0 becomes
    // 0x3FF00000 and 0.
    const uint64_t step = std::bit_cast<uint64_t>(static_cast<double>(FrameStep(rdram_).get()));
    // The double goes in the aligned register pair after the integer, high word first.
    fn(func_8008ECE4, {kDebugFrameTimeFormat, time, static_cast<uint32_t>(step >> 32), static_cast<uint32_t>(step)});
}

void DebugMenu::show_list() {
    ground(dm::kListGround);
    const GuestAddr started = show_debug_list(rdram_, ctx_, DebugMenuTable, kMainListFormats, cursor_, true);
    if (started == 0) return;
    page_item_ = started;
    page_ = View<DebugMenuItem>(rdram_, started)[DebugMenuItem::page];
    DebugPageFrames(rdram_) = 0;
    // An item may ask to start without naming a page. Then both fields stay 0 and the list simply
    // carries on.
    if (page_ == 0) page_item_ = 0;
    clear_images();
}

void DebugMenu::turn() {
    // The flags follow the angle as it was before this frame's step, while place() uses the angle
    // after it.
    const bool flat = angle_ == 0.0f || angle_ == dm::kShownAngle;
    if (flat) {
        set_flags(layer_, kTurned, kFlat);
    } else {
        set_flags(layer_, kFlat, kTurned);
        if (status_case()) set_flags(card_, kFlat, kTurned);
    }
    if (leaving_) {
        // Leaving turns onward from kShownAngle up to 360 and then drops to exactly 0, the value
        // task_reply() waits for.
        angle_ = angle_ >= dm::kShownAngle && angle_ < 360.0f ? angle_ + dm::kTurnStep : 0.0f;
    } else {
        // A step that overshoots kShownAngle is set back to it on the next frame, so the exact
        // comparisons with that angle hold in the end.
        angle_ = angle_ < dm::kShownAngle ? angle_ + dm::kTurnStep : dm::kShownAngle;
    }
}

void DebugMenu::place() {
    if (status_case()) {
        card_[GfxObject::rot(0)] = angle_;
        fn(MtxUtil_PushIdentity);
        fn(func_8009A14C, {card_.addr()});
        rotate_by(rdram_, ctx_, card_);
        fn(func_800997D8, {card_.addr()});
        // The card's rotation is wiped from the matrix here, so the layer below starts from
        // identity and not from the card's turn.
        fn(MtxUtil_Identity, {0u});
    } else {
        // One matrix pushed in either case, so the pop below is always the menu's own.
        fn(MtxUtil_PushIdentity);
    }
    // The layer is offset by kShownAngle from the card, so it has no rotation exactly when the
    // angle reaches that value.
    layer_[GfxObject::rot(0)] = angle_ - dm::kShownAngle;
    fn(func_8009A14C, {layer_.addr()});
    rotate_by(rdram_, ctx_, layer_);
    fn(func_800997D8, {layer_.addr()});
    fn(MtxUtil_Pop);
}

void DebugMenu::frame() {
    begin_frame_list(rdram_, ctx_);
    fn(func_80032604);
    const GuestAddr image = FrameBufferIndex(rdram_) != 0 ? layer_[kDebugImageA] : layer_[kDebugImageB];
    layer_[GfxObject::texture] = image;
    fn(func_80096474);
    fn(Sys_SwapFrameBuffer, {image});
    fn(func_8008EC8C, {static_cast<float>(kDebugWidth), static_cast<float>(kDebugHeight)});
    fn(func_8008ECAC, {static_cast<float>(kDebugWidth), static_cast<float>(kDebugHeight)});
    TextAltColorIndex(rdram_) = 1;
    TextColorIndex(rdram_) = 255;
    TextFlags(rdram_) = static_cast<uint16_t>((TextFlags(rdram_) & ~0xE8u) | 0x600u);
    // Either the page or the list runs in a frame, never both; a page chosen in the list therefore
    // first runs on the next frame.
    if (page_ != 0) {
        run_page();
    } else {
        show_list();
    }
    fn(func_800967D8);
    turn();
    place();
    render_draw_lists(rdram_, ctx_);
    const bool queued = submit_frame_list(rdram_, ctx_);
    t_.read_controllers();
    fn(func_80099450);
    // Only a list that was really submitted is counted, since each count is answered by a
    // task-done message and run() holds frames back by that count.
    if (queued) t_.task_queued();
}

void DebugMenu::task_reply() {
    t_.task_done();
    // L is accepted only from the list and only when the menu is fully turned in, so it does
    // nothing inside a page or during a turn.
    if ((LatchedPad0Pressed(rdram_) & ButtonMask_L(rdram_)) != 0 && page_ == 0 && !leaving_ && angle_ == dm::kShownAngle) {
        leaving_ = true;
        // The first step is taken at once. Otherwise the angle would still equal kShownAngle and
        // the test just below would end the menu before it had turned out.
        angle_ += dm::kTurnStep;
    }
    if (leaving_ && (angle_ == 0.0f || angle_ == dm::kShownAngle)) {
        if (status_case()) {
            set_flags(card_, kTurned, kFlat);
            for (uint32_t axis = 0; axis < 3; ++axis) card_[GfxObject::rot(axis)] = 0.0f;
        }
        done_ = true;
        View<ThreadControl>(rdram_, t_.control())[ThreadControl::mode_word] = 1u;
    }
}

void DebugMenu::reload_view() {
    drain_and_reset();
    fn(func_80005460);
    // The first two page variables are the arguments of the reload, so the page must have set them
    // before a mode change message arrives.
    fn(func_80005124, {DebugPageVars(rdram_, 0).get(), DebugPageVars(rdram_, 1).get()});
    t_.clear_tasks();
    t_.empty_queue();
    t_.reset_timing();
}

void DebugMenu::run() {
    if (!enter()) return;
    while (!done_) {
        switch (t_.receive()) {
            case kMsgRetrace:
                // A retrace draws only with at most one task in flight. A new frame thus makes it
                // two at most, matching the two images.
                if (t_.tasks_in_flight() <= 1) frame();
                break;
            case kMsgTaskDone:
                task_reply();
                break;
            case kMsgPreNmi:
                fn(func_800029BC);
                break;
            case kMsgModeChange:
                reload_view();
                break;
            default:
                break;
        }
    }
    leave();
}

}  // namespace

extern "C" {

void func_8001AFA0(uint8_t* rdram, recomp_context* ctx) { DebugMenu(rdram, ctx, a0(ctx)).run(); }

void func_8001C1F4(uint8_t* rdram, recomp_context* ctx) {
    const Object layer(rdram, a0(ctx));
    const GuestAddr a = layer[kDebugImageA], b = layer[kDebugImageB];
    const int32_t w = layer[GfxObject::size_w], h = layer[GfxObject::size_h];
    // One byte per pixel: 256 x 240 gives 61440 bytes. A width or height of zero or less counts as
    // no bytes, which avoids a huge unsigned product.
    const uint32_t bytes = w > 0 && h > 0 ? static_cast<uint32_t>(w) * static_cast<uint32_t>(h) : 0u;
    if (a == 0 || b == 0 || bytes > kDebugImageBytes) {
        warn("debug menu: layer 0x%08X has no images of %d x %d to clear", layer.addr(), w, h);
        return;
    }
    uint32_t i = 0;
    for (; i + 4 <= bytes; i += 4) store<uint32_t>(rdram, a + i, 0x01010101u);
    // Finishes what does not fill a word: 10 bytes would be two words and then two single bytes.
    for (; i < bytes; ++i) store<uint8_t>(rdram, a + i, 1);
    // The second image is a copy of the first over the full kDebugImageBytes, even if the layer's
    // size covers less.
    call(SysMem_Copy8, rdram, ctx, {b, a, kDebugImageBytes});
}

}  // extern "C"

/*
 * Runs a screen that takes over the calling thread until it is closed, as either an overview of
 * screen objects or an inspector for editing character parameters. run saves the clip rectangle,
 * sets up one of the two, then handles messages: a retrace builds a frame, and a finished task
 * lets the inspector check its closing buttons. Both handlers end the screen by setting finished_,
 * upon which leave undoes the setup. The inspector's text is drawn by func_800062C0 into a pixel
 * block that belongs to a sprite shown with the swinging panel.
 */
#include "game/loops/status_screen.h"

#include <algorithm>
#include <cmath>

#include "game/loops/area_views.h"
#include "game/system/controller.h"
#include "game/loops/frame_loop.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/loops/main_loop.h"
#include "game/debug/debug_menu.h"
#include "game/menus/info_overlay.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_state.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "game/world/frame_services.h"

using namespace game;

namespace {

constexpr GuestAddr kLayerObjectsGroup0 = 0x801A7340u, kLayerObjectsGroup1 = 0x801A78C0u;
constexpr uint32_t kPixelBytes = kInspectorWidth * kInspectorHeight;  // 45,056
constexpr float kSwingStep = 3.0f;
// swing moves the panel only while kSettled is clear. The literal 0x48 used further down contains
// kSettled.
constexpr uint32_t kSettled = 0x08, kSwinging = 0x10;
constexpr int16_t kParamMax = 999;

// Layout of the guest stack frame. The first 0x10 bytes stay unused here, as the MIPS calling
// convention lets a callee store its four register arguments there; the received message and the
// text sprite follow.
struct StatusFrame {
    static constexpr uint32_t kSize = 0x10 + 8 + GfxObject::kSize;
    static constexpr uint32_t received = 0x10;
    static constexpr uint32_t sprite = 0x18;
};

using Object = View<GfxObject>;

void set_clip_rect(uint8_t* rdram, GuestAddr from, GuestAddr to) {
    for (uint32_t i = 0; i < 4; ++i) store<float>(rdram, to + 4 * i, load<float>(rdram, from + 4 * i));
}

class StatusScreen {
public:
    StatusScreen(uint8_t* rdram, recomp_context* ctx, GuestAddr control)
        : rdram_(rdram), ctx_(ctx), frame_(ctx, StatusFrame::kSize), t_(rdram, ctx, control, frame_.addr(StatusFrame::received)),
          panel_(rdram, InspectorPanel), sprite_(rdram, frame_.addr(StatusFrame::sprite)),
          inspector_((GameStateFlags(rdram) & game_flag::kInspector) != 0) {}

    void run();

private:
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram_, ctx_, args); }
    bool enter_inspector();
    void enter_overview();
    void leave();
    void abandon_inspector();
    void frame();
    void inspector_input();
    void swing();
    void scale_both(float scale) {
        for (const Object* o : {&panel_, &sprite_}) {
            (*o)[GfxObject::scale(0)] = scale;
            (*o)[GfxObject::scale(1)] = scale;
        }
    }
    void task_reply();
    void redraw() { fn(func_800062C0, {sprite_.addr(), selected_}); }

    uint8_t* rdram_;
    recomp_context* ctx_;
    // Must stay declared ahead of t_ and sprite_: members are initialised in declaration order,
    // and both take addresses inside this frame. The sprite therefore exists only as long as this
    // object does.
    StackFrame frame_;
    MainThread t_;
    Object panel_, sprite_;
    // Read from the game flags once, at construction, so leave still knows which kind of screen to
    // undo whatever happens to the flag meanwhile.
    bool inspector_;
    bool view_loaded_ = false;
    bool finished_ = false;
    GuestAddr params_ = 0;
    // Parameter index, kept within 0 to kCharacterParamCount - 1 by inspector_input.
    uint32_t selected_ = 0;
    // Set together when closing begins: the first switches task_reply from watching the buttons to
    // watching the angle, the second changes the settling test in swing.
    bool close_requested_ = false, closing_ = false;
};

// Without parameters or without the pixel block the inspector is left at once.
void StatusScreen::abandon_inspector() {
    set_clip_rect(rdram_, SavedClipRect, ClipRect.x0.addr);
    GameStateFlags(rdram_) = static_cast<int16_t>(GameStateFlags(rdram_) & ~(game_flag::kInspector | game_flag::kStatusScreen));
}

// On true the screen owns a heap block for the text pixels, which leave frees. Both false answers
// come before a block is held, so abandon_inspector has nothing to free.
bool StatusScreen::enter_inspector() {
    params_ = CharacterParamsPointer(rdram_);
    if (params_ == 0) {
        warn("parameter inspector: no character parameters; left");
        return false;
    }
    panel_[GfxObject::rot(0)] = 90.0f;
    panel_[GfxObject::rot(2)] = 90.0f;
    // The panel starts turned by 90 degrees, which gives a scale of 1 - 90/90 = 0; swing brings
    // the angle down to 0 and the scale up to 1.
    panel_[GfxObject::scale(0)] = 1.0f - panel_[GfxObject::rot(0)] / 90.0f;
    panel_[GfxObject::scale(1)] = 1.0f - panel_[GfxObject::rot(0)] / 90.0f;
    // 0x810 includes kSwinging, and with kSettled cleared swing will move the panel from its first
    // frame on.
    panel_[GfxObject::flags] = (panel_[GfxObject::flags] & ~kSettled) | 0x810u;

    const GuestAddr pixels = static_cast<uint32_t>(fn(SysMem_HeapAlloc, {kPixelBytes}));
    if (pixels == 0) {
        warn("parameter inspector: no heap for its %u-byte text block; left", kPixelBytes);
        return false;
    }
    fn(func_80099E2C, {sprite_.addr()});
    sprite_[GfxObject::flags] = 0x814u;
    sprite_[GfxObject::order_key] = panel_[GfxObject::order_key] + 1;
    sprite_[GfxObject::anchor] = uint16_t{4};
    sprite_[GfxObject::kind] = int16_t{1};
    sprite_[GfxObject::alpha] = int16_t{255};
    sprite_[GfxObject::size_w] = static_cast<int16_t>(kInspectorWidth);
    sprite_[GfxObject::size_h] = static_cast<int16_t>(kInspectorHeight);
    // One byte per pixel, cleared a word at a time, so the inspector's area has to remain a
    // multiple of 4.
    for (uint32_t i = 0; i < kPixelBytes; i += 4) store<uint32_t>(rdram_, pixels + i, 0u);
    sprite_[GfxObject::texture] = pixels;
    sprite_[GfxObject::palette] = TextPalette.addr;

    // The snapshot is the baseline that the text colours compare against. It is filled here on the
    // first visit; later visits use the copy that leave took, so changes made between two visits
    // show up as well.
    if (ParamSnapshotPointer(rdram_) == 0) {
        ParamSnapshotPointer(rdram_) = ParamSnapshot;
        fn(SysMem_Copy8, {ParamSnapshot, params_, kCharacterParamBytes});
    }
    selected_ = 0;
    // Has to follow the sprite setup, since the drawing reads the texture address and size from
    // the sprite.
    redraw();
    closing_ = close_requested_ = false;
    return true;
}

void StatusScreen::enter_overview() {
    t_.drain();
    t_.reset_timing();
    t_.reset_clients();
    for (uint32_t i = 0; i < StatusScreenObjects.kCount; ++i) fn(func_80099E2C, {StatusScreenObjects.at(i)});
    // Groups 0 and 4 are given this screen's objects, the second starting at object 4. leave gives
    // the same two groups the layer objects again.
    fn(func_800A6670, {0u, StatusScreenObjects.at(0)});
    fn(func_800A6670, {4u, StatusScreenObjects.at(4)});
    // An answer of 0 counts as loaded. On failure the screen still opens, and leave then skips the
    // matching func_80005460.
    view_loaded_ = fn(func_80005124, {11u, 26u}) == 0;
    if (view_loaded_) fn(func_800A6F20, {0u, 8u});
    fn(func_8008CE90);
    t_.empty_queue();
    t_.reset_timing();
}

void StatusScreen::leave() {
    if (inspector_) {
        // The sprite's texture field holds the sole record of the block's address, so nothing may
        // change that field while the inspector runs.
        fn(SysMem_Free, {sprite_[GfxObject::texture].get()});
        // Makes the edited values the new baseline, so the next visit does not show them as
        // changed.
        fn(SysMem_Copy8, {ParamSnapshot, params_, kCharacterParamBytes});
        GameStateFlags(rdram_) = static_cast<int16_t>(GameStateFlags(rdram_) & ~game_flag::kInspector);
    } else {
        fn(func_8008D23C);
        t_.drain();
        t_.reset_timing();
        t_.reset_clients();
        if (view_loaded_) {
            fn(func_800A6670, {0u, StatusScreenObjects.at(0)});
            fn(func_800A6670, {4u, StatusScreenObjects.at(4)});
            fn(func_80005460);
        }
        fn(func_800A6670, {0u, kLayerObjectsGroup0});
        fn(func_800A6670, {4u, kLayerObjectsGroup1});
    }
    GameStateFlags(rdram_) = static_cast<int16_t>(GameStateFlags(rdram_) & ~game_flag::kStatusScreen);
    set_clip_rect(rdram_, SavedClipRect, ClipRect.x0.addr);
    t_.empty_queue();
    t_.reset_timing();
}

// Runs once per built frame. Selection is handled before the value, so a direction and a value
// button held together change the newly selected parameter.
void StatusScreen::inspector_input() {
    const uint16_t repeat = LatchedPad0Repeat(rdram_);
    auto fires = [&](const Global<uint16_t>& mask) { return (repeat & mask(rdram_)) != 0; };
    int changes = 0;
    int32_t index = static_cast<int32_t>(selected_);
    // Down and right count as one step even when both fire. Opposite directions cancel out but
    // still count as changes, so the text is redrawn.
    if (fires(ButtonMask_DDown) || fires(ButtonMask_DRight)) {
        ++index;
        ++changes;
    }
    if (fires(ButtonMask_DUp) || fires(ButtonMask_DLeft)) {
        --index;
        ++changes;
    }
    // The selection stops at both ends and does not wrap.
    selected_ = static_cast<uint32_t>(std::clamp<int32_t>(index, 0, kCharacterParamCount - 1));
    const GuestAddr param = params_ + 2 * selected_;
    int32_t value = load<int16_t>(rdram_, param);
    struct Step {
        const Global<uint16_t>& mask;
        int32_t delta;
    };
    // All firing buttons add up before the limit applies: 995 with A and C-right becomes 995 + 1 +
    // 100 = 1096, stored as 999.
    for (const Step& s : {Step{ButtonMask_A, 1}, Step{ButtonMask_B, -1}, Step{ButtonMask_CDown, 10}, Step{ButtonMask_CLeft, -10},
                          Step{ButtonMask_CRight, 100}, Step{ButtonMask_CUp, -100}}) {
        if (!fires(s.mask)) continue;
        value += s.delta;
        ++changes;
    }
    // Stored on every call, pressed button or not, so merely selecting a parameter that holds -5
    // turns it into 0.
    store<int16_t>(rdram_, param, static_cast<int16_t>(std::clamp<int32_t>(value, 0, kParamMax)));
    if (changes != 0) redraw();
}

// One step of the opening or closing movement. The push and the pop must stay paired, and both
// objects are passed on between them so that text and panel share one rotation.
void StatusScreen::swing() {
    call(MtxUtil_PushIdentity, rdram_, ctx_);
    fn(func_8009A14C, {panel_.addr()});
    if ((panel_[GfxObject::flags] & kSettled) == 0) {
        const float rot = panel_[GfxObject::rot(0)];
        // Opening may overshoot: from 2 a step of 3 gives -1, and the next call snaps it to 0.
        // Closing moves down from -3, away from 0, so it is not caught here but ended by
        // task_reply.
        const bool settle = closing_ ? rot == 0.0f : rot <= 0.0f;
        if (settle) {
            panel_[GfxObject::rot(0)] = 0.0f;
            panel_[GfxObject::rot(2)] = 0.0f;
            for (const Object* o : {&panel_, &sprite_}) {
                (*o)[GfxObject::flags] = ((*o)[GfxObject::flags] & ~kSwinging) | (closing_ ? kSettled : 0x48u);
            }
            scale_both(1.0f);
        } else {
            const float step = kSwingStep * FrameStep(rdram_);
            panel_[GfxObject::rot(0)] -= step;
            panel_[GfxObject::rot(2)] -= step;
            // Uses the angle after the step: 45 gives a scale of 0.5 while opening, and -45 gives
            // 1.5 while closing, so the panel grows as it leaves.
            scale_both(1.0f - panel_[GfxObject::rot(0)] / 90.0f);
        }
    }
    fn(MtxUtil_RotateZ, {panel_[GfxObject::rot(2)].get()});
    fn(MtxUtil_RotateY, {panel_[GfxObject::rot(1)].get()});
    fn(MtxUtil_RotateX, {panel_[GfxObject::rot(0)].get()});
    fn(func_800997D8, {panel_.addr()});
    fn(func_800997D8, {sprite_.addr()});
    call(MtxUtil_Pop, rdram_, ctx_);
}

void StatusScreen::frame() {
    begin_frame_list(rdram_, ctx_);
    fn(func_80032604);
    if (inspector_) {
        inspector_input();
        swing();
    } else if (fn(func_8008D0CC) != 0) {
        finished_ = true;  // this frame is still drawn
    }
    fn(func_8000262C, {StatusScreenObjects.at(0), 0u});
    render_draw_lists(rdram_, ctx_);
    const bool queued = submit_frame_list(rdram_, ctx_);
    t_.read_controllers();
    fn(func_80099450);
    // Counted only if a list was really submitted. Counting one that never finishes would hold
    // tasks_in_flight up, and at 2 run stops building frames.
    if (queued) t_.task_queued();
}

void StatusScreen::task_reply() {
    // Counted down only while a task is in flight: the inspector starts with the word at 0.
    t_.task_done();
    // The overview ends through func_8008D0CC in frame, so only the inspector reads buttons here.
    if (!inspector_) return;
    const uint16_t pressed = LatchedPad0Pressed(rdram_);
    if (!close_requested_) {
        // Start or Z is ignored until the opening swing has settled.
        if ((panel_[GfxObject::flags] & kSettled) != 0 && (pressed & (ButtonMask_Start(rdram_) | ButtonMask_Z(rdram_))) != 0) {
            close_requested_ = true;
            // Closing starts one step past 0, because at exactly 0 swing would take the panel as
            // settled at once and it would never reach 90 degrees.
            panel_[GfxObject::rot(2)] = -kSwingStep;
            panel_[GfxObject::rot(0)] = -kSwingStep;
            for (const Object* o : {&panel_, &sprite_}) (*o)[GfxObject::flags] = ((*o)[GfxObject::flags] & ~0x48u) | kSwinging;
            closing_ = true;
        }
    } else if (std::fabs(panel_[GfxObject::rot(0)].get()) >= 90.0f) {
        // With a FrameStep of 1 the angle goes from -3 to -90 in 29 steps before the screen ends.
        finished_ = true;
    }
    if ((pressed & ButtonMask_L(rdram_)) != 0) fn(func_8001AFA0, {t_.control()});
}

void StatusScreen::run() {
    // Taken before the setup, since leave and abandon_inspector both restore the rectangle from
    // this copy.
    set_clip_rect(rdram_, ClipRect.x0.addr, SavedClipRect);
    fn(func_800AC0A4, {20, 2, 300, 225});
    if (inspector_) {
        if (!enter_inspector()) return abandon_inspector();
    } else {
        enter_overview();
    }
    finished_ = false;
    // Set only once entry has succeeded; leave clears it.
    GameStateFlags(rdram_) |= game_flag::kStatusScreen;
    for (;;) {
        // Checked before receive, so the loop does not wait for another message once the screen is
        // finished.
        if (finished_) return leave();
        switch (t_.receive()) {
            case kMsgRetrace:
                // With two tasks in flight the retrace is skipped altogether: no frame is built,
                // and the inspector reads no input for it.
                if (t_.tasks_in_flight() < 2) frame();
                break;
            case kMsgTaskDone:
                task_reply();
                break;
            case kMsgPreNmi:
                game_pause_self(rdram_);
                break;
            default:
                break;
        }
    }
}

}  // namespace

extern "C" {

void func_800065BC(uint8_t* rdram, recomp_context* ctx) { StatusScreen(rdram, ctx, a0(ctx)).run(); }

// Draws the whole parameter list into the pixel block of the sprite in a0, marking the index in
// a1. The text output is pointed at that block and sized to the sprite for the duration, between
// func_80096474 and func_800967D8.
void func_800062C0(uint8_t* rdram, recomp_context* ctx) {
    const Object sprite(rdram, a0(ctx));
    const uint32_t selected = a1(ctx);
    const GuestAddr params = CharacterParamsPointer(rdram), snapshot = ParamSnapshotPointer(rdram);
    call(func_80096474, rdram, ctx);
    call(Sys_SwapFrameBuffer, rdram, ctx, {sprite[GfxObject::texture].get()});
    const float w = static_cast<float>(sprite[GfxObject::size_w].get()), h = static_cast<float>(sprite[GfxObject::size_h].get());
    TextAreaWidth(rdram) = w;
    TextAreaHeight(rdram) = h;
    TextRowStrideX(rdram) = w;
    TextRowStrideY(rdram) = h;
    TextColorIndex(rdram) = 16;
    const int32_t alt = TextAltColorIndex(rdram);
    // The index comes from guest memory, so it is checked against 256 entries before the palette
    // is written.
    if (alt >= 0 && alt < 256) TextPalette(rdram, static_cast<uint32_t>(alt)) = uint16_t{0x0001};
    TextFlags(rdram) = static_cast<uint16_t>((TextFlags(rdram) & ~0xE8u) | 0x0400u);
    for (uint32_t i = 0; i < kCharacterParamCount; ++i) {
        // Parameters 1 and 2 keep column -1: the cursor is not moved, and they follow parameter 0
        // on row 1. The others fill three columns: 3 to 11 take rows 5 to 13, 12 to 23 rows 5 to
        // 16, 24 to 27 rows 5 to 8, and 28 onwards continue from row 12.
        int32_t column = -1, row = 0;
        if (i == 0) {
            column = 1, row = 1;
        } else if (i >= 3 && i <= 11) {
            column = 1, row = static_cast<int32_t>(i) + 2;
        } else if (i >= 12 && i <= 23) {
            column = 11, row = static_cast<int32_t>(i) - 7;
        } else if (i >= 24 && i <= 27) {
            column = 21, row = static_cast<int32_t>(i) - 19;
        } else if (i >= 28) {
            column = 21, row = static_cast<int32_t>(i) - 16;
        }
        if (column >= 0) call(func_8008EAA8, rdram, ctx, {column, row});
        const int16_t value = params != 0 ? load<int16_t>(rdram, params + 2 * i) : int16_t{0};
        // Without a snapshot the value is compared with itself, so everything shows as unchanged.
        const int16_t before = snapshot != 0 ? load<int16_t>(rdram, snapshot + 2 * i) : value;
        const GuestAddr format = value == before ? kParamFormatSame : value > before ? kParamFormatMore : kParamFormatLess;
        // A parameter raised from 20 to 30 is drawn in colour 10, one lowered to 15 in colour 4,
        // an unchanged one in 16.
        const int32_t colour = value == before ? 16 : value > before ? 10 : 4;
        call(func_8008ECE4, rdram, ctx, {format, colour, int32_t{value}});
        // Unselected entries get a mark of their own, so the entry that just lost the selection is
        // rewritten too.
        call(func_8008ECE4, rdram, ctx, {i == selected ? kParamMarkSelected : kParamMarkOther});
    }
    call(func_800967D8, rdram, ctx);
}

}  // extern "C"

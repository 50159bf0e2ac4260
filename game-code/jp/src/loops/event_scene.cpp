/*
 * Runs the menu or save screen of an event scene as a message loop on the main thread until that
 * screen reports it is done. enter picks the screen once, and the choice then selects the function
 * called in enter, frame, mode_change and leave. Meanwhile the layer groups point at the scene's
 * own objects, and leave points them back at the fixed ones. Retrace messages build frames, task
 * messages lower the count of tasks in flight, and a mode change reloads the background.
 */
#include "game/loops/event_scene.h"
#include "game/scenes/props.h"
#include "game/scenes/scene_dispatch.h"

#include "game/loops/area_views.h"
#include "game/audio/interface.h"
#include "game/loops/frame_loop.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/menus/save_screen.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/graphics/layers.h"
#include "game/loops/main_loop.h"
#include "game/menus/menu_screen.h"
#include "game/system/mtxutil.h"
#include "game/loops/process.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/standins.h"
#include "game/world/world_object_frame.h"
#include "game/world/debug_overlays.h"
#include "game/system/sysmem.h"
#include "game/world/frame_services.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

constexpr GuestAddr kLayerObjectsGroup0 = 0x801A7340u, kLayerObjectsGroup1 = 0x801A78C0u;
constexpr uint16_t kBackgroundCameraMask = 16;

// Holds the received message word and, at 0x18, the object copy that mode_change uses to carry a
// position over a reload.
struct SceneFrame {
    static constexpr uint32_t kSize = 0x10 + 8 + GfxObject::kSize;
    static constexpr uint32_t received = 0x10;
    static constexpr uint32_t first_copy = 0x18;
};

class EventScene {
public:
    EventScene(uint8_t* rdram, recomp_context* ctx, GuestAddr control)
        : rdram_(rdram), ctx_(ctx), frame_(ctx, SceneFrame::kSize), t_(rdram, ctx, control, frame_.addr(SceneFrame::received)) {}

    void run();

private:
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram_, ctx_, args); }
    bool save() const { return save_screen_; }
    void point_groups_at_scene_objects() {
        fn(func_800A6670, {0u, EventSceneObjects.at(0)});
        fn(func_800A6670, {4u, EventSceneObjects.at(4)});
    }
    void load_background() {
        // A failed load does not stop the scene: it runs without a background, and view_loaded_
        // makes the later releases skip group 0.
        view_loaded_ = fn(func_80005124, {int32_t{MenuScreenMode.a(rdram_).get()}, int32_t{MenuScreenMode.b(rdram_).get()}}) == 0;
        if (view_loaded_) fn(func_800A6F20, {0u, uint32_t{kBackgroundCameraMask}});
    }
    void enter();
    void leave();
    void frame();
    void mode_change();

    uint8_t* rdram_;
    recomp_context* ctx_;
    // Must be declared before t_, whose constructor takes an address inside this frame.
    StackFrame frame_;
    MainThread t_;
    bool save_screen_ = false;
    bool view_loaded_ = false;
    bool finished_ = false;
};

void EventScene::enter() {
    save_screen_ = MenuScreenMode.is(rdram_, 11, 24) || MenuScreenMode.is(rdram_, 11, 25);
    // The flag is cleared as well as set, so one left from an earlier scene cannot carry over.
    MenuModeFlags(rdram_) = static_cast<int16_t>(save_screen_ ? (MenuModeFlags(rdram_) | menu_flag::kSaveScreen)
                                                               : (MenuModeFlags(rdram_) & ~menu_flag::kSaveScreen));
    t_.drain();
    t_.reset_timing();
    t_.reset_clients();
    for (uint32_t i = 0; i < EventSceneObjects.kCount; ++i) fn(func_80099E2C, {EventSceneObjects.at(i)});
    // Comes before the background load, which writes into whatever objects group 0 points at.
    point_groups_at_scene_objects();
    load_background();
    CharacterBusyFlags(rdram_) |= uint8_t{1};
    fn(save() ? func_800831E0 : func_80079910);
    finished_ = false;
    t_.empty_queue();
    t_.reset_timing();
    if ((GameStateFlags(rdram_) & game_flag::kEventScene) != 0) fn(func_80021FF8, {-1, 32, 0x7FFF});
    fn(func_80098BF4);
}

void EventScene::leave() {
    t_.drain();
    t_.reset_timing();
    t_.reset_clients();
    fn(save() ? func_80083AD0 : func_80079F34);
    CharacterBusyFlags(rdram_) &= static_cast<uint8_t>(~1u);
    if (view_loaded_) {
        // The release clears the objects group 0 points at, so the group is aimed at the scene's
        // objects first and at the fixed ones afterwards.
        point_groups_at_scene_objects();
        fn(func_80005460);
    }
    fn(func_800A6670, {0u, kLayerObjectsGroup0});
    fn(func_800A6670, {4u, kLayerObjectsGroup1});
    t_.empty_queue();
    t_.reset_timing();
    GameStateFlags(rdram_) = static_cast<int16_t>(GameStateFlags(rdram_) & ~(game_flag::kEventScene | game_flag::kStatusScreen));
}

void EventScene::frame() {
    FrameStartStamp(rdram_) = FrameCounter(rdram_).get();
    begin_frame_list(rdram_, ctx_);
    if ((GameStateFlags(rdram_) & game_flag::kDebugOverlay) != 0) fn(func_80033788);
    fn(func_80032604);
    if (save()) {
        fn(func_80083700);
        // The save screen's last frame is neither drawn nor submitted.
        if ((MenuModeFlags(rdram_) & menu_flag::kSaveDone) != 0) {
            finished_ = true;
            return;
        }
    } else {
        fn(func_80079CCC);
        // Unlike the save screen, the menu still draws and submits its last frame; run leaves on
        // its next pass.
        if ((MenuModeFlags(rdram_) & menu_flag::kMenuDone) != 0) finished_ = true;
    }
    if ((MenuModeFlags(rdram_) & menu_flag::kNoAreaView) == 0) fn(func_8000262C, {kLayerObjectsGroup0, 0u});
    fn(func_8000262C, {EventSceneObjects.at(0), 0u});
    fn(func_80002824);
    if (AreaViewMode(rdram_) == 1 || AreaViewMode(rdram_) == 3) fn(func_80034310);
    fn(func_800305A4);
    fn(func_8002A39C);
    if ((AreaStateFlags(rdram_) & area_flag::kMenuArea) == 0) {
        fn(func_8004DEA4);
        fn(func_80082958);
    }
    const bool queued = finish_mode_frame(rdram_, ctx_, t_);
    // Counts just the tasks that were really queued. An extra count would leave drain waiting for
    // a completion message that does not come.
    if (queued) t_.task_queued();
}

// Replaces the background after the screen mode changed but keeps the first object's position on
// two axes. The position is saved before the release and written back after the load; the other
// fields come from the new view.
void EventScene::mode_change() {
    t_.drain();
    t_.reset_timing();
    t_.reset_clients();
    point_groups_at_scene_objects();
    const GuestAddr copy = frame_.addr(SceneFrame::first_copy);
    const GuestAddr first = LayerGroups(rdram_, 0)[LayerGroup::first];
    fn(SysMem_Copy8, {copy, first, GfxObject::kSize});
    if (view_loaded_) fn(func_80005460);
    load_background();
    // The group's pointer is read again after the load instead of reusing the earlier one.
    const GuestAddr now_first = LayerGroups(rdram_, 0)[LayerGroup::first];
    for (uint32_t axis : {0u, 1u}) store<float>(rdram_, now_first + GfxObject::pos(axis).offset, load<float>(rdram_, copy + GfxObject::pos(axis).offset));
    fn(save() ? func_80083E28 : func_8007A0B0);
    t_.clear_tasks();
    // Messages that arrived during the reload are dropped here, so the loop starts afresh.
    t_.empty_queue();
    t_.reset_timing();
    t_.clear_control_word();
}

void EventScene::run() {
    enter();
    for (;;) {
        // Tested before the next receive, so the loop does not wait for another message once the
        // screen is done; leave collects the tasks still in flight.
        if (finished_) {
            leave();
            return;
        }
        switch (t_.receive()) {
            case kMsgRetrace:
                // A retrace is skipped while two tasks are in flight or an area entry is pending,
                // and no frame is made up for it later.
                if ((GameStateFlags(rdram_) & game_flag::kAreaEntryPending) == 0 && t_.tasks_in_flight() < 2) frame();
                break;
            case kMsgTaskDone:
                // With no task counted, the message is ignored and the retrace time is left as it
                // was.
                if (t_.tasks_in_flight() != 0) {
                    t_.task_done();
                    stamp_retrace_time(rdram_, ctx_);
                }
                break;
            case kMsgPreNmi:
                fn(func_800029BC);
                break;
            case kMsgModeChange:
                mode_change();
                break;
            default:
                break;
        }
    }
}

}  // namespace

extern "C" {

void func_80005880(uint8_t* rdram, recomp_context* ctx) { EventScene(rdram, ctx, a0(ctx)).run(); }

}  // extern "C"

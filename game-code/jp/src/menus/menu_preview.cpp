// The item preview on the buy and sell pages: the selected item's model, loaded once per item,
// turning by itself or by the stick while R is held, with the buy and sell motions, drawn with
// the menu's own view.
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/standins.h"
#include "game/world/carried_object.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

constexpr float kRestHeight = 6.0f, kModelDepth = -60.0f;
// Speeds are per unit of FrameStep, so a motion takes the same time at an uneven frame rate. The
// stick factor is no speed: it turns a stick reading straight into an angle.
constexpr float kMotionSpin = 10.0f, kStickTurn = 2.0f, kBuyRise = 6.0f, kSellFrames = 60.0f;
// The view the model is drawn with: looking from (0, 0, 1) at the origin, y up.
constexpr float kPreviewView[12] = {0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 0, 1.0f, 0};

bool on_item_page(uint8_t* rdram) {
    return MenuShownMode(rdram) == kShopMode && (MenuShownSubMode(rdram) == kBuyPage || MenuShownSubMode(rdram) == kSellPage);
}

// Takes off one `step` at most, so the limit must be met often enough for one to do. If limit and
// step were both 360, 365 would become 5 and 359 would stay.
float wrapped(float angle, double limit, double step) {
    return static_cast<double>(angle) >= limit ? static_cast<float>(static_cast<double>(angle) - step) : angle;
}

// The entry must be one that shop_item() accepts, because its address is read without a test;
// func_8007DF3C checks this before it calls the helpers.
float preview_value(uint8_t* rdram, int32_t entry) {
    return View<ShopItemRecord>(rdram, shop_item(rdram, entry))[ShopItemRecord::preview_value];
}

// `which` is 1 for buying and 2 for selling. Position 2 is not a depth: draw() adds it to the
// model's scale, so 0 means the item's normal size.
void start_motion(uint8_t* rdram, int32_t entry, int32_t which) {
    MenuTransitionType(rdram) = kPreviewMotion + which;
    MenuPreviewPosition(rdram, 0) = 0.0f;
    MenuPreviewPosition(rdram, 1) = kRestHeight;
    MenuPreviewPosition(rdram, 2) = 0.0f;
    MenuMotionVelocityX(rdram) = 0.0f;
    if (which == 1) {
        MenuMotionVelocityY(rdram) = kBuyRise;
        MenuMotionSizeVelocity(rdram) = BuySizeVelocity(rdram).get();
        MenuMotionFall(rdram) = BuyFall(rdram).get();
    } else {
        MenuMotionVelocityY(rdram) = 0.0f;
        // Spreads the change of size over 60 units of step. With a target of 0 and a preview value
        // of 3 the velocity is -0.05, and after about 60 units the offset is -3, where move() ends
        // the sale.
        MenuMotionSizeVelocity(rdram) = static_cast<float>((SellSizeTarget(rdram) - static_cast<double>(preview_value(rdram, entry))) / kSellFrames);
        MenuMotionFall(rdram) = 0.0f;
    }
}

void turn(uint8_t* rdram, float step) {
    // A running motion comes first: it spins about X alone and ignores the stick until the type is
    // cleared.
    if ((MenuTransitionType(rdram) & kPreviewMotion) != 0) {
        MenuPreviewAngles(rdram, 0) = wrapped(MenuPreviewAngles(rdram, 0) + kMotionSpin * step, MotionWrapLimit(rdram), MotionWrapStep(rdram));
        return;
    }
    if ((LatchedPad0Held(rdram) & ButtonMask_R(rdram)) != 0) {
        MenuScreenFlags(rdram) |= sf::kTurnedByHand;
        // The angles are set from the stick, not added to, so the model follows it and faces front
        // when it is centred. A stick X of 30 gives a Y angle of 60.
        MenuPreviewAngles(rdram, 0) = LatchedPad0StickY(rdram) * -kStickTurn;
        MenuPreviewAngles(rdram, 1) = LatchedPad0StickX(rdram) * kStickTurn;
        MenuPreviewAngles(rdram, 2) = 0.0f;
        return;
    }
    MenuScreenFlags(rdram) &= static_cast<uint16_t>(~sf::kTurnedByHand);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // IdleWraps holds a limit and a step for each axis in turn, so axis 1 uses elements 2 and
        // 3. The idle turn goes on from whatever angles the stick left.
        MenuPreviewAngles(rdram, axis) = wrapped(MenuPreviewAngles(rdram, axis) + step, IdleWraps(rdram, 2 * axis), IdleWraps(rdram, 2 * axis + 1));
    }
}

void load_model(uint8_t* rdram, recomp_context* ctx, int32_t entry) {
    if (CarriedObjectModel(rdram) != 0) {
        // The frames already submitted may still call the old list (the renderer can run a frame
        // or two behind the game): it goes on the current free list, which the flip at the next
        // model change frees, when those frames are drawn.
        defer_model_free(rdram, ctx, CarriedObjectModel(rdram));
        call(func_800B0E08, rdram, ctx);
        CarriedObjectModel(rdram) = 0u;
    }
    const uint32_t e = static_cast<uint32_t>(entry);
    CarriedObjectModel(rdram) = static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {uint32_t{ItemModelIds(rdram, e).get()}, 1, 1}));
    // Kinds count from 1 and entries from 0; end_when_read() takes the 1 off again.
    CarriedObjectKind(rdram) = static_cast<int16_t>(entry + 1);
    // Marks the item as loaded so that the next frames skip this work. Writing -1 here, as a
    // change to the buy or sell page does, forces a new load.
    MenuLoadedItem(rdram) = static_cast<int8_t>(entry);
    // Two start angles are stored per item, X then Y: entry 3 uses elements 6 and 7.
    MenuPreviewAngles(rdram, 0) = static_cast<float>(ItemStartAngles(rdram, 2 * e).get());
    MenuPreviewAngles(rdram, 1) = static_cast<float>(ItemStartAngles(rdram, 2 * e + 1).get());
    MenuPreviewAngles(rdram, 2) = 0.0f;
    show_message(rdram, ctx, View<ShopItemRecord>(rdram, shop_item(rdram, entry))[ShopItemRecord::description], false);
}

// Exact comparison works because stop() writes true zeros. The fall has to be tested too: at the
// top of the buy motion the height velocity may pass through zero while the model is still under
// way.
bool stopped(uint8_t* rdram) {
    return MenuMotionVelocityX(rdram) == 0.0f && MenuMotionVelocityY(rdram) == 0.0f && MenuMotionSizeVelocity(rdram) == 0.0f &&
           MenuMotionFall(rdram) == 0.0f;
}

void stop(uint8_t* rdram) {
    MenuMotionVelocityX(rdram) = 0.0f;
    MenuMotionVelocityY(rdram) = 0.0f;
    MenuMotionSizeVelocity(rdram) = 0.0f;
    MenuMotionFall(rdram) = 0.0f;
}

// A stopped motion ends once its message is gone; the sell motion then offers the next object.
void end_when_read(uint8_t* rdram, int32_t type) {
    // Until the message is gone the type stays set, so the model keeps spinning and this is tried
    // again on the next frame.
    if ((MenuScreenFlags(rdram) & sf::kMessageShown) != 0) return;
    MenuTransitionType(rdram) = 0;
    if (type != kSellMotion) return;
    if ((MenuScreenFlags(rdram) & sf::kNothingHeld) == 0) {
        const GuestAddr next = MenuSelectedObject(rdram);
        if (next != 0) MenuSelectedEntry(rdram) = static_cast<int8_t>(View<WorldObject>(rdram, next)[WorldObject::kind] - 1);
    } else {
        request_page(rdram, kShopMode, kItemMainPage);
        MenuSelectedObject(rdram) = 0u;
        // -1 makes func_8007DF3C return early, so nothing is drawn while the page change is
        // pending.
        MenuSelectedEntry(rdram) = int8_t{-1};
    }
}

// One frame of a motion; true while it still moves.
bool move(uint8_t* rdram, int32_t entry, float step) {
    // Kept in a local because end_when_read() clears the stored type.
    const int32_t type = MenuTransitionType(rdram);
    if ((type & kPreviewMotion) == 0) {
        MenuPreviewPosition(rdram, 0) = 0.0f;
        MenuPreviewPosition(rdram, 1) = kRestHeight;
        MenuPreviewPosition(rdram, 2) = 0.0f;
        return false;
    }
    if (stopped(rdram)) {
        end_when_read(rdram, type);
        return false;
    }
    // The velocity changes before the height does. With a rise of 6, a fall of 1 and a step of 1,
    // the first frame moves the model by 5, from 6 to 11.
    MenuMotionVelocityY(rdram) = MenuMotionVelocityY(rdram) - MenuMotionFall(rdram) * step;
    MenuPreviewPosition(rdram, 0) = MenuPreviewPosition(rdram, 0) + MenuMotionVelocityX(rdram) * step;
    MenuPreviewPosition(rdram, 1) = MenuPreviewPosition(rdram, 1) + MenuMotionVelocityY(rdram) * step;
    MenuPreviewPosition(rdram, 2) = MenuPreviewPosition(rdram, 2) + MenuMotionSizeVelocity(rdram) * step;
    if (type == kBuyMotion) {
        if (static_cast<double>(MenuPreviewPosition(rdram, 1)) >= BuyEndHeight(rdram)) return true;
    } else {
        const float value = preview_value(rdram, entry);
        if (MenuPreviewPosition(rdram, 2) > -value) return true;
        // Past this point the scale in draw(), value plus offset, would be zero or negative. The
        // offset is pinned so that the scale becomes SellEndOffset, however far the last step
        // overshot.
        MenuPreviewPosition(rdram, 2) = static_cast<float>(static_cast<double>(-value) + SellEndOffset(rdram));
    }
    stop(rdram);
    end_when_read(rdram, type);
    return false;
}

void draw(uint8_t* rdram, recomp_context* ctx, int32_t entry) {
    // The called function takes a guest address, so the view is copied to the guest stack: 16
    // bytes of call area and 48 of floats.
    StackFrame frame(ctx, 16 + sizeof(kPreviewView));
    for (uint32_t i = 0; i < 12; ++i) store<float>(rdram, frame.addr(16 + 4 * i), kPreviewView[i]);
    call(func_800B1250, rdram, ctx, {MainDisplayListCursor.addr, frame.addr(16), 0u});
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(MtxUtil_TranslateLocal, rdram, ctx, {MenuPreviewPosition(rdram, 0).get(), MenuPreviewPosition(rdram, 1).get(), kModelDepth});
    call(MtxUtil_RotateX, rdram, ctx, {MenuPreviewAngles(rdram, 0).get()});
    call(MtxUtil_RotateY, rdram, ctx, {MenuPreviewAngles(rdram, 1).get()});
    call(MtxUtil_RotateZ, rdram, ctx, {MenuPreviewAngles(rdram, 2).get()});
    const float scale = preview_value(rdram, entry) + MenuPreviewPosition(rdram, 2);
    call(MtxUtil_ScaleAxes, rdram, ctx, {scale, scale, scale});
    call(func_8002D200, rdram, ctx);
}

}  // namespace

extern "C" {

// Argument 1 or 2 only starts a motion; other values run one frame. A result of 1 means still
// moving, and func_80079CCC then holds back input, page changes and sequence steps.
void func_8007DF3C(uint8_t* rdram, recomp_context* ctx) {
    const int32_t what = static_cast<int32_t>(a0(ctx));
    const int32_t entry = MenuSelectedEntry(rdram);
    // An entry past the item table (a held kind above 40) has no model to show.
    if (!on_item_page(rdram) || entry < 0 || shop_item(rdram, entry) == 0) return set_v0(ctx, 0);
    if (what == 1 || what == 2) {
        start_motion(rdram, entry, what);
        return set_v0(ctx, 0);
    }
    const float step = FrameStep(rdram);
    // Turning comes before loading, so a newly loaded item is first drawn at its own start angles.
    turn(rdram, step);
    if (entry != MenuLoadedItem(rdram)) load_model(rdram, ctx, entry);
    const bool moving = move(rdram, entry, step);
    // Read again because move() may have gone on to the next held object or to -1. Without an item
    // there, the old entry is drawn for this last frame; a new entry's model is loaded on the next
    // call.
    const int32_t shown_entry = MenuSelectedEntry(rdram);
    draw(rdram, ctx, shop_item(rdram, shown_entry) != 0 ? shown_entry : entry);
    set_v0(ctx, moving ? 1 : 0);
}

}  // extern "C"

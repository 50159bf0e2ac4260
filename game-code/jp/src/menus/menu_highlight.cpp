// The highlight frame over the option under the cursor: a pulsing or blinking screen
// rectangle, an outline drawn into the object's own image, or a sprite at a marker point.
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/menus/menu_screen.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
namespace sf = menu_screen_flag;

constexpr int8_t kNoCommand = -1;
// Pulsing moves the alpha between 0 and 224 by 10 per unit of frame step. Commands 4 to 6 start at
// 255 and are not pulsed.
constexpr int16_t kIntensityTop = 224, kIntensityFull = 255, kPulseStep = 10;
constexpr float kLookFrames = 20.0f;
constexpr int32_t kOutlineDepth = 2000, kRectDepth = 60;
constexpr uint16_t kHighlightCameraMask = 16;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint32_t kRectFlags = 0x10000, kSpriteFlags = 0x48;
constexpr float kMarkerDrop = 6.0f;
// Signed alpha change kept in the object itself. Its sign is the direction of the pulse, so it has
// to survive from one frame to the next.
constexpr Field<int16_t> kIntensitySpeed{0x120};
constexpr Field<uint16_t> kRecordLook{0x12};
struct SpriteLook {
    uint32_t image, mode;
};
// Indexed by command - 4, so the three rows serve commands 4, 5 and 6 in that order.
constexpr SpriteLook kSpriteLooks[3] = {{0x910245, 0x8000}, {0xAD0245, 0x54}, {0x920245, 0x8000}};

GuestAddr object(uint8_t* rdram) { return MenuHighlightObject(rdram); }

void set_flags(uint8_t* rdram, uint16_t bits) { MenuScreenFlags(rdram) |= bits; }

// Palette entries are two bytes wide, so entry 255 lies 510 bytes in. An object without a palette
// is left alone.
void white_entry(uint8_t* rdram, const Object& o) {
    const GuestAddr palette = o[GfxObject::palette];
    if (palette != 0) store<uint16_t>(rdram, palette + 2 * 255, kWhite);
}

// Passes the guest addresses of the four rectangle floats, which func_8007B12C fills from the
// option under the cursor. If there is no such option the old values stay and kHighlightShown is
// cleared, so callers must run this before they read the rectangle or test that flag.
void rectangle(uint8_t* rdram, recomp_context* ctx, int32_t style) {
    call(func_8007B12C, rdram, ctx, {MenuHighlightRect.at(0), MenuHighlightRect.at(1), MenuHighlightRect.at(2), MenuHighlightRect.at(3), style});
}

// Turns the stored rectangle into two corners. y is the bottom edge, so the top is y - h: an
// option from (20, 40) to (120, 60) is stored as x 20, y 66, w 100, h 20 and gives the corners
// (20, 46) and (120, 66).
void draw_outline(uint8_t* rdram, recomp_context* ctx, const Object& o) {
    const float x = MenuHighlightRect(rdram, 0), y = MenuHighlightRect(rdram, 1);
    const float w = MenuHighlightRect(rdram, 2), h = MenuHighlightRect(rdram, 3);
    call(func_800A39C4, rdram, ctx, {o.addr(), trunc_w_saturate(x), trunc_w_saturate(y - h), trunc_w_saturate(x + w), trunc_w_saturate(y)});
}

// Runs once when the command changes, while frame_step does the work of each later frame. For
// commands other than 3 it only records the timer, alpha and flags; kHighlightSetUp tells the next
// frame_step to fill in the object. Command -1 falls to the default and changes nothing here.
void set_up(uint8_t* rdram, recomp_context* ctx, int8_t command) {
    const GuestAddr obj = object(rdram);
    const auto intensity = [&](int16_t value, bool pulse) {
        if (obj == 0) return;
        Object(rdram, obj)[GfxObject::alpha] = value;
        // The pulse starts at its top value, so its first move has to be downwards.
        if (pulse) Object(rdram, obj)[kIntensitySpeed] = static_cast<int16_t>(-kPulseStep);
    };
    switch (command) {
        case 1:
            MenuHighlightTimer(rdram) = 0.0f;
            intensity(kIntensityTop, true);
            set_flags(rdram, sf::kHighlightShown | sf::kHighlightSetUp);
            break;
        case 2:
            MenuHighlightTimer(rdram) = kLookFrames;
            intensity(kIntensityTop, false);
            set_flags(rdram, sf::kHighlightShown | sf::kHighlightSetUp);
            break;
        case 3:
            if (obj != 0) {
                const Object o(rdram, obj);
                call(func_800A4074, rdram, ctx, {obj});
                o[GfxObject::order_key] = kOutlineDepth;
                white_entry(rdram, o);
                o[GfxObject::cameraMask] = kHighlightCameraMask;
            }
            intensity(kIntensityTop, true);
            // Fills the rectangle that draw_outline reads just below; in the other order the
            // outline would use the previous option's corners.
            rectangle(rdram, ctx, 0);
            if (obj != 0) draw_outline(rdram, ctx, Object(rdram, obj));
            set_flags(rdram, sf::kHighlightShown);
            break;
        case 4:
        case 5:
        case 6:
            MenuHighlightTimer(rdram) = kLookFrames;
            intensity(kIntensityFull, false);
            set_flags(rdram, sf::kHighlightShown | sf::kHighlightSetUp);
            break;
        default:
            break;
    }
}

// Moves the alpha by speed times step and turns round at either limit. With step 1 it goes 224,
// 214 and so on down to 4; the next sum, -6, is clamped to 0 and the speed becomes 10. On the way
// up 220 leads to 230, which is clamped to 224 with speed -10. The sum is held in 32 bits so that
// it can be clamped before it is narrowed.
void pulse(const Object& o, float step) {
    int16_t speed = o[kIntensitySpeed];
    int32_t value = o[GfxObject::alpha] + trunc_w_saturate(static_cast<float>(speed) * step);
    if (value < 0) {
        value = 0;
        speed = kPulseStep;
    } else if (value > kIntensityTop) {
        value = kIntensityTop;
        speed = -kPulseStep;
    }
    o[GfxObject::alpha] = static_cast<int16_t>(value);
    o[kIntensitySpeed] = speed;
}

// Needed once per change to command 1 or 2. Position, size and alpha are left out because they are
// written on later frames as well.
void set_up_rectangle(const Object& o) {
    o[GfxObject::flags] = kRectFlags;
    o[GfxObject::kind] = kKindUntextured;
    o[GfxObject::anchor] = uint16_t{0};
    o[GfxObject::order_key] = kRectDepth;
    o[GfxObject::colour(0)] = int16_t{255};
    o[GfxObject::colour(1)] = int16_t{0};
    o[GfxObject::colour(2)] = int16_t{0};
    o[GfxObject::cameraMask] = kHighlightCameraMask;
}

void set_up_sprite(uint8_t* rdram, recomp_context* ctx, const Object& o, int8_t command) {
    o[GfxObject::flags] = kSpriteFlags;
    o[GfxObject::kind] = kKindIndexed8;
    o[GfxObject::anchor] = uint16_t{0};
    o[GfxObject::order_key] = kRectDepth;
    o[GfxObject::cameraMask] = kHighlightCameraMask;
    const GuestAddr record = MenuHighlightRecord(rdram);
    if (record == 0) return;  // no sprite look without its record
    store<uint16_t>(rdram, record + kRecordLook.offset, 0xFFFF);
    // Valid for commands 4 to 6 only; the switch in frame_step lets no other command get here.
    const SpriteLook& look = kSpriteLooks[command - 4];
    call(func_800B1F0C, rdram, ctx, {o.addr(), record, look.image, look.mode, 0u, 0u, 0u});
}

// Command 3 redraws its outline into the object's image and returns early. The other commands
// place the object at the rectangle and draw it under an identity matrix, which must be popped
// again after the draw.
void place_and_draw(uint8_t* rdram, recomp_context* ctx, const Object& o, int8_t command) {
    const float x = MenuHighlightRect(rdram, 0), y = MenuHighlightRect(rdram, 1);
    const float w = MenuHighlightRect(rdram, 2), h = MenuHighlightRect(rdram, 3);
    if (command == 3) {
        o[GfxObject::order_key] = kOutlineDepth;
        white_entry(rdram, o);
        o[GfxObject::cameraMask] = kHighlightCameraMask;
        draw_outline(rdram, ctx, o);
        return;
    }
    o[GfxObject::pos(0)] = x;
    o[GfxObject::pos(1)] = y;
    // Rectangles take w and h as a whole-number size, the rest as a scale. The marker style sets
    // both to 1.0, so a sprite keeps its natural scale.
    if (command == 1 || command == 2) {
        o[GfxObject::size_w] = static_cast<int16_t>(trunc_w_saturate(w));
        o[GfxObject::size_h] = static_cast<int16_t>(trunc_w_saturate(h));
    } else {
        o[GfxObject::scale(0)] = w;
        o[GfxObject::scale(1)] = h;
    }
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {o.addr()});
    call(func_800997D8, rdram, ctx, {o.addr()});
    call(MtxUtil_Pop, rdram, ctx);
}

// Advances the highlight by one frame and returns 1 while the timer is still running, otherwise 0.
// With no command set it does nothing at all.
int32_t frame_step(uint8_t* rdram, recomp_context* ctx) {
    const int8_t command = MenuHighlightCommand(rdram);
    if (command == kNoCommand) return 0;
    const GuestAddr obj = object(rdram);
    const float step = FrameStep(rdram);
    const bool set_up_now = (MenuScreenFlags(rdram) & sf::kHighlightSetUp) != 0;
    switch (command) {
        case 0:
            if (obj != 0) Object(rdram, obj)[GfxObject::alpha] = int16_t{0};
            break;
        case 1:
        case 2:
            if (set_up_now) {
                if (obj != 0) set_up_rectangle(Object(rdram, obj));
                // Cleared even when there is no object, so the set-up is tried for one frame only.
                MenuScreenFlags(rdram) &= static_cast<uint16_t>(~sf::kHighlightSetUp);
            }
            // Read again every frame so that the frame follows the cursor.
            rectangle(rdram, ctx, 0);
            if (obj != 0) {
                const Object o(rdram, obj);
                if (command == 1) {
                    pulse(o, step);
                } else {
                    // Blinks by flipping between 224 and 0 on each call, whatever the frame step
                    // is.
                    o[GfxObject::alpha] = static_cast<int16_t>(o[GfxObject::alpha] == 0 ? kIntensityTop : 0);
                }
            }
            break;
        case 3:
            rectangle(rdram, ctx, 0);
            if (obj != 0) pulse(Object(rdram, obj), step);
            break;
        case 4:
        case 5:
        case 6:
            if (set_up_now) {
                if (obj != 0) set_up_sprite(rdram, ctx, Object(rdram, obj), command);
                MenuScreenFlags(rdram) &= static_cast<uint16_t>(~sf::kHighlightSetUp);
            }
            rectangle(rdram, ctx, 1);
            break;
        default:
            warn("menu: highlight command %d unknown", command);
            return 0;
    }
    // The flags are read afresh because rectangle may have cleared kHighlightShown a moment ago.
    if ((MenuScreenFlags(rdram) & sf::kHighlightShown) != 0 && obj != 0) place_and_draw(rdram, ctx, Object(rdram, obj), command);
    // The countdown stands still while a message is shown. From 20 with step 1, nineteen calls
    // return 1; the twentieth reaches 0 and falls through.
    if ((MenuScreenFlags(rdram) & sf::kMessageShown) == 0 && MenuHighlightTimer(rdram) > 0.0f) {
        MenuHighlightTimer(rdram) = MenuHighlightTimer(rdram) - step;
        if (MenuHighlightTimer(rdram) > 0.0f) return 1;
        // Commands 2 and 5 give way to the steady pulse when their time is up. This re-enters
        // func_8007B710, whose set_up resets the timer and raises kHighlightSetUp, so the object
        // becomes a rectangle on the next frame.
        if (command == 2 || command == 5) set_highlight_command(rdram, ctx, 1);
    }
    return 0;
}

}  // namespace

namespace game {

// Do not pass 0 to select command 0: func_8007B710 takes 0 as a request to run a frame.
void set_highlight_command(uint8_t* rdram, recomp_context* ctx, int8_t command) { call(func_8007B710, rdram, ctx, {int32_t{command}}); }

}  // namespace game

extern "C" {

// Argument 0 runs one frame and returns its result; any other value selects a command and returns
// 0. Repeating the current command is ignored, so callers may send it every frame without
// restarting the timer or the pulse.
void func_8007B710(uint8_t* rdram, recomp_context* ctx) {
    const int8_t command = static_cast<int8_t>(a0(ctx));
    if (command == 0) return set_v0(ctx, frame_step(rdram, ctx));
    if (command != MenuHighlightCommand(rdram)) {
        MenuHighlightCommand(rdram) = command;
        set_up(rdram, ctx, command);
    }
    set_v0(ctx, 0);
}

// Writes x, y, w and h through the four pointers, and also copies the option's target mode and sub
// mode into the menu state. Without an option it writes none of them and only hides the highlight.
void func_8007B12C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr px = a0(ctx), py = a1(ctx), pw = a2(ctx), ph = a3(ctx);
    const int32_t style = static_cast<int32_t>(stack_arg(rdram, ctx, 0));
    const GuestAddr o = option_table(rdram) == 0 ? 0 : option_at(rdram, MenuCursor(rdram));
    if (o == 0) {
        MenuScreenFlags(rdram) &= static_cast<uint16_t>(~sf::kHighlightShown);
        return;
    }
    const View<MenuOption> option(rdram, o);
    MenuTargetMode(rdram) = option[MenuOption::target_mode].get();
    MenuTargetSubMode(rdram) = option[MenuOption::target_sub_mode].get();
    const float x1 = option[MenuOption::x1], y1 = option[MenuOption::y1], x2 = option[MenuOption::x2], y2 = option[MenuOption::y2];
    // Defaults for a style other than 0 or 1: a point at the option's left edge, 6 below its
    // bottom, with size 1 by 1.
    float x = x1, y = y2 + kMarkerDrop, w = 1.0f, h = 1.0f;
    if (style == 1) {
        // In style 1 the option's target fields double as the coordinates of the marker point.
        x = option[MenuOption::target_mode];
        y = static_cast<float>(option[MenuOption::target_sub_mode].get()) + kMarkerDrop;
    } else if (style == 0) {
        w = x2 - x1;
        h = y2 - y1;
        // Keeps the size positive when the option's corners coincide or are reversed.
        if (w <= 0.0f) w = 1.0f;
        if (h <= 0.0f) h = 1.0f;
    }
    store<float>(rdram, px, x);
    store<float>(rdram, py, y);
    store<float>(rdram, pw, w);
    store<float>(rdram, ph, h);
}

}  // extern "C"

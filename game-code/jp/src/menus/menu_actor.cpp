// The menu actor: shows its two sprite sets through camera 5, plays the character's script,
// opens the choice page the area it came from names, reads the option chosen back, slides the
// picture to the new place between two fades and then asks for the area or the event.
#include "game/menus/menu_actor.h"

#include "game/audio/interface.h"
#include "game/graphics/cameras.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/loops/status_screen.h"
#include "game/menus/menu_screen.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace {

using Data = View<MenuActorData>;
using Set = View<SpriteSet>;
namespace af = menu_actor_flag;

constexpr uint32_t kRecordBytes = 64;
// Bit 5 is set, in line with kSlideCamera: the sprites belong to the camera that func_80081554
// shifts, so they slide along with the picture.
constexpr uint16_t kActorCameraMask = 0x20;
constexpr int32_t kActorOrder = 60;
constexpr uint32_t kActorObjectFlags = 0xC;
constexpr float kCharacterX = 0.0f, kCharacterY = -75.0f, kFixedX = -40.0f, kFixedY = 30.0f;
constexpr uint32_t kFixedSprite = 0, kFixedAnimation = 5;
constexpr uint32_t kScriptTableEntries = 256, kDestinationRecords = 256;
constexpr uint32_t kDestinationBytes = 7;
constexpr int32_t kChooseStay = 6;
constexpr int32_t kSlideSound = 63, kArrivalSound = 13;
// Times of the slide in FrameStep units: out from 0 to 120, in from 120 to 320, then the shake.
// kPhaseC and kSlideWidth are both 320, so the picture reaches 0 just as the shake starts; change
// them together.
constexpr float kPhaseB = 120.0f, kPhaseC = 320.0f, kSlideWidth = 320.0f, kShakeAmplitude = 2.0f, kShakeSpeed = 8.0f;
constexpr float kFadeRate = 2.0f;
constexpr uint32_t kSlideCamera = 5;
constexpr uint32_t kCharacterSpriteParam = 0x42;
constexpr uint16_t kNotStepped = 1;
constexpr uint32_t kSoundFirst = 0x4000, kSoundSecond = 0x8000;

// ---- game data -----------------------------------------------------------------------------

struct ScriptEntry {
    int16_t state, animation;
};
ScriptEntry script_entry(uint8_t* rdram, int32_t index) {
    const GuestAddr e = kActorScriptTable + 4u * static_cast<uint32_t>(index);
    return {load<int16_t>(rdram, e), load<int16_t>(rdram, e + 2)};
}

// One packed record. Bytes 0 to 2 are page mode, sub mode and option, 3 and 4 the area, 5 the
// entry index and 6 the event. They are signed, so -1 in byte 0 can mark the end. func_80081B90
// searches from area to option, func_80081CE8 from option to area.
struct Destination {
    int8_t b[kDestinationBytes];
    bool end() const { return b[0] == -1; }
};
Destination destination(uint8_t* rdram, uint32_t index) {
    Destination d{};
    // Records are 7 bytes with no padding, so record 3 starts at byte 21 and they are read a byte
    // at a time.
    for (uint32_t i = 0; i < kDestinationBytes; ++i) d.b[i] = static_cast<int8_t>(load_byte(rdram, kDestinationTable + kDestinationBytes * index + i));
    return d;
}
// Visits the destination records until one answers true or the table ends; the index found or -1.
template <typename Match>
int32_t find_destination(uint8_t* rdram, Match match) {
    for (uint32_t i = 0; i < kDestinationRecords; ++i) {
        const Destination d = destination(rdram, i);
        if (d.end()) return -1;
        if (match(d)) return static_cast<int32_t>(i);
    }
    warn("menu actor: destination table does not end");
    return -1;
}

// ---- sprite sets ---------------------------------------------------------------------------

GuestAddr object_of(uint8_t* rdram, GuestAddr set, uint32_t i) { return Set(rdram, set)[SpriteSet::objects] + GfxObject::kSize * i; }

// Plays what the current frame asks for, judged by the attribute of the set's first record. The
// two bits are independent: a frame with both plays two sounds, and each sound number is fetched
// once its bit is found set.
void play_frame_sounds(uint8_t* rdram, recomp_context* ctx, GuestAddr set) {
    const GuestAddr records = Set(rdram, set).addr_of(SpriteSet::records);
    const uint32_t attribute = static_cast<uint32_t>(call(func_800B3434, rdram, ctx, {records, 0u}));
    if ((attribute & kSoundFirst) != 0) call(func_800B9000, rdram, ctx, {call(func_800B32E4, rdram, ctx, {records, 0u})});
    if ((attribute & kSoundSecond) != 0) call(func_800B9000, rdram, ctx, {call(func_800B32E4, rdram, ctx, {records, 1u})});
}

void release_set(uint8_t* rdram, recomp_context* ctx, GuestAddr set) {
    if (set != 0) call(func_80082124, rdram, ctx, {set});
}

// ---- the state machine -----------------------------------------------------------------------

void next_state(uint8_t* rdram, recomp_context* ctx, const Data& d, uint16_t state, bool run_script) {
    // The script index belongs to the state, so both change together. A state without a script
    // gets -1; if the script is started all the same, func_80081260 ends it as soon as the
    // animation under way is over.
    d[MenuActorData::state] = state;
    d[MenuActorData::script_entry] = static_cast<int16_t>(call(func_80081B00, rdram, ctx, {int32_t{state}}));
    if (run_script) d[MenuActorData::flags] |= af::kScriptRunning;
}

void choose(uint8_t* rdram, recomp_context* ctx, const Data& d) {
    StackFrame out(ctx, 32);
    const GuestAddr o = out.addr(16);
    const int16_t option = MenuCursor(rdram);
    const int32_t result = call(func_80081CE8, rdram, ctx,
                                {o, o + 2, o + 4, o + 6, int32_t{d[MenuActorData::page_mode].get()}, int32_t{d[MenuActorData::page_sub_mode].get()},
                                 int32_t{option}, int32_t{PreviousAreaId.a(rdram).get()}, int32_t{PreviousAreaId.b(rdram).get()},
                                 int32_t{PreviousAreaExitWord(rdram).get()}});
    // Kept before the result is tested, because carry_out needs them in state 6 also when there is
    // no slide.
    d[MenuActorData::area_a] = load<int16_t>(rdram, o);
    d[MenuActorData::area_b] = load<int16_t>(rdram, o + 2);
    d[MenuActorData::entry_index] = load<int16_t>(rdram, o + 4);
    d[MenuActorData::event] = load<int16_t>(rdram, o + 6);
    if (result < 0) return next_state(rdram, ctx, d, 5, true);
    d[MenuActorData::direction] = static_cast<uint16_t>(d[MenuActorData::start_cursor] < option ? 1 : 0);
    d[MenuActorData::state] = uint16_t{4};
    d[MenuActorData::flags] |= af::kSlideRunning;
}

// Asks for an area, with its entry index and transition, or for an event, but not for both;
// kNoEvent decides. In the event case the request bit is merged into the area number already
// there.
void carry_out(uint8_t* rdram, const Data& d) {
    const int16_t event = d[MenuActorData::event];
    if (event == kNoEvent) {
        NextAreaId.set(rdram, d[MenuActorData::area_a], d[MenuActorData::area_b]);
        AreaEntryIndex(rdram) = d[MenuActorData::entry_index].get();
        FrameRectTransitionArg(rdram) = 2u;
        TransitionFrameTime(rdram) = 20.0f;
        AreaTransitionType(rdram) = kFrameRectTransition;
        AreaTransitionFlags(rdram) |= kMenuAreaRequest;
    } else {
        EventNumber(rdram) = event;
        NextAreaId.a(rdram) |= kAreaRequest;
    }
}

// Decides on the next state and leaves animation and slide to func_80080C28. It works on copies of
// state and flags taken at the start, and the running flags are cleared after it returns, so the
// end of a script or slide is noticed one step later.
void state_step(uint8_t* rdram, recomp_context* ctx, const Data& d) {
    const uint16_t state = d[MenuActorData::state];
    const uint16_t flags = d[MenuActorData::flags];
    switch (state) {
        case 0: {
            const GuestAddr fade = static_cast<GuestAddr>(call(func_80016074, rdram, ctx, {kFadeTransition}));
            if (fade == 0 || (View<Process>(rdram, fade)[Process::state] & process_state::kExitFinished) != 0) next_state(rdram, ctx, d, 1, true);
            break;
        }
        case 1:
            if ((flags & af::kScriptRunning) == 0) next_state(rdram, ctx, d, 2, false);
            break;
        case 2:
            // The flag is raised here, and state 3 waits for it to fall. The cursor is set in the
            // same step; choose later reads the option from that same MenuCursor.
            GameStateFlags(rdram) |= game_flag::kEventScene;
            MenuScreenMode.set(rdram, d[MenuActorData::page_mode], d[MenuActorData::page_sub_mode]);
            MenuCursor(rdram) = d[MenuActorData::start_cursor].get();
            d[MenuActorData::state] = uint16_t{3};
            break;
        case 3:
            if ((GameStateFlags(rdram) & game_flag::kEventScene) == 0) choose(rdram, ctx, d);
            break;
        case 4:
            if ((flags & af::kSlideRunning) == 0) next_state(rdram, ctx, d, 5, true);
            break;
        case 5:
            if ((flags & af::kScriptRunning) == 0) next_state(rdram, ctx, d, 6, true);
            break;
        case 6:
            if ((flags & af::kScriptRunning) == 0) {
                carry_out(rdram, d);
                d[MenuActorData::state] = kMenuActorFinished;
            }
            break;
        default:
            // The key is cleared after the choice has been carried out and not earlier, since
            // func_80081CE8 still reads it when the stay option is taken.
            ChoicePageKey(rdram) = int16_t{0};
            break;
    }
}

void arm_fade(uint8_t* rdram, recomp_context* ctx, float rate) {
    StackFrame frame(ctx, 16 + TransitionBlock::kSize);
    const View<TransitionBlock> r(rdram, frame.addr(16));
    set_transition_start(r, rate);
    call(func_80016620, rdram, ctx, {r.addr()});
}

void slide_phase(uint8_t* rdram, recomp_context* ctx, uint32_t from, uint32_t to, float rate) {
    // Called in each step of a phase but acts once, so sound and fade do not restart: the word
    // goes from 0 to 1 in the first part of the slide and back to 0 in the second, ready for the
    // next slide.
    if (SlidePhaseWord(rdram) != from) return;
    call(func_800B9000, rdram, ctx, {kSlideSound});
    arm_fade(rdram, ctx, rate);
    AreaTransitionType(rdram) = kFadeTransition;
    SlidePhaseWord(rdram) = to;
}

}  // namespace

extern "C" {

// Creates the data block and both sprite sets in a chain where each allocation waits for the one
// before. Returns 0, or -1 with what was allocated released and the data word at 0, which makes
// func_80080C28 do nothing.
void func_80080AA0(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const GuestAddr data = heap_alloc(rdram, ctx, MenuActorData::kSize);
    const GuestAddr fixed = data == 0 ? 0 : static_cast<GuestAddr>(call(func_80081FB8, rdram, ctx, {0}));
    const GuestAddr character = fixed == 0 ? 0 : static_cast<GuestAddr>(call(func_80081FB8, rdram, ctx, {1}));
    if (data == 0 || fixed == 0 || character == 0) {
        warn("menu actor: no heap for its data and sprites; not created");
        release_set(rdram, ctx, fixed);
        heap_release(rdram, ctx, data);
        store<uint32_t>(rdram, p.addr() + kMenuActorDataWord, 0u);
        return set_v0(ctx, -1);
    }
    store<uint32_t>(rdram, p.addr() + kMenuActorDataWord, data);
    const Data d(rdram, data);
    d[MenuActorData::fixed_set] = fixed;
    d[MenuActorData::character_set] = character;
    const View<GfxObject> first(rdram, object_of(rdram, character, 0));
    first[GfxObject::pos(0)] = kCharacterX;
    first[GfxObject::pos(1)] = kCharacterY;
    d[MenuActorData::state] = uint16_t{0};
    d[MenuActorData::script_entry] = static_cast<int16_t>(call(func_80081B00, rdram, ctx, {0}));
    d[MenuActorData::flags] = af::kScriptRunning;
    d[MenuActorData::attribute] = int16_t{0};
    d[MenuActorData::slide_timer] = 0.0f;
    call(func_80081B90, rdram, ctx,
         {d.addr_of(MenuActorData::page_mode), d.addr_of(MenuActorData::page_sub_mode), d.addr_of(MenuActorData::start_cursor),
          int32_t{PreviousAreaId.a(rdram).get()}, int32_t{PreviousAreaId.b(rdram).get()}, int32_t{ChoicePageKey(rdram).get()}});
    const Set f(rdram, fixed);
    f[SpriteSet::drawn] = static_cast<int16_t>(call(func_800B202C, rdram, ctx,
                                                    {f.addr_of(SpriteSet::objects), f.addr_of(SpriteSet::records), kFixedSprite, kFixedAnimation, kFixedX, kFixedY, 0u}));
    set_v0(ctx, 0);
}

// One step of the actor. The state machine goes first, then the animations and the slide for the
// state it arrived at, and last both sets are drawn, whatever the state.
void func_80080C28(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, 0);
    const GuestAddr data = load<uint32_t>(rdram, a0(ctx) + kMenuActorDataWord);
    if (data == 0) return;
    const Data d(rdram, data);
    state_step(rdram, ctx, d);
    // Reads the state anew, so the fixed set stops in the same step that opens the page and moves
    // again in the step that takes the choice. It is still drawn in between.
    if (d[MenuActorData::state] != 3) call(func_80081204, rdram, ctx, {data});
    if ((d[MenuActorData::flags] & af::kScriptRunning) != 0 && call(func_80081260, rdram, ctx, {data}) < 0) {
        d[MenuActorData::flags] &= static_cast<uint16_t>(~af::kScriptRunning);
    }
    if ((d[MenuActorData::flags] & af::kSlideRunning) != 0 && call(func_80081554, rdram, ctx, {data}) < 0) {
        d[MenuActorData::flags] &= static_cast<uint16_t>(~af::kSlideRunning);
    }
    call(func_80081A60, rdram, ctx, {d[MenuActorData::fixed_set].get()});
    call(func_80081A60, rdram, ctx, {d[MenuActorData::character_set].get()});
    set_v0(ctx, 0);
}

void func_80081FB8(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = a0(ctx) & 0xFFu;
    const GuestAddr set = heap_alloc(rdram, ctx, SpriteSet::kSize);
    const uint32_t n = load_byte(rdram, kSpritePartCounts + kind);
    const GuestAddr objects = set == 0 ? 0 : heap_alloc(rdram, ctx, GfxObject::kSize * n);
    const GuestAddr records = objects == 0 ? 0 : heap_alloc(rdram, ctx, kRecordBytes * n);
    // Each allocation is 0 if the one before it failed, so this one test covers all three.
    if (records == 0) {
        warn("menu actor: no heap for sprite set %u (%u parts)", kind, n);
        heap_release(rdram, ctx, objects);
        heap_release(rdram, ctx, set);
        return set_v0(ctx, 0);
    }
    const Set s(rdram, set);
    s[SpriteSet::objects] = objects;
    s[SpriteSet::records] = records;
    s[SpriteSet::parts] = static_cast<uint16_t>(n);
    s[SpriteSet::drawn] = int16_t{0};
    call(func_800B1B3C, rdram, ctx, {s.addr_of(SpriteSet::objects), s.addr_of(SpriteSet::records), n});
    for (uint32_t i = 0; i < n; ++i) {
        const View<GfxObject> o(rdram, objects + GfxObject::kSize * i);
        call(func_80099E2C, rdram, ctx, {o.addr()});
        o[GfxObject::cameraMask] = kActorCameraMask;
        o[GfxObject::order_key] = kActorOrder;
        o[GfxObject::flags] |= kActorObjectFlags;
    }
    set_v0_u(ctx, set);
}

void func_80082124(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr set = a0(ctx);
    if (set == 0) return;
    const Set s(rdram, set);
    // Comes before the releases because it is given the pointer fields and the part count. The set
    // itself is released last, as both array addresses are read from it.
    call(func_800B1C10, rdram, ctx, {s.addr_of(SpriteSet::objects), s.addr_of(SpriteSet::records), uint32_t{s[SpriteSet::parts].get()}});
    heap_release(rdram, ctx, s[SpriteSet::objects]);
    heap_release(rdram, ctx, s[SpriteSet::records]);
    heap_release(rdram, ctx, set);
}

// Index of the first entry for a state, or -1. The entries of one state have to lie together,
// because func_80081260 walks on from this index.
void func_80081B00(uint8_t* rdram, recomp_context* ctx) {
    const int16_t state = static_cast<int16_t>(a0(ctx));
    for (uint32_t i = 0; i < kScriptTableEntries; ++i) {
        const ScriptEntry e = script_entry(rdram, static_cast<int32_t>(i));
        if (e.state == -1) return set_v0(ctx, -1);
        if (e.state == state) return set_v0(ctx, static_cast<int32_t>(i));
    }
    warn("menu actor: script table does not end");
    set_v0(ctx, -1);
}

void func_80081B90(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out_mode = a0(ctx), out_sub = a1(ctx), out_option = a2(ctx);
    const int16_t area_a = static_cast<int16_t>(a3(ctx)), area_b = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
    const int16_t entry = static_cast<int16_t>(stack_arg(rdram, ctx, 1));
    // Area and entry must both match. The records hold signed bytes, so an area number above 127
    // finds no record.
    const int32_t found = find_destination(rdram, [&](const Destination& d) { return d.b[3] == area_a && d.b[4] == area_b && d.b[5] == entry; });
    // Without a record the page follows from the entry alone: 0 gives kChoicePage with the cursor
    // on 0, anything else kChoicePageFrom3 with the cursor on 3.
    int16_t mode = kChoiceMode, sub_mode = entry == 0 ? kChoicePage : kChoicePageFrom3, option = entry == 0 ? 0 : 3;
    if (found >= 0) {
        const Destination d = destination(rdram, static_cast<uint32_t>(found));
        mode = d.b[0];
        sub_mode = d.b[1];
        option = d.b[2];
    }
    store<int16_t>(rdram, out_mode, mode);
    store<int16_t>(rdram, out_sub, sub_mode);
    store<int16_t>(rdram, out_option, option);
}

// Turns the chosen option into an area, an entry index and an event. It returns 0 for a move to
// another area and -1 when no slide is due: stay was chosen, no record was found, or the area is
// the previous one.
void func_80081CE8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out_a = a0(ctx), out_b = a1(ctx), out_entry = a2(ctx), out_event = a3(ctx);
    const int16_t mode = static_cast<int16_t>(stack_arg(rdram, ctx, 0)), sub_mode = static_cast<int16_t>(stack_arg(rdram, ctx, 1));
    const int16_t option = static_cast<int16_t>(stack_arg(rdram, ctx, 2));
    const int16_t prev_a = static_cast<int16_t>(stack_arg(rdram, ctx, 3)), prev_b = static_cast<int16_t>(stack_arg(rdram, ctx, 4));
    if (option == kChooseStay) {
        const int32_t found = find_destination(rdram, [&](const Destination& d) { return d.b[3] == prev_a && d.b[4] == prev_b; });
        store<int16_t>(rdram, out_a, prev_a);
        store<int16_t>(rdram, out_b, prev_b);
        store<int16_t>(rdram, out_entry, ChoicePageKey(rdram));
        store<int16_t>(rdram, out_event, found < 0 ? kNoEvent : destination(rdram, static_cast<uint32_t>(found)).b[6]);
        return set_v0(ctx, -1);
    }
    const int32_t found = find_destination(rdram, [&](const Destination& d) { return d.b[0] == mode && d.b[1] == sub_mode && d.b[2] == option; });
    // With no match, record 0 supplies the answers, although the result is then -1.
    const Destination d = destination(rdram, found < 0 ? 0u : static_cast<uint32_t>(found));
    store<int16_t>(rdram, out_a, d.b[3]);
    store<int16_t>(rdram, out_b, d.b[4]);
    store<int16_t>(rdram, out_entry, d.b[5]);
    store<int16_t>(rdram, out_event, d.b[6]);
    set_v0(ctx, found < 0 || (d.b[3] == prev_a && d.b[4] == prev_b) ? -1 : 0);
}

void func_80081204(uint8_t* rdram, recomp_context* ctx) {
    const Set f(rdram, Data(rdram, a0(ctx))[MenuActorData::fixed_set]);
    f[SpriteSet::drawn] = static_cast<int16_t>(call(func_800B2748, rdram, ctx, {f.addr_of(SpriteSet::objects), f.addr_of(SpriteSet::records)}));
}

// Returns 0 while the script goes on and a negative value when it has ended. An animation under
// way is stepped until it yields no parts, and the next entry is then started in the same call.
void func_80081260(uint8_t* rdram, recomp_context* ctx) {
    const Data d(rdram, a0(ctx));
    const GuestAddr set = d[MenuActorData::character_set];
    const Set s(rdram, set);
    const GuestAddr objects = s.addr_of(SpriteSet::objects), records = s.addr_of(SpriteSet::records);
    // Bits 1 to 3 of the attribute can keep an animation from being stepped: attribute 2 gives (2
    // >> 1) & 7 = 1, so the script moves on to its next entry at once. A set with nothing drawn
    // does the same.
    if (s[SpriteSet::drawn] != 0 && ((d[MenuActorData::attribute] >> 1) & 7) != kNotStepped) {
        const int32_t drawn = call(func_800B2748, rdram, ctx, {objects, records});
        if (drawn > 0) {
            s[SpriteSet::drawn] = static_cast<int16_t>(drawn);
            play_frame_sounds(rdram, ctx, set);
            return set_v0(ctx, 0);
        }
    }
    const int16_t index = d[MenuActorData::script_entry];
    if (index < 0) return set_v0(ctx, -1);
    const ScriptEntry e = script_entry(rdram, index);
    // An entry for another state ends the script. With entries for states 1, 1 and 2, state 1
    // plays two and stops at the third. The end entry gives -2.
    if (e.state != static_cast<int16_t>(d[MenuActorData::state].get())) return set_v0(ctx, e.state == -1 ? -2 : -1);
    // Goes through uint16_t so that a negative number does not fill the upper half with ones;
    // animation 5 becomes 0x10005.
    const uint32_t animation = static_cast<uint16_t>(e.animation) | 0x10000u;
    call(func_800B3230, rdram, ctx, {d.addr_of(MenuActorData::attribute), 0u, 0u, animation});
    const GuestAddr params = CharacterParamsPointer(rdram);
    const int16_t sprite = params != 0 ? load<int16_t>(rdram, params + kCharacterSpriteParam) : int16_t{0};
    if (params == 0) warn("menu actor: no character parameters; sprite 0 shown");
    // Taken from part 0 before the restart and passed in again, so the character keeps its place
    // from one animation to the next.
    const View<GfxObject> first(rdram, load<uint32_t>(rdram, objects));
    const float x = first[GfxObject::pos(0)], y = first[GfxObject::pos(1)];
    s[SpriteSet::drawn] = static_cast<int16_t>(call(func_800B202C, rdram, ctx, {objects, records, int32_t{sprite}, animation, x, y, 0u}));
    play_frame_sounds(rdram, ctx, set);
    d[MenuActorData::script_entry] = static_cast<int16_t>(index + 1);
    set_v0(ctx, 0);
}

// One step of the slide: 0 while it runs, -1 at the end, when the timer goes back to 0 for the
// next one. That last step returns before the camera is touched.
void func_80081554(uint8_t* rdram, recomp_context* ctx) {
    const Data d(rdram, a0(ctx));
    const float timer = d[MenuActorData::slide_timer] + FrameStep(rdram);
    d[MenuActorData::slide_timer] = timer;
    if (timer >= SlideEnd(rdram)) {
        d[MenuActorData::slide_timer] = 0.0f;
        return set_v0(ctx, -1);
    }
    const bool right = d[MenuActorData::direction] == 1;
    float x = 0.0f;  // past the shake and before the end: the picture at rest
    if (timer >= 0.0f && timer < kPhaseB) {
        slide_phase(rdram, ctx, 0, 1, -kFadeRate);
        // To the right, x grows with the timer and is 119 at time 119. The second part starts at
        // -(320 - 120) = -200, one slide width away from 120, and climbs to 0 at time 320. The
        // picture thus leaves on one side and comes in from the other.
        x = right ? timer : -timer;
    } else if (timer >= kPhaseB && timer < kPhaseC) {
        slide_phase(rdram, ctx, 1, 0, kFadeRate);
        x = right ? -(kSlideWidth - timer) : kSlideWidth - timer;
    } else if (timer >= kPhaseC && timer < SlideShakeEnd(rdram)) {
        if (timer == kPhaseC) call(func_800B9000, rdram, ctx, {kArrivalSound});
        const float amplitude = right ? kShakeAmplitude : -kShakeAmplitude;
        const double angle = static_cast<double>(timer - kPhaseC) * kShakeSpeed * SlideShakeFactor(rdram);
        const float sine = call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(angle)});
        // Truncation keeps the shake to whole units: a sine of 0.9 makes 1.8 and x = 1, and 2
        // needs a sine of 1.
        x = static_cast<float>(trunc_w_saturate(amplitude * sine));
    }
    // The shift is built on an identity matrix, so x is the full offset from rest and does not add
    // to the last step's. The pop takes the matrix off again once the camera call has used it.
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, 0.0f, 0.0f});
    call(func_800AD5EC, rdram, ctx, {kSlideCamera});
    call(MtxUtil_Pop, rdram, ctx);
    set_v0(ctx, 0);
}

void func_80081A60(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr set = a0(ctx);
    if (set == 0) return;
    const Set s(rdram, set);
    const int32_t drawn = s[SpriteSet::drawn], parts = s[SpriteSet::parts];
    // The animation's count can differ from the parts the set owns. The smaller of the two keeps
    // the loop within the allocated objects: 5 drawn with 3 parts draws 3, and a count of 0 or
    // below draws nothing.
    const int32_t n = drawn < parts ? drawn : parts;
    for (int32_t i = 0; i < n; ++i) {
        const GuestAddr o = object_of(rdram, set, static_cast<uint32_t>(i));
        // Each part gets an identity matrix of its own, so one part's transform does not carry
        // over to the next.
        call(MtxUtil_PushIdentity, rdram, ctx);
        call(func_8009A14C, rdram, ctx, {o});
        call(func_800997D8, rdram, ctx, {o});
        call(MtxUtil_Pop, rdram, ctx);
    }
}

}  // extern "C"

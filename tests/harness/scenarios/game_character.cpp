// The pad-driven character on the real runtime: the new game's first area (1, 1) lists the
// character's Process type (bound in the ROM's type table to the character's init and update)
// and a set-up process of the scenario that lays one world object into the area. An SDL virtual
// controller, through the port shell's input, the controller thread and the pad latch, walks the
// character down and across onto the object, R picks it up into the hand, the stick carries it
// to the left with R held, and letting go of R drops it, after which it falls and comes to rest
// in the area at its new place. A checker thread of the scenario follows the retraces. The
// character's own body runs on its thread, idling between its reactions under the ROM's rules.
//
// shell_game_character draws the run on the port shell's window through the renderer: a frame
// read back from guest memory before the walk and one after the drop (the character walked away
// again) are saved as PNGs, and the object's patch of the second must be the patch of the first,
// moved by the object's way on the screen; where it lay, the second frame shows the area again.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"

#include <SDL.h>

#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/key_choice.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/rule_records.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/standins.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/testing/rule_data.h"
#include "game/world/carried_object.h"
#include "game/world/character.h"
#include "game/world/character_moves.h"
#include "game/world/character_update.h"
#include "game/world/world_object_frame.h"
#include "game/world/world_objects.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;
using W = WorldObject;
using Slot = WorldObjectDrawSlot;

constexpr int32_t kSetupType = 40, kCharacterType = 41;
constexpr uint32_t kSetupInit = 0x800FFF00, kSetupUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr int16_t kKind = 4;
constexpr float kObjectX = 60.0f;
// The walking speed the ROM gives every menu setting.
constexpr float kWalkSpeed = 0.01f;

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<int> g_stick_x{0}, g_stick_y{0};
std::atomic<bool> g_button_r{false};
// A stick tap on the x axis: its deflection, set by the pump in place of g_stick_x while the key is down.
std::atomic<bool> g_stick_tap_key{false};
std::atomic<int> g_stick_tap_x{0};
std::atomic<uint32_t> g_checker_slot{0};
std::atomic<uint32_t> g_object{0};
bool g_on_window = false;

void pump(void* data) {
    if (g_pad != nullptr) {
        const int x = g_stick_tap_key.load() ? g_stick_tap_x.load() : g_stick_x.load();
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(g_stick_y.load()));
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, g_button_r.load() ? 1 : 0);
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

// The set-up process: one object of kind 4 in the area, high up (it falls to the ground), the
// parameter icons above 0 so the buttons work, and the checker.
void setup_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        const GuestAddr n = static_cast<uint32_t>(call(func_800298A4, rdram, ctx, {1, 1, int32_t{kKind}, kObjectX, 40.0f}));
        HARNESS_CHECK(n != 0 && load<uint8_t>(rdram, n + W::drawSlot.offset) < kDrawSlotCount, "the object lies in the area with a draw slot");
        g_object.store(n);
        const GuestAddr params = CharacterParamsPointer(rdram);
        if (params != 0) {
            store<int16_t>(rdram, params, 50);
            store<int16_t>(rdram, params + 2, 50);
        }
        const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {kChecker, 0u, kCheckerPriority});
        HARNESS_CHECK(slot >= 0 && slot < static_cast<int32_t>(kThreadSlotCount), "the checker thread has a slot");
        g_checker_slot.store(static_cast<uint32_t>(slot));
        HARNESS_CHECK(call(func_80098688, rdram, ctx, {static_cast<uint32_t>(slot)}) == 0, "the checker hears the retraces");
        call(Thread_Start, rdram, ctx, {static_cast<uint32_t>(slot)});
        // The new game's opening event keeps the area camera's band closed until its script
        // opens it; this area has no script: it is opened here, as area entry opens it.
        Cameras(rdram, 5)[CameraRecord::scissor_req(1)] = 26.0f;
        Cameras(rdram, 5)[CameraRecord::scissor_req(3)] = 194.0f;
        if (g_on_window) harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    set_v0(ctx, 0);
}

void setup_update(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

void done(uint8_t* rdram, recomp_context* ctx, uint32_t slot, GuestAddr message) {
    harness::note("[character] checks done");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

struct Seen {
    float x = 0, y = 0;
};
Seen character_at(uint8_t* rdram) { return {CharacterPositionX(rdram), CharacterPositionY(rdram)}; }
Seen object_at(uint8_t* rdram, GuestAddr n) { return {load<float>(rdram, n + W::x.offset), load<float>(rdram, n + W::y.offset)}; }
bool at_rest(uint8_t* rdram, GuestAddr n) {
    const uint8_t s = load<uint8_t>(rdram, n + W::drawSlot.offset);
    if (s >= kDrawSlotCount || load<uint16_t>(rdram, n + W::state.offset) != 0) return false;
    const View<Slot> slot = WorldObjectDrawSlots(rdram, s);
    return slot[Slot::velocityX] == 0.0f && slot[Slot::velocityY] == 0.0f && load<float>(rdram, n + W::y.offset) == AreaReferenceZ(rdram);
}

// The object's patch: 24 x 24 pixels around its place on the screen.
constexpr int kPatch = 12;
int screen_x(float x) { return 160 + static_cast<int>(std::lround(x)); }
int screen_y(float y) { return 120 - static_cast<int>(std::lround(y)); }

harness::ShownFrame g_before;
Seen g_before_at;

// Walks across (onto the object, then carrying it) in steps of one pad read each. With the stick held, the character
// keeps moving for the frames the pad takes to reach the game, each frame by its frame step, which
// grows when the game runs slowly: a loop closed over such a delay overshoots a small target. A
// stick tap moves it for the frames that take one read only; the next tap is chosen once that
// move has ended, for half the way left, by the character's own speed rule and the frame step.
class StickSteps {
public:
    // True while a tap is out: not yet read, or its sample still held by the game's pad records.
    bool moving(uint8_t* rdram) {
        if (!out_) return false;
        if (!read_) {
            if (harness::pad_taps_taken() < target_) return true;
            read_ = true;
            read_frame_ = FrameCounter(rdram);
        }
        // Read before a frame's end at the latest, converted at that end, latched and walked by
        // the next frame; a record back at the middle moves nothing more.
        const bool centred = PadSamples(rdram, 0)[OSContPad::stick_x] == 0 && Controllers(rdram, 0)[ControllerRecord::stick_x] == 0.0f &&
                             LatchedPads(rdram, 0)[ControllerRecord::stick_x] == 0.0f;
        if (FrameCounter(rdram) - read_frame_ < 2 || !centred) return true;
        out_ = false;
        return false;
    }

    // Starts a tap towards `dx` (the object's x less the character's).
    void towards(uint8_t* rdram, float dx) {
        g_stick_tap_x.store(dx > 0.0f ? deflection(rdram, 0.5f * std::fabs(dx)) : -deflection(rdram, 0.5f * std::fabs(dx)));
        target_ = harness::tap_stick_x(g_stick_tap_key, dx > 0.0f ? 1 : -1);
        ++taps_;
        out_ = true;
        read_ = false;
    }

    uint32_t taps() const { return taps_; }

private:
    // The game's stick value for a virtual axis value: the shell's dead zone and scale, the OS's
    // 127 counts at full deflection, the controller record's range.
    static float game_stick(uint8_t* rdram, int axis) {
        const float counts = static_cast<float>(static_cast<int32_t>(127.0f * tezo::stick_axis(static_cast<int16_t>(axis), false)));
        return Controllers(rdram, 0)[ControllerRecord::range_x] / kStickFullDeflection * counts;
    }

    // The smallest axis value past the character's dead zone (15) whose speed rule
    // (scale * s / 30 * |k * s| a retrace, times the frame step) walks about `way` in a frame.
    static int deflection(uint8_t* rdram, float way) {
        const float per_stick = CharacterSpeedScale(rdram) * kWalkSpeed / 30.0f * FrameStep(rdram);
        const float wanted = per_stick > 0.0f ? std::sqrt(way / per_stick) : 0.0f;
        const float least = std::max(wanted, 16.0f);
        int low = 0, high = 32767;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (game_stick(rdram, mid) >= least) high = mid;
            else low = mid + 1;
        }
        return low;
    }

    bool out_ = false, read_ = false;
    uint32_t target_ = 0, read_frame_ = 0, taps_ = 0;
};

bool patch_equal(const harness::ShownFrame& a, int ax, int ay, const harness::ShownFrame& b, int bx, int by, int* differ) {
    int wrong = 0;
    for (int dy = -kPatch; dy < kPatch; ++dy) {
        for (int dx = -kPatch; dx < kPatch; ++dx) {
            const int x0 = ax + dx, y0 = ay + dy, x1 = bx + dx, y1 = by + dy;
            if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0 || x0 >= harness::ShownFrame::kWidth || x1 >= harness::ShownFrame::kWidth ||
                y0 >= harness::ShownFrame::kHeight || y1 >= harness::ShownFrame::kHeight) {
                continue;
            }
            wrong += a.rgb(x0, y0) != b.rgb(x1, y1);
        }
    }
    if (differ) *differ = wrong;
    return wrong == 0;
}

// After the drop: the object's patch moved with it (within a pixel of its way on the screen, as
// positions round), and where it lay the area shows as it does beside the old place.
void check_moved_picture(uint8_t* rdram, recomp_context* ctx, const Seen& now) {
    const harness::ShownFrame after = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(after.pixels, "game_character_after.png");
    const int ox = screen_x(g_before_at.x), oy = screen_y(g_before_at.y), nx = screen_x(now.x), ny = screen_y(now.y);
    int best = -1;
    for (int ddx = -1; ddx <= 1; ++ddx) {
        for (int ddy = -1; ddy <= 1; ++ddy) {
            int differ = 0;
            patch_equal(g_before, ox, oy, after, nx + ddx, ny + ddy, &differ);
            if (best < 0 || differ < best) best = differ;
        }
    }
    // The background of the old place: the same rows of the first frame on the side the object
    // did not go to. Past the far side of its new place the patch could reach beyond the area's
    // edge when the object slid far (frame steps are longer on a busy host).
    const int background_x = nx <= ox ? ox + 3 * kPatch : ox - 3 * kPatch;
    int gone = 0;
    patch_equal(after, ox, oy, g_before, background_x, oy, &gone);
    char text[200];
    std::snprintf(text, sizeof text, "[character] frames read back: object patch at (%d, %d) -> (%d, %d), %d pixels differ; %d at the old place",
                  ox, oy, nx, ny, best, gone);
    harness::note(text);
    HARNESS_CHECK(best == 0, "the dropped object shows at its new place as it showed at its old one");
    HARNESS_CHECK(gone == 0, "where the object lay, the area shows again");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    const GuestAddr n = g_object.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kAppear, kWalk, kPick, kCarry, kDrop, kAway, kShown } phase = kAppear;
    int retraces = 0, phase_start = 0, swaps = 0;
    uint32_t shown_buffer = 0;
    // Each phase gets a number of the game's own frames, not of retraces: on a loaded machine a
    // game frame takes many retraces. A game that stops making frames is ended by the scenario's
    // time limit.
    constexpr uint32_t kPhaseFrames = 1500;
    uint32_t phase_frame = FrameCounter(rdram);
    const auto in_time = [&] { return FrameCounter(rdram) - phase_frame < kPhaseFrames; };
    StickSteps steps;
    float carry_from = 0.0f, drop_x = 0.0f;
    bool settling = false;
    Seen settle_at;
    uint32_t settle_frame = 0;
    auto next = [&](auto p) {
        phase = p;
        phase_start = retraces;
        phase_frame = FrameCounter(rdram);
        swaps = 0;
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        const Seen c = character_at(rdram);
        switch (phase) {
            case kAppear:
                // The character has appeared, the object has fallen and lies still.
                if (CharacterState(rdram) == 0 && call(func_800045AC, rdram, ctx, {kCharacterType}) != 0 && at_rest(rdram, n)) {
                    harness::note("[character] the character appeared and the object came to rest on the ground");
                    if (g_on_window) {
                        g_before = harness::read_shown_frame(rdram, ctx);
                        g_before_at = object_at(rdram, n);
                        harness::save_frame_png(g_before.pixels, "game_character_before.png");
                    }
                    next(kWalk);
                }
                require(in_time(), "the character appears and the object lands");
                break;
            case kWalk: {
                // Down to the lowest walk and across to the object, until it is under the foot.
                if (steps.moving(rdram)) {
                    require(in_time(), "the stick walks the character onto the object");
                    break;
                }
                const bool over = HoverObject(rdram) == n;
                if (over || settling) {
                    // Stop first, and press R only once the character has stood still on the
                    // object for a few frames: on a busy host the pad reaches the game some
                    // frames late, and a press that arrives with the stick still pushed lands
                    // beside the object.
                    g_stick_x.store(0);
                    g_stick_y.store(0);
                    const uint32_t frame_now = FrameCounter(rdram);
                    if (!settling || c.x != settle_at.x || c.y != settle_at.y) {
                        settling = true;
                        settle_at = c;
                        settle_frame = frame_now;
                    } else if (frame_now - settle_frame >= 3) {
                        settling = false;
                        if (over) {
                            char text[120];
                            std::snprintf(text, sizeof text, "[character] the stick walked the character onto the object (%u stick taps)",
                                          steps.taps());
                            harness::note(text);
                            g_button_r.store(true);
                            next(kPick);
                        }
                    }
                } else {
                    // Down is held (the floor stops it); across goes by stick taps.
                    const float dx = object_at(rdram, n).x - c.x;
                    g_stick_y.store(32767);
                    if (std::fabs(dx) >= 2.0f) steps.towards(rdram, dx);
                }
                require(in_time(), "the stick walks the character onto the object");
                break;
            }
            case kPick:
                // Pressed while the character had moved off the object again: let go and walk back.
                if (CharacterState(rdram) == 0 && HoverObject(rdram) != n && retraces > phase_start + 30) {
                    g_button_r.store(false);
                    next(kWalk);
                    break;
                }
                if (CharacterState(rdram) == 91) {
                    harness::note("[character] R picked the object up into the hand");
                    carry_from = c.x;
                    next(kCarry);
                }
                require(in_time(), "R picks the object up (states 90, 91)");
                break;
            case kCarry: {
                const Seen o = object_at(rdram, n);
                HARNESS_CHECK(CharacterState(rdram) == 91, "the object stays in the hand while R is held");
                // To the left by stick taps with R held, so that R is let go with the character
                // standing: the way the object then slides does not hang on the frame steps.
                if (steps.moving(rdram)) {
                    require(in_time(), "the stick carries the object with R held");
                    break;
                }
                if (c.x >= carry_from - 50.0f) {
                    steps.towards(rdram, carry_from - 60.0f - c.x);
                } else {
                    HARNESS_CHECK(o.x == c.x, "the carried object goes with the character");
                    drop_x = c.x;
                    g_button_r.store(false);
                    char text[120];
                    std::snprintf(text, sizeof text, "[character] carried the object from x %.0f to x %.0f and let go of R", carry_from, c.x);
                    harness::note(text);
                    next(kDrop);
                }
                require(in_time(), "the stick carries the object with R held");
                break;
            }
            case kDrop:
                if (CharacterState(rdram) == 0 && HoverObject(rdram) == 0 && at_rest(rdram, n)) {
                    const Seen o = object_at(rdram, n);
                    // Where it was let go, or further on the way it was carried; never back to
                    // where it was picked up.
                    HARNESS_CHECK(o.x <= drop_x + 1.0f && o.x < kObjectX - 30.0f, "the dropped object rests where it was carried to");
                    HARNESS_CHECK(AreaObjectCount(rdram) == 1 && AreaObjectList(rdram) == n, "the object is still the area's one object");
                    char text[120];
                    std::snprintf(text, sizeof text, "[character] the dropped object came to rest at x %.0f", o.x);
                    harness::note(text);
                    if (!g_on_window) done(rdram, ctx, slot, message);
                    g_stick_y.store(-32767);  // up, away from the object
                    next(kAway);
                }
                require(in_time(), "the dropped object falls and comes to rest");
                break;
            case kAway:
                if (c.y >= 70.0f) {
                    g_stick_y.store(0);
                    next(kShown);
                }
                require(in_time(), "the character walks away from the object");
                break;
            case kShown: {
                // Read after three buffer swaps, so the frame was drawn after the walk away.
                const uint32_t buffer = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
                if (buffer != shown_buffer) ++swaps;
                shown_buffer = buffer;
                if (swaps >= 3) {
                    check_moved_picture(rdram, ctx, object_at(rdram, n));
                    done(rdram, ctx, slot, message);
                }
                require(in_time(), "frames are shown after the walk away");
                break;
            }
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

void put_float(harness::RomBuilder& rom, GuestAddr addr, float v) { rom.put_u32(image_offset(addr), std::bit_cast<uint32_t>(v)); }
void put_double(harness::RomBuilder& rom, GuestAddr addr, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    rom.put_u32(image_offset(addr), static_cast<uint32_t>(bits >> 32));
    rom.put_u32(image_offset(addr + 4), static_cast<uint32_t>(bits));
}

// The sprite area at the game's offsets: the character's animations 0-30 and the object's
// images, one part each, a 4 x 2 image with one hit box of 16 x 20 around the position.
void put_sprites(harness::RomBuilder& rom) {
    constexpr uint32_t kRomBase = 0x0F27E0u, kVirtual = 0x80400000u;
    constexpr uint32_t kTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                     0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
    auto at = [&](uint32_t t, uint32_t off) { return kRomBase + (kTables[t] - kVirtual) + off; };
    std::vector<uint8_t> headers;
    std::vector<uint32_t> ids;
    for (uint32_t id = 0; id <= 30; ++id) ids.push_back(id);
    ids.push_back(0x30143);
    for (uint32_t id : ids) {
        AreaWorld::put32(headers, id);
        AreaWorld::put32(headers, 0);
        headers.insert(headers.end(), {0, 0, 0, 0, 0, 0, 1, 0});
    }
    headers.resize(0x9B40, 0xFF);
    rom.put(at(0, 0), headers);
    rom.put(at(1, 0), {0, 0});
    std::vector<uint8_t> anim;
    AreaWorld::put32(anim, 0);
    anim.resize(16, 0);
    anim.insert(anim.end(), {2, 0, 0, 0});
    rom.put(at(2, 0), anim);
    std::vector<uint8_t> frames;
    for (uint16_t image : {10, 11}) {
        AreaWorld::put16(frames, image);
        frames.insert(frames.end(), {0, 1, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    rom.put(at(3, 0), frames);
    for (uint16_t image : {10, 11}) {
        std::vector<uint8_t> entry;
        AreaWorld::put32(entry, 0x100u * image);
        entry.insert(entry.end(), {8, 8, 0, 0});
        rom.put(at(4, 8u * image), entry);
        // A piece stream: one 8 x 8 piece of one palette index (2 and 3), then the end marker.
        std::vector<uint8_t> piece;
        for (uint16_t v : {0, 0, 8, 8}) AreaWorld::put16(piece, v);
        piece.insert(piece.end(), 64, static_cast<uint8_t>(image - 8));
        AreaWorld::put16(piece, 0x8000);
        AreaWorld::put16(piece, 0);
        std::vector<uint8_t> c = {'S', 'P', 'I', 'N', 0, 0, 0, static_cast<uint8_t>(piece.size())};
        c.insert(c.end(), piece.begin(), piece.end());
        rom.put(at(5, 0x100u * image), c);
    }
    for (uint32_t p = 0; p < 8; ++p) {
        std::vector<uint8_t> palette;
        for (uint32_t i = 0; i < 256; ++i) AreaWorld::put16(palette, i == 2 ? 0xFFC1 : i == 3 ? 0x07C1 : 0);
        rom.put(at(6, 512u * p), palette);
    }
    std::vector<uint8_t> set;
    AreaWorld::put32(set, 0x40);
    set.insert(set.end(), {0, 0, 0, 1});
    rom.put(at(7, 8), set);
    std::vector<uint8_t> box;
    for (int16_t v : {-8, -10, 8, 10}) AreaWorld::put16(box, static_cast<uint16_t>(v));
    rom.put(at(8, 0x40), box);
}

// The game data the character and the world objects are tuned with (the scenario's values).
void put_tuning(harness::RomBuilder& rom) {
    put_float(rom, ObjectKindSettleSpeed + 4 * kKind, 8.0f);
    put_float(rom, ObjectKindCarryScale + 4 * kKind, 0.5f);
    put_float(rom, ObjectKindHoldScale + 4 * kKind, 1.0f);
    put_double(rom, ScaledSpeedDivisor.addr, 100.0);
    for (uint32_t i = 0; i < 3; ++i) put_float(rom, kWalkSpeeds + 4 * i, 0.01f);
    put_double(rom, WalkRightLimit.addr, 125.0);
    put_double(rom, WalkLeftLimit.addr, -125.0);
    put_double(rom, PickupSpeedFactor.addr, 0.05);
    put_double(rom, HoverEdgeLeft.addr, -130.0);
    put_double(rom, HoverEdgeRight.addr, 110.0);
    put_float(rom, IdleTimeCap.addr, 5000.0f);
    put_float(rom, IdleTimeCapped.addr, 4000.0f);
    put_double(rom, CarryWeightFactor.addr, 0.0625);
    put_float(rom, AppearStartScaleX.addr, 0.25f);
    put_double(rom, AppearScaleRate.addr, 0.25);
    put_double(rom, WallHalfFactor.addr, 0.5);
    put_double(rom, BounceLift.addr, 1.0);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    const auto bind = [&](int32_t type, uint32_t init, uint32_t update) {
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(type)), init);
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(type) + 4), update);
    };
    bind(kSetupType, kSetupInit, kSetupUpdate);
    bind(kCharacterType, 0x80022150u, 0x80023ED4u);
    put_tuning(rom);
    put_sprites(rom);

    AreaWorld areas;
    areas.window_sets();
    std::vector<uint8_t> image;
    for (uint32_t i = 0; i < 256; ++i) AreaWorld::put16(image, i == 1 ? 0x4210 : 0);
    image.insert(image.end(), 2048, 1);
    for (int i = 0; i < 8; ++i) AreaWorld::put16(image, 0);
    areas.image_set(1, 1, {.map_w = 8, .image = image, .block_units = 1, .strips = {std::vector<uint16_t>(8, 0)}});
    areas.area(1, 1,
               AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kSetupType), static_cast<uint16_t>(kCharacterType)}}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, true);
    // Rules under which the character's body idles between the pad's steps, as a new game's do.
    // The hand acts only while the character does not (CharacterMode 0 or 3). The pending-
    // milestone table starts empty: with a milestone pending, each idle pass would turn straight
    // into a reaction. The default nodes' result classes do nothing and lead nowhere: left as zero
    // bytes they read as action 0 of bank 0, a motion step that the follow-up of every reaction
    // would play, the character acting (mode 1) nearly all the time.
    game::testing::RuleData rules;
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        if (kCharacterTableWords[i].pointer_word == PendingKeyTable.addr) rules.tables[i].count = 0;
    }
    rules.results = {{}, {}, {}};
    harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address, rules);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_character) {
    harness::Scenario s;
    s.functions = harness::game_functions({});
    s.functions.push_back({kSetupInit, setup_init});
    s.functions.push_back({kSetupUpdate, setup_update});
    s.functions.push_back({kChecker, checker_thread});
    s.build_rom = build_rom;
    harness::drive_with_virtual_pad(s, "character pad", g_pad);
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
        g_harness_gfx = config.gfx_callbacks;
        config.gfx_callbacks.update_gfx = pump;
        harness::use_shell_input(config);
    };
    s.timeout_seconds = 300;
    return s;
}

HARNESS_SCENARIO(shell_game_character) {
    g_on_window = true;
    harness::Scenario s = harness::around_shell_window(harness_scenario_game_character(), &g_harness_gfx);
    s.timeout_seconds = 600;
    return s;
}

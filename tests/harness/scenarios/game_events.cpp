// Events on the real runtime and area loader. The new game enters (1, 1) with event 500, whose
// program sends it to the event's area (2, 1) with the request bit; there the EventProcess
// plays script (600, 0, 0): it fades in with the area's fade overlay, spawns actor 0x20, waits,
// sets flags 100 and 512, ends and leaves the main pass. Re-entering the area without the
// request bit runs the program again: flag 100 now ends the event, which sends the game to
// (4, 1) with a fade and event -2 (flag 512 kept the sounds through the re-arm). With event -2,
// (3, 1) has no event; with -1 the program is built from key 601, which plays in (5, 1). There
// the heap line is turned on and read back from the resident text sprite until it shows the live
// frame, heap sizes and flag words. Event 502 is entered with the flag viewer on: an SDL virtual
// pad sets flag 101 with A, clears it with B, sets it again and leaves with Start, and the
// program's true branch plays in (6, 1).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"

#include <SDL.h>

#include "game/events/actor_slots.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/main_loop.h"
#include "game/loops/process.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/residents/text_sprites.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/text/glyph_raster.h"
#include "game/world/debug_overlays.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;

// build_rom registers this process type with the two addresses below and lists it in the stream of
// area (2, 1) alone, so new_game_init, and with it the checker, starts in the event's own area.
constexpr int32_t kNewGameType = 40;
// These addresses serve as keys: the scenario's table at the end binds each to a C++ function, and
// the process type and the checker thread name them as entries. A changed address must stay the
// same in both uses.
constexpr uint32_t kNewGameInit = 0x800FFF00, kNewGameUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr uint16_t kActorId = 0x20;
// Script 600 sets flag 100 and program 500 tests it. Flag 101 is changed through the viewer and
// tested by program 502.
constexpr int32_t kGoneFlag = 100, kViewerFlag = 101;

// Null until the pad exists; pump then skips the button writes but still runs both updates.
SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<int> g_button{-1};  // the SDL button held down, -1 none
std::atomic<uint32_t> g_checker_slot{0};
// Lets require read the game state without an rdram argument. checker_thread stores it before its
// first require.
uint8_t* g_rdram = nullptr;

// Writes all three buttons on each update, so when g_button moves from A to B the same pass
// releases A. The value -1 equals none of the constants and releases all three; 0 could not serve
// for that, since it is SDL's A button.
void pump(void* data) {
    if (g_pad != nullptr) {
        for (int b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_START}) {
            SDL_JoystickSetVirtualButton(g_pad, b, g_button.load() == b ? 1 : 0);
        }
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

// Runs inside the game's own process init, so the checker is created with the game already up. The
// slot it will receive messages on comes back through g_checker_slot, which checker_thread loads
// first.
void start_checker(uint8_t* rdram, recomp_context* ctx) {
    harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
}

// The event's own area's process starts the checker once.
void new_game_init(uint8_t* rdram, recomp_context* ctx) {
    // The re-entry phase enters (2, 1) a second time, where this process is listed again. Without
    // the static a second init would start a second checker on the same globals.
    static bool started = false;
    if (!started) {
        started = true;
        start_checker(rdram, ctx);
    }
    set_v0(ctx, 0);
}

void new_game_update(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

// A matching area id is not enough: the pending bit must also be clear, or the checks would run
// while the entry is still under way.
bool entered(uint8_t* rdram, int16_t a, int16_t b) {
    return CurrentAreaId.is(rdram, a, b) && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0;
}
bool flag(uint8_t* rdram, recomp_context* ctx, int32_t f) { return call(func_8005F064, rdram, ctx, {f}) != 0; }
// Gives the address of the controller process, or 0 if there is none. The cast turns the signed
// call result back into an unsigned guest address.
GuestAddr controller(uint8_t* rdram, recomp_context* ctx) { return static_cast<uint32_t>(call(func_800045AC, rdram, ctx, {kEventControllerType})); }
// Follows controller, event record, process. A zero at either of the first two tests stops before
// the dependent loads, which would read through a null address. The process field itself may also
// be 0, so callers test the result before viewing it.
GuestAddr event_process(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr ctl = controller(rdram, ctx);
    if (ctl == 0 || EventDataBlocks(rdram) == 0u) return 0;
    return View<EventControlRecord>(rdram, View<Process>(rdram, ctl)[Process::event_data])[EventControlRecord::process];
}
// A slot holding 0 is empty and is skipped before its id is read. Slots are searched in full, so
// gaps between actors do not matter.
bool actor_present(uint8_t* rdram, uint16_t id) {
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        const GuestAddr a = EventActorSlots(rdram, i);
        if (a != 0 && View<EventActor>(rdram, a)[EventActor::id] == id) return true;
    }
    return false;
}

// Ends the scenario when a condition fails, unlike a plain note. Most calls pass a retrace limit,
// so a phase that never gets its condition stops here with the game state written out first. The
// flag words are signed 16-bit values; without the 0xFFFF mask, 0x8000 would be widened and print
// as 0xFFFF8000.
void require(bool ok, const char* text) {
    if (ok) return;
    char state[240];
    std::snprintf(state, sizeof state, "[events] state: transition %d, area (%d, %d), next (%d, %d), event %d, flags 0x%04X 0x%04X",
                  AreaTransitionType(g_rdram).get(), CurrentAreaId.a(g_rdram).get(),
                  CurrentAreaId.b(g_rdram).get(), NextAreaId.a(g_rdram).get(), NextAreaId.b(g_rdram).get(), EventNumber(g_rdram).get(),
                  GameStateFlags(g_rdram).get() & 0xFFFF, AreaStateFlags(g_rdram).get() & 0xFFFF);
    harness::note(state);
    harness::fail(text);
    harness::finish();
}

// The heap line as the resident text sprite shows it. The start-up font gives every character a
// glyph of its own, so each 6 x 12 cell reads back as the character drawn there (ink 255 on
// paper 16, as the sprite's text state has them); a row ends at the first cell holding none.
constexpr uint32_t kLineRows = 6, kCellWidth = 6, kCellHeight = 12;
constexpr uint8_t kInk = 255, kPaper = 16;
// Holds each character the line's formats can print: the hex digits in lower case as %x writes
// them, the letters of L, U, F, N and FLAGS, and the space, colon and minus. A character missing
// here would cut its row short when read back.
constexpr char kLineChars[] = " -0123456789abcdefLUFNAGS:";

// A glyph is 12 bytes, one per pixel line, with the leftmost pixel in bit 0x80; the six top bits
// are compared. For '0' (48) the glyph starts 576 bytes into the font. In row 1, column 2, its top
// line starts at 12 * kResidentTextWidth + 12 in the texture. Each pixel must be exactly ink or
// paper, so a cell of zeros matches no character, not even the space.
bool cell_holds(uint8_t* rdram, GuestAddr texture, uint32_t column, uint32_t row, char c) {
    const GuestAddr glyph = FontData12Row(rdram) + 12u * static_cast<uint8_t>(c);
    for (uint32_t y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = load<uint8_t>(rdram, glyph + y);
        const GuestAddr line = texture + (kCellHeight * row + y) * kResidentTextWidth + kCellWidth * column;
        for (uint32_t x = 0; x < kCellWidth; ++x) {
            if (load<uint8_t>(rdram, line + x) != ((bits & (0x80u >> x)) != 0 ? kInk : kPaper)) return false;
        }
    }
    return true;
}

// Returns kLineRows strings in every case; a row with nothing drawn is an empty string. Spaces
// that were drawn are kept, including the one at the end of a flag row, so live_rows must build
// that one too.
std::vector<std::string> shown_rows(uint8_t* rdram, GuestAddr texture) {
    std::vector<std::string> rows(kLineRows);
    for (uint32_t row = 0; row < kLineRows; ++row) {
        for (uint32_t column = 0; column < kResidentTextWidth / kCellWidth; ++column) {
            const char* c = kLineChars;
            while (*c != 0 && !cell_holds(rdram, texture, column, row, *c)) ++c;
            // The search stopped on the terminator of kLineChars, so no character fits this cell
            // and the row ends here.
            if (*c == 0) break;
            rows[row].push_back(*c);
        }
    }
    return rows;
}

// Blanks the line's rows, so the next read sees only what is drawn after it.
void blank_rows(uint8_t* rdram, GuestAddr texture) {
    // Zero is neither ink (255) nor paper (16), so after this shown_rows gives six empty strings
    // until the line is drawn again. Paper would not do, as it would read back as spaces.
    for (uint32_t i = 0; i < kLineRows * kCellHeight * kResidentTextWidth; i += 4) store<uint32_t>(rdram, texture + i, 0u);
}

std::string formatted(const char* format, auto... values) {
    // snprintf cuts text that does not fit in 63 characters. The flag words stay far below this
    // because live_rows formats them one at a time, seven characters each.
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// What the heap line shows now: the heap sizes, the free-block count the last free-space query
// recorded, and the eight flag words (the first row, frame and step, is read on its own).
std::vector<std::string> live_rows(uint8_t* rdram, recomp_context* ctx) {
    const int32_t locked = call(SysMem_GetLockedSize, rdram, ctx), unlocked = call(SysMem_GetUnlockedSize, rdram, ctx);
    // Must come before GetFreeSpace: that query records a new block count, and reading it
    // afterwards would give this call's count instead of the one left by the query before it.
    const uint32_t blocks = SysMemBlockCount(rdram);
    const int32_t free_bytes = call(SysMem_GetFreeSpace, rdram, ctx);
    // Row 0 is a placeholder that appears in the failure report and is never compared. Rows 4 and
    // 5 start empty for the flag words below.
    std::vector<std::string> rows = {formatted("(a frame up to %u)", FrameCounter(rdram).get()), formatted("L%d U%d", locked, unlocked), formatted("F%d N%u", free_bytes, blocks), "FLAGS", "", ""};
    for (uint32_t i = 0; i < 8; ++i) {
        // Words 0 to 3 go to row 4 and words 4 to 7 to row 5: word 5 holding 0x0200 adds "5:0200 "
        // to row 5. The step through uint16_t keeps a negative word at four digits, ffff rather
        // than ffffffff.
        rows[4 + i / 4] += formatted("%u:%04x ", i, static_cast<uint32_t>(static_cast<uint16_t>(GameStateWords(rdram, i).get())));
    }
    return rows;
}

// The first row: a frame counted since `since` and a frame step (a positive multiple of one half,
// the mean of two retrace counts), its double printed as its two words.
bool frame_row_fits(const std::string& row, uint32_t since, uint32_t now) {
    unsigned frame = 0, high = 0, low = 0;
    int end = 0;
    // %n does not count as a conversion, so three is a full match. It stores how many characters
    // were used, and comparing that with the row's length rejects anything left after the third
    // number. An empty row fails the first test.
    if (std::sscanf(row.c_str(), "%u %x %x%n", &frame, &high, &low, &end) != 3 || end != static_cast<int>(row.size())) return false;
    // The high word was printed first: 3ff00000 and 0 join to the double 1.0.
    const double step = std::bit_cast<double>(static_cast<uint64_t>(high) << 32 | low);
    // Doubling a multiple of one half gives a whole number: 1.5 becomes 3.0 and passes, 1.25
    // becomes 2.5, is cut to 2 and fails. The range tests come first, so a NaN or a huge value
    // never reaches the conversion to int.
    return frame >= since && frame <= now && step > 0.0 && step <= 64.0 && 2.0 * step == static_cast<double>(static_cast<int>(2.0 * step));
}

// A state machine that takes one step per message. Each phase waits for a condition under a
// retrace limit, checks the state, then makes the change that the following phase waits for. The
// order matters, since flags, event number and area carry over: re-entry relies on flag 100 from
// the script, and the last phase on flag 101 from the viewer.
void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    g_rdram = rdram;
    // The message word sits at offset 16, above the 16 bytes the MIPS calling convention leaves
    // for a callee to store its arguments.
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kToEvent, kScript, kReentry, kWithoutEvent, kNegative, kHeapLine, kViewerA, kViewerB, kViewerA2, kViewerStart, kDone } phase = kToEvent;
    // All of these count in retraces. spawned_at stays -1 until the actor is first seen, which
    // keeps a missing actor apart from any real retrace number.
    int retraces = 0, phase_start = 0, spawned_at = -1, pressed_at = 0;
    uint32_t overlay_frame = 0;
    std::vector<std::string> last_shown;
    // Restarts the phase's time limit. The require that follows in the same case then compares
    // against the new start and holds. pressed_at is not touched here, so phases that lead to a
    // button press set it themselves.
    auto next = [&](auto p) {
        phase = p;
        phase_start = retraces;
    };
    // Holds a button for 8 retraces out of every 24 until the condition holds.
    auto press_until = [&](int button, bool done) {
        // The caller works out done before the call, so the button is released on the very retrace
        // that sees the condition hold, and the next phase begins with no button down.
        if (done) {
            g_button.store(-1);
            return true;
        }
        // The count starts at pressed_at. If a phase change sets it at retrace 100, the button is
        // down for 101 to 107, up for 108 to 123 and down again from 124. The gaps let a missed
        // press be made anew rather than held forever.
        const int t = (retraces - pressed_at) % 24;
        g_button.store(t < 8 ? button : -1);
        return false;
    };
    char text[200];
    for (;;) {
        // Waits for the next retrace message, which paces the whole machine: the limits below
        // count messages received, not seconds.
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        switch (phase) {
            case kToEvent:
                if (entered(rdram, 2, 1)) {
                    HARNESS_CHECK(EventNumber(rdram) == 500, "event 500 plays in its area (2, 1)");
                    // Flag 100 is still clear here, so program 500 passes over its IF block and
                    // reaches EV 600, 0, 0 and the pair 2, 1.
                    HARNESS_CHECK(EventScriptKey(rdram, 0) == 600 && controller(rdram, ctx) != 0, "the program published key 600");
                    harness::note("[events] event 500 took the new game to its area (2, 1)");
                    next(kScript);
                }
                require(retraces < 600, "the new game reaches the event's area");
                break;
            case kScript: {
                // Keeps the first sighting alone; later retraces must not move it, because the
                // length of the wait is measured from it.
                if (spawned_at < 0 && actor_present(rdram, kActorId)) spawned_at = retraces;
                const GuestAddr p = event_process(rdram, ctx);
                // The end of the script is read from the event process itself, once it carries
                // kResident. Waiting for flag 100 instead would check too early, as the script
                // sets its flags before it ends.
                if (p != 0 && (View<Process>(rdram, p)[Process::flags] & process_flag::kResident) != 0) {
                    HARNESS_CHECK(spawned_at >= 0 && retraces - spawned_at >= 10, "the script spawned actor 0x20 and waited");
                    HARNESS_CHECK(flag(rdram, ctx, kGoneFlag) && flag(rdram, ctx, kKeepSoundsFlag), "the script set flags 100 and 512");
                    const GuestAddr fade = find_resident(rdram, ctx, kResidentFadeOverlay);
                    HARNESS_CHECK(fade != 0 && View<FadeOverlay>(rdram, fade)[FadeOverlay::change] == 8.0f,
                                  "the script's fade armed the area's fade overlay (16 frames: change 8.0)");
                    harness::note("[events] the script spawned an actor, waited, ended and left the main pass");
                    // Asks for the same area again with flags 100 and 512 both set, which is the
                    // state the next phase needs. The cast is there because the flag word is a
                    // signed 16-bit value.
                    GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) | game_flag::kReenterArea);
                    next(kReentry);
                }
                require(retraces < phase_start + 1200, "the script ends");
                break;
            }
            case kReentry:
                // With flag 100 set, program 500 enters its IF block and meets END 4, 1 before it
                // can reach EV, so the game arrives in (4, 1) instead of replaying the script.
                if (entered(rdram, 4, 1)) {
                    HARNESS_CHECK(EventNumber(rdram) == kNoEvent, "the ended event leaves event -2");
                    HARNESS_CHECK(!flag(rdram, ctx, kKeepSoundsFlag), "the re-arm cleared flag 512");
                    HARNESS_CHECK(EventDataBlocks(rdram) == 0u, "the event's memory went back to the heap");
                    harness::note("[events] re-entry ran the program again: the event ended and sent the game to (4, 1)");
                    // Writing the next area id is how the checker moves the game. EventNumber is
                    // left at kNoEvent on purpose, since the next phase checks an area entered
                    // without an event.
                    NextAreaId.set(rdram, 3, 1);
                    next(kWithoutEvent);
                }
                require(retraces < phase_start + 1200, "re-entry ends the event");
                break;
            case kWithoutEvent:
                if (entered(rdram, 3, 1)) {
                    HARNESS_CHECK(controller(rdram, ctx) == 0 && EventDataBlocks(rdram) == 0u, "with event -2 there is no controller");
                    harness::note("[events] with EventNumber -2 area (3, 1) has no event");
                    // The number and all three parts of the key are stored before the move is
                    // requested, so the entry finds them complete. The request names (4, 1), while
                    // the next phase expects (5, 1): that pair stands after EV at the head of
                    // script 601.
                    EventNumber(rdram) = -1;
                    EventScriptKey(rdram, 0) = 601;
                    EventScriptKey(rdram, 1) = 0;
                    EventScriptKey(rdram, 2) = 0;
                    NextAreaId.set(rdram, 4, 1);
                    next(kNegative);
                }
                require(retraces < phase_start + 1200, "area (3, 1) is entered");
                break;
            case kNegative:
                if (entered(rdram, 5, 1)) {
                    HARNESS_CHECK(EventNumber(rdram) == -1 && EventScriptKey(rdram, 0) == 601 && controller(rdram, ctx) != 0,
                                  "a negative event number builds the program from the key");
                    harness::note("[events] EventNumber -1 built the program from key 601, which plays in (5, 1)");
                    GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) | game_flag::kDebugOverlay);
                    // The lower bound for the frame number in row 0; a row showing an earlier
                    // frame does not count as drawn by the overlay just turned on.
                    overlay_frame = FrameCounter(rdram);
                    next(kHeapLine);
                }
                require(retraces < phase_start + 1200, "the built program plays in (5, 1)");
                break;
            case kHeapLine: {
                const GuestAddr sprite = find_resident(rdram, ctx, kResidentTextSprite);
                const GuestAddr texture = sprite != 0 ? View<GfxObject>(rdram, sprite)[GfxObject::texture].get() : 0u;
                require(texture != 0, "the area has the resident text sprite the heap line draws into");
                // Read, then compare with the live values: a frame drawn before a change differs
                // from them, and is blanked and read again.
                std::vector<std::string> shown = shown_rows(rdram, texture);
                // Taken right after the read, on the same retrace, to keep the two close. Both
                // lists have six rows, which the comparison from row 1 on relies on. Row 0 changes
                // every frame and gets a range check instead.
                const std::vector<std::string> live = live_rows(rdram, ctx);
                const bool fits = frame_row_fits(shown[0], overlay_frame, FrameCounter(rdram)) &&
                                  std::equal(shown.begin() + 1, shown.end(), live.begin() + 1);
                if (!fits) {
                    // Most recent text that was really drawn. The rows are blanked after each
                    // mismatch, so without this copy a timeout could report nothing but empty
                    // rows.
                    if (!shown[0].empty()) last_shown = shown;
                    blank_rows(rdram, texture);
                    // Writes the rows out just before the require below ends the run, because
                    // require itself reports the game state and not the line's text.
                    if (retraces >= phase_start + 600) {
                        for (size_t i = 0; i < last_shown.size(); ++i) {
                            std::snprintf(text, sizeof text, "[events] heap line row %zu: shown \"%s\", live \"%s\"", i,
                                          last_shown[i].c_str(), live[i].c_str());
                            harness::note(text);
                        }
                    }
                    require(retraces < phase_start + 600, "the heap line shows the live frame, heap sizes and flag words");
                    break;
                }
                unsigned first_word = 0;
                // The match above shows that the text agrees with memory; this also shows that
                // word 0 is the one holding the overlay bit, by parsing it back from the drawn
                // row.
                HARNESS_CHECK(std::sscanf(shown[4].c_str(), "0:%x", &first_word) == 1 && (first_word & game_flag::kDebugOverlay) != 0,
                              "the first flag word shown is GameStateFlags with the overlay's own bit");
                std::snprintf(text, sizeof text, "[events] the heap line shows \"%s\" \"%s\" \"%s\"", shown[0].c_str(), shown[1].c_str(),
                              shown[2].c_str());
                harness::note(text);
                harness::note("[events] the heap line showed the frame, the heap sizes and the flag words");
                // The heap line goes off before the viewer comes on. The viewer bit, event 502 and
                // the target area are all set on this retrace, so the entry to (3, 1) sees them
                // together.
                GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~game_flag::kDebugOverlay);
                AreaStateFlags(rdram) = static_cast<int16_t>(AreaStateFlags(rdram) | event_bit::kShowFlags);
                EventNumber(rdram) = 502;
                NextAreaId.set(rdram, 3, 1);
                pressed_at = retraces;
                next(kViewerA);
                break;
            }
            case kViewerA:
                // The flag is read from the game's own flag store, so the phase passes only when
                // the pad press has gone through input and viewer to reach it.
                if (press_until(SDL_CONTROLLER_BUTTON_A, flag(rdram, ctx, kViewerFlag))) {
                    harness::note("[events] the flag viewer: A set flag 101");
                    pressed_at = retraces;
                    next(kViewerB);
                }
                require(retraces < phase_start + 1800, "A sets the flag in the viewer");
                break;
            case kViewerB:
                // Waits for the opposite state. It starts from a set flag, as the phase before
                // ended on that, so a clear flag here must come from a change made since.
                if (press_until(SDL_CONTROLLER_BUTTON_B, !flag(rdram, ctx, kViewerFlag))) {
                    harness::note("[events] the flag viewer: B cleared flag 101");
                    pressed_at = retraces;
                    next(kViewerA2);
                }
                require(retraces < phase_start + 1800, "B clears the flag in the viewer");
                break;
            case kViewerA2:
                // The flag is set once more because the phase before left it clear, and a clear
                // flag would send program 502 past its IF block to END 3, 1.
                if (press_until(SDL_CONTROLLER_BUTTON_A, flag(rdram, ctx, kViewerFlag))) {
                    pressed_at = retraces;
                    next(kViewerStart);
                }
                require(retraces < phase_start + 1800, "A sets the flag again");
                break;
            case kViewerStart:
                // Start keeps being pressed until the area changes, since leaving the viewer shows
                // up here as the entry to (6, 1): IF 101 holds, and EV 602, 0, 0 is followed by
                // the pair 6, 1.
                if (press_until(SDL_CONTROLLER_BUTTON_START, entered(rdram, 6, 1))) {
                    HARNESS_CHECK(flag(rdram, ctx, kViewerFlag) && EventNumber(rdram) == 502, "the program took its true branch");
                    harness::note("[events] the flag viewer: Start left it and the program's true branch plays in (6, 1)");
                    next(kDone);
                }
                require(retraces < phase_start + 1800, "Start leaves the viewer");
                break;
            case kDone:
                harness::note("[events] checks done");
                harness::finish();
                // Keeps taking messages without stepping the machine, so the thread neither
                // returns nor repeats its checks.
                for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        }
    }
}

// Turns an address in the loaded image into its ROM position: entry_address maps to
// code_rom_offset, and an address 0x100 above it to code_rom_offset + 0x100. Addresses below
// entry_address would wrap.
uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }
// The same for the event data, which has its own base pair; mixing up the two helpers would put
// bytes in the wrong part of the ROM.
uint32_t event_rom(GuestAddr v) { return AreaWorld::kEventRom + (v - AreaWorld::kEventVirtual); }

// The console reads its data big-endian, so each word is split by hand, whatever the host's order:
// 0xC006 becomes C0, 06.
std::vector<uint8_t> be(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}
std::vector<uint8_t> be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

constexpr uint16_t EV = 0xC000, SEP = 0xC001, IF = 0xC002, ENDIF = 0xC004, END = 0xC006;

// Fills the second table set with the scripts and programs and leaves the first with end entries
// alone. Tables and data are built side by side, with a running offset that ties each table entry
// to its data.
void put_events(harness::RomBuilder& rom) {
    // Scripts of the second table set, with their key table.
    const std::vector<std::pair<std::vector<int16_t>, std::vector<uint16_t>>> scripts = {
        {{600, 0, 0}, {0xC006, 0xE100, 16, 1, 0, 0, 0, 0, 0xC018, kActorId, 0, 0, 0xC00A, 0xE000, 10, 0, 0xC017, kGoneFlag, 1, 0xC017, kKeepSoundsFlag, 1, 0xC001}},
        {{601, 0, 0}, {EV, 5, 1, 0xC00A, 0xE000, 4, 0, 0xC001}},
        {{602, 0, 0}, {0xC001}},
    };
    std::vector<uint8_t> keys, data;
    // Counts 16-bit words, not bytes. Script 600 has 23 words and 601 has 8, so the entries start
    // at 0, 23 and 31, and the end entry holds 32.
    uint32_t start = 0;
    // One entry is 12 bytes: three key parts, a zero half-word that aligns what follows, and the
    // 32-bit start.
    auto key_entry = [&](int16_t k0, int16_t k1, int16_t k2, uint32_t s) {
        for (int16_t k : {k0, k1, k2, int16_t{0}}) {
            const std::vector<uint8_t> b = be({static_cast<uint16_t>(k)});
            keys.insert(keys.end(), b.begin(), b.end());
        }
        const std::vector<uint8_t> w = be32(s);
        keys.insert(keys.end(), w.begin(), w.end());
    };
    for (const auto& [key, words] : scripts) {
        key_entry(key[0], key[1], key[2], start);
        const std::vector<uint8_t> b = be(words);
        data.insert(data.end(), b.begin(), b.end());
        start += static_cast<uint32_t>(words.size());
    }
    key_entry(-1, -1, -1, start);
    rom.put(event_rom(kEventTables[1].keys), keys);
    rom.put(event_rom(kEventTables[1].scripts), data);
    // The same 12-byte layout with nothing but the end entry, so the first set holds no keys.
    rom.put(event_rom(kEventTables[0].keys), be({0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0}));
    // Programs 500 and 502; the first set's index is empty.
    const std::vector<std::pair<int16_t, std::vector<uint16_t>>> programs = {
        {500, {IF, kGoneFlag, END, 4, 1, ENDIF, EV, 600, 0, 0, SEP, 2, 1}},
        {502, {IF, kViewerFlag, EV, 602, 0, 0, SEP, 6, 1, ENDIF, END, 3, 1}},
    };
    std::vector<uint8_t> index, code;
    // Counts bytes, unlike start above, and so grows by b.size(): each program has 13 words, which
    // puts 502 at 26 and the end entry at 52.
    uint32_t offset = 0;
    for (const auto& [number, words] : programs) {
        // An index entry is 8 bytes: the number, a zero half-word and the 32-bit offset.
        const std::vector<uint8_t> n = be({static_cast<uint16_t>(number), 0}), o = be32(offset);
        index.insert(index.end(), n.begin(), n.end());
        index.insert(index.end(), o.begin(), o.end());
        const std::vector<uint8_t> b = be(words);
        code.insert(code.end(), b.begin(), b.end());
        offset += static_cast<uint32_t>(b.size());
    }
    const std::vector<uint8_t> n = be({0xFFFF, 0}), o = be32(offset);
    index.insert(index.end(), n.begin(), n.end());
    index.insert(index.end(), o.begin(), o.end());
    rom.put(event_rom(kEventTables[1].index), index);
    rom.put(event_rom(kEventTables[1].programs), code);
    rom.put(event_rom(kEventTables[0].index), be({0xFFFF, 0, 0, 0}));
    // The two string blocks: stored Spi containers.
    for (GuestAddr asset : {kEventStringAssetA, kEventStringAssetB}) {
        // The 32 in the header equals the number of bytes the loop below appends; the two must
        // change together.
        std::vector<uint8_t> block = {'S', 'P', 'I', 'N', 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (uint32_t i = 0; i < 32; ++i) block.push_back(static_cast<uint8_t>(i));
        rom.put(event_rom(asset), block);
    }
    // The event Process types.
    for (const auto& [type, init, update] : {std::tuple<int32_t, uint32_t, uint32_t>{kEventProcessType, 0x8000D580u, 0x8000DB14u},
                                             {kEventControllerType, 0x8000B7A0u, 0u},
                                             {kEventActorType, 0x8000DDE0u, 0x8000DE84u}}) {
        harness::put_process_type(rom, static_cast<uint32_t>(type), init, update);
    }
    // The heap line's formats.
    const std::vector<std::pair<GuestAddr, const char*>> formats = {
        {overlay_format::kFrame, "%d %x %x\n"}, {overlay_format::kHeapUsed, "L%d U%d\n"}, {overlay_format::kHeapFree, "F%d N%d\n"},
        {overlay_format::kFlagsTitle, "FLAGS\n"}, {overlay_format::kFlagWord, "%d:%04x "}, {overlay_format::kLineEnd, "\n"},
        {overlay_format::kFlagNumber, "FLAG %d"}, {overlay_format::kFlagSet, "ON "}, {overlay_format::kFlagClear, "OFF"},
        {overlay_format::kFlagState, "."}, {overlay_format::kFlagKeys, "A B START"}};
    for (const auto& [addr, s] : formats) {
        // The + 1 copies the terminating zero as well; without it the game would read on past the
        // format into whatever follows.
        std::vector<uint8_t> bytes(s, s + std::char_traits<char>::length(s) + 1);
        rom.put(image_offset(addr), bytes);
    }
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kNewGameType), kNewGameInit, kNewGameUpdate);
    // The list holds just its end marker, so it is empty but can still be walked.
    rom.put(image_offset(CompletionFlagList), {kCompletionListEnd});

    AreaWorld areas;
    areas.window_sets();
    // Makes the six areas (1, 1) to (6, 1) that the phases visit. They are alike except for (2,
    // 1), whose stream also lists the new game's process.
    for (int16_t a = 1; a <= 6; ++a) {
        areas.image_set(a, 1, {});
        AreaWorld::Stream stream{.images = {{static_cast<uint16_t>(a), uint16_t{1}}}};
        if (a == 2) stream.processes = {static_cast<uint16_t>(kNewGameType)};
        areas.area(static_cast<uint16_t>(a), 1, AreaWorld::stream(stream));
    }
    // The two lists are addressed differently: the ram blocks carry image addresses and need
    // converting, while the rom blocks already carry ROM positions.
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    put_events(rom);
    harness::put_game_start_data(rom, false);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_events) {
    // Ties the three addresses to the functions above. The first two must match the process type
    // that build_rom registers, and the third the entry given to start_checker.
    return harness::pad_driven_game({{kNewGameInit, new_game_init}, {kNewGameUpdate, new_game_update}, {kChecker, checker_thread}},
                                    build_rom, "event pad", g_pad, g_harness_gfx, pump);
}

// The game's own boot path on the real OS emulation: the entry, the boot procedure and the
// idle thread start the real SysMain, whose mode loop reaches the main game loop. Its area
// entry enters area (1, 1) of the ROM image, whose set-up stream lists two process types of
// the scenario (named by the type table in the ROM image); each places a quad per frame. After 300 drawn frames with
// at most two graphics tasks in flight and the process update run once per drawn frame, Start
// through the runtime's input callbacks pauses (debug mode set here) and resumes; then the
// pre-NMI interrupt goes to the scheduler's queue, and a checker thread of the scenario finds
// the shown buffer painted 0x0001 by the halt and finishes.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "game_frames.h"

#include <n64os/input.h>

#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/behaviour/character_state.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/main_loop.h"
#include "game/system/os_imports.h"
#include "game/loops/process.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/section_table.h"
#include "game/system/spi.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/testing/area_world.h"
#include "game/testing/game_image.h"
#include "game/system/thread.h"

namespace {

using namespace game;

constexpr int kFrames = 300;
constexpr int32_t kQuadTypeA = 40, kQuadTypeB = 41;
constexpr uint32_t kQuadInit = 0x800FFF00, kQuadUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;  // above the main thread: it must run once the main thread parks
constexpr uint16_t kStartButton = 0x1000;

std::atomic<uint16_t> g_buttons{0};
std::atomic<int> g_updates{0};
std::atomic<uint32_t> g_most_in_flight{0};
std::atomic<uint32_t> g_checker_slot{0};

bool get_input(int controller, uint16_t* buttons, float* x, float* y) {
    *buttons = controller == 0 ? g_buttons.load() : uint16_t{0};
    *x = 0.0f;
    *y = 0.0f;
    return controller == 0;
}
n64os::input::DeviceInfo device_info(int controller) {
    n64os::input::DeviceInfo info;
    info.device = controller == 0 ? n64os::input::DeviceController : n64os::input::DeviceNone;
    return info;
}
void poll_input() {}

uint32_t main_frame_word(uint8_t* rdram) { return ThreadSlots(rdram, MainThreadSlotId(rdram))[ThreadSlot::frame_word]; }

void start_checker(uint8_t* rdram, recomp_context* ctx);

// A process type of the scenario: a 32 x 32 quad in the object list. The first starts the
// checker thread.
void quad_init(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr p = a0(ctx);
    start_checker(rdram, ctx);
    call(func_80099E2C, rdram, ctx, {p});
    const View<GfxObject> o(rdram, p);
    const GuestAddr image = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {32u * 32u * 2u}));
    if (image == 0) return set_v0(ctx, -1);
    for (uint32_t i = 0; i < 32 * 32 * 2; i += 4) store<uint32_t>(rdram, image + i, 0x8421F00Fu ^ i);
    o[GfxObject::kind] = kKindRgba16;
    o[GfxObject::size_w] = int16_t{32};
    o[GfxObject::size_h] = int16_t{32};
    o[GfxObject::texture] = image;
    o[GfxObject::pos(0)] = load<int32_t>(rdram, p + Process::type.offset) == kQuadTypeA ? -60.0f : 60.0f;
    o[GfxObject::next] = GfxObjectList(rdram).get();
    GfxObjectList(rdram) = p;
    set_v0(ctx, 0);
}

void quad_update(uint8_t* rdram, recomp_context* ctx) {
    const View<GfxObject> o(rdram, a0(ctx));
    o[GfxObject::pos(1)] = static_cast<float>(FrameCounter(rdram) % 40) - 20.0f;
    if (o[GfxObject::pos(0)] < 0.0f) {
        g_updates.fetch_add(1);
        const uint32_t in_flight = main_frame_word(rdram);
        if (in_flight > g_most_in_flight.load()) g_most_in_flight.store(in_flight);
    }
}

void start_checker(uint8_t* rdram, recomp_context* ctx) {
    static bool checker_started = false;
    if (checker_started) return;
    checker_started = true;
    harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
}

// The scheduler sends each retrace to every client before the checker runs, so the main thread
// has taken all earlier messages once its queue holds no more than this retrace's.
bool main_thread_caught_up(uint8_t* rdram) {
    const auto queue = ThreadSlots(rdram, MainThreadSlotId(rdram)).addr_of(ThreadSlot::queue);
    return load<int32_t>(rdram, queue + 8) <= 1;  // the queue's count of waiting messages
}

bool buffer_halted(uint8_t* rdram, GuestAddr fb) {
    for (uint32_t p = 0; p < 320 * 240; ++p) {
        if (load<uint16_t>(rdram, fb + 2 * p) != kHaltPixel) return false;
    }
    return true;
}

// The halt paints the buffer shown at that moment. Interrupt masking does nothing here, so a task
// still in flight may finish afterwards and swap to the other buffer: either of the two counts.
bool halt_painted(uint8_t* rdram) {
    return buffer_halted(rdram, kColourBuffer0) || buffer_halted(rdram, kColourBuffer1);
}

// What differs from the character state the start-up builds from the ROM's rule data, or null.
const char* character_state_differs(uint8_t* rdram) {
    const game::testing::RuleData data;
    const GuestAddr params = CharacterParamsPointer(rdram);
    if (params == 0) return "no parameter record";
    if (KeyedRecordCount(rdram) != data.nodes.size()) return "the node count";
    for (uint32_t i = 0; i < kCharacterParamCount; ++i) {
        const int16_t want = (i == 0 || i == 1 || i == 28 || i == 29) ? 300 : i == 32 ? 1 : i == 33 ? 3 : 0;
        if (load<int16_t>(rdram, params + 2 * i) != want) return "a parameter's start value";
    }
    for (uint32_t j = 0; j < data.nodes.size(); ++j) {
        const View<KeyedRecord> r(rdram, KeyedRecordTable(rdram) + KeyedRecord::kSize * j);
        if (r[KeyedRecord::key] != data.nodes[j].key || r[KeyedRecord::last_class] != kNoClassYet ||
            r[KeyedRecord::act_count] != 0 || r[KeyedRecord::follow_up] != data.nodes[j].follow_up) {
            return "a keyed record";
        }
    }
    for (uint32_t t = 0; t < kCharacterTableCount; ++t) {
        const GuestAddr table = load<uint32_t>(rdram, data.tables[t].pointer_word);
        if (table == 0 || load<int16_t>(rdram, table) != game::testing::RuleData::table_value(t, 0, 0)) return "a character table";
    }
    for (uint32_t i = 0; i < EventFlags.kCount; ++i) {
        if (EventFlags(rdram, i) != 0) return "an event flag";
    }
    if (CharacterStartMotion(rdram) != kStartMotion) return "the start motion";
    return nullptr;
}

// A check that ends the run at once: past it the checker could only wait for the watchdog.
void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

// Drives Start and the reset from the retraces, then waits for the halt's picture.
void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kRunning, kPaused, kResuming, kResumed, kReset } phase = kRunning;
    int retraces = 0, paused_at = 0, settled_at = 0, paused_retraces = 0, resumed_at = 0, frames_at_pause = 0;
    bool pre_nmi_seen = false;
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        const GuestAddr record = load<uint32_t>(rdram, message);
        const int16_t type = record != 0 ? load<int16_t>(rdram, record) : int16_t{0};
        if (type == kMsgPreNmi) pre_nmi_seen = true;
        ++retraces;
        const bool paused = (SystemFlags(rdram) & 1u) != 0;
        if (retraces == 1) {
            const char* differs = character_state_differs(rdram);
            static std::string text;
            text = std::string("the start-up builds the character state from the rule data: ") + (differs ? differs : "");
            require(differs == nullptr, text.c_str());
        }
        switch (phase) {
            case kRunning:
                if (g_updates.load() >= kFrames && g_buttons.load() == 0) {
                    GameStateFlags(rdram) |= game_flag::kDebugMode;
                    g_buttons.store(kStartButton);
                }
                if (paused && g_buttons.load() != 0) {
                    phase = kPaused;
                    g_buttons.store(0);
                    paused_at = retraces;
                }
                break;
            case kPaused:
                HARNESS_CHECK(paused, "the game stays paused until Start comes again");
                // The main thread may still hold retraces sent before the pause, and the pause
                // itself lets one more frame through. Once it has taken a paused retrace (the
                // checker has seen two and the main thread has caught up), nothing more may be
                // drawn until Start comes again.
                if (type == kMsgAltRetrace) ++paused_retraces;
                if (settled_at == 0 && paused_retraces >= 2 && main_thread_caught_up(rdram)) {
                    settled_at = retraces;
                    frames_at_pause = g_updates.load();
                }
                if (settled_at != 0 && retraces == settled_at + 10) {
                    HARNESS_CHECK(g_updates.load() == frames_at_pause, "no frames drawn while paused");
                    g_buttons.store(kStartButton);
                    phase = kResuming;
                }
                require(retraces < paused_at + 600, "the main thread takes the paused retraces");
                break;
            case kResuming:
                if (!paused) {
                    g_buttons.store(0);
                    phase = kResumed;
                    resumed_at = retraces;
                }
                require(retraces < paused_at + 600, "Start resumes the game");
                break;
            case kResumed:
                if (!paused && g_updates.load() >= frames_at_pause + 10) {
                    harness::note("[boot] Start paused the game and resumed it");
                    char text[160];
                    std::snprintf(text, sizeof(text), "[boot] pause lasted %d retraces; frames drawn before it: %d",
                                  resumed_at - paused_at, frames_at_pause);
                    harness::note(text);
                    call(osSendMesg_recomp, rdram, ctx, {GameScheduler.addr + Scheduler::interrupt_queue.offset, kMsgPreNmiEvent, 0u});
                    phase = kReset;
                }
                require(retraces < resumed_at + 600, "frames are drawn again after the pause");
                break;
            case kReset:
                if (pre_nmi_seen && halt_painted(rdram)) {
                    HARNESS_CHECK(g_most_in_flight.load() <= 1, "at most two graphics tasks in flight");
                    HARNESS_CHECK(FrameCounter(rdram) == static_cast<uint32_t>(g_updates.load()), "the process update ran once per drawn frame");
                    harness::note("[boot] the halt painted the shown buffer 0x0001");
                    std::string names = "[boot] stand-ins:";
#define GAME_BOOT_NAME(addr, name) names += " " #name;
                    GAME_STANDIN_LIST(GAME_BOOT_NAME)
#undef GAME_BOOT_NAME
                    harness::note(names);
                    char text[120];
                    std::snprintf(text, sizeof(text), "[boot] frames %d, flips %u", g_updates.load(), FrameCounter(rdram).get());
                    harness::note(text);
                    harness::note("[boot] checks done");
                    harness::finish();
                    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
                }
                require(retraces < resumed_at + 2000, "the halt paints the shown buffer");
                break;
        }
    }
}

std::vector<harness::Function> image_functions() {
    std::vector<harness::Function> functions = harness::game_functions({});
    functions.push_back({kQuadInit, quad_init});
    functions.push_back({kQuadUpdate, quad_update});
    functions.push_back({kChecker, checker_thread});
    return functions;
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

}  // namespace

HARNESS_SCENARIO(game_boot) {
    harness::Scenario s;
    s.functions = image_functions();
    s.build_rom = [] {
        harness::RomBuilder rom(harness::default_internal_name, 0x700000);
        rom.put_u32(image_offset(0x800E8CBC), 1);
        harness::put_game_constants(rom);
        for (int32_t type : {kQuadTypeA, kQuadTypeB}) {
            harness::put_process_type(rom, static_cast<uint32_t>(type), kQuadInit, kQuadUpdate);
        }
        // Area (1, 1): one layer, the window sets, and the two quad types in its process list.
        game::testing::AreaWorld areas;
        areas.image_set(1, 1, {});
        areas.window_sets();
        areas.area(1, 1, game::testing::AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kQuadTypeA), static_cast<uint16_t>(kQuadTypeB)}}));
        for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
        for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
        harness::put_game_start_data(rom, true);
        return rom.build();
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
        game::standins::set_recording(true);  // the checks read the stand-ins' calls
        config.input_callbacks.poll_input = poll_input;
        config.input_callbacks.get_input = get_input;
        config.input_callbacks.get_connected_device_info = device_info;
    };
    s.timeout_seconds = 300;
    return s;
}

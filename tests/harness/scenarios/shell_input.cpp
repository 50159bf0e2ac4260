// Input through the port shell: two SDL virtual game controllers (driven from the main thread,
// where the shell's event pump runs) reach the game through the controller replacements, and a
// controller unplugged while the game runs disappears from the next read.
#include <atomic>
#include <chrono>
#include <thread>

#include "harness.h"
#include "virtual_pads.h"

#include <SDL.h>
#include <recomp/guest_memory.h>
#include <recomp/library_replacements.h>

#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

namespace g = recomp::guest;

// The result areas must not overlap: the status block ends at 0x80200020 and the pad block, 24
// bytes from 0x80200040, at 0x80200058.
constexpr uint32_t kPattern = 0x80200000u;
constexpr uint32_t kStatus = 0x80200010u;  // 4 x 4 bytes
constexpr uint32_t kPads = 0x80200040u;    // 4 x 6 bytes

SDL_Joystick* g_pads[2] = {};
// The callbacks as they stood before pump replaced update_gfx; pump still has to call that one.
n64os::gfx_callbacks_t g_harness_gfx{};
// Steps the game asks the main thread for: 1 = unplug the second controller.
std::atomic<int> g_request{0};
// The last step the main thread completed. While it equals g_request nothing is pending, so both
// start at 0.
std::atomic<int> g_done{0};

// The main thread: the shell's pump, the scripted plug changes, then the harness's own pump.
void pump(void* data) {
    if (g_request.load() != g_done.load()) {
        if (g_request.load() == 1) harness::unplug_virtual_pad(g_pads[1]);
        // The shell's update runs between the unplug and the store to g_done, so the game thread
        // resumes only after a pump that followed the removal.
        tezo::tezo_gfx_update_gfx(data);
        g_done.store(g_request.load());
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

// For the game thread only: on the main thread it would spin forever, since pump is what stores
// g_done. A step equal to the last completed one returns at once.
void wait_main_thread(int step) {
    g_request.store(step);
    while (g_done.load() != step) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits until the main thread's pump has brought controller slot 1 to `device`.
void wait_for_slot_one(int32_t device) {
    while (tezo::input_get_connected_device_info(1).device != device) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Calls a replacement the way recompiled code does, with the arguments in r4 to r6. S32 keeps
// addresses sign-extended: 0x80200000 becomes 0xFFFFFFFF80200000 in a 64-bit register.
void call(recomp_func_t* fn, uint8_t* rdram, recomp_context* ctx, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0) {
    ctx->r4 = S32(a0);
    ctx->r5 = S32(a1);
    ctx->r6 = S32(a2);
    fn(rdram, ctx);
}

// Each pad entry takes 6 bytes: buttons at 0, stick x at 2, stick y at 3. The int8_t casts make a
// stored 0x81 print as -127.
std::string describe(uint8_t* rdram, int i) {
    char t[96];
    std::snprintf(t, sizeof t, "pad %d: buttons=%04X x=%d y=%d", i, g::load_u16(rdram, kPads + 6 * i),
                  int(int8_t(g::load_u8(rdram, kPads + 6 * i + 2))), int(int8_t(g::load_u8(rdram, kPads + 6 * i + 3))));
    return t;
}

void input_entry(uint8_t* rdram, recomp_context* ctx) {
    wait_for_slot_one(n64os::input::DeviceController);  // the pump has opened both controllers
    g::fill_guest(rdram, kStatus, 0, 16);
    call(osContInit_recomp, rdram, ctx, 0, kPattern, kStatus);
    const uint8_t pattern = g::load_u8(rdram, kPattern);
    harness::note("[input] pattern " + std::to_string(pattern));
    HARNESS_CHECK(pattern == 0x3, "controllers 0 and 1 are present");
    // A status entry is a 16-bit type, a status byte and an error byte, so slot 2's error byte is
    // at 8 + 3.
    HARNESS_CHECK(g::load_u16(rdram, kStatus) == 5 && g::load_u8(rdram, kStatus + 2) == 1, "controller 0 with a pak");
    HARNESS_CHECK(g::load_u8(rdram, kStatus + 8 + 3) == 8, "controller 2 does not answer");

    // A non-zero fill shows that the read writes the entries: an empty slot left untouched would
    // give 0xEEEE, not 0.
    g::fill_guest(rdram, kPads, 0xEE, 24);
    call(osContStartReadData_recomp, rdram, ctx, 0);
    call(osContGetReadData_recomp, rdram, ctx, kPads);
    for (int i = 0; i < 3; ++i) harness::note("[input] " + describe(rdram, i));
    HARNESS_CHECK(g::load_u16(rdram, kPads) == (tezo::kButtonA | tezo::kButtonStart), "P1 buttons");
    HARNESS_CHECK(int8_t(g::load_u8(rdram, kPads + 3)) == 127, "P1 stick fully up");
    HARNESS_CHECK(int8_t(g::load_u8(rdram, kPads + 2)) == 0, "P1 stick centred in x");
    HARNESS_CHECK(g::load_u16(rdram, kPads + 6) == tezo::kButtonB, "P2 buttons");
    // Offset 8 is the second entry's x, 6 + 2. Full deflection, -32768 in SDL, is expected as
    // -127, not -128.
    HARNESS_CHECK(int8_t(g::load_u8(rdram, kPads + 8)) == -127, "P2 stick fully left");
    HARNESS_CHECK(g::load_u16(rdram, kPads + 12) == 0, "an empty slot reads no buttons");

    wait_main_thread(1);  // P2 is unplugged while the game runs
    // The finished step proves only that the pump ran, so the slot itself is polled before the
    // checks.
    wait_for_slot_one(n64os::input::DeviceNone);
    g::fill_guest(rdram, kStatus, 0, 16);
    call(osContGetQuery_recomp, rdram, ctx, kStatus);
    HARNESS_CHECK(g::load_u8(rdram, kStatus + 4 + 3) == 8, "the unplugged controller stops answering");
    g::fill_guest(rdram, kPads, 0xEE, 24);
    // No new start call comes first, so this read must reflect the unplug by itself.
    call(osContGetReadData_recomp, rdram, ctx, kPads);
    harness::note("[input] after unplug " + describe(rdram, 0));
    HARNESS_CHECK(g::load_u16(rdram, kPads) == (tezo::kButtonA | tezo::kButtonStart), "P1 still reads");
    HARNESS_CHECK(g::load_u16(rdram, kPads + 6) == 0, "P2 reads no buttons once unplugged");
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(shell_input) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, input_entry}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) return false;
        g_pads[0] = harness::plug_virtual_pad("first");
        g_pads[1] = harness::plug_virtual_pad("second");
        if (!g_pads[0] || !g_pads[1]) return false;
        // The inputs are set once and stay held, so the checks need no timing. As they expect,
        // Back arrives as Start and the second pad's Y as B.
        SDL_JoystickSetVirtualButton(g_pads[0], SDL_CONTROLLER_BUTTON_A, 1);
        SDL_JoystickSetVirtualButton(g_pads[0], SDL_CONTROLLER_BUTTON_BACK, 1);
        // SDL's y axis is negative upwards, so -32768 must reach the game as +127.
        SDL_JoystickSetVirtualAxis(g_pads[0], SDL_CONTROLLER_AXIS_LEFTY, -32768);
        SDL_JoystickSetVirtualButton(g_pads[1], SDL_CONTROLLER_BUTTON_Y, 1);
        SDL_JoystickSetVirtualAxis(g_pads[1], SDL_CONTROLLER_AXIS_LEFTX, -32768);
        return harness::store_rom(dir, rom);
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        // Copy before replacing: in the other order g_harness_gfx would hold pump itself, which
        // would then call itself without end.
        g_harness_gfx = config.gfx_callbacks;
        config.gfx_callbacks.update_gfx = pump;
        harness::use_shell_input(config);
    };
    s.after_shutdown = [](recomp::StartResult result) {
        // The shell's controllers are closed before the virtual devices go and SDL's subsystems
        // shut down.
        tezo::input_close_all();
        for (SDL_Joystick*& j : g_pads) harness::unplug_virtual_pad(j);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        // Status 0 needs both no failed check and a run that ended Ok.
        return harness::failure_count() == 0 && result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}

// Input through SDL virtual game controllers. SDL is pumped on this (main) thread only, as the
// program's event pump does; the runtime's callbacks read the snapshot from any thread.
#include "tezo/input.h"
#include "tezo_test/x_server.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include "tezo_test/x11_window.h"  // after gtest

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace tezo;

namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        input_close_all();
        unplug_all();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    // Plugs in a virtual game controller; returns our handle to drive it.
    SDL_Joystick* plug(const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        handles_.push_back(j);
        return j;
    }
    // Only what this test plugged in: a real pad on the machine can never be detached.
    void unplug_all() {
        while (!handles_.empty()) unplug(handles_.back());
    }
    void unplug(SDL_Joystick* j) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        handles_.erase(std::find(handles_.begin(), handles_.end(), j));
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    // What the program's event pump does every millisecond.
    void pump() {
        SDL_PumpEvents();
        SDL_JoystickUpdate();
        input_refresh();
    }
    struct Sample {
        bool ok;
        uint16_t buttons;
        float x, y;
    };
    Sample read(int controller) {
        Sample s{false, 0xFFFF, -9.0f, -9.0f};
        s.ok = input_get(controller, &s.buttons, &s.x, &s.y);
        return s;
    }

    std::vector<SDL_Joystick*> handles_;
};

}  // namespace

// A pad the test did not plug in (the machine's own) is left alone by the clean-up.
TEST_F(Input, CleanUpDetachesOnlyWhatTheTestPluggedIn) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Machine Pad";
    const int foreign = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(foreign, 0) << SDL_GetError();
    const SDL_JoystickID foreign_id = SDL_JoystickGetDeviceInstanceID(foreign);
    const int before = SDL_NumJoysticks();
    plug("Pad A");
    plug("Pad B");
    ASSERT_EQ(SDL_NumJoysticks(), before + 2);
    unplug_all();
    ASSERT_EQ(SDL_NumJoysticks(), before);
    bool still_there = false;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != foreign_id) continue;
        still_there = true;
        SDL_JoystickDetachVirtual(i);
        break;
    }
    EXPECT_TRUE(still_there);
}

TEST_F(Input, GameControllerButtonsMapToTheConsoleMask) {
    SDL_Joystick* pad = plug("pad one");
    pump();
    struct Case {
        SDL_GameControllerButton button;
        uint16_t mask;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, kButtonA},          {SDL_CONTROLLER_BUTTON_B, kButtonB},
        {SDL_CONTROLLER_BUTTON_X, kButtonZ},          {SDL_CONTROLLER_BUTTON_Y, kButtonB},
        {SDL_CONTROLLER_BUTTON_BACK, kButtonStart},   {SDL_CONTROLLER_BUTTON_START, kButtonStart},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonUp},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonRight},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonL}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonR},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},             {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.button, 1), 0);
        pump();
        Sample s = read(0);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.buttons, c.mask) << SDL_GameControllerGetStringForButton(c.button);
        SDL_JoystickSetVirtualButton(pad, c.button, 0);
    }
    // Y and B together give B once.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    pump();
    EXPECT_EQ(read(0).buttons, kButtonB);
}

TEST_F(Input, StickDeadZoneAndScale) {
    struct Case {
        int16_t value;
        bool invert;
        float expected;
    } cases[] = {
        {3277, false, 0.0f},     {-3932, false, 0.0f},  {18350, false, 0.5f},  {-32768, true, 1.0f},
        {-32768, false, -1.0f},  {32767, true, -(1.0f - 0.0000347f)},          {32767, false, 1.0f - 0.0000347f},
    };
    for (const Case& c : cases) EXPECT_NEAR(stick_axis(c.value, c.invert), c.expected, 1e-4) << c.value;
    EXPECT_EQ(stick_axis(-32768, true), 1.0f);
    EXPECT_EQ(stick_axis(-32768, false), -1.0f);
    EXPECT_LT(stick_axis(32767, false), 1.0f);

    SDL_Joystick* pad = plug("pad one");
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL's up
    pump();
    Sample s = read(0);
    EXPECT_EQ(s.x, -1.0f);
    EXPECT_EQ(s.y, 1.0f);
}

TEST_F(Input, KeyboardMapping) {
    std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
    EXPECT_EQ(keyboard_to_n64(keys.data(), int(keys.size())), 0);
    struct Case {
        SDL_Scancode key;
        uint16_t mask;
    } cases[] = {
        {SDL_SCANCODE_RETURN, kButtonA}, {SDL_SCANCODE_SPACE, kButtonA},  {SDL_SCANCODE_LSHIFT, kButtonB},
        {SDL_SCANCODE_RSHIFT, kButtonB}, {SDL_SCANCODE_Z, kButtonB},      {SDL_SCANCODE_X, kButtonZ},
        {SDL_SCANCODE_C, kButtonStart},  {SDL_SCANCODE_BACKSPACE, kButtonStart},
        {SDL_SCANCODE_UP, kButtonUp},    {SDL_SCANCODE_W, kButtonUp},     {SDL_SCANCODE_DOWN, kButtonDown},
        {SDL_SCANCODE_S, kButtonDown},   {SDL_SCANCODE_LEFT, kButtonLeft}, {SDL_SCANCODE_A, kButtonLeft},
        {SDL_SCANCODE_RIGHT, kButtonRight}, {SDL_SCANCODE_D, kButtonRight}, {SDL_SCANCODE_Q, kButtonL},
        {SDL_SCANCODE_E, kButtonR},      {SDL_SCANCODE_I, kButtonCUp},    {SDL_SCANCODE_K, kButtonCDown},
        {SDL_SCANCODE_J, kButtonCLeft},  {SDL_SCANCODE_L, kButtonCRight}, {SDL_SCANCODE_F, 0},
    };
    for (const Case& c : cases) {
        keys[c.key] = 1;
        EXPECT_EQ(keyboard_to_n64(keys.data(), int(keys.size())), c.mask) << SDL_GetScancodeName(c.key);
        keys[c.key] = 0;
    }
}

TEST_F(Input, ControllersPluggedAndUnpluggedWhileRunning) {
    pump();
    EXPECT_EQ(input_get_connected_device_info(0).device, 1);  // the keyboard serves controller 0
    EXPECT_EQ(input_get_connected_device_info(0).accessory, 2);
    EXPECT_EQ(input_get_connected_device_info(1).device, 0);
    Sample empty = read(1);
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.buttons, 0);
    EXPECT_EQ(empty.x, 0.0f);

    SDL_Joystick* first = plug("first");
    SDL_Joystick* second = plug("second");
    pump();  // P1 and P2 (one device per slot per refresh)
    EXPECT_EQ(input_get_connected_device_info(1).device, 1);
    EXPECT_EQ(input_get_connected_device_info(1).accessory, 2);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    EXPECT_EQ(read(1).buttons, kButtonA);
    EXPECT_EQ(read(0).buttons, 0);

    unplug(first);
    pump();  // P1 empties
    EXPECT_EQ(read(0).buttons, 0);
    EXPECT_EQ(input_get_connected_device_info(1).device, 1);
    SDL_Joystick* third = plug("third");
    pump();  // P1 refilled by the new controller, P2 keeps its own
    SDL_JoystickSetVirtualButton(third, SDL_CONTROLLER_BUTTON_START, 1);
    pump();
    EXPECT_EQ(read(0).buttons, kButtonStart);
    EXPECT_EQ(read(1).buttons, kButtonA);
    unplug(second);
    pump();
    EXPECT_EQ(input_get_connected_device_info(1).device, 0);
    EXPECT_EQ(read(1).buttons, 0);

    uint16_t b = 7;
    float x = 3, y = 4;
    EXPECT_FALSE(input_get(4, &b, &x, &y));
    EXPECT_FALSE(input_get(-1, &b, &x, &y));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(input_get_connected_device_info(4).device, 0);
}

// Game threads never pump SDL: what they read changes only when the main thread refreshes.
TEST_F(Input, GameThreadsReadTheMainThreadSnapshot) {
    SDL_Joystick* pad = plug("pad");
    pump();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    Sample seen{};
    std::thread game([&] {
        input_poll();
        seen = read(0);
    });
    game.join();
    EXPECT_EQ(seen.buttons, 0);
    pump();
    std::thread again([&] {
        input_poll();
        seen = read(0);
    });
    again.join();
    EXPECT_EQ(seen.buttons, kButtonA);
}

// Keys pressed on the game window (sent by xdotool to the window itself) reach controller 0
// through SDL's keyboard state and merge with the P1 controller. SDL takes keys and controller
// presses only while one of its windows has the keyboard focus, so the window is alone on an X
// server of the test's own: on the run's shared display any SDL window shown after it takes the
// focus, and SDL then clears the keys and drops the press.
TEST_F(Input, KeyboardEventsOnTheWindowDriveControllerZero) {
    tezo_test::XServer x;
    const char* shared = std::getenv("DISPLAY");
    const std::string shared_display = shared ? shared : "";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    struct Restore {
        std::string display;
        bool had;
        ~Restore() {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);  // before the server goes
            if (had) ::setenv("DISPLAY", display.c_str(), 1);
            else ::unsetenv("DISPLAY");
        }
    } restore{shared_display, shared != nullptr};

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input keys", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 64, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const unsigned long x11_window = tezo_test::x11_window_of(window);
    ASSERT_NE(x11_window, 0u) << "no X11 window: " << SDL_GetError();
    const std::string id = std::to_string(x11_window);
    // SDL has waited for the window to be mapped, so it can take the focus at once. Limits only
    // end a failing test: a loaded machine may take long to pass the focus and the keys on.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
    while (SDL_GetKeyboardFocus() != window && std::chrono::steady_clock::now() < limit) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), window) << "the window never had the keyboard focus";
    SDL_Joystick* pad = plug("pad");
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);

    auto send = [&](const std::string& action, const char* key) {
        ASSERT_EQ(std::system(("xdotool " + action + " --window " + id + " " + key).c_str()), 0) << action << key;
    };
    // The pump runs until the window has seen the key, as the program's 1 ms pump would.
    auto pump_until = [&](uint16_t mask) {
        while (read(0).buttons != mask && std::chrono::steady_clock::now() < limit) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return read(0).buttons;
    };
    send("keydown", "Return");
    send("keydown", "x");
    EXPECT_EQ(pump_until(kButtonA | kButtonZ | kButtonL), kButtonA | kButtonZ | kButtonL);
    send("keyup", "Return");
    send("keyup", "x");
    EXPECT_EQ(pump_until(kButtonL), kButtonL);
    EXPECT_EQ(read(1).buttons, 0);  // the keyboard serves controller 0 only
    SDL_DestroyWindow(window);
}

// The inspector on a real SDL window: with a text field focused a key is kept by the interface
// (it never reaches the renderer's function keys); text input is never kept.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "prism/interpreter/inspector.h"

namespace Prism {
namespace {

TEST(InspectorWindow, AFocusedTextFieldKeepsKeysButNotTextInput) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("inspector", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        Inspector inspector(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, window);
        ImGui::GetIO().IniFilename = nullptr;
        char text[32] = "";
        const auto frame = [&](bool focus) {
            inspector.newFrame(nullptr);
            ImGui::Begin("editor");
            if (focus) ImGui::SetKeyboardFocusHere();
            ImGui::InputText("field", text, sizeof(text));
            ImGui::End();
            inspector.endFrame();
        };
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_F4;
        frame(false);
        frame(false);
        EXPECT_FALSE(inspector.handleSdlEvent(&key)) << "nothing has the keyboard";
        frame(true);
        frame(false);
        frame(false);
        EXPECT_TRUE(inspector.handleSdlEvent(&key));
        SDL_Event input{};
        input.type = SDL_TEXTINPUT;
        std::snprintf(input.text.text, sizeof(input.text.text), "a");
        EXPECT_FALSE(inspector.handleSdlEvent(&input));
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A key pressed and released between two frames is seen down for exactly one frame, so a function
// key tapped quickly (or during a slow frame) is pressed once; a modifier is released at once.
TEST(InspectorWindow, AKeyTappedBetweenFramesIsSeenPressedForOneFrame) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("inspector", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        Inspector inspector(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, window);
        ImGui::GetIO().IniFilename = nullptr;
        struct Seen {
            bool down, pressed, ctrl;
        };
        const auto frame = [&] {
            inspector.newFrame(nullptr);
            const Seen seen{ImGui::IsKeyDown(SDL_SCANCODE_F4), ImGui::IsKeyPressed(SDL_SCANCODE_F4, true), ImGui::IsKeyDown(SDL_SCANCODE_LCTRL)};
            inspector.endFrame();
            return seen;
        };
        const auto send = [&](Uint32 type, SDL_Scancode code) {
            SDL_Event key{};
            key.type = type;
            key.key.keysym.scancode = code;
            key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            inspector.handleSdlEvent(&key);
        };
        frame();
        send(SDL_KEYDOWN, SDL_SCANCODE_F4);
        send(SDL_KEYUP, SDL_SCANCODE_F4);
        Seen seen = frame();
        EXPECT_TRUE(seen.down);
        EXPECT_TRUE(seen.pressed);
        seen = frame();
        EXPECT_FALSE(seen.down);
        EXPECT_FALSE(seen.pressed);
        // Tapped twice before a frame: still one press, and released after it.
        send(SDL_KEYDOWN, SDL_SCANCODE_F4);
        send(SDL_KEYUP, SDL_SCANCODE_F4);
        send(SDL_KEYDOWN, SDL_SCANCODE_F4);
        send(SDL_KEYUP, SDL_SCANCODE_F4);
        EXPECT_TRUE(frame().pressed);
        EXPECT_FALSE(frame().down);
        // Held across frames: down until its release.
        send(SDL_KEYDOWN, SDL_SCANCODE_F4);
        EXPECT_TRUE(frame().pressed);
        EXPECT_TRUE(frame().down);
        send(SDL_KEYUP, SDL_SCANCODE_F4);
        EXPECT_FALSE(frame().down);
        // A modifier tapped between frames is not held back.
        send(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
        send(SDL_KEYUP, SDL_SCANCODE_LCTRL);
        EXPECT_FALSE(frame().ctrl);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace Prism

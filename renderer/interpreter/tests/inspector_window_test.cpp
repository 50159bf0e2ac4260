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

} // namespace
} // namespace Prism

// The inspector frame without a device: frames are built and ended, the settings path is kept for
// the run, and without a window's platform backend no event is kept.
#include "prism/interpreter/inspector.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

namespace Prism {
namespace {

TEST(Inspector, FramesWithoutWindowOrDevice) {
    Inspector inspector(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
    ImGui::GetIO().DisplaySize = ImVec2(320, 240);
    EXPECT_TRUE(inspector.iniPath().empty());
    EXPECT_STREQ(ImGui::GetIO().IniFilename, "imgui.ini") << "ImGui keeps its own default file";
    ImGui::GetIO().IniFilename = nullptr;
    inspector.newFrame(nullptr);
    ImGui::Begin("window");
    ImGui::Text("text");
    ImGui::End();
    inspector.endFrame();
    EXPECT_EQ(inspector.finishedFrames(), 1u);
    EXPECT_NE(ImGui::GetDrawData(), nullptr);
    inspector.draw(nullptr);
    // The frame mutex is free between frames and after a draw.
    EXPECT_TRUE(inspector.frameMutex.try_lock());
    inspector.frameMutex.unlock();
}

TEST(Inspector, SettingsPathIsKeptForTheRun) {
    Inspector inspector(nullptr, nullptr, UserConfiguration::GraphicsAPI::D3D12, nullptr);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "prism-imgui-test.ini";
    inspector.setIniPath(path);
    EXPECT_EQ(inspector.iniPath(), path);
    EXPECT_EQ(std::string(ImGui::GetIO().IniFilename), path.string());
    ImGui::GetIO().IniFilename = nullptr;
}

TEST(Inspector, WithoutAWindowNoEventIsKept) {
    Inspector inspector(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
    ImGui::GetIO().IniFilename = nullptr;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_F1;
    EXPECT_FALSE(inspector.handleSdlEvent(&key));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    EXPECT_FALSE(inspector.handleSdlEvent(&text));
}

} // namespace
} // namespace Prism

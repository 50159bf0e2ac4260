// The Game editor headless: the State's own queues, an inspector without window or device,
// ImGui driven through its IO and items pressed by identifier; dialogs answered by a test hook.
#include <gtest/gtest.h>

#include "imgui_host.h"
#include "prism/interpreter/inspector.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/state.h"
#include "prism/texture_cache/texture_cache.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace Prism {
namespace {

using imgui_host::Host;

struct GameEditor : ::testing::Test {
    static constexpr uint32_t MemorySize = 1u << 20;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(MemorySize);
    uint32_t mi = 0;
    State state{rdram.data(), MemorySize, &mi, nullptr};
    SharedQueueResources shared;
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    int multisamplingUpdates = 0;

    GameEditor() {
        state.userConfig->developerMode = true;
        state.ext.textureCache = &cache;
        state.developerHost.sharedResources = &shared;
        state.developerHost.updateMultisampling = [this] { multisamplingUpdates++; };
        state.presentQueue().inspector = std::make_unique<Inspector>(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
        ImGuiIO &io = ImGui::GetIO();
        io.IniFilename = nullptr;
        // Tall enough that every row of the longest tab is on screen (a clipped item cannot be pressed).
        io.DisplaySize = ImVec2(1280, 4000);
        io.SetClipboardTextFn = [](void *, const char *text) { imgui_host::capturedClipboard() = text; };
        // Where the editor sits, as the settings file of a real run would place it.
        const char *settings = "[Window][Game editor]\nPos=0,0\nSize=900,3600\nCollapsed=0\n";
        ImGui::LoadIniSettingsFromMemory(settings);
    }
    ~GameEditor() override { state.presentQueue().inspector.reset(); }

    // The text every frame draws, logged from the start of the frame to its end through hooks
    // on the context (State::inspect begins and ends its own frames).
    std::string frameText;
    void captureText() {
        ImGuiContextHook begin;
        begin.Type = ImGuiContextHookType_NewFramePost;
        begin.Callback = [](ImGuiContext *, ImGuiContextHook *) {
            imgui_host::capturedClipboard().clear();
            ImGui::LogToClipboard(0);
        };
        ImGuiContextHook end;
        end.Type = ImGuiContextHookType_EndFramePre;
        end.UserData = this;
        end.Callback = [](ImGuiContext *, ImGuiContextHook *hook) {
            ImGui::LogFinish();
            static_cast<GameEditor *>(hook->UserData)->frameText = imgui_host::capturedClipboard();
        };
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &begin);
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &end);
    }
    bool drew(const std::string &text) const { return frameText.find(text) != std::string::npos; }

    // One interface frame with the editor's window placed at the top left.
    void frame() { state.inspect(); }
    // The identifier of `label` inside tab `tabName`, asked of ImGui in a frame that rebuilds the
    // window's scopes (the tab bar's own scope is ImGui's business); the tab ends up selected.
    ImGuiID inTab(const char *tabName, const char *label) {
        Inspector &in = *state.presentQueue().inspector;
        ImGuiID id = 0;
        in.newFrame(nullptr);
        if (ImGui::Begin("Game editor") && ImGui::BeginTabBar("##tabs")) {
            for (const char *name : {"Configuration", "Textures", "Debugger", "Render"}) {
                const bool target = std::string(name) == tabName;
                if (ImGui::BeginTabItem(name, nullptr, target ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None)) {
                    if (target) id = ImGui::GetID(label);
                    ImGui::EndTabItem();
                }
            }
            ImGui::EndTabBar();
        }
        ImGui::End();
        in.endFrame();
        return id;
    }
    // Opens a tab's combo `label` and picks its item `index` (ImGui scopes combo items by index).
    void pickCombo(const char *tabName, const char *label, int index, const char *item) {
        Host::press(inTab(tabName, label));
        frame();
        frame();
        Host::press(Host::id("##Combo_00", {index, item}));
        frame();
    }
    void openTab(const char *name) {
        frame();
        inTab(name, "");
        inTab(name, "");
        frame();
    }
};

TEST(GameEditorWithoutInspector, ReturnsWithoutTouchingAnything) {
    std::vector<uint8_t> rdram(1u << 20);
    uint32_t mi = 0;
    State state{rdram.data(), uint32_t(rdram.size()), &mi, nullptr};
    state.userConfig->developerMode = true;
    state.inspect();
    EXPECT_FALSE(state.saveConfigurationRequested);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(GameEditor, AUserRowPublishesTheConfigurationWithoutDiscarding) {
    openTab("Configuration");
    shared.discardFramebuffers = true;
    Host::press(inTab("Configuration", "Three-Point Filtering"));
    frame();
    EXPECT_FALSE(state.userConfig->threePointFiltering);
    EXPECT_TRUE(state.saveConfigurationRequested);
    EXPECT_TRUE(shared.newUserConfig);
    EXPECT_FALSE(shared.discardFramebuffers);
    EXPECT_FALSE(shared.userConfig.threePointFiltering);
    EXPECT_FALSE(shared.userConfigValidated);
    EXPECT_EQ(multisamplingUpdates, 0);
}

TEST_F(GameEditor, FilteringPublishesWithoutDiscardAndResolutionModeWithIt) {
    openTab("Configuration");
    pickCombo("Configuration", "Filtering", 0, "Nearest");
    EXPECT_EQ(state.userConfig->filtering, UserConfiguration::Filtering::Nearest);
    EXPECT_TRUE(shared.newUserConfig);
    EXPECT_FALSE(shared.discardFramebuffers);
    shared.newUserConfig = false;
    pickCombo("Configuration", "Resolution Mode", 0, "Original");
    EXPECT_EQ(shared.userConfig.resolution, UserConfiguration::Resolution::Original);
    EXPECT_TRUE(shared.newUserConfig);
    EXPECT_TRUE(shared.discardFramebuffers);
}

TEST_F(GameEditor, UnsupportedApiIsValidatedToAutomaticAtTheEndOfTheFrame) {
    openTab("Configuration");
    state.userConfig->graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    pickCombo("Configuration", "Graphics API", 0, "D3D12");
    EXPECT_EQ(state.userConfig->graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(shared.userConfig.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
}

TEST_F(GameEditor, AntialiasingIsDisabledWithoutSampleLocations) {
    openTab("Configuration");
    Host::press(inTab("Configuration", "Antialiasing"));
    frame();
    frame();
    Host::press(Host::id("##Combo_00", {"None"}));
    frame();
    EXPECT_FALSE(shared.newUserConfig);
    EXPECT_FALSE(state.saveConfigurationRequested);
}

TEST_F(GameEditor, ACollapsedWindowStillAppliesASampleCountChangeButPublishesNothing) {
    frame();
    ImGui::SetWindowCollapsed("Game editor", true);
    state.userConfig->antialiasing = UserConfiguration::Antialiasing::None;
    // A change made elsewhere during the frame (the application's own menu, say).
    state.developerHost.displayRefreshRate = [] { return 60; };
    frame();
    EXPECT_EQ(multisamplingUpdates, 0);
    EXPECT_FALSE(shared.newUserConfig);
}

TEST_F(GameEditor, EnhancementAndEmulatorChangesAreCopiedAlone) {
    openTab("Configuration");
    Host::press(inTab("Configuration", "Scale LOD"));
    frame();
    EXPECT_TRUE(shared.enhancementConfig.textures.scaleLOD);
    EXPECT_FALSE(shared.newUserConfig);
    Host::press(inTab("Configuration", "Render to RAM"));
    frame();
    EXPECT_FALSE(shared.emulatorConfig.framebuffer.renderToRAM);
    // "Force Branch" changes the record here and reaches the shared copy with the next flagged change.
    Host::press(inTab("Configuration", "Force Branch"));
    frame();
    EXPECT_TRUE(state.enhancementConfig->f3dex.forceBranch);
    EXPECT_FALSE(shared.enhancementConfig.f3dex.forceBranch);
}

TEST_F(GameEditor, LoadPacksWithTheFirstDialogCancelledLoadsNothing) {
    int dialogs = 0;
    filedialog::setTestHook([&](filedialog::Kind, const std::vector<filedialog::Filter> &) {
        dialogs++;
        return filedialog::Answer{filedialog::Result::Cancel, ""};
    });
    openTab("Textures");
    Host::press(inTab("Textures", "Load packs"));
    frame();
    filedialog::setTestHook({});
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(cache.replacementState().directories.empty());
    // Cancelling the dump folder leaves dumping off.
    filedialog::setTestHook([](filedialog::Kind, const std::vector<filedialog::Filter> &) { return filedialog::Answer{}; });
    state.textureManager.dumpedHashes.insert(5);
    Host::press(inTab("Textures", "Start dumping textures"));
    frame();
    filedialog::setTestHook({});
    EXPECT_TRUE(state.textureDumpDirectory.empty());
    EXPECT_TRUE(state.textureManager.dumpedHashes.empty());
}

TEST_F(GameEditor, RightClickOverTheWindowDoesNotReachTheDebugger) {
    Workload &w = *state.workloadQueue().workloads[0];
    w.fbPairs.resize(1);
    w.fbPairCount = 1;
    w.fbPairs[0].projections.resize(1);
    w.fbPairs[0].projectionCount = 1;
    w.fbPairs[0].projections[0].type = Projection::Type::Rectangle;
    w.fbPairs[0].projections[0].gameCalls.resize(1);
    w.fbPairs[0].projections[0].gameCallCount = 1;
    w.fbPairs[0].projections[0].gameCalls[0].callDesc.rect = FixedRect(0, 0, 4 * 320, 4 * 240);
    w.gameCallCount = 1;
    state.inspectedWorkloadSlot = 0;
    state.lastScreenVI.status = 2;
    state.lastScreenVI.width = 320;
    state.lastScreenVI.hStart = (108u << 16) | 748u;
    state.lastScreenVI.vStart = (37u << 16) | 511u;
    state.lastScreenVI.xScale = 0x200;
    state.lastScreenVI.yScale = 0x400;
    ImGuiIO &io = ImGui::GetIO();
    frame();
    // Over the editor window: ImGui wants the mouse.
    io.MousePos = ImVec2(20, 40);
    frame();
    io.MouseDown[1] = true;
    frame();
    io.MouseDown[1] = false;
    frame();
    EXPECT_TRUE(state.debuggerInspector.popupCalls.empty());
    // Over the picture, outside every window.
    // Right of the editor, inside the picture (fitted to the middle of the tall display).
    io.MousePos = ImVec2(1100, 2000);
    frame();
    io.MouseDown[1] = true;
    frame();
    io.MouseDown[1] = false;
    EXPECT_EQ(state.debuggerInspector.popupCalls.size(), 1u);
}

// The restart message compares with the colour format this renderer started with, whatever
// another renderer in the process started with.
TEST_F(GameEditor, ColorFormatAsksForARestartUntilSetBackToTheStartingOne) {
    state.presentQueue().inspector.reset();
    {
        // Another renderer, started earlier with the standard format, drew its tab first.
        std::vector<uint8_t> otherMemory(MemorySize);
        uint32_t otherMi = 0;
        State other{otherMemory.data(), MemorySize, &otherMi, nullptr};
        other.userConfig->internalColorFormat = UserConfiguration::InternalColorFormat::Standard;
        other.presentQueue().inspector = std::make_unique<Inspector>(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().DisplaySize = ImVec2(1280, 4000);
        other.inspect();
        other.presentQueue().inspector.reset();
    }
    state.presentQueue().inspector = std::make_unique<Inspector>(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 4000);
    io.SetClipboardTextFn = [](void *, const char *text) { imgui_host::capturedClipboard() = text; };
    ImGui::LoadIniSettingsFromMemory("[Window][Game editor]\nPos=0,0\nSize=900,3600\nCollapsed=0\n");
    state.userConfig->internalColorFormat = UserConfiguration::InternalColorFormat::High;
    captureText();
    openTab("Configuration");
    frame();
    const std::string restart = "Color Format\nYou must restart the application for this change to be applied.";
    EXPECT_TRUE(drew("Color Format")) << frameText;
    EXPECT_FALSE(drew(restart)) << frameText;
    pickCombo("Configuration", "Color Format", 0, "Standard");
    frame();
    EXPECT_EQ(state.userConfig->internalColorFormat, UserConfiguration::InternalColorFormat::Standard);
    EXPECT_TRUE(drew(restart)) << frameText;
    EXPECT_TRUE(state.saveConfigurationRequested);
    pickCombo("Configuration", "Color Format", 1, "High");
    frame();
    EXPECT_FALSE(drew(restart)) << frameText;
}

namespace {

// A pack folder with an empty database.
std::filesystem::path writeEmptyPack(const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "prism.json") << R"({"configuration":{"hashVersion":5,"autoPath":"prism"},"textures":[]})";
    return folder;
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "game-editor-XXXXXX").string();
        path = mkdtemp(templ.data()) != nullptr ? std::filesystem::path(templ) : std::filesystem::path();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

// Two packs: both listed, the properties shown but not editable (also from the keyboard), the
// note about single folders, and "Unload textures" unloads both.
TEST_F(GameEditor, TwoPacksListBothAndKeepTheirPropertiesFromBeingEdited) {
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const std::filesystem::path first = writeEmptyPack(temp.path / "first"), second = writeEmptyPack(temp.path / "second");
    std::vector<std::filesystem::path> answers = {first, second};
    filedialog::setTestHook([&](filedialog::Kind kind, const std::vector<filedialog::Filter> &) {
        EXPECT_EQ(kind, filedialog::Kind::PickFolder);
        if (answers.empty()) return filedialog::Answer{filedialog::Result::Cancel, ""};
        const std::string path = answers.front().string();
        answers.erase(answers.begin());
        return filedialog::Answer{filedialog::Result::Okay, path};
    });
    captureText();
    openTab("Textures");
    Host::press(inTab("Textures", "Load directories"));
    frame();
    filedialog::setTestHook({});
    ASSERT_EQ(cache.replacementState().directories.size(), 2u);
    EXPECT_FALSE(cache.replacementState().singleDirectory);
    frame();
    EXPECT_TRUE(drew("Texture replacement path: " + first.string())) << frameText;
    EXPECT_TRUE(drew("Texture replacement path: " + second.string())) << frameText;
    EXPECT_TRUE(drew("Properties can only be edited when loading a texture pack as a single directory.")) << frameText;
    EXPECT_FALSE(drew("Remove unused entries")) << frameText;
    const ReplacementShift shift = cache.replacementState().configuration.defaultShift;
    const ReplacementOperation operation = cache.replacementState().configuration.defaultOperation;
    pickCombo("Textures", "Default Shift", shift == ReplacementShift::None ? 1 : 0, shift == ReplacementShift::None ? "Half" : "None");
    pickCombo("Textures", "Default Operation", operation == ReplacementOperation::Stream ? 0 : 1,
              operation == ReplacementOperation::Stream ? "Preload" : "Stream");
    EXPECT_EQ(cache.replacementState().configuration.defaultShift, shift);
    EXPECT_EQ(cache.replacementState().configuration.defaultOperation, operation);
    Host::press(inTab("Textures", "Unload textures"));
    frame();
    EXPECT_TRUE(cache.replacementState().directories.empty());
    // One pack loaded as a folder: the same choice edits it.
    ASSERT_TRUE(cache.loadReplacementDirectory({first, ""}));
    frame();
    const ReplacementShift single = cache.replacementState().configuration.defaultShift;
    pickCombo("Textures", "Default Shift", single == ReplacementShift::None ? 1 : 0, single == ReplacementShift::None ? "Half" : "None");
    EXPECT_NE(cache.replacementState().configuration.defaultShift, single);
}

// The Render tab: the averages and the device lines, the legend hiding a line, and the
// ubershader switches reaching the workload queue.
TEST_F(GameEditor, RenderTabShowsTimersAndSwitchesTheUbershaders) {
    state.developerHost.displayRefreshRate = [] { return 75; };
    captureText();
    openTab("Render");
    frame();
    EXPECT_TRUE(drew("Frametimes")) << frameText;
    EXPECT_TRUE(drew("Average Present: 0.000000ms (0.0 FPS)")) << frameText;
    EXPECT_TRUE(drew("Average Update Screen (CPU):")) << frameText;
    EXPECT_TRUE(drew("Specialized Shaders: 0")) << frameText;
    EXPECT_TRUE(drew("Graphics API: Vulkan")) << frameText;
    EXPECT_TRUE(drew("Display Refresh Rate (OS): 75")) << frameText;
    EXPECT_TRUE(drew("Texture Pool Used: 0.0 MB")) << frameText;
    // No device: no device lines.
    EXPECT_FALSE(drew("Vendor ID")) << frameText;
    WorkloadQueue &workloads = state.workloadQueue();
    ASSERT_FALSE(workloads.ubershadersOnly.load());
    Host::press(inTab("Render", "Ubershaders Only"));
    frame();
    EXPECT_TRUE(workloads.ubershadersOnly.load());
    Host::press(inTab("Render", "Ubershaders Visible"));
    frame();
    EXPECT_TRUE(workloads.ubershadersVisible.load());
    Host::press(inTab("Render", "Ubershaders Only"));
    frame();
    EXPECT_FALSE(workloads.ubershadersOnly.load());
    // Nothing of this tab is the user's configuration.
    EXPECT_FALSE(state.saveConfigurationRequested);
    state.developerHost.graphicsAPI = UserConfiguration::GraphicsAPI::Metal;
    frame();
    EXPECT_TRUE(drew("Graphics API: Metal")) << frameText;
}

} // namespace
} // namespace Prism

// The developer interface's frame: the "Game editor" window with its configuration, texture,
// debugger and render tabs, the free camera and right-click input of the debugger, and the
// hand-off of what the user changed to the renderer's threads.
#include "prism/interpreter/state.h"

#include <imgui.h>

#include <algorithm>
#include <cinttypes>
#include <mutex>

#include "prism/common/file_dialog.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/interpreter/inspector.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

namespace {

// Collects what configurationTab() saw edited in one frame, so that State::inspect() can publish
// just the affected configurations after the window is finished. A new instance is made per frame,
// so nothing carries over from an earlier one.
struct ChangeFlags {
    bool user = false;
    // Marks edits to the resolution and aspect ratio settings. It publishes the user configuration
    // just as the user flag does, and is also passed on as discardFramebuffers.
    bool discard = false;
    bool enhancement = false;
    bool emulator = false;
};

// ImGui::Combo works on an int index, so the enum is converted on the way in and written back only
// when the user picks an entry. The entry order in items must therefore match the enumerator
// values, counted from 0. Entries are separated by \0, and the literal's own terminator after the
// last \0 ends the list.
template <typename E> bool enumCombo(const char *label, E &value, const char *items) {
    int v = int(value);
    const bool changed = ImGui::Combo(label, &v, items);
    if (changed) value = E(v);
    return changed;
}

// Widgets edit the state's own configuration objects in place, so a new value is visible to this
// thread as soon as the widget returns. The flags are combined with |=, which still evaluates the
// widget call on the right: every widget has to be submitted each frame, even when an earlier one
// has already set the flag.
void configurationTab(State &state, ChangeFlags &flags) {
    UserConfiguration &user = *state.userConfig;
    EmulatorConfiguration &emulator = *state.emulatorConfig;
    EnhancementConfiguration &enhancement = *state.enhancementConfig;
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("User Configuration (persistent)");
    ImGui::Separator();
    flags.user |= enumCombo("Graphics API", user.graphicsAPI, "D3D12\0Vulkan\0Metal\0Automatic\0");
    // Both notices are worked out again each frame from the current selection. The second compares
    // the resolved API, so picking Automatic asks for a restart only if it resolves to something
    // other than the API the host is running.
    if (!UserConfiguration::isGraphicsAPISupported(user.graphicsAPI)) {
        ImGui::Text("This API is not available on this platform!");
    } else if (UserConfiguration::resolveGraphicsAPI(user.graphicsAPI) != state.developerHost.graphicsAPI) {
        ImGui::Text("You must restart the application for this change to be applied.");
    }
    flags.discard |= enumCombo("Resolution Mode", user.resolution, "Original\0Window Integer Scale\0Manual\0");
    if (user.resolution == UserConfiguration::Resolution::Manual) {
        flags.discard |= ImGui::InputDouble("Resolution Multiplier", &user.resolutionMultiplier, 0.0, 0.0, "%.6f");
    }
    flags.user |= ImGui::InputInt("Downsample Multiplier", &user.downsampleMultiplier, 1, 100);

    rhi::RenderDevice *device = state.ext.device;
    // Without a device the capability counts as missing, which leaves the antialiasing combo
    // greyed out.
    const bool sampleLocations = device != nullptr && device->getCapabilities().sampleLocations;
    ImGui::BeginDisabled(!sampleLocations);
    static const char *aaNames[4] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
    // Clamped because the value indexes aaNames, which has four entries; a stored value outside 0
    // to 3 would read past the array.
    const int aaIndex = std::clamp(int(user.antialiasing), 0, 3);
    if (ImGui::BeginCombo("Antialiasing", aaNames[aaIndex])) {
        // The result is a bit mask of sample counts for the colour format in use, which depends on
        // HDR, together with the depth format. With no device the mask is 1, so only a count of
        // one sample can match.
        const uint32_t supported = device != nullptr ? device->getSampleCountsSupported(RenderTarget::colorBufferFormat(state.renderTargetManager.usesHDR),
                                                                                         RenderTarget::depthBufferFormat())
                                                     : 1u;
        for (int i = 0; i < 4; i++) {
            const uint32_t count = UserConfiguration::msaaSampleCount(UserConfiguration::Antialiasing(i));
            // The sample count serves as its own bit in the mask. With a mask of 7, a count of 4
            // gives 4 and is listed, while a count of 8 gives 0 and is left out.
            if ((supported & count) == 0) continue;
            const bool current = i == aaIndex;
            // Checked again: a disabled combo can still be opened from the keyboard.
            if (ImGui::Selectable(aaNames[i], current) && sampleLocations) {
                user.antialiasing = UserConfiguration::Antialiasing(i);
                flags.user = true;
            }
            // Gives the current entry the focus when the list opens, so keyboard navigation starts
            // from it.
            if (current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    flags.user |= enumCombo("Filtering", user.filtering, "Nearest\0Linear\0Pixel Scaling\0");
    flags.discard |= enumCombo("Aspect Ratio Mode", user.aspectRatio, "Original\0Expand\0Manual\0");
    if (user.aspectRatio == UserConfiguration::AspectRatio::Manual) {
        flags.discard |= ImGui::InputDouble("Aspect Ratio", &user.aspectTarget, 0.0, 0.0, "%.6f");
    }
    flags.user |= enumCombo("Extended GBI Aspect Ratio Mode", user.extAspectRatio, "Original\0Expand\0Manual\0");
    if (user.extAspectRatio == UserConfiguration::AspectRatio::Manual) {
        flags.user |= ImGui::InputDouble("Extended GBI Aspect Ratio", &user.extAspectTarget, 0.0, 0.0, "%.6f");
    }
    flags.user |= enumCombo("Upscale 2D Mode", user.upscale2D, "Original\0Scaled Only\0All\0");
    flags.user |= enumCombo("Refresh Rate Mode", user.refreshRate, "Original\0Display\0Manual\0");
    if (user.refreshRate == UserConfiguration::RefreshRate::Manual) {
        flags.user |= ImGui::InputInt("Refresh Rate Target", &user.refreshRateTarget, 1, 100);
    }
    // A negative value means the format has not been recorded yet, so the first pass through this
    // tab stores the one in use. Later passes compare against it, and the restart notice
    // disappears again if the user goes back to the starting format.
    if (state.startingColorFormat < 0) state.startingColorFormat = int32_t(user.internalColorFormat);
    flags.user |= enumCombo("Color Format", user.internalColorFormat, "Standard\0High\0Automatic\0");
    if (int32_t(user.internalColorFormat) != state.startingColorFormat) ImGui::Text("You must restart the application for this change to be applied.");
    // The render targets take the setting with the published configuration: they have no switch
    // of their own for this thread to flip.
    flags.user |= enumCombo("Hardware Resolve", user.hardwareResolve, "Disabled\0Enabled\0Automatic\0");
    flags.user |= ImGui::Checkbox("Three-Point Filtering", &user.threePointFiltering);
    flags.user |= ImGui::Checkbox("High Performance State", &user.idleWorkActive);

    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("Emulator Configuration (not persistent)");
    ImGui::Separator();
    ImGui::Text("Dither");
    ImGui::Indent();
    flags.emulator |= ImGui::Checkbox("Post Blend Noise", &emulator.dither.postBlendNoise);
    flags.emulator |= ImGui::Checkbox("Post Blend Noise Negative", &emulator.dither.postBlendNoiseNegative);
    ImGui::Unindent();
    ImGui::Text("Framebuffer");
    ImGui::Indent();
    flags.emulator |= ImGui::Checkbox("Render to RAM", &emulator.framebuffer.renderToRAM);
    flags.emulator |= ImGui::Checkbox("Copy with GPU", &emulator.framebuffer.copyWithGPU);
    ImGui::Unindent();

    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("Enhancement Configuration (not persistent)");
    ImGui::Separator();
    ImGui::Text("Framebuffer");
    ImGui::Indent();
    ImGui::Checkbox("Reinterpretation Fix ULS", &enhancement.framebuffer.reinterpretFixULS);
    ImGui::Unindent();
    ImGui::Text("Presentation");
    ImGui::Indent();
    // ImGui shows only the part of a label before ##, but builds the widget's ID from the whole
    // string, so this reads as "Mode" while keeping an ID of its own.
    flags.enhancement |= enumCombo("Mode##Presentation", enhancement.presentation.mode, "Console\0Skip Buffering\0Present Early\0");
    flags.enhancement |= ImGui::Checkbox("Remove Black Borders", &enhancement.presentation.removeBlackBorders);
    ImGui::Unindent();
    ImGui::Text("Rect");
    ImGui::Indent();
    flags.enhancement |= ImGui::Checkbox("Fix LR with Scissor", &enhancement.rect.fixLRWithScissor);
    ImGui::Unindent();
    ImGui::Text("F3DEX");
    ImGui::Indent();
    ImGui::Checkbox("Force Branch", &enhancement.f3dex.forceBranch);
    ImGui::Unindent();
    ImGui::Text("S2DEX");
    ImGui::Indent();
    ImGui::Checkbox("Fix Bilerp Mismatch", &enhancement.s2dex.fixBilerpMismatch);
    ImGui::Checkbox("Framebuffer Fast Path", &enhancement.s2dex.framebufferFastPath);
    ImGui::Unindent();
    ImGui::Text("Textures");
    ImGui::Indent();
    flags.enhancement |= ImGui::Checkbox("Scale LOD", &enhancement.textures.scaleLOD);
    ImGui::Unindent();
}

void texturesTab(State &state) {
    TextureCache *cache = state.ext.textureCache;
    if (cache == nullptr) return;
    // Taken once at the top, so the checks on packs below all describe the same moment. A pack
    // loaded or unloaded by a button in this call shows up in them on the next frame.
    const TextureCache::ReplacementState packs = cache->replacementState();
    for (const ReplacementDirectory &d : packs.directories) ImGui::Text("Texture replacement path: %s", d.path.string().c_str());
    if (!packs.directories.empty()) {
        // The two defaults can be edited only while a single directory is loaded. Otherwise they
        // stay visible but greyed out, and the text further down gives the reason when several are
        // loaded.
        ImGui::BeginDisabled(!packs.singleDirectory);
        int shift = int(packs.configuration.defaultShift);
        if (ImGui::Combo("Default Shift", &shift, "None\0Half\0")) cache->setReplacementDefaultShift(ReplacementShift(shift));
        int operation = int(packs.configuration.defaultOperation);
        if (ImGui::Combo("Default Operation", &operation, "Preload\0Stream\0Stall\0")) cache->setReplacementDefaultOperation(ReplacementOperation(operation));
        // Asks the cache again instead of using packs, because the combo just above may have
        // changed the operation in this very frame.
        if (cache->replacementState().configuration.defaultOperation != ReplacementOperation::Stream) {
            ImGui::Text("Operation modes other than 'Stream' are not good for performance.");
            ImGui::Text("Only set this if you know what you're doing!");
        }
        ImGui::EndDisabled();
        if (packs.directories.size() > 1) ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
    }
    // A negative height means the space left in the window minus that amount, so 64 pixels stay
    // free below the child for the button rows.
    ImGui::BeginChild("##textureReplacements", ImVec2(0, -64));
    ImGui::EndChild();
    const std::vector<FileFilter> rtz = {{"RTZ Files", "rtz"}};
    // The clicks are only stored here and acted on after the whole row has been submitted, so a
    // file dialog never opens with the row half laid out.
    const bool loadPack = ImGui::Button("Load pack");
    ImGui::SameLine();
    const bool loadDirectory = ImGui::Button("Load directory");
    ImGui::SameLine();
    const bool saveDirectory = ImGui::Button("Save directory");
    ImGui::SameLine();
    // Read once, so the button's label and the action taken for it agree. A non-empty dump
    // directory is itself the sign that dumping is on; there is no separate switch.
    const bool dumping = !state.textureDumpDirectory.empty();
    const bool dumpButton = ImGui::Button(dumping ? "Stop dumping textures" : "Start dumping textures");
    if (loadPack) {
        const std::filesystem::path path = FileDialog::getOpenFilename(rtz);
        if (!path.empty()) cache->loadReplacementDirectory(ReplacementDirectory{path, ""});
    } else if (loadDirectory) {
        const std::filesystem::path path = FileDialog::getDirectoryPath();
        if (!path.empty()) cache->loadReplacementDirectory(ReplacementDirectory{path, ""});
    } else if (saveDirectory) {
        cache->saveReplacementDatabase();
    } else if (dumpButton) {
        if (dumping) {
            state.textureDumpDirectory.clear();
        } else {
            // An empty path from the dialog leaves the directory empty, which means dumping simply
            // stays off. The list of dumped hashes is emptied so that a new run starts without the
            // record of the previous one.
            state.textureDumpDirectory = FileDialog::getDirectoryPath();
            state.textureManager.dumpedHashes.clear();
        }
    }
    if (packs.singleDirectory) {
        ImGui::SameLine();
        if (ImGui::Button("Remove unused entries")) cache->removeUnusedEntriesFromDatabase();
    }
    if (!packs.directories.empty()) {
        ImGui::SameLine();
        if (ImGui::Button("Unload textures")) cache->clearReplacementDirectories();
    }
    // No SameLine() comes before this button, so it starts a second row.
    const bool loadPacks = ImGui::Button("Load packs");
    ImGui::SameLine();
    const bool loadDirectories = ImGui::Button("Load directories");
    if (loadPacks || loadDirectories) {
        // Later packs take precedence; the first cancelled dialog ends the list.
        std::vector<ReplacementDirectory> chosen;
        for (;;) {
            const std::filesystem::path path = loadPacks ? FileDialog::getOpenFilename(rtz) : FileDialog::getDirectoryPath();
            if (path.empty()) break;
            chosen.push_back(ReplacementDirectory{path, ""});
        }
        // With nothing chosen the call is skipped, so cancelling the first dialog leaves the
        // loaded packs as they were.
        if (!chosen.empty()) cache->loadReplacementDirectories(chosen);
    }
}

// Pairs a legend name with a timer that it does not own. The timer may be null when the host
// supplies none: the plot then draws no line for it and the render tab shows an average of 0.
struct PlotLine {
    const char *name;
    const ProfilingTimer *timer;
};

// Frame times as lines on the window's draw list: y from 0 to 20 ms, or to the largest shown
// sample; a legend entry hides or shows its line.
void frametimesPlot(const PlotLine *lines, size_t count) {
    // Static, so the choice lasts between frames. Entries go by position in the caller's array:
    // index 7, hidden at first, is "Update Screen (API)" in renderTab(), and reordering that array
    // moves the default to another line. The caller may pass at most 16 lines.
    static bool hidden[16] = {false, false, false, false, false, false, false, true};
    const ImU32 colors[10] = {IM_COL32(255, 99, 71, 255),  IM_COL32(60, 179, 113, 255), IM_COL32(30, 144, 255, 255), IM_COL32(238, 130, 238, 255),
                              IM_COL32(255, 215, 0, 255),  IM_COL32(0, 206, 209, 255),  IM_COL32(244, 164, 96, 255), IM_COL32(189, 183, 107, 255),
                              IM_COL32(176, 196, 222, 255), IM_COL32(255, 105, 180, 255)};
    ImGui::Text("Frametimes");
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The width is kept at 1 or more because ImGui does not accept an invisible button of zero
    // size, which a very narrow window could otherwise ask for.
    const ImVec2 size(std::max(width, 1.0f), 150.0f);
    // Drawing through the draw list does not move the layout cursor. This button reserves the
    // rectangle, so the legend lands below the plot.
    ImGui::InvisibleButton("##frametimes", size);
    // The scale never drops below 20 ms, which keeps short frame times from filling the plot. If
    // the largest visible sample is 40, top becomes 40 and a 20 ms sample sits at half height.
    // Hidden lines are left out, so hiding a line with spikes can bring the scale back down.
    double top = 20.0;
    for (size_t l = 0; l < count; l++) {
        if (hidden[l] || lines[l].timer == nullptr) continue;
        const ProfilingTimer &t = *lines[l].timer;
        for (size_t i = 0; i < t.size(); i++) top = std::max(top, t.data()[i]);
    }
    ImDrawList *draw = ImGui::GetWindowDrawList();
    draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(128, 128, 128, 255));
    char label[32];
    std::snprintf(label, sizeof(label), "%.0f ms", top);
    draw->AddText(ImVec2(origin.x + 2, origin.y + 2), IM_COL32(200, 200, 200, 255), label);
    for (size_t l = 0; l < count; l++) {
        // A line needs two points. With a single sample, the division by n - 1 below would be a
        // division by zero.
        if (hidden[l] || lines[l].timer == nullptr || lines[l].timer->size() < 2) continue;
        const ProfilingTimer &t = *lines[l].timer;
        const size_t n = t.size();
        ImVec2 previous;
        for (size_t i = 0; i < n; i++) {
            // The samples form a ring, read from index() onwards with wrap-around. With n = 4 and
            // index() = 1 the order is 1, 2, 3, 0.
            const double v = t.data()[(t.index() + i) % n];
            // Screen y grows downwards, so the ratio is inverted. With top = 20, a 5 ms sample
            // gives 0.25 and lands 0.75 * 150 = 112.5 pixels below the upper edge.
            const ImVec2 p(origin.x + size.x * float(i) / float(n - 1), origin.y + size.y * (1.0f - float(std::clamp(v / top, 0.0, 1.0))));
            if (i > 0) draw->AddLine(previous, p, colors[l % 10]);
            previous = p;
        }
    }
    for (size_t l = 0; l < count; l++) {
        ImGui::PushID(int(l));
        // Starts a new legend row after every four entries.
        if (l % 4 != 0) ImGui::SameLine();
        // The colour is pushed before the button can flip hidden, so a click changes the entry's
        // colour on the next frame. The push and pop are both unconditional and stay balanced.
        ImGui::PushStyleColor(ImGuiCol_Text, hidden[l] ? IM_COL32(110, 110, 110, 255) : colors[l % 10]);
        if (ImGui::SmallButton(lines[l].name)) hidden[l] = !hidden[l];
        ImGui::PopStyleColor();
        ImGui::PopID();
    }
}

void renderTab(State &state) {
    WorkloadQueue &workloads = state.workloadQueue();
    PresentQueue &present = state.presentQueue();
    const State::DeveloperHost &host = state.developerHost;
    // The order matters to frametimesPlot(), which picks colours and the hidden state by index.
    // Only the two host timers are passed as stored pointers; the others are addresses of members.
    const PlotLine lines[10] = {{"Present", &present.presentTimer},
                                {"Renderer (CPU)", &workloads.frameTimer},
                                {"Renderer (GPU)", &workloads.gpuTimer},
                                {"Matching", &workloads.matchTimer},
                                {"Workload", &workloads.workloadTimer},
                                {"Display List (API)", host.displayListIntervalTimer},
                                {"Display List (CPU)", &state.displayListTimer},
                                {"Update Screen (API)", host.screenUpdateIntervalTimer},
                                {"Update Screen (VI Changed)", &state.screenIntervalTimer},
                                {"Update Screen (CPU)", &state.frameTimer}};
    frametimesPlot(lines, 10);
    for (const PlotLine &line : lines) {
        const double average = line.timer != nullptr ? line.timer->average() : 0.0;
        // An average of 0, from a missing timer or one averaging to nothing, prints 0 FPS instead
        // of dividing by zero. An average of 20 ms prints 50.0.
        ImGui::Text("Average %s: %fms (%.1f FPS)\n", line.name, average, average > 0.0 ? 1000.0 / average : 0.0);
    }
    ImGui::NewLine();
    if (TextureCache *cache = state.ext.textureCache) {
        // The pool sizes are divided by 1048576, that is 1024 * 1024, to turn bytes into
        // megabytes.
        uint64_t used = 0, cached = 0, limit = 0;
        cache->getReplacementPoolStats(used, cached, limit);
        ImGui::Text("Texture Pool Used: %.1f MB\n", used / 1048576.0);
        ImGui::Text("Texture Pool Cached: %.1f MB\n", cached / 1048576.0);
        ImGui::Text("Texture Pool Limit: %1.f MB\n", limit / 1048576.0);
        ImGui::Text("Average Texture Stream: %fms\n", cache->getAverageStreamLoadTime() / 1000.0);
    }
    ImGui::NewLine();
    ImGui::Text("Specialized Shaders: %u", state.ext.rasterShaderCache != nullptr ? state.ext.rasterShaderCache->shaderCount() : 0u);
    ImGui::NewLine();
    // The checkbox needs a plain bool to edit, so the shared value is loaded into a local and
    // stored back after the widget, whether or not it was clicked. The second switch below works
    // the same way.
    bool ubershadersOnly = workloads.ubershadersOnly.load();
    ImGui::Checkbox("Ubershaders Only", &ubershadersOnly);
    workloads.ubershadersOnly.exchange(ubershadersOnly);
    bool ubershadersVisible = workloads.ubershadersVisible.load();
    ImGui::Checkbox("Ubershaders Visible", &ubershadersVisible);
    workloads.ubershadersVisible.exchange(ubershadersVisible);
    ImGui::NewLine();
    switch (host.graphicsAPI) {
    case UserConfiguration::GraphicsAPI::D3D12:
        ImGui::Text("Graphics API: D3D12");
        break;
    case UserConfiguration::GraphicsAPI::Vulkan:
        ImGui::Text("Graphics API: Vulkan");
        break;
    case UserConfiguration::GraphicsAPI::Metal:
        ImGui::Text("Graphics API: Metal");
        break;
    default:
        ImGui::Text("Graphics API: Unknown");
        break;
    }
    // The host callback is optional; without one the rate is shown as 0.
    ImGui::Text("Display Refresh Rate (OS): %d\n", host.displayRefreshRate ? host.displayRefreshRate() : 0);
    if (rhi::RenderDevice *device = state.ext.device) {
        const rhi::RenderDeviceCapabilities &caps = device->getCapabilities();
        // This rate comes from the swap chain, so it takes both the display timing capability and
        // an existing swap chain.
        if (caps.displayTiming && host.swapChain != nullptr) ImGui::Text("Display Refresh Rate (RHI): %d\n", int(host.swapChain->getRefreshRate()));
        const rhi::RenderDeviceDescription &description = device->getDescription();
        ImGui::Text("Vendor ID: 0x%08x", description.vendorId);
        ImGui::Text("Driver Version: 0x%016" PRIx64, description.driverVersion);
        // The render layer has no ray-tracing state updates, scalar block layout switch or
        // mirror-clamp sampler to report: those read 0.
        ImGui::Text("Raytracing: %d", int(caps.raytracing));
        ImGui::Text("Raytracing State Update: %d", 0);
        ImGui::Text("Sample Locations: %d", int(caps.sampleLocations));
        ImGui::Text("Descriptor Indexing: %d", int(caps.descriptorIndexing));
        ImGui::Text("Scalar Block Layout: %d", 0);
        ImGui::Text("Sampler Mirror Clamp To Edge: %d", 0);
        ImGui::Text("Present Wait: %d", int(caps.presentWait));
        ImGui::Text("Display Timing: %d", int(caps.displayTiming));
        ImGui::Text("Prefer HDR: %d", int(caps.preferHDR));
    }
}

} // namespace

// Runs one frame of the developer interface: input first, then the popup and the window, then the
// hand-off. The inspector mutex is held from the null check until endFrame(), so the inspector
// cannot be replaced in between by a thread that takes the same mutex. The configuration mutex is
// taken only for short copies.
void State::inspect() {
    PresentQueue &queue = presentQueue();
    std::unique_lock inspectorLock(queue.inspectorMutex);
    if (queue.inspector == nullptr) return;
    Inspector &inspector = *queue.inspector;
    // Remembered before the tabs can edit the antialiasing setting, so the comparison after the
    // frame detects a change.
    const uint32_t sampleCount = userConfig->msaaSampleCount();
    // Has to come before the ImGui calls below, which belong to the frame it starts and endFrame()
    // closes.
    inspector.newFrame(ext.framebufferGraphicsWorker);
    // exchange(false) reads and clears the signal in one step, so the free camera is switched off
    // once per opening and can then be enabled again by the user.
    if (developerHost.inspectorJustOpened != nullptr && developerHost.inspectorJustOpened->exchange(false)) debuggerInspector.camera.enabled = false;
    ImGuiIO &io = ImGui::GetIO();
    if (debuggerInspector.camera.enabled) {
        cameraController.moveCursor(debuggerInspector.camera, int2(int32_t(io.MousePos.x), int32_t(io.MousePos.y)),
                                    int2(int32_t(io.DisplaySize.x), int32_t(io.DisplaySize.y)));
    }
    WorkloadQueue &workloads = workloadQueue();
    // The modulo keeps the slot within the queue whatever its value: with 4 workloads, slot 6
    // selects index 2.
    Workload &shown = *workloads.workloads[inspectedWorkloadSlot % workloads.workloads.size()];
    // WantCaptureMouse is set while ImGui is using the mouse, so a right click on a window of the
    // interface does not also pick something in the game image behind it.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right, false) && !io.WantCaptureMouse) {
        // These values apply when there are no shared resources. Otherwise the published ones
        // replace them, read together under the configuration mutex so that the scale and the
        // border setting belong to the same state.
        float2 scale(1.0f, 1.0f);
        bool removeBlackBorders = enhancementConfig->presentation.removeBlackBorders;
        if (developerHost.sharedResources != nullptr) {
            std::lock_guard lock(developerHost.sharedResources->configurationMutex);
            scale = developerHost.sharedResources->resolutionScale;
            removeBlackBorders = developerHost.sharedResources->enhancementConfig.presentation.removeBlackBorders;
        }
        // At least 1, because the multiplier can be typed freely in the configuration tab and a
        // negative int would turn into a huge unsigned value.
        const uint32_t downsample = uint32_t(std::max(userConfig->downsampleMultiplier, 1));
        rhi::RenderViewport viewport;
        rhi::RenderRect scissor;
        const uint32_t width = developerHost.swapChain != nullptr ? developerHost.swapChain->getWidth() : uint32_t(io.DisplaySize.x);
        const uint32_t height = developerHost.swapChain != nullptr ? developerHost.swapChain->getHeight() : uint32_t(io.DisplaySize.y);
        VIRenderer::getViewportAndScissor(width, height, lastScreenVI, scale, downsample, removeBlackBorders, viewport, scissor);
        const VI::Size fb = lastScreenVI.fbSize();
        const float halfW = float(fb.width) / 2.0f, halfH = float(fb.height) / 2.0f;
        // The mapping divides by half the viewport's width and height and by scale.y, so a click
        // is ignored if any of them is zero.
        if (viewport.width > 0.0f && viewport.height > 0.0f && scale.y != 0.0f) {
            // Maps the mouse from the viewport to framebuffer coordinates, measured from the
            // centre. With a framebuffer 320 wide and equal scales, the viewport's centre gives
            // 160 and its right edge 320. If scale.x is 1.5 times scale.y, the right edge gives
            // 160 + 160 * 1.5 = 400, past the framebuffer's own width, to cover a widened image.
            // The vertical axis is the reference and needs no such ratio.
            const float x = halfW + halfW * (scale.x / scale.y) * (io.MousePos.x - (viewport.x + viewport.width / 2.0f)) / (viewport.width / 2.0f);
            const float y = halfH + halfH * (io.MousePos.y - (viewport.y + viewport.height / 2.0f)) / (viewport.height / 2.0f);
            debuggerInspector.rightClick(shown, float2(x, y));
        }
    }
    // Handled before the window, so that a choice in the popup can bring the Debugger tab to the
    // front in the same frame.
    const bool selectDebugger = debuggerInspector.checkPopup(shown);
    ChangeFlags flags;
    bool drawn = false;
    // BeginTabBar() runs only if the window is open and not collapsed, and EndTabBar() may be
    // called only if it returned true. drawn records that the tabs were submitted.
    if (ImGui::Begin("Game editor") && ImGui::BeginTabBar("##tabs")) {
        drawn = true;
        if (ImGui::BeginTabItem("Configuration")) {
            configurationTab(*this, flags);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Textures")) {
            texturesTab(*this);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Debugger", nullptr, selectDebugger ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None)) {
            // Both are filled in by the debugger's inspect(). If it asks for a preset, the key of
            // the chosen draw call goes to the library inspector, which prompts for the new entry.
            DrawCallKey key;
            bool createPreset = false;
            if (ext.textureCache != nullptr) {
                debuggerInspector.inspect(ext.framebufferGraphicsWorker, lastScreenVI, shown, framebufferManager, *ext.textureCache, key, createPreset,
                                          developerHost.window);
            }
            if (createPreset) drawCallLibraryInspector.promptForNew(key);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Render")) {
            renderTab(*this);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // ImGui requires End() for each Begin(), even one that returned false, so this stays outside
    // the condition.
    ImGui::End();
    inspector.endFrame();
    // Released before the hand-off, so the multisampling callback and the configuration mutex
    // below are not reached with the inspector mutex held.
    inspectorLock.unlock();

    // Comes before the early return, and compares sample counts rather than flags, so the host is
    // called only when the count really differs from the one at the start.
    if (userConfig->msaaSampleCount() != sampleCount && developerHost.updateMultisampling) developerHost.updateMultisampling();
    if (!drawn) return;
    SharedQueueResources *shared = developerHost.sharedResources;
    if (flags.user || flags.discard) {
        saveConfigurationRequested = true;
        // Validated before the copy, so the render threads receive the corrected values and not
        // what was typed.
        userConfig->validate();
        if (shared != nullptr) {
            // The copy and its flags are written under one lock, so a reader holding the same
            // mutex never sees newUserConfig set next to a half-copied configuration.
            std::lock_guard lock(shared->configurationMutex);
            shared->userConfig = *userConfig;
            shared->newUserConfig = true;
            shared->discardFramebuffers = flags.discard;
            shared->userConfigValidated = false;
        }
    }
    // The enhancement and emulator configurations are copied without a new-value flag and without
    // a request to save, in line with their "not persistent" headings.
    if (flags.enhancement && shared != nullptr) {
        std::lock_guard lock(shared->configurationMutex);
        shared->enhancementConfig = *enhancementConfig;
    }
    if (flags.emulator && shared != nullptr) {
        std::lock_guard lock(shared->configurationMutex);
        shared->emulatorConfig = *emulatorConfig;
    }
}

} // namespace Prism

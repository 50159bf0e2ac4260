// The developer interface's Debugger, Textures and Configuration tabs on the port shell's real
// window, driven with xdotool as a user drives them: the pause (clicked, then F4, which also flips
// texture replacements) stops the interpretation of display lists while the picture is presented
// on; "View Draw Call" 0 leaves only the first call; a right click opens the popup, whose hovered
// entries tint their calls (the fill, then the triangles); "Free Camera Enabled" and a
// middle-button drag move the perspective triangles, and unchecked it gives them back; "Resume
// (F4)"; "Load directory" opens the folder chooser (a GTK window of its own), where Escape loads
// nothing and a typed pack folder is loaded and replaces the rectangle's texture; "Filtering"
// changes the picture and is saved in the configuration file. The scripted frame is drawn here
// with a perspective projection.
//
// Where each widget lies is taken from the same ImGui laid out headless (the real State::inspect
// over the settings file the scenario writes), before F1 makes the interface's own context. Each
// step waits for what it must bring about: a state the application reports under the inspector's
// lock, or a picture that changed.
#include "prism/application/application.h"
#include "prism/common/configuration_json.h"
#include "prism/common/file_dialog.h"
#include "prism/interpreter/inspector.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/state.h"
#include "prism/texture_cache/texture_cache.h"
#include "prism/texture_cache/texture_map.h"

#include <filedialog/filedialog.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <n64os/renderer.h>

#include "frame_sender.h"
#include "harness.h"
#include "scripted_frame.h"
#include "tezo/renderer_bridge.h"
#include "tezo_test/folder_chooser.h"
#include "window_capture.h"

namespace {

namespace g = recomp::guest;
namespace sf = scripted_frame;

// The game window (640 x 480) shows the 320 x 240 frame at twice its size.
constexpr int kScale = 2;
constexpr int kWindowWidth = 640, kWindowHeight = 480;
// Where the settings file puts the editor: the lower left, clear of the nearer triangle, the
// texture rectangle, the fill probe and the right click; tall enough for the debugger's rows.
constexpr int kEditorX = 0, kEditorY = 140, kEditorWidth = 330, kEditorHeight = 340;
const std::string kSettings = "[Window][Game editor]\nPos=" + std::to_string(kEditorX) + "," + std::to_string(kEditorY) +
                              "\nSize=" + std::to_string(kEditorWidth) + "," + std::to_string(kEditorHeight) + "\nCollapsed=0\n";

// Frame-buffer points: the fill alone, the nearer triangle alone, the texture rectangle, and the
// overlap (the nearer triangle in front of the farther) where the right click goes.
struct Point {
    int x, y;
};
constexpr Point kFillProbe{300, 40}, kNearProbe{280, 200}, kTextureProbe{206, 190}, kOverlap{160, 60};
constexpr Point window_point(Point p) { return {p.x * kScale + 1, p.y * kScale + 1}; }

// The fill's colour before the pause and after it.
constexpr uint16_t kFillA = sf::kFillColor;
constexpr uint16_t kFillB = 20u << 11 | 6u << 6 | 6u << 1 | 1u;
std::atomic<uint16_t> g_fill{kFillA};

std::atomic<Prism::Application*> g_app{nullptr};
std::filesystem::path g_data_dir;

void on_renderer_ready(Prism::Application& app) {
    // The configuration file on, in a data folder of the run's own.
    app.appConfig.useConfigurationFile = true;
    app.userPaths.setupPaths(g_data_dir);
    g_app.store(&app);
}

// ---- The frame: the scripted frame's list with a perspective projection -----------------------

// The same screen triangles seen through a perspective projection: each vertex lies at the
// distance of its triangle, scaled so that it lands where the orthographic frame puts it.
void use_perspective(uint8_t* rdram) {
    constexpr double kNear = 10, kFar = 1000;
    const double projection[4][4] = {{1, 0, 0, 0},
                                     {0, 1, 0, 0},
                                     {0, 0, (kNear + kFar) / (kNear - kFar), -1},
                                     {0, 0, 2 * kNear * kFar / (kNear - kFar), 0}};
    sf::store_fixed_matrix(rdram, sf::kProjection, projection);
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t a = sf::kVertices + 16 * i;
        const double distance = i < 3 ? 100.0 : 160.0;
        const auto scaled = [&](uint32_t at) {
            const int16_t v = static_cast<int16_t>(g::load_u16(rdram, at));
            g::store_u16(rdram, at, static_cast<uint16_t>(std::lround(v * distance / 128.0)));
        };
        scaled(a);
        scaled(a + 2);
        g::store_u16(rdram, a + 4, static_cast<uint16_t>(static_cast<int16_t>(-distance)));
    }
}

void send_frame(uint8_t* rdram, recomp_context* ctx) {
    sf::ScriptedFrame_Build(rdram, ctx);
    use_perspective(rdram);
    // The list again with the fill of the moment.
    g::store_u32(rdram, sf::kCursor, sf::kList);
    recomp_context c = *ctx;
    auto call = [&](recomp_func_t* f, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        c.r4 = static_cast<gpr>(static_cast<int32_t>(sf::kCursor));
        c.r5 = static_cast<gpr>(static_cast<int32_t>(a1));
        c.r6 = static_cast<gpr>(static_cast<int32_t>(a2));
        c.r7 = static_cast<gpr>(static_cast<int32_t>(a3));
        f(rdram, &c);
    };
    call(sf::ScriptedFrame_SetImages);
    call(sf::ScriptedFrame_FillRect, g_fill.load(), 16u << 16 | 16u, 303u << 16 | 223u);
    call(sf::ScriptedFrame_ShadedTriangles);
    call(sf::ScriptedFrame_TextureRect, sf::kTexX << 16 | sf::kTexY);
    call(sf::ScriptedFrame_FullSync);
    const uint32_t end = g::load_u32(rdram, sf::kCursor);
    const uint32_t task[16] = {1, 0, 0, 0, harness::frames::kUcode, 0x1000, harness::frames::kUcodeData, 0x800, 0, 0, 0, 0, sf::kList,
                               end - sf::kList, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) g::store_u32(rdram, harness::frames::kTask + 4 * i, task[i]);
    ctx->r4 = static_cast<gpr>(static_cast<int32_t>(harness::frames::kTask));
    osSpTaskLoad_recomp(rdram, ctx);
    osSpTaskStartGo_recomp(rdram, ctx);
    n64os::osRecvMesg(rdram, static_cast<int32_t>(harness::frames::kDpQueue), 0, n64os::OS_MESG_BLOCK);
}

// ---- Widget positions from ImGui laid out headless ---------------------------------------------

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    Point centre() const { return {int(std::lround((x0 + x1) / 2)), int(std::lround((y0 + y1) / 2))}; }
    // A point inside, a few pixels from the left edge (clear of a checkbox's label).
    Point left(float inset) const { return {int(std::lround(x0 + inset)), int(std::lround((y0 + y1) / 2))}; }
};

struct Widgets {
    Rect debuggerTab, texturesTab, configurationTab;
    Rect pause, viewDrawCall, freeCamera;
    Rect loadDirectory;
    Rect filtering, filteringLinear;
    Rect popupFirstEntry, popupSecondEntry;
};

ImGuiWindow* window_named(const std::string& prefix) {
    ImGuiContext& context = *ImGui::GetCurrentContext();
    for (ImGuiWindow* w : context.Windows) {
        if (std::string(w->Name).rfind(prefix, 0) == 0) return w;
    }
    return nullptr;
}

// The tab bar of the editor and one of its tabs.
ImGuiTabBar* editor_tab_bar() {
    ImGuiWindow* editor = ImGui::FindWindowByName("Game editor");
    if (editor == nullptr) return nullptr;
    return ImGui::GetCurrentContext()->TabBars.GetByKey(ImHashStr("##tabs", 0, editor->ID));
}
const ImGuiTabItem* editor_tab(const char* name) {
    ImGuiTabBar* bar = editor_tab_bar();
    if (bar == nullptr) return nullptr;
    for (const ImGuiTabItem& tab : bar->Tabs) {
        if (std::string(bar->GetTabName(&tab)) == name) return &tab;
    }
    return nullptr;
}
Rect tab_rect(const char* name) {
    ImGuiTabBar* bar = editor_tab_bar();
    const ImGuiTabItem* tab = editor_tab(name);
    if (bar == nullptr || tab == nullptr) return {};
    const float x = bar->BarRect.Min.x + tab->Offset - bar->ScrollingAnim;
    return {x, bar->BarRect.Min.y, x + tab->Width, bar->BarRect.Max.y};
}

// The rows of item `id` at window column `x`: the pointer is put on each row in turn and a frame
// laid out, and ImGui names the item it found under it.
template <typename Frame> Rect item_rows(Frame&& frame, ImGuiID id, float x) {
    Rect r;
    bool found = false;
    for (int y = kEditorY; y < kEditorY + kEditorHeight; ++y) {
        ImGui::GetIO().MousePos = ImVec2(x, float(y));
        frame();
        if (ImGui::GetCurrentContext()->HoveredId != id) {
            if (found) break;
            continue;
        }
        if (!found) r = {x, float(y), x + 1, float(y + 1)};
        found = true;
        r.y1 = float(y + 1);
    }
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    return r;
}
// The columns of item `id` on window row `y`, found the same way.
template <typename Frame> Rect item_columns(Frame&& frame, ImGuiID id, float y) {
    Rect r;
    bool found = false;
    for (int x = kEditorX; x < kEditorX + kEditorWidth; ++x) {
        ImGui::GetIO().MousePos = ImVec2(float(x), y);
        frame();
        if (ImGui::GetCurrentContext()->HoveredId != id) {
            if (found) break;
            continue;
        }
        if (!found) r = {float(x), y, float(x + 1), y + 1};
        found = true;
        r.x1 = float(x + 1);
    }
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    return r;
}

Widgets lay_out_headless() {
    Widgets out;
    std::vector<uint8_t> memory(1u << 20);
    uint32_t mi = 0;
    Prism::State state{memory.data(), uint32_t(memory.size()), &mi, nullptr};
    Prism::TextureCache cache{nullptr, nullptr, 0, nullptr};
    // The shell's settings as far as the tabs show them: integer scaling, Vulkan.
    state.userConfig->developerMode = true;
    state.userConfig->resolution = Prism::UserConfiguration::Resolution::WindowIntegerScale;
    state.userConfig->aspectRatio = Prism::UserConfiguration::AspectRatio::Original;
    state.developerHost.graphicsAPI = Prism::UserConfiguration::GraphicsAPI::Vulkan;
    state.ext.textureCache = &cache;
    state.presentQueue().inspector =
        std::make_unique<Prism::Inspector>(nullptr, nullptr, Prism::UserConfiguration::GraphicsAPI::Vulkan, nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
    ImGui::LoadIniSettingsFromMemory(kSettings.c_str());
    const auto frame = [&] { state.inspect(); };
    const auto select = [&](const char* name) {
        ImGuiTabBar* bar = editor_tab_bar();
        const ImGuiTabItem* tab = editor_tab(name);
        if (bar != nullptr && tab != nullptr) bar->NextSelectedTabId = tab->ID;
        frame();
        frame();
    };
    frame();
    frame();
    out.debuggerTab = tab_rect("Debugger");
    out.texturesTab = tab_rect("Textures");
    out.configurationTab = tab_rect("Configuration");

    select("Debugger");
    const auto debugger = [] { return window_named("Game editor/##debugger_"); };
    // Every widget used lies at the content's left edge.
    const float column = float(kEditorX + 16);
    if (ImGuiWindow* child = debugger()) {
        const ImGuiID base = child->ID;
        out.pause = item_rows(frame, ImHashStr("Pause (F4)", 0, base), column);
        out.viewDrawCall = item_rows(frame, ImHashStr("View Draw Call", 0, base), column);
        out.freeCamera = item_rows(frame, ImHashStr("Free Camera Enabled", 0, base), column);
    }

    // With no pack loaded (as in the window) the buttons sit in a row at the bottom: "Load pack"
    // at the left edge, then "Load directory".
    select("Textures");
    if (const ImGuiTabItem* tab = editor_tab("Textures")) {
        const Rect loadPack = item_rows(frame, ImHashStr("Load pack", 0, tab->ID), column);
        if (!loadPack.empty()) out.loadDirectory = item_columns(frame, ImHashStr("Load directory", 0, tab->ID), float(loadPack.centre().y));
        if (!out.loadDirectory.empty()) {
            out.loadDirectory.y0 = loadPack.y0;
            out.loadDirectory.y1 = loadPack.y1;
        }
    }

    select("Configuration");
    if (const ImGuiTabItem* tab = editor_tab("Configuration")) {
        const ImGuiID filtering = ImHashStr("Filtering", 0, tab->ID);
        out.filtering = item_rows(frame, filtering, column);
        // The combo open, its second item ("Linear"): combo items are scoped by their index.
        ImGui::ActivateItem(filtering);
        frame();
        frame();
        if (ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00")) {
            const int index = 1;
            out.filteringLinear = item_rows(frame, ImHashStr("Linear", 0, ImHashData(&index, sizeof(index), popup->ID)), column);
        }
    }
    state.presentQueue().inspector.reset();

    // The right-click popup opened at the overlap, its first entry: a popup opens where the
    // pointer is and grows to the right and down while it fits.
    {
        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& pio = ImGui::GetIO();
        pio.IniFilename = nullptr;
        pio.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
        pio.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        pio.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::StyleColorsDark();
        const Point click = window_point(kOverlap);
        pio.MousePos = ImVec2(float(click.x), float(click.y));
        for (int n = 0; n < 3; ++n) {
            ImGui::NewFrame();
            if (n == 0) ImGui::OpenPopup("##popupCallindices");
            if (ImGui::BeginPopup("##popupCallindices")) {
                ImGui::Selectable("Framebuffers #1 - Rectangle #0 - Call #0");
                out.popupFirstEntry = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                                       ImGui::GetItemRectMax().y};
                ImGui::Selectable("Framebuffers #1 - Perspective #1 - Call #0");
                out.popupSecondEntry = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                                        ImGui::GetItemRectMax().y};
                ImGui::Selectable("Framebuffers #0 - Rectangle #0 - Call #0");
                ImGui::EndPopup();
            }
            ImGui::Render();
        }
        ImGui::DestroyContext(context);
    }
    return out;
}

// ---- Driving the window ------------------------------------------------------------------------

unsigned long g_window = 0;

bool xdo(const std::string& args) {
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
void key(const char* name) {
    HARNESS_CHECK(xdo("windowfocus --sync " + std::to_string(g_window) + " key " + name), std::string("xdotool typed ") + name);
}

// ---- The folder chooser ------------------------------------------------------------------------

// The folder chooser is a GTK window of the application's own, opened on the thread that builds
// the interface frame, which it holds (and the inspector's lock with it) until answered: so it is
// answered from a thread of the test's own while the frame thread waits for the click to end.
class ChooserAnswer {
public:
    // `typed` empty: Escape; else the path typed into its location field.
    explicit ChooserAnswer(std::string typed) : typed_(std::move(typed)), thread_([this] { failure_ = tezo_test::answer_folder_chooser(typed_); }) {}
    ChooserAnswer(const ChooserAnswer&) = delete;
    ChooserAnswer& operator=(const ChooserAnswer&) = delete;
    ~ChooserAnswer() {
        if (thread_.joinable()) thread_.join();
    }
    // Whether the chooser was found, answered and gone; what failed otherwise (and whether the
    // application still waits in the dialog).
    bool finish(std::string& failure) {
        if (thread_.joinable()) thread_.join();
        failure = failure_ + (Prism::FileDialog::isOpen.load() ? " (the dialog is still open)" : " (the dialog has returned)");
        return failure_.empty();
    }

private:
    std::string typed_;
    std::string failure_;
    std::thread thread_;
};

// What the application reports, read under the inspector's lock (the interface frame is built,
// and ImGui fed its events, under it).
template <typename F> auto with_state(F&& f) {
    Prism::Application& app = *g_app.load();
    std::lock_guard lock(app.presentQueue->inspectorMutex);
    return f(*app.state, app.presentQueue->inspector.get());
}
uint64_t interface_frames() {
    return with_state([](Prism::State&, Prism::Inspector* in) { return in != nullptr ? in->finishedFrames() : 0; });
}
// Where the interface's last frame saw the pointer, and whether it saw mouse button `button`
// (xdotool's numbering: 1 left, 2 middle, 3 right) down.
bool pointer_seen_at(Point p) {
    return with_state([&](Prism::State&, Prism::Inspector* in) {
        return in != nullptr && ImGui::GetIO().MousePos.x == float(p.x) && ImGui::GetIO().MousePos.y == float(p.y);
    });
}
bool button_seen_down(int button) {
    const int index = button == 1 ? 0 : button == 3 ? 1 : 2;
    return with_state([&](Prism::State&, Prism::Inspector* in) { return in != nullptr && ImGui::GetIO().MouseDown[index]; });
}

// Sends frames (one per retrace) until `done` holds; false when a minute and a half passes first,
// which only ends a failing run.
template <typename Done> bool until(uint8_t* rdram, recomp_context* ctx, Done&& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < limit) {
        send_frame(rdram, ctx);
        harness::frames::wait_for_retrace(rdram);
        if (done()) return true;
    }
    return false;
}
// Two interface frames built after now.
bool interface_settled(uint8_t* rdram, recomp_context* ctx) {
    const uint64_t start = interface_frames();
    return until(rdram, ctx, [&] { return interface_frames() >= start + 2; });
}
// The pointer moved and seen there by the interface for two frames: a widget takes a click only
// once a frame has found it under the pointer (a tab not even then when the frame before found
// another widget), and SDL learns of the move only when it next handles events.
void move_to(uint8_t* rdram, recomp_context* ctx, Point p) {
    HARNESS_CHECK(xdo("mousemove --window " + std::to_string(g_window) + " " + std::to_string(p.x) + " " + std::to_string(p.y)),
                  "xdotool moved the pointer");
    // SDL reads the pointer from what it last handled, and the X server's made-up motion alone does
    // not reach it: an extra button (which neither ImGui nor the renderer uses) makes it look again.
    if (!until(rdram, ctx, [&] { return pointer_seen_at(p) || (xdo("click 8") && false); })) {
        const ImVec2 seen = with_state([](Prism::State&, Prism::Inspector*) { return ImGui::GetIO().MousePos; });
        HARNESS_CHECK(false, "the interface saw the pointer move to " + std::to_string(p.x) + "," + std::to_string(p.y) + " (it sees " +
                                 std::to_string(seen.x) + "," + std::to_string(seen.y) + ")");
    }
    HARNESS_CHECK(interface_settled(rdram, ctx), "interface frames after the pointer moved");
}
// The button held until the interface has seen it down for two frames, then released and seen up.
void press(uint8_t* rdram, recomp_context* ctx, int button) {
    HARNESS_CHECK(xdo("mousedown " + std::to_string(button)), "xdotool pressed a mouse button");
    HARNESS_CHECK(until(rdram, ctx, [&] { return button_seen_down(button); }), "the interface saw the button down");
    HARNESS_CHECK(interface_settled(rdram, ctx), "interface frames with the button down");
    HARNESS_CHECK(xdo("mouseup " + std::to_string(button)), "xdotool released a mouse button");
    HARNESS_CHECK(until(rdram, ctx, [&] { return !button_seen_down(button); }), "the interface saw the button up");
}
void click_at(uint8_t* rdram, recomp_context* ctx, Point p, int button = 1) {
    move_to(rdram, ctx, p);
    press(rdram, ctx, button);
}

harness::WindowImage g_shot;
bool capture() { return harness::capture_window(g_window, g_shot); }
std::array<uint8_t, 3> pixel(Point window) { return g_shot.at(uint32_t(window.x), uint32_t(window.y)); }
bool near_rgb(std::array<uint8_t, 3> got, std::array<double, 3> want, double tolerance) { return harness::within(got, want, tolerance); }
bool same_pixel(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b, int tolerance = 2) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
    return true;
}
std::string rgb_text(std::array<uint8_t, 3> c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}
// A screenshot's pixels in the frame-buffer rectangle [x0, x1) x [y0, y1), in window pixels.
bool region_equal(const harness::WindowImage& a, const harness::WindowImage& b, int x0, int y0, int x1, int y1) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!same_pixel(a.at(uint32_t(x), uint32_t(y)), b.at(uint32_t(x), uint32_t(y)))) return false;
    return true;
}

// Ctrl+click on a slider turns it into a text field; the value typed is taken with Return.
void type_into_slider(uint8_t* rdram, recomp_context* ctx, Point p, const char* value) {
    move_to(rdram, ctx, p);
    HARNESS_CHECK(xdo("keydown --window " + std::to_string(g_window) + " ctrl"), "xdotool held Ctrl");
    HARNESS_CHECK(interface_settled(rdram, ctx), "interface frames with Ctrl held");
    press(rdram, ctx, 1);
    HARNESS_CHECK(xdo("keyup --window " + std::to_string(g_window) + " ctrl"), "xdotool released Ctrl");
    HARNESS_CHECK(xdo("type --window " + std::to_string(g_window) + " -- " + value), "xdotool typed the value");
    HARNESS_CHECK(interface_settled(rdram, ctx), "interface frames after typing");
    key("Return");
}

// The replacement's two colours, each one a 16-bit pixel holds exactly.
constexpr uint16_t kReplacementA = 28u << 11 | 4u << 6 | 26u << 1 | 1u;
constexpr uint16_t kReplacementB = 4u << 11 | 28u << 6 | 6u << 1 | 1u;
uint16_t replacement_texel(uint32_t x, uint32_t y) { return ((x / 4 + y / 4) & 1) != 0 ? kReplacementB : kReplacementA; }

// A folder pack whose database names `hashes`, each replaced by the checkerboard.
bool write_pack(const std::filesystem::path& folder, const std::vector<uint64_t>& hashes) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const auto c = harness::rgba5551_rgb(replacement_texel(x, y));
            rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    if (stbi_write_png((folder / "checkerboard.png").c_str(), 16, 16, 4, rgba.data(), 16 * 4) == 0) return false;
    std::string textures;
    for (const uint64_t hash : hashes) {
        char key[17];
        std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
        textures += std::string(textures.empty() ? "" : ",") + R"({"path":"checkerboard.png","hashes":{"prism":")" + key + R"("}})";
    }
    std::ofstream database(folder / "prism.json");
    database << R"({"configuration":{"hashVersion":5,"autoPath":"prism","defaultOperation":"stall","defaultShift":"none"},"textures":[)"
             << textures << "]}";
    database.close();
    return database.good();
}

template <typename Step> void textures_steps(uint8_t* rdram, recomp_context* ctx, const Widgets& at, Step&& step) {
    Prism::TextureCache& cache = *g_app.load()->textureCache;
    const auto packs = [&] { return cache.replacementState().directories; };
    const Point texture = window_point(kTextureProbe);
    const auto own = sf::rgba5551_channels(sf::texel(kTextureProbe.x - sf::kTexX, kTextureProbe.y - sf::kTexY));
    const auto replaced = sf::rgba5551_channels(replacement_texel(kTextureProbe.x - sf::kTexX, kTextureProbe.y - sf::kTexY));
    // The frame is written again each time, so a capture may catch it before it is drawn: the
    // picture is waited for.
    if (!step(packs().empty() && until(rdram, ctx, [&] { return capture() && near_rgb(pixel(texture), own, 6.0); }),
              "no pack is loaded and the rectangle shows its own texture"))
        return;

    const Point tabAt = at.texturesTab.centre();
    const auto texturesSelected = [] {
        return with_state([](Prism::State&, Prism::Inspector* in) {
            ImGuiTabBar* bar = in != nullptr ? editor_tab_bar() : nullptr;
            const ImGuiTabItem* tab = in != nullptr ? editor_tab("Textures") : nullptr;
            return bar != nullptr && tab != nullptr && bar->SelectedTabId == tab->ID;
        });
    };
    click_at(rdram, ctx, tabAt);
    if (!step(until(rdram, ctx, texturesSelected), "the Textures tab is selected")) return;

    // Escape: the chooser closes and nothing is loaded.
    const Point button = at.loadDirectory.centre();
    {
        ChooserAnswer escape("");
        click_at(rdram, ctx, button);
        std::string failure;
        const bool answered = escape.finish(failure);
        if (!step(answered, "\"Load directory\" opened the folder chooser and Escape closed it")) {
            harness::note("[tabs] " + failure);
            return;
        }
    }
    // A chosen folder is loaded in the interface frame that opened the chooser, before the click
    // ends; the window shows the picture again once presents go on.
    const uint64_t framesAfterEscape = interface_frames();
    const bool presentedAgain =
        until(rdram, ctx, [&] { return interface_frames() >= framesAfterEscape + 2 && capture() && near_rgb(pixel(texture), own, 6.0); });
    step(presentedAgain && filedialog::toolkitStarted() && !Prism::FileDialog::isOpen.load() && packs().empty(),
         "Escape loaded nothing: no pack, the rectangle's own texture");

    // The pack names what the cache holds now; the frame has drawn its rectangle many times.
    std::vector<uint64_t> hashes;
    cache.readTextureMap([&](const Prism::TextureMap& map) {
        for (size_t slot = 0; slot < map.textures.size() && slot < map.slotHashes.size(); ++slot) {
            if (map.textures[slot] != nullptr) hashes.push_back(map.slotHashes[slot]);
        }
    });
    const std::filesystem::path pack = g_data_dir.parent_path() / "texture_pack";
    if (!step(!hashes.empty() && write_pack(pack, hashes), "a pack naming the cache's " + std::to_string(hashes.size()) + " texture(s) is written"))
        return;
    {
        ChooserAnswer typed(pack.string());
        click_at(rdram, ctx, button);
        std::string failure;
        const bool answered = typed.finish(failure);
        if (!step(answered, "the pack's folder typed into the folder chooser answered it")) {
            harness::note("[tabs] " + failure);
            return;
        }
    }
    const bool loaded = until(rdram, ctx, [&] {
        const std::vector<Prism::ReplacementDirectory> now = packs();
        std::error_code ec;
        return now.size() == 1 && std::filesystem::equivalent(now[0].path, pack, ec);
    });
    if (!step(loaded, "the typed folder is loaded as the one replacement pack")) return;
    const bool shown = until(rdram, ctx, [&] { return capture() && near_rgb(pixel(texture), replaced, 6.0); });
    harness::note("[tabs] the textured rectangle shows " + rgb_text(pixel(texture)));
    step(shown, "the textured rectangle shows the replacement");
}

void frame_thread(uint8_t* rdram, recomp_context* ctx) {
    harness::frames::show_scripted_frame(rdram);
    g_window = harness::x11_window_of(harness::shell_window());
    HARNESS_CHECK(g_window != 0 && g_app.load() != nullptr, "the game window and the renderer are up");
    if (g_window == 0 || g_app.load() == nullptr) return harness::finish();
    int failures = 0;
    const auto step = [&](bool ok, const std::string& what) {
        HARNESS_CHECK(ok, what);
        if (ok) {
            harness::note("[tabs] " + what);
        } else if (!harness::output_dir().empty()) {
            // What the window showed when the step gave up.
            harness::save_png(harness::output_dir() / ("developer_tabs_failed_" + std::to_string(failures++) + ".png"), g_shot.width,
                              g_shot.height, g_shot.rgb);
        }
        return ok;
    };

    // The picture settles: two captures agree, and the fill shows its first colour.
    harness::WindowImage previous;
    const std::array<double, 3> fillA = sf::rgba5551_channels(kFillA), fillB = sf::rgba5551_channels(kFillB);
    if (!step(until(rdram, ctx,
                    [&] {
                        if (!capture()) return false;
                        const bool same = region_equal(g_shot, previous, 0, 0, kWindowWidth, kWindowHeight);
                        previous = g_shot;
                        return same && near_rgb(pixel(window_point(kFillProbe)), fillA, 2.0);
                    }),
              "the perspective frame is shown"))
        return harness::finish();
    const harness::WindowImage before = g_shot;

    const Widgets at = lay_out_headless();
    if (!step(!at.debuggerTab.empty() && !at.pause.empty() && !at.viewDrawCall.empty() && !at.freeCamera.empty() && !at.texturesTab.empty() &&
                  !at.loadDirectory.empty() && !at.configurationTab.empty() && !at.filtering.empty() && !at.filteringLinear.empty() &&
                  !at.popupFirstEntry.empty() && !at.popupSecondEntry.empty(),
              "widgets laid out headless"))
        return harness::finish();
    const auto show = [](const char* name, const Rect& r) {
        char text[160];
        std::snprintf(text, sizeof text, "[tabs] %s at %.0f,%.0f-%.0f,%.0f", name, r.x0, r.y0, r.x1, r.y1);
        harness::note(text);
    };
    show("Debugger tab", at.debuggerTab);
    show("Pause (F4)", at.pause);
    show("View Draw Call", at.viewDrawCall);
    show("Free Camera Enabled", at.freeCamera);
    show("Textures tab", at.texturesTab);
    show("Load directory", at.loadDirectory);
    show("Configuration tab", at.configurationTab);
    show("Filtering", at.filtering);
    show("Filtering: Linear", at.filteringLinear);
    show("popup's first entry", at.popupFirstEntry);
    show("popup's second entry", at.popupSecondEntry);

    key("F1");
    if (!step(until(rdram, ctx, [&] { return interface_frames() >= 2; }), "F1 opened the interface")) return harness::finish();

    // Debugger tab: its pause button shows once the tab is selected.
    click_at(rdram, ctx, at.debuggerTab.centre());
    // Inside the button's frame, left of its text.
    const Point pauseAt{kEditorX + 10, at.pause.centre().y};
    if (!step(until(rdram, ctx,
                    [&] {
                        // The button's colour over the window's background, where the tab's body was.
                        return capture() && !same_pixel(pixel(pauseAt), before.at(uint32_t(pauseAt.x), uint32_t(pauseAt.y)), 8) &&
                               pixel(pauseAt)[2] > pixel(pauseAt)[0] + 20;
                    }),
              "the Debugger tab is selected"))
        return harness::finish();

    // Pause by a click: display lists are no longer interpreted, the picture is presented on.
    click_at(rdram, ctx, at.pause.centre());
    const auto paused = [] { return with_state([](Prism::State& s, Prism::Inspector*) { return s.debuggerInspector.paused; }); };
    if (!step(until(rdram, ctx, paused), "Pause (F4) clicked: paused")) return harness::finish();
    const auto lists = [] { return with_state([](Prism::State& s, Prism::Inspector*) { return s.displayListCount; }); };
    g_fill = kFillB;
    send_frame(rdram, ctx);
    const uint64_t listsPaused = lists();
    const uint64_t presented = tezo::renderer_frames_presented();
    const bool presentsGoOn = until(rdram, ctx, [&] { return tezo::renderer_frames_presented() >= presented + 4; });
    step(presentsGoOn && lists() == listsPaused && capture() && near_rgb(pixel(window_point(kFillProbe)), fillA, 2.0),
         "while paused the new frames are not interpreted and the picture is presented on");

    // F4 resumes and turns replacements off; F4 again pauses and turns them on.
    const auto replacements = [] { return g_app.load()->textureCache->replacementsEnabled(); };
    key("F4");
    if (!step(until(rdram, ctx, [&] { return !paused() && !replacements(); }), "F4 resumed and turned replacements off"))
        return harness::finish();
    step(until(rdram, ctx, [&] { return lists() > listsPaused && capture() && near_rgb(pixel(window_point(kFillProbe)), fillB, 2.0); }),
         "resumed: the new frames are drawn");
    key("F4");
    if (!step(until(rdram, ctx, [&] { return paused() && replacements(); }), "F4 paused again and turned replacements on"))
        return harness::finish();
    harness::WindowImage pausedShot;
    previous = {};
    until(rdram, ctx, [&] {
        if (!capture()) return false;
        const bool same = region_equal(g_shot, previous, 340, 0, kWindowWidth, kWindowHeight);
        previous = g_shot;
        return same;
    });
    pausedShot = g_shot;

    // "View Draw Call" 0: only the first call is drawn, so neither triangle nor the texture shows.
    const auto drawLimit = [] { return with_state([](Prism::State& s, Prism::Inspector*) { return s.debuggerInspector.renderer.globalDrawCallIndex; }); };
    type_into_slider(rdram, ctx, at.viewDrawCall.left(20), "0");
    if (step(until(rdram, ctx, [&] { return drawLimit() == 0; }), "View Draw Call set to 0")) {
        const Point near = window_point(kNearProbe), texture = window_point(kTextureProbe);
        step(until(rdram, ctx,
                   [&] {
                       return capture() && !same_pixel(pixel(near), pausedShot.at(uint32_t(near.x), uint32_t(near.y)), 8) &&
                              !same_pixel(pixel(texture), pausedShot.at(uint32_t(texture.x), uint32_t(texture.y)), 8) &&
                              same_pixel(pixel(near), pixel(texture), 2);
                   }),
             "only call 0 is drawn: the triangle and the texture give way to the same colour");
        harness::note("[tabs] with only call 0 the triangle shows " + rgb_text(pixel(near)));
    }
    type_into_slider(rdram, ctx, at.viewDrawCall.left(20), "-1");
    step(until(rdram, ctx, [&] { return drawLimit() == -1 && capture() && region_equal(g_shot, pausedShot, 340, 0, kWindowWidth, kWindowHeight); }),
         "View Draw Call back to -1: every call drawn again");

    // A right click on the overlap lists the calls under it, nearest first: the fill rectangle
    // (its depth is its place among the frame's calls), the triangles' call, the depth clear. The
    // pointer on the first entry tints the fill with the hover colour, and the triangles not.
    const Point near = window_point(kNearProbe), fill = window_point(kFillProbe);
    const auto popupCalls = [] { return with_state([](Prism::State& s, Prism::Inspector*) { return s.debuggerInspector.popupCalls.size(); }); };
    click_at(rdram, ctx, window_point(kOverlap), 3);
    if (step(until(rdram, ctx, [&] { return popupCalls() >= 2; }), "a right click on the overlap opened the popup")) {
        move_to(rdram, ctx, at.popupFirstEntry.centre());
        const auto under = pausedShot.at(uint32_t(fill.x), uint32_t(fill.y));
        // Towards magenta: green down, red and blue kept or up.
        const auto tinted = [&](std::array<uint8_t, 3> p) { return p[1] + 40 <= under[1] && p[0] + 2 >= under[0] && p[2] + 2 >= under[2]; };
        const bool shown = until(rdram, ctx, [&] {
            return capture() && tinted(pixel(fill)) && same_pixel(pixel(near), pausedShot.at(uint32_t(near.x), uint32_t(near.y)));
        });
        harness::note("[tabs] the fill under the hovered entry shows " + rgb_text(pixel(fill)) + ", before " + rgb_text(under));
        step(shown, "hovering the popup's first entry tints the fill and not the triangles");

        // The second entry is the triangles' call: its pixels lean halfway towards the hover
        // colour (magenta, alpha one half), and the fill is its own colour again.
        move_to(rdram, ctx, at.popupSecondEntry.centre());
        const auto nearBefore = pausedShot.at(uint32_t(near.x), uint32_t(near.y));
        const std::array<double, 3> halfway{(nearBefore[0] / 255.0 + 1.0) / 2, nearBefore[1] / 255.0 / 2, (nearBefore[2] / 255.0 + 1.0) / 2};
        const bool triangles = until(rdram, ctx, [&] {
            return capture() && near_rgb(pixel(near), halfway, 12.0) && same_pixel(pixel(fill), under);
        });
        harness::note("[tabs] the nearer triangle under the hovered entry shows " + rgb_text(pixel(near)) + ", before " + rgb_text(nearBefore));
        step(triangles, "hovering the popup's second entry tints the triangles halfway to the hover colour and not the fill");
    }
    // A click on the picture outside every window closes the popup.
    click_at(rdram, ctx, {kWindowWidth - 12, kWindowHeight - 12});
    step(until(rdram, ctx, [&] { return popupCalls() == 0 && capture() && region_equal(g_shot, pausedShot, 340, 200, kWindowWidth, kWindowHeight); }),
         "a click outside closed the popup and the tint went");

    // The free camera: a middle-button drag over the picture moves the perspective triangles;
    // unchecked, the game's own camera is back.
    const auto camera = [] { return with_state([](Prism::State& s, Prism::Inspector*) { return s.debuggerInspector.camera.enabled; }); };
    const Point checkbox{kEditorX + 16, at.freeCamera.centre().y};
    click_at(rdram, ctx, checkbox);
    if (step(until(rdram, ctx, camera), "Free Camera Enabled checked")) {
        move_to(rdram, ctx, {480, 300});
        HARNESS_CHECK(xdo("mousedown 2"), "xdotool pressed the middle button");
        HARNESS_CHECK(until(rdram, ctx, [&] { return button_seen_down(2); }), "the interface saw the middle button down");
        for (int n = 1; n <= 4; ++n) move_to(rdram, ctx, {480 + 15 * n, 300 + 8 * n});
        HARNESS_CHECK(xdo("mouseup 2"), "xdotool released the middle button");
        HARNESS_CHECK(until(rdram, ctx, [&] { return !button_seen_down(2); }), "the interface saw the middle button up");
        step(until(rdram, ctx,
                   [&] { return capture() && !same_pixel(pixel(near), pausedShot.at(uint32_t(near.x), uint32_t(near.y)), 8); }),
             "a middle-button drag moved the triangles");
        click_at(rdram, ctx, checkbox);
        step(until(rdram, ctx, [&] { return !camera() && capture() && region_equal(g_shot, pausedShot, 340, 0, kWindowWidth, kWindowHeight); }),
             "Free Camera unchecked: the triangles are back");
    }

    // Resume by a click.
    const uint64_t listsBeforeResume = lists();
    click_at(rdram, ctx, at.pause.centre());
    step(until(rdram, ctx, [&] { return !paused() && lists() > listsBeforeResume; }), "Resume (F4) clicked: display lists interpreted again");

    // Textures: "Load directory" opens the folder chooser; Escape loads nothing. The pack, a folder
    // next to the data folder, names every texture the cache holds (the frame's one texture) and
    // gives it a checkerboard of 4-texel squares of two colours; typed into the chooser, it is
    // loaded and the rectangle shows it.
    textures_steps(rdram, ctx, at, step);

    // Configuration: "Filtering" set to "Linear" changes the picture and is saved.
    harness::WindowImage beforeFiltering;
    until(rdram, ctx, [&] { return capture(); });
    beforeFiltering = g_shot;
    const Point comboAt{kEditorX + 16, at.filtering.centre().y};
    click_at(rdram, ctx, at.configurationTab.centre());
    if (step(until(rdram, ctx,
                   [&] {
                       return capture() && !same_pixel(pixel(comboAt), beforeFiltering.at(uint32_t(comboAt.x), uint32_t(comboAt.y)), 8);
                   }),
             "the Configuration tab is selected")) {
        click_at(rdram, ctx, comboAt);
        click_at(rdram, ctx, {kEditorX + 16, at.filteringLinear.centre().y});
        const auto filtering = [] { return with_state([](Prism::State& s, Prism::Inspector*) { return s.userConfig->filtering; }); };
        if (step(until(rdram, ctx, [&] { return filtering() == Prism::UserConfiguration::Filtering::Linear; }), "Filtering set to Linear")) {
            step(until(rdram, ctx,
                       [&] {
                           std::ifstream in(g_data_dir / "prism.json");
                           Prism::UserConfiguration saved;
                           return in && Prism::ConfigurationJSON::read(saved, in) && saved.filtering == Prism::UserConfiguration::Filtering::Linear;
                       }),
                 "the configuration file holds the new filtering");
            step(until(rdram, ctx, [&] { return capture() && !region_equal(g_shot, beforeFiltering, 340, 0, kWindowWidth, kWindowHeight); }),
                 "linear filtering changed the picture");
        }
    }

    harness::finish();
}

bool prepare(const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
    // The folder chooser keeps its settings in memory and looks for no accessibility bus: the
    // test's X server has no session bus beside it.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    n64os::renderer::GraphicsConfig config = n64os::renderer::get_graphics_config();
    config.developer_mode = true;
    n64os::renderer::set_graphics_config(config);
    g_data_dir = dir / "prism";
    std::error_code ec;
    std::filesystem::create_directories(g_data_dir, ec);
    std::ofstream ini(g_data_dir / "prism-imgui.ini");
    ini << kSettings;
    ini.close();
    tezo::set_renderer_ready_hook(on_renderer_ready);
    return ini.good() && harness::open_shell_window(dir, rom);
}

}  // namespace

HARNESS_SCENARIO(shell_developer_tabs) {
    harness::Scenario s = harness::frames::scenario_on_window(frame_thread);
    s.prepare = prepare;
    s.timeout_seconds = 900;
    return s;
}

// The preset library editors in a test host: ImGui driven headless, dialogs answered by the
// file-dialog layer's test hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "gizmo/gizmo.h"
#include "imgui_host.h"
#include "kill_trial.h"
#include "prism/presets/preset_draw_call_inspector.h"
#include "prism/presets/preset_library_json.h"
#include "prism/presets/preset_lights_inspector.h"
#include "prism/presets/preset_material_inspector.h"
#include "prism/presets/preset_scene_inspector.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {
namespace {

using imgui_host::Host;

// Answers file dialogs from a queue for as long as it lives. Each dialog takes the front path; an
// empty path or an empty queue counts as Cancel. The hook captures this, so the object has to stay
// alive and in place until the dialog it should answer has run.
struct DialogAnswers {
    std::vector<std::string> paths;
    explicit DialogAnswers(std::vector<std::string> answers) : paths(std::move(answers)) {
        filedialog::setTestHook([this](filedialog::Kind, const std::vector<filedialog::Filter> &) {
            if (paths.empty()) return filedialog::Answer{filedialog::Result::Cancel, ""};
            std::string p = paths.front();
            paths.erase(paths.begin());
            return filedialog::Answer{p.empty() ? filedialog::Result::Cancel : filedialog::Result::Okay, p};
        });
    }
    ~DialogAnswers() { filedialog::setTestHook({}); }
};

// Binary mode keeps the line endings found on disk, which lets tests compare exact text such as
// "null\n". A file that cannot be opened reads as an empty string.
std::string readText(const std::filesystem::path &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Drives the draw-call editor with list and selection pane in one host window. Tests press a
// widget by its id and then call draw(), which is the frame in which the editor sees the press.
struct DrawCallEditor : ::testing::Test {
    Host host;
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    PresetDrawCallLibrary library;
    PresetMaterialLibrary materials;
    PresetDrawCallLibraryInspector editor;

    void draw() {
        host.frame([&] {
            // The list runs before the selection pane, so a selection changed by a row is what
            // inspectSelection sees in the same frame.
            editor.inspectLibrary(library, nullptr, cache);
            editor.inspectSelection(library, materials);
        });
    }
    ImGuiID bottom(const char *label) { return Host::id("host", {label}); }
    ImGuiID popupButton(const char *label) { return Host::id("New preset name", {label}); }
    // Rows sit in a child window with an id stack of its own, so the id starts from the child's
    // name and goes on with the preset's name and the widget's label.
    ImGuiID row(const std::string &name, const char *label) { return Host::id(Host::childName("host", "##drawCallPresets"), {name, label}); }
    // Opens the name popup by "New preset" (or a row's rename), types `name` and confirms.
    void confirmName(const char *name) {
        // Writes straight into the popup's buffer instead of typing. snprintf cuts a name that is
        // too long and still ends it with a zero.
        std::snprintf(editor.newPresetName, sizeof(editor.newPresetName), "%s", name);
        Host::press(popupButton("OK"));
        draw();
        draw();
    }
};

// A refused OK stores nothing and leaves the popup open, which is why the same popup can go on to
// try "taken" and at last "fresh" without "New preset" being pressed again.
TEST_F(DrawCallEditor, NewPresetRefusesEmptyAndTakenNamesAndStoresTheTemplate) {
    // Disabled as a marker: the template is enabled, so overwriting "taken" with it would turn
    // this flag to true.
    library.presets["taken"].enabled = false;
    draw();
    Host::press(bottom("New preset"));
    draw();
    ASSERT_TRUE(ImGui::IsPopupOpen(Host::id("host", {"New preset name"}), 0));
    draw();
    EXPECT_TRUE(host.drew("Please enter a valid name."));
    Host::press(popupButton("OK"));
    draw();
    EXPECT_EQ(library.presets.size(), 1u);
    std::snprintf(editor.newPresetName, sizeof(editor.newPresetName), "taken");
    draw();
    EXPECT_TRUE(host.drew("That name is already being used."));
    Host::press(popupButton("OK"));
    draw();
    EXPECT_FALSE(library.presets["taken"].enabled);
    confirmName("fresh");
    ASSERT_EQ(library.presets.count("fresh"), 1u);
    EXPECT_TRUE(library.presets["fresh"].enabled);
    EXPECT_EQ(library.presets["fresh"].mask, DrawCallMask::defaultAll());
    // A new preset does not become the selection.
    EXPECT_TRUE(editor.selectedPresetName.empty());
}

// Starting a rename selects the row and puts its present name in the buffer. One popup accepts the
// unchanged name as a change of nothing; the next refuses "c" and then takes "b", moving the
// preset's content and the selection along.
TEST_F(DrawCallEditor, RenameMovesThePresetAndRefusesNothingButTakenNames) {
    // The material name marks the content, so a moved preset can be told from a fresh one stored
    // under the new name.
    library.presets["a"].materialPresetName = "m";
    library.presets["c"];
    draw();
    Host::press(row("a", "Rename##preset"));
    draw();
    EXPECT_EQ(editor.selectedPresetName, "a");
    EXPECT_STREQ(editor.newPresetName, "a");
    draw();
    // To itself: closes, nothing changes.
    confirmName("a");
    EXPECT_EQ(library.presets.size(), 2u);
    EXPECT_EQ(library.presets["a"].materialPresetName, "m");
    Host::press(row("a", "Rename##preset"));
    draw();
    draw();
    std::snprintf(editor.newPresetName, sizeof(editor.newPresetName), "c");
    draw();
    EXPECT_TRUE(host.drew("That name is already being used."));
    // The refusal of "c" left the popup open, so a free name completes the same rename.
    confirmName("b");
    EXPECT_EQ(library.presets.count("a"), 0u);
    EXPECT_EQ(library.presets["b"].materialPresetName, "m");
    EXPECT_EQ(editor.selectedPresetName, "b");
}

TEST_F(DrawCallEditor, RenameOfAPresetThatVanishedClosesThePopupUnchanged) {
    library.presets["a"];
    draw();
    Host::press(row("a", "Rename##preset"));
    draw();
    draw();
    // Takes the preset away while its rename popup is open. "other" stays behind so that a "b"
    // stored by mistake would show as a second entry.
    library.presets.clear();
    library.presets["other"];
    confirmName("b");
    EXPECT_EQ(library.presets.size(), 1u);
    EXPECT_EQ(library.presets.count("other"), 1u);
    EXPECT_FALSE(ImGui::IsPopupOpen(Host::id("host", {"New preset name"}), 0));
}

// Deletes an unselected row first and the selected one second: with "a" selected, removing "b"
// keeps the selection and removing "a" empties it.
TEST_F(DrawCallEditor, DeletingTheSelectedPresetEmptiesTheSelectionInTheSameFrame) {
    library.presets["a"];
    library.presets["b"];
    // "b" has to go first, since every pass selects "a" again and that preset must still exist in
    // both passes.
    for (const char *name : {"b", "a"}) {
        editor.selectedPresetName = "a";
        draw();
        Host::press(row(name, "Delete##preset"));
        draw();
        draw();
        Host::press(Host::id("Delete preset", {"OK##deletePopup"}));
        // A single frame after OK must both erase the preset and settle the selection, because
        // inspectSelection runs later in that frame.
        draw();
        EXPECT_EQ(library.presets.count(name), 0u) << name;
        EXPECT_EQ(editor.selectedPresetName, std::string(name) == "a" ? "" : "a") << name;
    }
}

// promptForNew lends the call's key to the template and opens the name popup. Once the preset is
// stored the template is back at the default key, so the next "New preset" does not inherit the
// key of this call.
TEST_F(DrawCallEditor, PromptedPresetTakesTheKeyWithEveryMaskBitAndResetsTheTemplateKey) {
    EXPECT_EQ(editor.newPreset.key, DrawCallKey{});
    EXPECT_EQ(editor.newPreset.mask, DrawCallMask::defaultAll());
    DrawCallKey key;
    key.tmemHashes[0] = 0x1234;
    key.combineL = 7;
    key.geometryMode = 9;
    editor.promptForNew(key);
    draw();
    draw();
    confirmName("from call");
    ASSERT_EQ(library.presets.count("from call"), 1u);
    const PresetDrawCall &p = library.presets["from call"];
    EXPECT_EQ(p.key, key);
    EXPECT_EQ(p.mask, DrawCallMask::defaultAll());
    EXPECT_TRUE(p.enabled);
    EXPECT_TRUE(p.materialPresetName.empty());
    EXPECT_EQ(editor.newPreset.key, DrawCallKey{});
    EXPECT_EQ(editor.newPreset.mask, DrawCallMask::defaultAll());
}

TEST_F(DrawCallEditor, TogglingEnabledClearsTheMatchCache) {
    library.presets["a"];
    // Plants a cached answer by hand. A plain draw must keep it, while toggling a row must drop
    // it, since an answer found under the old enabled flags may no longer hold.
    library.searchedKeyMap[1] = true;
    draw();
    EXPECT_FALSE(library.searchedKeyMap.empty());
    Host::press(row("a", "##enabled"));
    draw();
    EXPECT_FALSE(library.presets["a"].enabled);
    EXPECT_TRUE(library.searchedKeyMap.empty());
}

TEST_F(DrawCallEditor, SelectedRowsShowTwoHashesAndListDuplicates) {
    DrawCallKey key;
    key.combineH = 5;
    library.presets["a"].key = key;
    library.presets["a"].mask = DrawCallMask::defaultAll();
    // "b" has the same key as "a" but keeps a default mask, and is still listed as a duplicate.
    // "c" differs from them in combineH, 0 against 5 being enough if its default is not 5.
    library.presets["b"].key = key;
    library.presets["c"];
    editor.selectedPresetName = "a";
    draw();
    EXPECT_TRUE(host.drew("Duplicate calls:"));
    EXPECT_TRUE(host.drew("b"));
    editor.selectedPresetName = "c";
    draw();
    EXPECT_FALSE(host.drew("Duplicate calls:"));
    editor.selectedPresetName = "a";
    draw();
    // This id belongs to the host window under "a", not to the row list, so the press can only
    // reach the entry for "b" in the list of duplicates.
    Host::press(Host::id("host", {"a", "b"}));
    draw();
    EXPECT_EQ(editor.selectedPresetName, "b");
    // The scroll request outlives the frame that raised it and is used up by the next draw.
    EXPECT_TRUE(editor.scrollToSelected);
    draw();
    EXPECT_FALSE(editor.scrollToSelected);
}

struct LibraryFiles : DrawCallEditor {
    tezo::testing::TrialFolder folder;
};

// A load that fails at any stage must leave the live library as it was, with nothing added and
// nothing lost. A file holding null is a successful load of an empty library, so there the unsaved
// preset does go.
TEST_F(LibraryFiles, LoadKeepsTheLibraryWhenTheFileIsMissingOrBadAndReadsNullAsEmpty) {
    library.presets["unsaved"];
    // Runs one load through the dialog hook and returns what it printed to stderr. The press is
    // only acted on in the second draw, so the capture starts between the two and holds the output
    // of the load alone.
    const auto load = [&](const std::filesystem::path &path) {
        DialogAnswers answers({path.string()});
        draw();
        Host::press(bottom("Load library"));
        ::testing::internal::CaptureStderr();
        draw();
        return ::testing::internal::GetCapturedStderr();
    };
    const std::filesystem::path missing = folder.path / "missing.json";
    EXPECT_EQ(load(missing), "Unable to open file at " + missing.string() + ".\n");
    EXPECT_EQ(library.presets.count("unsaved"), 1u);
    const std::filesystem::path bad = folder.path / "bad.json";
    // The array is never closed, so the text itself does not parse. The temporary stream closes at
    // the end of the statement, which puts the text on disk before the load opens it.
    std::ofstream(bad) << "{\"presets\": [";
    // rfind with position 0 can only match at the start, so this tests the prefix and leaves the
    // library's own wording open.
    EXPECT_EQ(load(bad).rfind("JSON parsing error: ", 0), 0u);
    EXPECT_EQ(library.presets.count("unsaved"), 1u);
    const std::filesystem::path wrongShape = folder.path / "shape.json";
    // This text parses, but the key is a number where an object is needed. The failure comes while
    // reading the preset and is reported with the same prefix as a syntax error.
    std::ofstream(wrongShape) << "{\"presets\": [{\"name\": \"x\", \"key\": 5}]}";
    EXPECT_EQ(load(wrongShape).rfind("JSON parsing error: ", 0), 0u);
    EXPECT_EQ(library.presets.count("unsaved"), 1u);
    EXPECT_EQ(library.presets.count("x"), 0u);
    const std::filesystem::path null = folder.path / "null.json";
    std::ofstream(null) << "null\n";
    EXPECT_EQ(load(null), "");
    EXPECT_TRUE(library.presets.empty());
    // A cancelled dialog changes nothing.
    library.presets["kept"];
    // DialogAnswers turns the empty path into Cancel.
    load("");
    EXPECT_EQ(library.presets.count("kept"), 1u);
    EXPECT_TRUE(editor.libraryPath.empty());
}

TEST_F(LibraryFiles, SaveWritesNullForAnEmptyLibraryAndReportsAFailedWrite) {
    const std::filesystem::path file = folder.path / "lib.json";
    {
        // The block ends this object's life before the next one is made. The destructor clears the
        // hook whoever set it, so overlapping objects could leave a later dialog without an
        // answer.
        DialogAnswers answers({file.string()});
        draw();
        Host::press(bottom("Save library"));
        draw();
    }
    // An empty library writes nothing into its JSON value, which stays null and is saved as such.
    // The load test above reads the same text back as an empty library.
    EXPECT_EQ(readText(file), "null\n");
    library.presets["b"];
    library.presets["a"];
    {
        DialogAnswers answers({file.string()});
        Host::press(bottom("Save library"));
        draw();
    }
    const std::string text = readText(file);
    // "b" was added first, so the order in the file comes from the names and not from insertion.
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    // A line break and four spaces before the key show that the file is written indented.
    EXPECT_NE(text.find("\n    \"presets\""), std::string::npos);
    std::ofstream(folder.path / "plain") << "x";
    // Uses an ordinary file as if it were a folder, so the write fails whatever rights the user
    // running the test has.
    const std::filesystem::path impossible = folder.path / "plain" / "lib.json";
    DialogAnswers answers({impossible.string()});
    Host::press(bottom("Save library"));
    ::testing::internal::CaptureStderr();
    draw();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error when saving file to " + impossible.string() + ".\n");
}

// Saves over one file again and again, and in each check loads what is on disk. The file must read
// without error, hold all 40 presets and come from a single save.
TEST(PresetLibraryEditorKillTrial, ASavedLibraryIsAlwaysWholeOnDisk) {
    tezo::testing::TrialFolder folder;
    const std::filesystem::path file = folder.path / "lights.json";
    // Gives all 40 presets the same radius n, so a file mixed from two saves would show two
    // different radii.
    const auto version = [](uint64_t n) {
        PresetLightsLibrary library;
        for (int i = 0; i < 40; i++) {
            PresetLights::Light light;
            light.description.attenuationRadius = float(n);
            library.presets["p" + std::to_string(i)].lights["l"] = light;
        }
        return library;
    };
    // Puts a complete file in place first, so the check has something to load even if no later
    // save got through.
    ASSERT_TRUE(PresetLibraryInspectorFiles::save(file, version(1000)));
    tezo::testing::run_kill_trials(
        tezo::testing::kill_trial_rounds(), 62, [&](uint64_t n) { (void)PresetLibraryInspectorFiles::save(file, version(n)); },
        [&](int round) {
            PresetLightsLibrary loaded;
            ASSERT_TRUE(PresetLibraryInspectorFiles::load(file, loaded)) << "round " << round;
            ASSERT_EQ(loaded.presets.size(), 40u) << "round " << round;
            // Which save came last is not known here, so the first preset's radius serves as the
            // reference for all the others.
            const float r = loaded.presets.begin()->second.lights.begin()->second.description.attenuationRadius;
            for (const auto &[name, preset] : loaded.presets) ASSERT_EQ(preset.lights.at("l").description.attenuationRadius, r) << name;
        });
}

struct LightEditor : ::testing::Test {
    Host host;
    PresetLightsLibrary library;
    PresetLightsLibraryInspector editor;

    void draw() {
        // The light editor also records gizmo primitives, so both calls run between newFrame and
        // endFrame. Tests read gizmo::primitives() after the frame and find what that frame drew.
        host.frame([&] {
            gizmo::newFrame();
            editor.inspectLibrary(library, nullptr);
            editor.inspectSelection(library);
            gizmo::endFrame();
        });
    }
    ImGuiID inPreset(const std::string &preset, const char *label) {
        return Host::id(Host::childName("host", "##lightPresets"), {preset, label});
    }
    // Opens the preset's header.
    void open(const std::string &preset) {
        draw();
        Host::press(inPreset(preset, preset.c_str()));
        draw();
    }
};

TEST(LightNames, UniqueNamesStepTheTrailingNumberOrAddACountedSuffix) {
    std::map<std::string, PresetLights::Light> lights;
    struct Case {
        const char *proposed, *expected;
    };
    // A proposed name is never handed back as it is, even when it is free. Trailing digits are
    // stepped and keep their width with leading zeros until they overflow it, as in "a_99" to
    // "a_100"; a name without digits gets "_000".
    for (const Case &c : {Case{"point_00", "point_01"}, Case{"point_09", "point_10"}, Case{"a_99", "a_100"}, Case{"99", "100"},
                          Case{"lamp", "lamp_000"}, Case{"lamp_000", "lamp_001"}, Case{"lamp_009", "lamp_010"}, Case{"", "_000"}}) {
        EXPECT_EQ(PresetLightsLibraryInspector::uniqueLightName(c.proposed, lights), c.expected) << c.proposed;
    }
    lights["point_01"];
    lights["point_02"];
    lights["lamp_000"];
    // "point_00" steps to 01 and 02, which are taken, and stops at 03. "lamp" starts at lamp_000,
    // which is taken, and gets lamp_001.
    EXPECT_EQ(PresetLightsLibraryInspector::uniqueLightName("point_00", lights), "point_03");
    EXPECT_EQ(PresetLightsLibraryInspector::uniqueLightName("lamp", lights), "lamp_001");
    // Together with lamp_000 this takes every three-digit number, so the next free name needs a
    // fourth digit.
    for (int n = 1; n < 1000; n++) {
        char name[16];
        std::snprintf(name, sizeof(name), "lamp_%03d", n);
        lights[name];
    }
    EXPECT_EQ(PresetLightsLibraryInspector::uniqueLightName("lamp", lights), "lamp_1000");
}

TEST_F(LightEditor, NewLightsArePointNumberedAndAFreedNameIsReused) {
    library.presets["room"];
    open("room");
    gizmo::AppData &app = gizmo::getAppData();
    // getAppData returns shared state, so it is reset first; a view left by another test would
    // move the new lights.
    app = gizmo::AppData{};
    app.viewOrigin = {0, 10, 0};
    app.viewDirection = {0, 0, -1};
    for (const char *expected : {"point_01", "point_02"}) {
        Host::press(inPreset("room", "New##light"));
        draw();
        EXPECT_EQ(editor.selectedLightName, expected);
    }
    // Refers into the map entry that the Delete press below erases, so it may only be read before
    // that.
    const interop::PointLight &d = library.presets["room"].lights["point_01"].description;
    // With the view at (0, 10, 0) and viewDirection (0, 0, -1), the light lands at z = +150 and
    // keeps the view's height of 10.
    EXPECT_FLOAT_EQ(d.position.z, 150.0f);
    EXPECT_FLOAT_EQ(d.position.y, 10.0f);
    EXPECT_FLOAT_EQ(d.pointRadius, 15.0f);
    EXPECT_EQ(d.groupBits, 1u);
    // Creating point_02 moved the selection to it, so the first light is selected again before
    // Delete.
    editor.selectedPresetName = "room";
    editor.selectedLightName = "point_01";
    draw();
    Host::press(inPreset("room", "Delete##light"));
    draw();
    EXPECT_EQ(library.presets["room"].lights.count("point_01"), 0u);
    EXPECT_TRUE(editor.selectedLightName.empty());
    Host::press(inPreset("room", "New##light"));
    draw();
    // The search starts from the lowest number and not behind the highest one, so the gap below
    // point_02 is filled.
    EXPECT_EQ(editor.selectedLightName, "point_01");
}

TEST_F(LightEditor, DuplicateCountsTheSuffixAndIsDisabledOutsideTheSelectedPreset) {
    library.presets["room"].lights["lamp"];
    // Both presets hold a "lamp", so the light's name alone cannot tell which preset a button
    // belongs to.
    library.presets["hall"].lights["lamp"];
    open("room");
    Host::press(inPreset("hall", "hall"));
    draw();
    editor.selectedPresetName = "room";
    editor.selectedLightName = "lamp";
    draw();
    // The other open preset's button is disabled.
    Host::press(inPreset("hall", "Duplicate##light"));
    draw();
    EXPECT_EQ(library.presets["hall"].lights.size(), 1u);
    // The first copy becomes the selection, so the second press copies lamp_000 and steps its
    // number instead of adding another suffix.
    for (const char *expected : {"lamp_000", "lamp_001"}) {
        Host::press(inPreset("room", "Duplicate##light"));
        draw();
        EXPECT_EQ(editor.selectedLightName, expected);
    }
}

TEST_F(LightEditor, ALongNameIsKeptWhenSelectedAndOnlyAnEditRenames) {
    // Drawing the name field must not write its text back: with 300 characters, a shorter edit
    // buffer would cut the name and rename the light without any edit.
    const std::string longName(300, 'n');
    library.presets["room"].lights[longName];
    library.presets["room"].lights["other"];
    editor.selectedPresetName = "room";
    editor.selectedLightName = longName;
    draw();
    draw();
    EXPECT_EQ(library.presets["room"].lights.count(longName), 1u);
    EXPECT_EQ(editor.selectedLightName, longName);
    editor.selectedLightName = "other";
    host.frame([&] {
        // Gives the focus to the next widget submitted, which is the name field only because
        // inspectSelection is called directly after it. Using draw() here would put the list's
        // widgets in between.
        ImGui::SetKeyboardFocusHere(0);
        editor.inspectSelection(library);
    });
    draw();
    // Focus selects the whole text; typing replaces it.
    ImGui::GetIO().AddInputCharacter('x');
    draw();
    // The keystroke alone renames the light and moves the selection with it; no Enter is needed.
    EXPECT_EQ(editor.selectedLightName, "x");
    EXPECT_EQ(library.presets["room"].lights.count("x"), 1u);
    EXPECT_EQ(library.presets["room"].lights.count("other"), 0u);
}

TEST_F(LightEditor, SpotCosinesKeepFalloffBelowMaximumAndGuidesFollowThem) {
    PresetLights::Light light;
    light.description.direction = {0, -1, 0};
    light.description.spotMaxCosine = 1.0f;
    light.description.spotFalloffCosine = 1.0f;
    library.presets["room"].lights["spot"] = light;
    editor.selectedPresetName = "room";
    editor.selectedLightName = "spot";
    const auto count = [](gizmo::PrimitiveKind kind) {
        int n = 0;
        // The comparison yields 0 or 1, so the sum counts the primitives of this kind.
        for (const auto &p : gizmo::primitives()) n += p.kind == kind;
        return n;
    };
    draw();
    EXPECT_EQ(count(gizmo::PrimitiveKind::Line), 0);
    EXPECT_EQ(count(gizmo::PrimitiveKind::Circle), 0);
    EXPECT_EQ(count(gizmo::PrimitiveKind::GizmoTranslation), 1);
    // Points into the library, so edits made here reach the next draw and the value clamped by the
    // editor can be read back through it.
    interop::PointLight &d = library.presets["room"].lights["spot"].description;
    d.spotMaxCosine = -0.5f;
    d.spotFalloffCosine = 0.5f;
    draw();
    // The falloff cosine may not exceed the maximum cosine, so 0.5 is pulled down to -0.5.
    EXPECT_FLOAT_EQ(d.spotFalloffCosine, -0.5f);
    EXPECT_EQ(count(gizmo::PrimitiveKind::Line), 1);
    EXPECT_EQ(count(gizmo::PrimitiveKind::Circle), 40);
    d.spotMaxCosine = 0.5f;
    // 0.25 is already below 0.5. The 40 circles seen with a maximum of -0.5 are absent here, as
    // they were with a maximum of 1.
    d.spotFalloffCosine = 0.25f;
    draw();
    EXPECT_EQ(count(gizmo::PrimitiveKind::Circle), 0);
}

TEST_F(LightEditor, ClickingAMarkerSelectsTheLightAndSkipsItsGizmoOnce) {
    PresetLights::Light light;
    light.description.position = {0, 0, -10};
    // A component above 1 shows that the marker's colour is brought back into range: red 2 is
    // drawn as 1.
    light.description.diffuseColor = {2, 0, 0};
    library.presets["room"].lights["target"] = light;
    open("room");
    gizmo::AppData &app = gizmo::getAppData();
    app = gizmo::AppData{};
    app.viewOrigin = {0, 0, 0};
    app.viewDirection = {0, 0, -1};
    app.viewportHeight = 100;
    // The ray starts at the view and runs along -z, straight through the light at z = -10.
    app.cursorRayOrigin = {0, 0, 0};
    app.cursorRayDirection = {0, 0, -1};
    ImGuiIO &io = ImGui::GetIO();
    io.MousePos = ImVec2(1250, 1010);
    // Held down for one frame only, so the later draws do not count as further clicks.
    io.MouseDown[0] = true;
    draw();
    io.MouseDown[0] = false;
    EXPECT_EQ(editor.selectedPresetName, "room");
    EXPECT_EQ(editor.selectedLightName, "target");
    int gizmos = 0;
    gizmo::Color marker;
    for (const auto &p : gizmo::primitives()) {
        gizmos += p.kind == gizmo::PrimitiveKind::GizmoTranslation;
        if (p.kind == gizmo::PrimitiveKind::SphereFilled) marker = p.color;
    }
    // The frame that selects the light draws no translation gizmo for it. skipGizmoOnce is already
    // cleared when that frame ends, so the next draw shows the gizmo.
    EXPECT_EQ(gizmos, 0);
    EXPECT_FLOAT_EQ(marker.r, 1.0f);
    EXPECT_FLOAT_EQ(marker.a, 1.0f);
    EXPECT_FALSE(editor.skipGizmoOnce);
    draw();
    gizmos = 0;
    for (const auto &p : gizmo::primitives()) gizmos += p.kind == gizmo::PrimitiveKind::GizmoTranslation;
    EXPECT_EQ(gizmos, 1);
    // A ray past the marker leaves it half transparent.
    app.cursorRayOrigin = {50, 0, 0};
    draw();
    const auto &drawn = gizmo::primitives();
    const auto markerIt = std::find_if(drawn.begin(), drawn.end(), [](const auto &p) { return p.kind == gizmo::PrimitiveKind::SphereFilled; });
    ASSERT_NE(markerIt, drawn.end());
    EXPECT_FLOAT_EQ(markerIt->color.a, 0.5f);
}

struct MaterialEditor : ::testing::Test {
    Host host;
    PresetMaterialLibrary library;
    PresetLightsLibrary lights;
    PresetMaterialLibraryInspector editor;
    // What the last inspectSelection returned, that is, whether that frame changed the preset.
    bool changed = false;

    void draw() {
        host.frame([&] { changed = editor.inspectSelection(library, lights); });
    }
    // The checkbox has an empty label inside an id scope named after its row, hence the empty last
    // part.
    ImGuiID box(const char *label) { return Host::id("host", {"m", label, ""}); }
};

TEST_F(MaterialEditor, RowsToggleTheirBitsAndShowValuesOnlyWhileSet) {
    library.presets["m"];
    editor.selectedPresetName = "m";
    draw();
    EXPECT_FALSE(changed);
    for (const char *label : {"Ignore normal factor", "Specular color", "Depth decal bias", "Light group mask bits"}) {
        EXPECT_TRUE(host.drew(label)) << label;
    }
    const struct {
        const char *label;
        uint32_t bit;
    } cases[] = {{"Depth decal bias", 262144u}, {"Shadow ray bias", 8192u}, {"Specular color", 128u}};
    // Collects the bits pressed so far, so each step also checks that the earlier bits stay set.
    // The values are 1 << 18, 1 << 13 and 1 << 7.
    uint32_t expected = 0;
    for (const auto &c : cases) {
        Host::press(box(c.label));
        draw();
        EXPECT_TRUE(changed) << c.label;
        expected |= c.bit;
        EXPECT_EQ(library.presets["m"].description.enabledAttributes, expected) << c.label;
    }
    // No row edits the RSP light mix or its bit.
    EXPECT_EQ(library.presets["m"].description.enabledAttributes & (1u << 17), 0u);
}

TEST_F(MaterialEditor, LightModifierRowsFollowTheLightPreset) {
    library.presets["m"].lightPresetName = "";
    editor.selectedPresetName = "m";
    draw();
    EXPECT_FALSE(host.drew("Light scale"));
    // No preset of this name exists, yet the rows appear: they depend on the name being non-empty
    // and not on a successful lookup.
    library.presets["m"].lightPresetName = "absent";
    library.presets["m"].lightScale = 3.0f;
    draw();
    EXPECT_TRUE(host.drew("Light scale"));
    EXPECT_TRUE(host.drew("Light env alpha attenuation"));
    library.presets["m"].lightPresetName.clear();
    draw();
    EXPECT_FALSE(host.drew("Light scale"));
    // Hiding the rows does not reset their values, so choosing a light preset again brings the old
    // scale back.
    EXPECT_FLOAT_EQ(library.presets["m"].lightScale, 3.0f);
    editor.selectedPresetName = "gone";
    draw();
    EXPECT_FALSE(changed);
    EXPECT_FALSE(host.drew("Interpolation"));
}

TEST(SceneEditor, EstimateAmbientSwitchesBetweenIntensityAndColours) {
    Host host;
    PresetSceneLibrary library;
    PresetSceneLibraryInspector editor;
    library.presets["s"];
    editor.selectedPresetName = "s";
    // A new scene preset estimates its ambient light, so the intensity row comes first and the two
    // colour rows replace it once the flag is off.
    host.frame([&] { editor.inspectSelection(library); });
    EXPECT_TRUE(host.drew("Ambient Intensity"));
    EXPECT_FALSE(host.drew("Ambient Base Color"));
    library.presets["s"].estimateAmbientLight = false;
    host.frame([&] { editor.inspectSelection(library); });
    EXPECT_FALSE(host.drew("Ambient Intensity"));
    EXPECT_TRUE(host.drew("Ambient No GI Color"));
    // The selected name is not in the library, so inspectSelection returns before it draws a
    // single row.
    editor.selectedPresetName = "gone";
    host.frame([&] { editor.inspectSelection(library); });
    EXPECT_FALSE(host.drew("Exposure"));
}

} // namespace
} // namespace Prism

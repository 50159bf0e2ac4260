// Library files on disk: saved through a temporary file with the old file kept as the backup,
// refused with a message when damaged (the library unchanged), read from the backup instead.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>
#include <unistd.h>

#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_library_file.h"
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_scene.h"
#include "prism/presets/preset_library_json.h"

#include "kill_trial.h"

namespace Prism {
namespace {

namespace fs = std::filesystem;

// Saves and loads real preset libraries in a scratch directory and checks both the library in
// memory and the files left on disk. Both calls return a bool and fill an error string, and a load
// can succeed yet leave a message there when it took the backup. Most tests save a library, damage
// or replace what is on disk, then load again and compare. Each fixture test gets its own
// directory, while the kill trial at the end works in a separate folder, where one library is
// saved again and again.
struct LibraryFiles : ::testing::Test {
    fs::path dir;
    fs::path file;

    void SetUp() override {
        // The process id and the test name keep tests apart when several run at once. The
        // directory is removed before it is created because create_directories leaves the contents
        // of an existing one alone.
        dir = fs::temp_directory_path() / ("prism-presets-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "lights.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path backupFile() const { return dir / "lights.json.bak"; }

    // The unnamed stream closes at the end of the statement, so the text is on disk before write
    // returns. Binary mode here and in read keeps newlines untranslated, which the byte-for-byte
    // comparisons need.
    static void write(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison rather than an exception.
    static std::string read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The name tells libraries apart after a load. The radius of 3 is exact in a float, so it can
    // be compared with plain equality after the trip through text.
    static PresetLightsLibrary libraryWith(const std::string &name) {
        PresetLightsLibrary library;
        library.presets[name].lights["l"].description.pointRadius = 3.0f;
        return library;
    }
};

TEST_F(LibraryFiles, SaveAndLoadKeepTheOldFileAsBackup) {
    std::string error;
    ASSERT_TRUE(savePresetLibrary(file, libraryWith("first"), error)) << error;
    // The second save is the one that has an old file to keep, so afterwards the file holds
    // "second" and the backup "first".
    ASSERT_TRUE(savePresetLibrary(file, libraryWith("second"), error)) << error;
    const std::string text = read(file);
    // The 18 characters are the brace, the newline, four spaces, the nine of the quoted key, then
    // colon, space and bracket.
    EXPECT_EQ(text.substr(0, 18), "{\n    \"presets\": [") << "indented by four spaces";
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(fs::exists(dir / "lights.json.temp"));

    // Starting from a library that already holds a preset shows a merge: merging would leave two
    // entries, "stale" and "second".
    PresetLightsLibrary loaded = libraryWith("stale");
    ASSERT_TRUE(loadPresetLibrary(file, loaded, error)) << error;
    ASSERT_EQ(loaded.presets.size(), 1u) << "loading replaces what the library held";
    EXPECT_EQ(loaded.presets.begin()->first, "second");
    EXPECT_EQ(loaded.presets["second"].lights["l"].description.pointRadius, 3.0f);

    PresetLightsLibrary previous;
    ASSERT_TRUE(loadPresetLibrary(dir / "lights.json.bak", previous, error)) << error;
    EXPECT_EQ(previous.presets.count("first"), 1u);

    ASSERT_TRUE(savePresetLibrary(file, PresetLightsLibrary(), error)) << error;
    // An empty library is written as a bare null, and loading must accept that as valid. A file of
    // zero length is different: it counts as damaged in the next test.
    EXPECT_EQ(read(file), "null\n") << "an empty library";
    PresetLightsLibrary empty = libraryWith("stale");
    ASSERT_TRUE(loadPresetLibrary(file, empty, error)) << error;
    EXPECT_TRUE(empty.presets.empty());
}

TEST_F(LibraryFiles, DamagedFilesAreRefusedAndSetAside) {
    struct Case {
        const char *name;
        const char *text;
        std::vector<std::string> told; // what the message says beyond the file being damaged
    };
    // The first text is cut off inside its array, while the next two parse as JSON but have the
    // wrong shape. In the second, preset "a" is good and only "b" is bad, so a loader that filled
    // the library as it went would leave "a" behind. The numbers of size 1e39 lie beyond the
    // largest float, about 3.4e38.
    const Case cases[] = {
        {"not JSON", "{\"presets\": [ {\"name\": \"a\"", {}},
        {"an element of the wrong shape", R"({"presets":[{"name":"a","lights":[]},{"name":"b","lights":[{"name":"x","description":7}]}]})", {}},
        {"a top level of the wrong kind", "[1, 2]", {}},
        {"empty", "", {}},
        // Read as an infinity, such a number would save as null and lose the library next time.
        {"a number beyond the float range",
         R"({"presets":[{"name":"a","lights":[{"name":"x","enabled":true,"description":{"pointRadius":1e39}}]}]})",
         {"\"pointRadius\"", "1e+39", "outside the range of a float"}},
        {"a vector element beyond the float range",
         R"({"presets":[{"name":"a","lights":[{"name":"x","description":{"diffuseColor":[1,-1e39,1]}}]}]})",
         {"\"diffuseColor\"", "-1e+39", "outside the range of a float"}},
    };
    for (const Case &c : cases) {
        // With no backup there is nothing to fall back on, so the load has to fail.
        fs::remove(backupFile());
        write(file, c.text);
        PresetLightsLibrary library = libraryWith("kept");
        std::string error;
        EXPECT_FALSE(loadPresetLibrary(file, library, error)) << c.name;
        EXPECT_NE(error.find("is damaged"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.name;
        for (const std::string &part : c.told) EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
        ASSERT_EQ(library.presets.size(), 1u) << c.name << ": the library is unchanged";
        EXPECT_EQ(library.presets.count("kept"), 1u) << c.name;

        // A good backup is taken instead, and says so.
        write(backupFile(), R"({"presets":[{"name":"fromBackup","lights":null}]})");
        // Success comes with a message here, so the return value and not the error string tells
        // whether a library was loaded.
        ASSERT_TRUE(loadPresetLibrary(file, library, error)) << c.name;
        EXPECT_NE(error.find("backup"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(library.presets.count("fromBackup"), 1u) << c.name;

        // Saving what was loaded over the damaged file sets it aside and keeps the good backup.
        ASSERT_TRUE(savePresetLibrary(file, library, error)) << error;
        // Moving the damaged file to the backup's name, as an ordinary save does with the old
        // file, would destroy the only good copy. The text is still in its unindented form, so it
        // was not rewritten either.
        EXPECT_EQ(read(backupFile()), R"({"presets":[{"name":"fromBackup","lights":null}]})") << c.name;
        bool setAside = false;
        for (const auto &entry : fs::directory_iterator(dir)) {
            // rfind with position 0 is a prefix test, so whatever follows "damaged" in the name is
            // left open. The contents are compared too, to be sure it is this case's text.
            if (entry.path().filename().string().rfind("lights.json.damaged", 0) == 0 && read(entry.path()) == c.text) setAside = true;
        }
        EXPECT_TRUE(setAside) << c.name;
        // And what was saved loads again, whole.
        PresetLightsLibrary again;
        ASSERT_TRUE(loadPresetLibrary(file, again, error)) << c.name << ": " << error;
        // A load that falls back leaves a message, so an empty one shows that the file itself was
        // read.
        EXPECT_TRUE(error.empty()) << c.name << ": " << error;
        ASSERT_EQ(again.presets.size(), 1u) << c.name;
        EXPECT_EQ(again.presets.count("fromBackup"), 1u) << c.name;
        // Files set aside would otherwise pile up and could satisfy the search in a later case.
        // The main file may stay, since the next round overwrites it.
        for (const auto &entry : fs::directory_iterator(dir)) {
            if (entry.path() != file) fs::remove(entry.path());
        }
    }
}

// A library holding a NaN or an infinity (an editor's or a computation's) is not saved: JSON would
// write it as null, a file its next load refuses. The old file stays as it was.
TEST_F(LibraryFiles, NonFiniteNumbersAreNotSaved) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Saves a good library first, so that there is an old file to compare with after the bad save
    // is refused. The last argument is the path of the offending number within the JSON document,
    // with array positions counted from 0. A failed ASSERT leaves only this lambda, and the trials
    // after it still run.
    const auto trial = [this](const char *name, const auto &good, const auto &bad, const std::string &where) {
        std::string error;
        ASSERT_TRUE(savePresetLibrary(file, good, error)) << name << ": " << error;
        const std::string before = read(file);
        EXPECT_FALSE(savePresetLibrary(file, bad, error)) << name;
        EXPECT_NE(error.find("Unable to save"), std::string::npos) << name << ": " << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << name << ": " << error;
        EXPECT_NE(error.find(where), std::string::npos) << name << ": " << error;
        EXPECT_EQ(read(file), before) << name << ": the old file is kept";
        EXPECT_FALSE(fs::exists(dir / "lights.json.temp")) << name;
        // decltype(good) is a const reference, which must be stripped to declare an empty library
        // of the same type to load into.
        std::remove_cvref_t<decltype(good)> loaded;
        ASSERT_TRUE(loadPresetLibrary(file, loaded, error)) << name << ": " << error;
        EXPECT_EQ(loaded.presets.size(), good.presets.size()) << name;
        fs::remove(backupFile());
    };

    PresetLightsLibrary lights = libraryWith("a");
    lights.presets["a"].lights["l"].description.pointRadius = inf;
    trial("light radius", libraryWith("a"), lights, "/presets/0/lights/0/description/pointRadius");

    PresetMaterialLibrary goodMaterials, materials;
    goodMaterials.presets["m"];
    // Vectors are stored as arrays, so y is reported as element 1.
    materials.presets["m"].description.specularColor.y = nan;
    trial("material vector", goodMaterials, materials, "/presets/0/description/specularColor/1");

    PresetSceneLibrary goodScenes, scenes;
    goodScenes.presets["a"];
    goodScenes.presets["b"];
    scenes = goodScenes;
    // Preset "b" comes after the intact "a", hence index 1 in the path: the check has to go past
    // the first preset.
    scenes.presets["b"].tonemapWhite = -inf;
    trial("scene number", goodScenes, scenes, "/presets/1/tonemapWhite");
}

TEST_F(LibraryFiles, MissingFileAndBackupAreReported) {
    PresetDrawCallLibrary library;
    library.presets["kept"];
    std::string error;
    EXPECT_FALSE(loadPresetLibrary(dir / "none.json", library, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_EQ(library.presets.size(), 1u);
    // A missing parent folder is not created. The failure comes back as false with a message, not
    // as an exception.
    EXPECT_FALSE(savePresetLibrary(dir / "no-such-folder" / "x.json", library, error));
    EXPECT_NE(error.find("Unable to save"), std::string::npos) << error;
}

TEST_F(LibraryFiles, LoadingClearsTheDrawCallCache) {
    PresetDrawCallLibrary library;
    PresetMaterialLibrary materials;
    materials.presets["M"];
    library.presets["p"].materialPresetName = "M";
    // A default preset compares nothing, so "p" matches this default key and its material is
    // copied into the cache.
    EXPECT_EQ(library.findMaterialsInCache(DrawCallKey(), materials).size(), 1u);
    std::string error;
    ASSERT_TRUE(savePresetLibrary(file, PresetDrawCallLibrary(), error)) << error;
    ASSERT_TRUE(loadPresetLibrary(file, library, error)) << error;
    // If the cached answer survived the load, the same key would still yield material "M" from a
    // preset that is gone.
    EXPECT_TRUE(library.materialCache.empty());
    EXPECT_TRUE(library.findMaterialsInCache(DrawCallKey(), materials).empty()) << "the loaded (empty) library is matched";
}

// A writer killed at any moment of a save leaves a library that loads whole: the new one or the one
// before it, never a mixture or nothing.
TEST(PresetLibraryKillTrial, KilledSavesLeaveAWholeLibrary) {
    tezo::testing::TrialFolder folder;
    const fs::path file = folder.path / "materials.json";
    // Stamps the same number into all 50 presets, so parts of two different saves cannot pass for
    // one. The light names run from 0 to 60 characters, which gives the records different lengths.
    const auto version = [](uint64_t n) {
        PresetMaterialLibrary library;
        for (int i = 0; i < 50; i++) {
            PresetMaterial &m = library.presets["material " + std::to_string(i)];
            m.lightScale = float(n);
            m.lightPresetName = std::string(size_t(i % 7) * 10, 'x');
        }
        return library;
    };
    std::string error;
    // This first save completes before the trials begin, so even a writer killed before it wrote
    // anything leaves a library to find.
    ASSERT_TRUE(savePresetLibrary(file, version(1000), error)) << error;
    tezo::testing::run_kill_trials(
        tezo::testing::kill_trial_rounds(), 61,
        [&](uint64_t n) {
            std::string childError;
            (void)savePresetLibrary(file, version(n), childError);
        },
        [&](int round) {
            PresetMaterialLibrary loaded;
            std::string loadError;
            // Only the return value is asserted: a round that loads from the backup, with a
            // message, passes too.
            ASSERT_TRUE(loadPresetLibrary(file, loaded, loadError)) << "round " << round << ": " << loadError;
            ASSERT_EQ(loaded.presets.size(), 50u) << "round " << round;
            // The round cannot know which save survived, so the first preset supplies the number
            // and the others must agree with it.
            const float n = loaded.presets.begin()->second.lightScale;
            for (const auto &[name, material] : loaded.presets) ASSERT_EQ(material.lightScale, n) << "round " << round << ": " << name;
        });
}

} // namespace
} // namespace Prism

// The launcher's writers killed at random moments: launcher.ini (which keeps a backup) and the
// English ROM (which does not) are found old or new, whole.
#include "config.h"
#include "english_rom.h"
#include "kill_trial.h"
#include "rom_verify.h"
#include "synthetic_roms.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using namespace tezo_launcher;
using tezo::testing::kill_trial_rounds;
using tezo::testing::run_kill_trials;
using tezo::testing::TrialFolder;

namespace {

// Files a killed writer leaves beside the target (its uniquely named temporary file), made to look
// old when `age` is set.
int leftovers(const fs::path& folder, const std::string& prefix, bool age = false)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 &&
            (name.find(".tmp.") != std::string::npos || name.find(".temp.") != std::string::npos)) {
            ++n;
            if (age) {
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            }
        }
    }
    return n;
}

TEST(LauncherKillTrial, SettingsFileAndBackupAreTheOldOrTheNewWhole)
{
    TrialFolder dir;
    const fs::path file = dir.path / "launcher.ini";
    Config a;
    Config b;
    b.variant = Variant::English;
    b.jp_rom = "/some/other/folder/with a long name/tezo.j1.z64";
    b.audio_volume = 42;
    b.fullscreen = true;
    std::string error;
    ASSERT_TRUE(save_config(file, a, &error)) << error;

    run_kill_trials(kill_trial_rounds(), 21,
        [&](uint64_t n) {
            std::string ignored;
            save_config(file, (n & 1) ? a : b, &ignored);
        },
        [&](int round) {
            std::string read_error;
            const Config found = load_config(file, &read_error);
            EXPECT_TRUE(read_error.empty()) << "round " << round << ": " << read_error;
            EXPECT_TRUE(found == a || found == b) << "round " << round;
            if (fs::exists(file.string() + ".bak")) {
                const Config kept = load_config(file.string() + ".bak", &read_error);
                EXPECT_TRUE(read_error.empty()) << "round " << round << ": " << read_error;
                EXPECT_TRUE(kept == a || kept == b) << "round " << round;
            }
            EXPECT_FALSE(fs::exists(file.string() + ".damaged")) << "round " << round;
        });
    RecordProperty("temporary_files_left", leftovers(dir.path, "launcher.ini", true));
    // Once they are old, the next write clears what the killed writers left.
    ASSERT_TRUE(save_config(file, a, &error)) << error;
    EXPECT_EQ(leftovers(dir.path, "launcher.ini"), 0);
}

TEST(LauncherKillTrial, EnglishRomIsAbsentOrWhole)
{
    TrialFolder dir;
    const fs::path jp = dir.path / "tezo.j1.z64", patch = dir.path / "english.ips";
    const fs::path out = dir.path / "out" / "tezo.en.z64";
    launcher_test::write_bytes(jp, launcher_test::japanese_image());
    launcher_test::write_bytes(patch, launcher_test::english_patch());

    int made = 0;
    run_kill_trials(kill_trial_rounds(), 22,
        [&](uint64_t) {
            std::string ignored;
            fs::remove(out);  // each pass makes it afresh, as on a first start
            apply_ips(jp, patch, out, &ignored);
        },
        [&](int round) {
            if (fs::exists(out)) {
                std::string verify_error;
                EXPECT_EQ(launcher_test::read_bytes(out), launcher_test::english_image()) << "round " << round;
                EXPECT_TRUE(verify_en_rom(out, &verify_error)) << "round " << round << ": " << verify_error;
                ++made;
            }
            EXPECT_FALSE(fs::exists(out.string() + ".invalid")) << "round " << round;
            EXPECT_EQ(launcher_test::read_bytes(jp), launcher_test::japanese_image());
        });
    // Whatever a killed writer left does not stop the next one, which clears it once it is old.
    RecordProperty("rounds_with_the_rom", made);
    RecordProperty("temporary_files_left", leftovers(out.parent_path(), "tezo.en.z64", true));
    std::string error;
    fs::remove(out);
    EXPECT_TRUE(apply_ips(jp, patch, out, &error)) << error;
    EXPECT_EQ(leftovers(out.parent_path(), "tezo.en.z64"), 0);
}

} // namespace

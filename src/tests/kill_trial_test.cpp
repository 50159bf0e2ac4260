// Writers of users' data killed at random moments: a reader must find the old or the new contents
// whole, and the backup intact where one is kept.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "kill_trial.h"
#include "tezo/pak/controller_paks.h"
#include "tezo/pak/pak_file.h"
#include "tezo/rom_staging.h"

namespace fs = std::filesystem;
using tezo::testing::kill_trial_rounds;
using tezo::testing::run_kill_trials;
using tezo::testing::TrialFolder;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes read_bytes(const fs::path& p) {
    std::error_code ec;
    Bytes data(fs::file_size(p, ec));
    if (ec) return {};
    std::ifstream in(p, std::ios::binary);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    return data;
}

void write_bytes(const fs::path& p, const Bytes& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

bool nothing_set_aside(const fs::path& file) {
    return !fs::exists(file.string() + ".damaged");
}

// The game adds and removes a note on controller 1's pak through the pak's own write path.
TEST(KillTrial, ControllerPakImagesAreTheOldOrTheNewWhole) {
    using namespace tezo::pak;
    TrialFolder dir;
    ASSERT_EQ(::setenv("TEZO_CONFIG_DIR", dir.path.c_str(), 1), 0);
    const fs::path file = pak_file_path(dir.path, 0);

    const uint8_t name[kNameSize] = {'K', 'I', 'L', 'L'};
    auto step = [&](PakImage& image) {
        int note = -1;
        if (image.used_notes() == 0) image.allocate(0x3031, 0x4E4B494C, name, nullptr, 5000, note);
        else image.delete_note(0);
    };
    // Every image the writer can leave: the steps repeat after a few.
    std::vector<PakImage> states{PakImage{}};
    for (int i = 0; i < 6; ++i) {
        PakImage next = states.back();
        step(next);
        states.push_back(next);
    }
    auto known = [&](const std::array<uint8_t, kImageSize>& bytes) {
        for (const PakImage& s : states)
            if (s.bytes() == bytes) return true;
        return false;
    };
    std::string error;
    ASSERT_TRUE(save_pak_file(file, states[0], error)) << error;

    run_kill_trials(kill_trial_rounds(), 11,
        [&](uint64_t n) {
            ControllerPaks& paks = ControllerPaks::instance();
            if (n == 0) paks.reset();
            auto access = paks.access();
            PakImage* image = access.image(0);
            const PakImage before = *image;
            step(*image);
            access.commit(0, before);
        },
        [&](int round) {
            LoadedPak loaded = load_pak_file(file);
            EXPECT_EQ(loaded.source, LoadedPak::Source::File) << "round " << round;
            EXPECT_TRUE(loaded.messages.empty()) << "round " << round << ": " << loaded.messages.front();
            EXPECT_TRUE(known(loaded.image.bytes())) << "round " << round;
            const fs::path backup = file.string() + ".bak";
            if (fs::exists(backup)) {
                const Bytes kept = read_bytes(backup);
                std::array<uint8_t, kImageSize> bytes{};
                ASSERT_EQ(kept.size(), bytes.size()) << "round " << round;
                std::copy(kept.begin(), kept.end(), bytes.begin());
                EXPECT_TRUE(known(bytes)) << "round " << round;
            }
            EXPECT_TRUE(nothing_set_aside(file)) << "round " << round;
        });
    ::unsetenv("TEZO_CONFIG_DIR");
}

// The user names another dump (another byte order of the same release) for the stored copy; it
// replaces an older wrong copy. No backup is kept: the reader finds the old or the new file whole.
TEST(KillTrial, StoredRomCopyIsTheOldOrTheNewWhole) {
    TrialFolder dir;
    Bytes rom(512u << 10);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 31 + (i >> 9));
    rom[0] = 0x80, rom[1] = 0x37, rom[2] = 0x12, rom[3] = 0x40;
    Bytes swapped = rom;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    const uint64_t expected = XXH3_64bits(rom.data(), rom.size());
    Bytes old_copy = rom;
    old_copy[0x1000] ^= 0xFF;  // a damaged earlier copy

    const fs::path z64 = dir.path / "dump.z64", v64 = dir.path / "dump.v64", stored = dir.path / "tezo_jp.z64";
    write_bytes(z64, rom);
    write_bytes(v64, swapped);
    write_bytes(stored, old_copy);
    int replaced = 0;

    run_kill_trials(kill_trial_rounds(), 12,
        [&](uint64_t n) { tezo::stage_rom(n & 1 ? v64 : z64, stored, expected, true); },
        [&](int round) {
            const Bytes found = read_bytes(stored);
            EXPECT_TRUE(found == old_copy || found == rom) << "round " << round << ": " << found.size() << " bytes";
            replaced += found == rom;
            EXPECT_EQ(read_bytes(z64), rom);
            EXPECT_EQ(read_bytes(v64), swapped);
            write_bytes(stored, old_copy);  // the next round starts from the old copy again
        });
    // A temporary file a killed writer left behind does not stop the next one.
    EXPECT_EQ(tezo::stage_rom(z64, stored, expected, true).result, tezo::RomStageResult::Stored);
    EXPECT_EQ(read_bytes(stored), rom);
    RecordProperty("rounds_replaced", replaced);
}

}  // namespace

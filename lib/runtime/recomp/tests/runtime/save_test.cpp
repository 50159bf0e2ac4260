#include <recomp/file_backup.h>
#include <recomp/game_registry.h>
#include <recomp/save.h>
#include <recomp/testing.h>

#include <n64os/lifecycle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <unistd.h>

#include "test_util.h"

namespace {

using namespace recomp;
using namespace std::chrono_literals;
using recomp_test::read_bytes;
using recomp_test::write_bytes;

constexpr size_t save_size = 0x20000;

struct Saving : ::testing::Test {
    recomp_test::TempDir dir;
    std::filesystem::path saves = dir.path() / "saves";

    void SetUp() override {
        register_config_path(dir.path());
        set_save_type(SaveType::AllowAll);
        init_saving_for(nullptr, u8"tezo_jp", SaveType::AllowAll);
    }
    void TearDown() override {
        n64os::request_exit();
        n64os::join_saving_thread();
        n64os::reset_for_restart();
    }
    // Ends the saving thread as the runtime's shutdown does; what it still held is written.
    static void stop_saving_thread() {
        n64os::request_exit();
        n64os::join_saving_thread();
    }
    static std::vector<uint8_t> bytes(uint8_t value, size_t n) { return std::vector<uint8_t>(n, value); }
};

TEST_F(Saving, ABurstOfWritesBecomesOneFileWrite) {
    EXPECT_EQ(n64os::get_save_file_path(), saves / "tezo_jp.bin");
    EXPECT_FALSE(std::filesystem::exists(saves / "tezo_jp.bin"));  // created only by a write
    // A burst only counts when the machine kept every gap well under the settle time; a busy
    // machine may need several tries.
    bool measured = false;
    for (int attempt = 0; attempt < 100 && !measured; ++attempt) {
        const uint64_t before = save_file_write_count();
        const uint8_t base = static_cast<uint8_t>(10 * (attempt % 20));
        auto last = std::chrono::steady_clock::now();
        auto widest = std::chrono::steady_clock::duration::zero();
        for (uint32_t i = 0; i < 10; ++i) {
            const uint8_t v = static_cast<uint8_t>(base + i + 1);
            save_write_ptr(&v, i, 1);
            const auto now = std::chrono::steady_clock::now();
            widest = std::max(widest, now - last);
            last = now;
        }
        // The file holds the whole burst once its last write is out; nothing is left to write then.
        auto whole = [&] {
            const std::vector<uint8_t> file = read_bytes(saves / "tezo_jp.bin");
            if (file.size() != save_size) return false;
            for (uint32_t i = 0; i < 10; ++i)
                if (file[i] != base + i + 1) return false;
            return true;
        };
        while (!whole()) std::this_thread::sleep_for(1ms);
        if (widest >= 7ms) continue;
        measured = true;
        EXPECT_EQ(save_file_write_count() - before, 1u);
    }
    ASSERT_TRUE(measured) << "the machine never kept a burst together";
}

TEST_F(Saving, WritesAfterTheSavingThreadEndedStillReachTheFile) {
    stop_saving_thread();
    // A game thread writes save memory while the runtime shuts down.
    save_clear(0x100, 0x10, 0x5C);
    n64os::join_saving_thread();
    const std::vector<uint8_t> file = read_bytes(saves / "tezo_jp.bin");
    ASSERT_EQ(file.size(), save_size);
    EXPECT_EQ(file[0x100], 0x5C);
    EXPECT_EQ(file[0x10F], 0x5C);
}

TEST_F(Saving, SwitchWritesPendingDataToTheOldFileAndLoadsTheNewOneWhole) {
    std::filesystem::create_directories(saves / "mod.a");
    std::vector<uint8_t> other(save_size, 0x22);
    write_bytes(saves / "mod.a" / "slot.bin", other);
    write_bytes(saves / "short.bin", bytes(0x77, 100));

    const uint8_t mark[4] = {1, 2, 3, 4};
    save_write_ptr(mark, 0x40, 4);
    n64os::change_save_file(u8"mod.a", u8"slot");  // right after the write: nothing waits for the batch
    EXPECT_EQ(read_bytes(saves / "tezo_jp.bin")[0x43], 4);
    EXPECT_EQ(save_snapshot(), other);
    EXPECT_EQ(n64os::get_save_file_path(), saves / "mod.a" / "slot.bin");

    // A short file is no save: the buffer is empty, not the previous save's tail.
    n64os::change_save_file(u8"", u8"short");
    EXPECT_EQ(save_snapshot(), std::vector<uint8_t>(save_size, 0));
    // Its backup, when whole, is used instead.
    write_bytes(backup_path_of(saves / "short.bin"), other);
    n64os::change_save_file(u8"", u8"short");
    EXPECT_EQ(save_snapshot(), other);
}

// A write the saving thread has not taken yet when the switch request arrives: it belongs to
// the old file, and the new file's contents replace it in memory.
TEST_F(Saving, WriteStillPendingAtTheSwitchRequestReachesTheOldFile) {
    std::vector<uint8_t> other(save_size, 0x33);
    write_bytes(saves / "slot2.bin", other);
    recomp::testing::on_next_save_switch([] {
        const uint8_t mark[2] = {0xAB, 0xCD};
        save_write_ptr(mark, 0x80, 2);
    });
    const uint64_t before = save_file_write_count();
    n64os::change_save_file(u8"", u8"slot2");
    const std::vector<uint8_t> old_file = read_bytes(saves / "tezo_jp.bin");
    ASSERT_EQ(old_file.size(), save_size);
    EXPECT_EQ(old_file[0x80], 0xAB);
    EXPECT_EQ(old_file[0x81], 0xCD);
    EXPECT_EQ(save_snapshot(), other);
    // Nothing of the old save follows into the new file afterwards, up to the end of the run.
    stop_saving_thread();
    EXPECT_FALSE(std::filesystem::exists(backup_path_of(saves / "slot2.bin"))) << "slot2.bin was written again";
    EXPECT_EQ(read_bytes(saves / "slot2.bin"), other);
    EXPECT_EQ(save_file_write_count() - before, 1u);
}

TEST_F(Saving, UnsafeNamesKeepTheCurrentFile) {
    const auto current = n64os::get_save_file_path();
    struct Case { const char8_t* subfolder; const char8_t* name; };
    for (Case c : {Case{u8"", u8"../x"}, Case{u8"", u8"a/b"}, Case{u8"", u8"/abs"}, Case{u8"", u8""},
                   Case{u8"", u8".."}, Case{u8"..", u8"x"}, Case{u8"a/b", u8"x"}, Case{u8"", u8"a\\b"}}) {
        n64os::change_save_file(c.subfolder, c.name);
        EXPECT_EQ(n64os::get_save_file_path(), current) << reinterpret_cast<const char*>(c.name);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.bin"));
    EXPECT_TRUE(is_safe_save_name(u8"mod_id.v2"));
}

TEST_F(Saving, SwitchAfterTheSavingThreadEndedDoesNotWait) {
    stop_saving_thread();
    const uint8_t v = 9;
    save_write_ptr(&v, 0, 1);
    auto done = std::async(std::launch::async, [] { n64os::change_save_file(u8"", u8"second"); });
    if (done.wait_for(2s) != std::future_status::ready) {
        ADD_FAILURE() << "change_save_file blocked after the saving thread ended";
        _exit(1);
    }
    EXPECT_EQ(read_bytes(saves / "tezo_jp.bin")[0], 9);  // the pending write went to the old file
    EXPECT_EQ(n64os::get_save_file_path(), saves / "second.bin");
}

TEST_F(Saving, SaveMemoryRangesAreChecked) {
    uint8_t b = 0;
    EXPECT_EXIT(save_write_ptr(&b, save_size - 1, 2), ::testing::ExitedWithCode(1), "outside the 0x20000-byte save memory");
    EXPECT_EXIT(save_clear(save_size, 1, 0), ::testing::ExitedWithCode(1), "save memory");
}

TEST(SaveSizes, PerSaveType) {
    EXPECT_EQ(get_save_size(SaveType::None), 0u);
    EXPECT_EQ(get_save_size(SaveType::Eeprom4k), 512u);
    EXPECT_EQ(get_save_size(SaveType::Eeprom16k), 2048u);
    EXPECT_EQ(get_save_size(SaveType::Sram), 32768u);
    EXPECT_EQ(get_save_size(SaveType::Flashram), 0x20000u);
    EXPECT_EQ(get_save_size(SaveType::AllowAll), 0x20000u);
    EXPECT_EQ(get_save_size(static_cast<SaveType>(9)), 0u);
}

}  // namespace

#include <recomp/file_backup.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

namespace {

using namespace recomp;
using recomp_test::read_bytes;
using recomp_test::write_bytes;

struct Backup : ::testing::Test {
    recomp_test::TempDir dir;
    std::filesystem::path file = dir.path() / "tezo_jp.bin";
    const std::vector<uint8_t> a = std::vector<uint8_t>(64, 0xAA);
    const std::vector<uint8_t> b = std::vector<uint8_t>(64, 0xBB);
    const std::vector<uint8_t> c = std::vector<uint8_t>(64, 0xCC);
};

TEST_F(Backup, CompanionsAppendToTheWholeName) {
    EXPECT_EQ(temp_path_of(file).filename(), "tezo_jp.bin.temp");
    EXPECT_EQ(backup_path_of(file).filename(), "tezo_jp.bin.bak");
}

TEST_F(Backup, CommitsRenameAndKeepThePreviousContents) {
    ASSERT_TRUE(write_file_with_backup(file, a));
    EXPECT_EQ(read_bytes(file), a);
    EXPECT_FALSE(std::filesystem::exists(backup_path_of(file)));  // nothing to back up the first time
    ASSERT_TRUE(write_file_with_backup(file, b));
    ASSERT_TRUE(write_file_with_backup(file, c));
    EXPECT_EQ(read_bytes(file), c);
    EXPECT_EQ(read_bytes(backup_path_of(file)), b);
    EXPECT_FALSE(std::filesystem::exists(temp_path_of(file)));

    // The stream form commits the same way.
    {
        std::ofstream out = open_output_file_with_backup(file);
        out.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
    }
    ASSERT_TRUE(finalize_output_file_with_backup(file));
    EXPECT_EQ(read_bytes(file), a);
    EXPECT_EQ(read_bytes(backup_path_of(file)), c);
}

TEST_F(Backup, MissingTemporaryFileChangesNothing) {
    ASSERT_TRUE(write_file_with_backup(file, a));
    ASSERT_TRUE(write_file_with_backup(file, b));
    EXPECT_FALSE(finalize_output_file_with_backup(file));
    EXPECT_EQ(read_bytes(file), b);
    EXPECT_EQ(read_bytes(backup_path_of(file)), a);
}

TEST_F(Backup, FailedWriteReportsAndKeepsTheOldFile) {
    ASSERT_TRUE(write_file_with_backup(file, a));
    // The temporary file's place is taken by a directory: the write cannot happen.
    std::filesystem::create_directory(temp_path_of(file));
    EXPECT_FALSE(write_file_with_backup(file, b));
    EXPECT_EQ(read_bytes(file), a);
}

// A write that runs out of room (here: the file-size limit) must not be committed.
int short_write_is_refused(const std::filesystem::path& file, const std::vector<uint8_t>& old_contents) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<uint8_t> big(0x10000, 0x99);
    if (write_file_with_backup(file, big)) return 1;
    if (read_bytes(file) != old_contents) return 2;
    if (std::filesystem::exists(temp_path_of(file))) return 3;
    return 0;
}

using BackupDeathTest = Backup;

TEST_F(BackupDeathTest, IncompleteWriteIsNotCommitted) {
    ASSERT_TRUE(write_file_with_backup(file, a));
    EXPECT_EXIT(std::exit(short_write_is_refused(file, a)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_bytes(file), a);
}

TEST_F(Backup, DamagedFileIsKeptAsideAndTheBackupSurvives) {
    ASSERT_TRUE(write_file_with_backup(file, a, a.size()));
    ASSERT_TRUE(write_file_with_backup(file, b, b.size()));
    write_bytes(file, std::vector<uint8_t>(10, 0xEE));  // truncated by something else

    // Reads pass over the short file and take the backup.
    auto read = read_file_with_backup(file, a.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, a);

    ASSERT_TRUE(write_file_with_backup(file, c, c.size()));
    EXPECT_EQ(read_bytes(file), c);
    EXPECT_EQ(read_bytes(backup_path_of(file)), a);  // not replaced by the damaged file
    std::filesystem::path first_aside = file;
    first_aside += ".damaged";
    EXPECT_EQ(read_bytes(first_aside), std::vector<uint8_t>(10, 0xEE));

    // A second damaged file does not take the place of the first.
    write_bytes(file, std::vector<uint8_t>(7, 0xDD));
    ASSERT_TRUE(write_file_with_backup(file, a, a.size()));
    EXPECT_EQ(read_bytes(first_aside), std::vector<uint8_t>(10, 0xEE));
    std::filesystem::path second_aside = file;
    second_aside += ".damaged-2";
    EXPECT_EQ(read_bytes(second_aside), std::vector<uint8_t>(7, 0xDD));
}

// The whole-file write with the caller's own check (files whose size says nothing, such as settings).
TEST_F(Backup, ACallersCheckSetsAFailingFileAside) {
    const FileCheck starts_with_aa = [](const std::filesystem::path& path) {
        const FileContents file = read_file(path);
        return file.status == ReadStatus::Ok && !file.data.empty() && file.data[0] == 0xAA;
    };
    ASSERT_TRUE(write_file_with_backup(file, a, starts_with_aa));
    ASSERT_TRUE(write_file_with_backup(file, b, starts_with_aa));
    EXPECT_EQ(read_bytes(backup_path_of(file)), a);
    // The present file fails the check: set aside, the backup left as it was.
    ASSERT_TRUE(write_file_with_backup(file, c, starts_with_aa));
    EXPECT_EQ(read_bytes(file), c);
    EXPECT_EQ(read_bytes(backup_path_of(file)), a);
    std::filesystem::path aside = file;
    aside += ".damaged";
    EXPECT_EQ(read_bytes(aside), b);
    // A failed write says why.
    std::filesystem::create_directory(temp_path_of(file));
    errno = 0;
    EXPECT_FALSE(write_file_with_backup(file, a, starts_with_aa));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(read_bytes(file), c);
}

TEST_F(Backup, ReadsFallBackToTheBackup) {
    EXPECT_FALSE(read_file_with_backup(file));
    write_bytes(backup_path_of(file), a);
    EXPECT_EQ(*read_file_with_backup(file), a);
    std::ifstream in = open_input_file_with_backup(file);
    EXPECT_TRUE(in.good());
    write_bytes(file, b);
    EXPECT_EQ(*read_file_with_backup(file), b);
    // Any size is fine without a size requirement (mod configuration files).
    write_bytes(file, {1, 2, 3});
    EXPECT_EQ(read_file_with_backup(file)->size(), 3u);
    EXPECT_EQ(*read_file_with_backup(file, a.size()), a);
}

// A huge (sparse) file where a small one is expected is passed over without reading it in.
TEST_F(Backup, AnOversizedFileIsSkippedBeforeItIsRead) {
    write_bytes(backup_path_of(file), a);
    write_bytes(file, {});
    ASSERT_EQ(::truncate(file.c_str(), off_t{1} << 40), 0);
    auto read = read_file_with_backup(file, a.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, a);
    EXPECT_EQ(read_file(file, a.size()).status, ReadStatus::WrongSize);
    EXPECT_EQ(read_file(file, a.size()).size, uintmax_t{1} << 40);
}

// A writer process saving alternating contents in a loop is killed at random moments; every
// time, a reader must find one of the two saves whole.
TEST_F(Backup, SurvivesAKillAtAnyPointOfASave) {
    constexpr size_t size = 0x20000;
    std::vector<uint8_t> first(size), second(size);
    for (size_t i = 0; i < size; ++i) {
        first[i] = static_cast<uint8_t>(i);
        second[i] = static_cast<uint8_t>(~i * 3);
    }
    ASSERT_TRUE(write_file_with_backup(file, first, size));
    std::mt19937 rng(1234);
    for (int round = 0; round < 25; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (uint64_t n = 0;; ++n) write_file_with_backup(file, (n & 1) ? first : second, size);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        auto found = read_file_with_backup(file, size);
        ASSERT_TRUE(found) << "round " << round;
        ASSERT_TRUE(*found == first || *found == second) << "round " << round;
    }
}

}  // namespace

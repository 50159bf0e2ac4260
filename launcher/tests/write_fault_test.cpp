// Write errors that show only when the data is flushed or the file is closed: the English ROM and
// launcher.ini must report them and leave what was there before.
#include "config.h"
#include "english_rom.h"

#include "synthetic_roms.h"
#include "test_process.h"
#include "write_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

namespace launcher_test {
// Names the parameter in failure messages.
void PrintTo(WriteFaultAt at, std::ostream* os)
{
    *os << (at == WriteFaultAt::Fsync ? "fsync" : "close");
}
} // namespace launcher_test

namespace tezo_launcher {
namespace {

namespace fs = std::filesystem;
using launcher_test::arm_write_fault;
using launcher_test::Bytes;
using launcher_test::list_names;
using launcher_test::TempDir;
using launcher_test::WriteFaultAt;

class LauncherWriteFaults : public ::testing::TestWithParam<WriteFaultAt> {
protected:
    void TearDown() override { launcher_test::disarm_write_faults(); }
    TempDir dir_;
};

TEST_P(LauncherWriteFaults, EnglishRomIsNotPutInPlace)
{
    fs::create_directory(dir_ / "out");
    launcher_test::write_bytes(dir_ / "tezo.j1.z64", launcher_test::japanese_image());
    launcher_test::write_bytes(dir_ / "patch.ips", launcher_test::english_patch());
    const fs::path out = dir_ / "out" / "tezo.en.z64";
    const Bytes previous{1, 2, 3};
    launcher_test::write_bytes(out, previous);

    arm_write_fault(GetParam(), "tezo.en.z64.tmp.", EIO);
    std::string error;
    EXPECT_FALSE(apply_ips(dir_ / "tezo.j1.z64", dir_ / "patch.ips", out, &error));
    EXPECT_EQ(launcher_test::write_faults_hit(), 1);
    EXPECT_EQ(error.rfind("cannot write " + out.string() + ".tmp.", 0), 0u) << error;
    EXPECT_NE(error.find(": Input/output error"), std::string::npos) << error;
    // The temporary file is gone and the file that was there is untouched.
    EXPECT_EQ(list_names(dir_ / "out"), std::vector<std::string>{"tezo.en.z64"});
    EXPECT_EQ(launcher_test::read_bytes(out), previous);
}

TEST_P(LauncherWriteFaults, SettingsFileKeepsItsContents)
{
    const fs::path file = dir_ / "launcher.ini";
    launcher_test::write_text(file, "audio_volume=20\n");

    arm_write_fault(GetParam(), "launcher.ini.temp.", ENOSPC);
    std::string error;
    EXPECT_FALSE(save_config(file, Config{}, &error));
    EXPECT_EQ(launcher_test::write_faults_hit(), 1);
    EXPECT_EQ(error, "cannot write " + file.string() + ": No space left on device");
    EXPECT_EQ(launcher_test::read_text(file), "audio_volume=20\n");
    EXPECT_EQ(list_names(dir_.path()), std::vector<std::string>{"launcher.ini"});
}

INSTANTIATE_TEST_SUITE_P(FlushOrClose, LauncherWriteFaults,
                         ::testing::Values(WriteFaultAt::Fsync, WriteFaultAt::Close),
                         [](const auto& info) { return info.param == WriteFaultAt::Fsync ? "Fsync" : "Close"; });

} // namespace
} // namespace tezo_launcher

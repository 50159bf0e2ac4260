/*
 * Pins the default enhancement and emulator settings and tests the choice, layout and creation of
 * user directories. The path tests work on real directories under the system's temporary
 * directory, and ScopedHome points HOME at one of them so that the user's own home is not touched.
 */
#include "prism/common/configuration.h"
#include "prism/common/user_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace Prism {
namespace {

// Redirects HOME for the lifetime of the object. The environment belongs to the whole process, so
// no other thread should read it meanwhile.
class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path &home) {
        // The text is copied before setenv runs, as that call may invalidate the pointer from
        // getenv.
        if (const char *h = std::getenv("HOME")) previous = h;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() { setenv("HOME", previous.c_str(), 1); }

private:
    std::string previous;
};

// The process id keeps test programs running at the same time apart, and remove_all clears what an
// earlier run with the same id left.
std::filesystem::path scratchDirectory(const char *name) {
    const auto dir = std::filesystem::temp_directory_path() / (std::string("prism-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(ConfigurationTest, Defaults) {
    const EnhancementConfiguration enhancement;
    EXPECT_EQ(enhancement.presentation.mode, PresentationMode::SkipBuffering);
    EXPECT_FALSE(enhancement.f3dex.forceBranch);
    EXPECT_TRUE(enhancement.rect.fixLRWithScissor);
    EXPECT_FALSE(enhancement.textures.scaleLOD);
    const EmulatorConfiguration emulator;
    EXPECT_FALSE(emulator.dither.postBlendNoiseNegative);
    EXPECT_TRUE(emulator.dither.postBlendNoise);
    EXPECT_TRUE(emulator.framebuffer.renderToRAM);
    EXPECT_TRUE(emulator.framebuffer.copyWithGPU);
}

TEST(UserPathsTest, DetectAndSetup) {
    const auto home = scratchDirectory("home");
    ScopedHome scoped(home);
    // Without .config the directory goes straight under home. Once .config exists the answer moves
    // there and keeps its leading dot.
    EXPECT_EQ(UserPaths::detectDataPath("prism"), home / ".prism");
    std::filesystem::create_directory(home / ".config");
    EXPECT_EQ(UserPaths::detectDataPath("prism"), home / ".config" / ".prism");

    UserPaths paths;
    paths.setupPaths({});
    EXPECT_TRUE(paths.isEmpty());
    paths.setupPaths("/d");
    EXPECT_EQ(paths.gamesPath, "/d/games");
    EXPECT_EQ(paths.configPath, "/d/prism.json");
    EXPECT_EQ(paths.imguiPath, "/d/prism-imgui.ini");
    EXPECT_EQ(paths.logPath, "/d/prism.log");
    std::filesystem::remove_all(home);
}

TEST(UserPathsTest, DirectoryCreation) {
    const auto root = scratchDirectory("dirs");
    EXPECT_TRUE(checkDirectoryCreated(root));
    EXPECT_TRUE(checkDirectoryCreated(root / "a" / "b" / "c"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "c"));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // check.
    std::ofstream(root / "file") << "x";
    // A file in the way is reported by an exception, not by false.
    EXPECT_THROW(checkDirectoryCreated(root / "file"), std::filesystem::filesystem_error);
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace Prism

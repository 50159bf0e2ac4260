// Controller Pak requests through the controller thread against the runtime's file-backed
// pak images.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "pak_folder_test.h"
#include "game/system/thread.h"
#include "tezo/pak/controller_paks.h"

using namespace game;
using game::testing::GameTest;
namespace fs = std::filesystem;

namespace {

// Adds only the note name, extension and data buffer in guest memory. The base fixture sets up the
// pak folder, heap and controller thread.
class PakImagesTest : public game::testing::PakFolderTest {
protected:
    static constexpr uint32_t kName = 0x80300000, kExt = 0x80300010, kBuffer = 0x80300100;

    PakImagesTest() {
        // Sixteen bytes fill the name right up to kExt, so no terminator follows it.
        poke_bytes(kName, std::vector<uint8_t>(16, 'S'));
        poke_bytes(kExt, {'A', 0, 0, 0});
    }
};

// Each request is posted with a Set call, carried out by service(), and only then read with its
// Get call. A post made while another still waits is refused, so the order matters.
TEST_F(PakImagesTest, RequestsReachThePakFileAndSurviveAReload) {
    run(ContPak_SetPakInitializationAttempts, {10});
    service();
    ASSERT_EQ(run(ContPak_GetPakInitilizationResult), 0);
    const int32_t free_before = peek<int32_t>(ContPakFreePages.addr);
    EXPECT_GT(free_before, 0);

    run(ContPak_SetFileFindParams, {kName, kExt});
    service();
    EXPECT_EQ(run(ContPak_GetFindFileResult), 0x1005);

    // A note takes whole 256-byte pages: 1000 bytes round up to 4, hence the drop of 4 in the free
    // count below.
    ASSERT_EQ(run(ContPak_SetOpenFileParams, {kName, kExt, 1000u}), 0);
    service();
    const int32_t file = run(ContPak_GetOpenFileResult);
    ASSERT_GE(file, 0);
    EXPECT_LT(file, 16);
    EXPECT_EQ(peek<int32_t>(ContPakFreePages.addr), free_before - 4);

    // The same name and extension again: creation fails with code 9, already exists.
    run(ContPak_SetOpenFileParams, {kName, kExt, 1000u});
    service();
    EXPECT_EQ(run(ContPak_GetOpenFileResult), 0x1009);

    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
    poke_bytes(kBuffer, data);
    // Bytes 200 to 499 begin and end inside 32-byte pak blocks and cross the page boundary at 256.
    run(ContPak_SetFileWriteParams, {uint32_t(file), 200u, 300u, kBuffer});
    service();
    EXPECT_EQ(run(ContPak_GetWriteFileResult), 0);
    EXPECT_TRUE(fs::exists(dir_ / "controller_pak_0.bin"));
    EXPECT_EQ(fs::file_size(dir_ / "controller_pak_0.bin"), 32768u);

    // Read back after the images are loaded again from their files.
    tezo::pak::ControllerPaks::instance().reset();
    // Clearing the buffer keeps the comparison from passing on the bytes left there by the write.
    poke_bytes(kBuffer, std::vector<uint8_t>(300, 0));
    run(ContPak_SetFileReadParams, {uint32_t(file), 200u, 300u, kBuffer});
    service();
    EXPECT_EQ(run(ContPak_GetReadFileResult), 0);
    EXPECT_EQ(peek_bytes(kBuffer, 300), data);

    // The library's own failure codes reach the poller with 0x1000 added.
    run(ContPak_SetFileReadParams, {uint32_t(file + 1), 0u, 4u, kBuffer});
    service();
    EXPECT_EQ(run(ContPak_GetReadFileResult), 0x1002);

    run(ContPak_SetFileDeleteParams, {uint32_t(file)});
    service();
    EXPECT_EQ(run(ContPak_GetDeleteFileResult), 0);
    // Deleting gives back all four pages.
    EXPECT_EQ(peek<int32_t>(ContPakFreePages.addr), free_before);
    run(ContPak_SetFileFindParams, {kName, kExt});
    service();
    EXPECT_EQ(run(ContPak_GetFindFileResult), 0x1005);
    EXPECT_EQ(run(ContPak_GetAvailableSlots), 0);
}

}  // namespace

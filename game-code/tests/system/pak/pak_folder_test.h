// A game test whose Controller Paks are the runtime's file-backed images in a folder of its own
// (by process and test name), with the heap, threads and controller thread set up.
#ifndef GAME_TESTS_PAK_FOLDER_TEST_H
#define GAME_TESTS_PAK_FOLDER_TEST_H

#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/testing/fixture.h"
#include "tezo/pak/controller_paks.h"

namespace game::testing {

class PakFolderTest : public GameTest {
protected:
    PakFolderTest() {
        dir_ = std::filesystem::temp_directory_path() /
               ("game_pak_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        tezo::pak::ControllerPaks::instance().use_folder(dir_);
        run(SysMem_HeapInit);
        run(Thread_Init);
        run(ContThread_InitControllers);
        run(ContPak_SetPfsCodes, {0x3031u, 0x4E545A4Au});
    }
    ~PakFolderTest() override {
        tezo::pak::ControllerPaks::instance().use_folder({});
        std::filesystem::remove_all(dir_);
    }
    uint32_t control() { return peek<uint32_t>(ThreadControls.at(peek<uint32_t>(ContThreadSlotId.addr))); }
    // One pass of the controller thread over the requests posted so far.
    void service() { EXPECT_THROW(run(ContThread, {control()}), WouldBlock); }

    std::filesystem::path dir_;
};

}  // namespace game::testing

#endif

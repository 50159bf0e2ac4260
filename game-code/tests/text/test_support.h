// The text tests' fixture: the game heap, the text system initialised over synthetic fonts and
// SysMain's text variables, and a small target buffer of its own.
#ifndef GAME_TESTS_TEXT_TEST_H
#define GAME_TESTS_TEXT_TEST_H

#include <filesystem>
#include <iostream>
#include <string>

#include "game/system/frame_timing.h"
#include "game/text/glyph_raster.h"
#include "game/kit/log.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/text/renderer.h"
#include "game/text/stacks.h"
#include "game/testing/fixture.h"
#include "game/testing/text_fixture.h"

namespace game::testing {

class TextTest : public GameTest {
protected:
    static constexpr uint32_t kTarget = 0x80300000u;
    static constexpr uint32_t kText = 0x80310000u;  // texts and formats the tests write

    TextTest() {
        run(SysMem_HeapInit);
        font_block = install_text_fixture(rdram, ctx);
        FrameStep(rdram) = 1.0f;  // as the graphics set-up leaves it
        target(320, 240);
    }

    // Points the console at a cleared buffer of w x h pixels (16-bit unless 8-bit is asked).
    void target(uint32_t w, uint32_t h, bool eight_bit = false) {
        width = w;
        height = h;
        recomp::guest::fill_guest(rdram, kTarget, 0, w * h * 2 + 64);
        run(func_8008EC8C, {static_cast<float>(w), static_cast<float>(h)});
        run(func_8008ECAC, {static_cast<float>(w), static_cast<float>(h)});
        run(Sys_SwapFrameBuffer, {kTarget});
        if (eight_bit) run(func_80090728, {uint32_t{kText8BitTarget}});
    }

    uint32_t put_text(const std::string& bytes, uint32_t at = kText) {
        recomp::guest::copy_to_guest(rdram, at, bytes.c_str(), bytes.size() + 1);
        return at;
    }

    // Draws a text through the renderer; returns its count. The word is left at kText - 8.
    int32_t render(const std::string& bytes) {
        poke<uint32_t>(kText - 8, put_text(bytes));
        return run(func_80090E58, {kText - 8});
    }

    uint16_t pixel(uint32_t x, uint32_t y) const { return peek<uint16_t>(kTarget + 2 * (y * width + x)); }
    uint8_t index_pixel(uint32_t x, uint32_t y) const { return peek<uint8_t>(kTarget + y * width + x); }

    // The target's hash; the picture goes beside the test output, named in the log.
    uint64_t target_hash(const std::string& name, bool eight_bit = false) {
        const uint32_t bytes = width * height * (eight_bit ? 1 : 2);
        std::filesystem::create_directories(GAME_TEST_OUTPUT_DIR);
        const std::string path = std::string(GAME_TEST_OUTPUT_DIR) + "/text_" + name + ".png";
        const std::string written = write_target_png(rdram, kTarget, width, height, eight_bit, path);
        EXPECT_FALSE(written.empty()) << "no picture for " << name;
        std::cout << "text picture: " << written << "\n";
        return hash_guest(rdram, kTarget, bytes);
    }

    uint32_t font_block = 0;
    uint32_t width = 0, height = 0;
};

}  // namespace game::testing

#endif

// The text formatter and the string renderer on format strings, arguments and texts as guest
// memory (a patched or modded ROM's data) gives them: the formatted text is then drawn, as the
// console's printf does, over the synthetic fonts in each font the flags select. Every read and
// write must stay in guest memory (a stray one throws and ends the run as a crash) and each call
// must end.
//   input: the text flags' font byte, the argument block, then the format string (the rest).
#include <algorithm>

#include "fuzz_support.h"
#include "game_guest.h"
#include "game/kit/call.h"
#include "game/system/frame_timing.h"
#include "game/system/sysmem.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/text/renderer.h"

using namespace game;

namespace {

constexpr uint32_t kTarget = 0x80300000u, kWidth = 160, kHeight = 64;
constexpr uint32_t kFormat = 0x80310000u, kArgs = 0x80320000u, kDest = 0x80330000u, kTextWord = 0x8030FFF0u;
constexpr uint32_t kArgBytes = 64, kMaxFormat = 512;
constexpr int kMaxDrawCalls = 64;

struct TextGuest : tezo::fuzz::GameGuest {
    std::vector<uint8_t> start;  // guest memory with the text system set up
    TextGuest() {
        recomp_context_init(&ctx);
        ctx.r29 = S32(0x80153CA8u);
        run(SysMem_HeapInit);
        game::testing::install_text_fixture(rdram, &ctx);
        FrameStep(rdram) = 1.0f;
        run(func_8008EC8C, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        run(func_8008ECAC, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        run(Sys_SwapFrameBuffer, {kTarget});
        start.assign(rdram, rdram + (kRamEnd - 0x80000000u));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextGuest g;
    if (size < 1 + kArgBytes) return 0;
    std::copy(g.start.begin(), g.start.end(), g.rdram);
    g.ctx.r29 = S32(0x80153CA8u);
    FuzzedDataProvider in(data, size);
    // The fonts and the target's depth the flags select: bit 0 the 10-dot font, 1 the 12x14,
    // 2 the 16-dot, 3 the 6x12, 4 the 8-bit target.
    const uint8_t fonts = in.ConsumeIntegral<uint8_t>();
    const uint16_t bits[5] = {kTextFont10, kTextFont12x14, kTextFont16, kTextFont6x12, kText8BitTarget};
    uint32_t flags = 0;
    for (uint32_t i = 0; i < 5; ++i) flags |= (fonts >> i & 1u) != 0 ? bits[i] : 0u;
    g.run(func_80090728, {flags});
    const std::vector<uint8_t> args = in.ConsumeBytes<uint8_t>(kArgBytes);
    for (uint32_t i = 0; i < kArgBytes; ++i) store_byte(g.rdram, kArgs + i, args[i]);
    std::vector<uint8_t> format = in.ConsumeRemainingBytes<uint8_t>();
    format.resize(std::min<size_t>(format.size(), kMaxFormat));
    format.push_back(0);
    for (uint32_t i = 0; i < format.size(); ++i) store_byte(g.rdram, kFormat + i, format[i]);

    // The formatter into a buffer, then the renderer over what it made, call after call as the
    // console's reveal asks, until the text has ended.
    g.run(vsprintf_recomp, {kDest, kFormat, kArgs});
    for (GuestAddr text : {kDest, kFormat}) {
        store<uint32_t>(g.rdram, kTextWord, text);
        for (int n = 0; n < kMaxDrawCalls && load<uint8_t>(g.rdram, load<uint32_t>(g.rdram, kTextWord)) != 0; ++n) {
            g.run(func_80090E58, {kTextWord});
        }
    }
    return 0;
}

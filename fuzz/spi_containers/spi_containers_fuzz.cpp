// Spi containers from the cartridge, decoded the way the game's loaders do (header, heap buffer,
// decode into the destination): whatever the container says, nothing is written outside the
// destination's declared size and the heap gets back what the load took.
#include <cstdlib>

#include "fuzz_support.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/guest_memory.h"
#include "recomp/guest_memory.h"

using namespace game;
using namespace game::testing;

namespace {

constexpr uint32_t kGuard = 64;           // sentinel bytes on each side of the destination
constexpr uint32_t kMaxOutput = 64u << 10;  // larger outputs only cost time
constexpr uint8_t kSentinel = 0xA5;

struct Machine {
    GuestMemory memory;
    FakeOs os;
    recomp_context ctx{};
    uint8_t* rdram = memory.rdram();
    int32_t free_space = 0;

    Machine() {
        os.rdram = rdram;
        recomp_context_init(&ctx);
        ctx.r29 = S32(0x80153CA8u);
        register_game_image();
        call(SysMem_HeapInit, rdram, &ctx, {});
        call(osCreateMesgQueue_recomp, rdram, &ctx, {0x80187BC0u, 0x80187B78u, 16u});
        free_space = call(SysMem_GetFreeSpace, rdram, &ctx, {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine* m = new Machine();
    if (size < 8) return 0;
    m->os.rom.assign(data, data + size);
    // The declared output size (big-endian word 4) decides the destination to guard.
    const uint32_t declared = uint32_t{data[4]} << 24 | uint32_t{data[5]} << 16 | uint32_t{data[6]} << 8 | data[7];
    if (declared > kMaxOutput) return 0;
    // The destination is a heap block, as the game's loaders use, with the guards inside it.
    const uint32_t block = static_cast<uint32_t>(call(SysMem_HeapAlloc, m->rdram, &m->ctx, {declared + 2 * kGuard}));
    if (block == 0) std::abort();
    const uint32_t dst = block + kGuard;
    const uint32_t lo = block, hi = dst + declared + kGuard;
    for (uint32_t a = lo; a < hi; ++a) recomp::guest::store_u8(m->rdram, a, kSentinel);

    const int32_t n = call(Spi_GetHeader, m->rdram, &m->ctx, {0u});
    const int32_t result = call(Spi_DecompressAsset, m->rdram, &m->ctx, {0u, static_cast<uint32_t>(n), dst});

    for (uint32_t a = lo; a < dst; ++a)
        if (recomp::guest::load_u8(m->rdram, a) != kSentinel) std::abort();
    for (uint32_t a = dst + declared; a < hi; ++a)
        if (recomp::guest::load_u8(m->rdram, a) != kSentinel) std::abort();
    call(SysMem_Free, m->rdram, &m->ctx, {block});
    if (call(SysMem_GetFreeSpace, m->rdram, &m->ctx, {}) != m->free_space) std::abort();
    (void)result;
    return 0;
}

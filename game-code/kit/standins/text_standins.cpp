// Stand-ins of the model matrices and the message window.
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/mtxutil.h"
#include "game/standins.h"
#include "game/sysmem.h"

using namespace game;

namespace {

struct ModelPool {
    GuestAddr base = 0;
    uint32_t count = 0;
    uint32_t next = 0;
};
ModelPool g_model_pool;

}  // namespace

namespace game::standins {
std::vector<uint32_t>& message_window_texts() {
    static std::vector<uint32_t> texts;
    return texts;
}
}  // namespace game::standins

extern "C" {

void func_800AF060(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t count = a0(ctx) * 2;
    const GuestAddr base = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {count * 64}));
    g_model_pool = {base, base ? count : 0, 0};
    set_v0(ctx, base ? 0 : -1);
}

void func_800B0E88(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    GuestAddr cursor = load<uint32_t>(rdram, cursor_word);
    if (g_model_pool.count != 0) {
        const GuestAddr mtx = g_model_pool.base + 64 * (g_model_pool.next++ % g_model_pool.count);
        // The projection itself is the camera module's; an identity keeps the list well formed.
        call(MtxUtil_Identity, rdram, ctx, {MatrixScratch.addr});
        call(MtxUtil__MtxFToMtx, rdram, ctx, {MatrixScratch.addr, mtx});
        store<uint32_t>(rdram, cursor, 0x01030040u);
        store<uint32_t>(rdram, cursor + 4, mtx & 0x1FFFFFFFu);
        cursor += 8;
    }
    store<uint32_t>(rdram, cursor, 0xBC00000Eu);
    store<uint32_t>(rdram, cursor + 4, 0xFFFFu);
    store<uint32_t>(rdram, cursor_word, cursor + 8);
}

void func_800319B0(uint8_t*, recomp_context* ctx) {
    if (a0(ctx) != 0) game::standins::message_window_texts().push_back(a0(ctx));
    set_v0(ctx, 0);
}

}  // extern "C"


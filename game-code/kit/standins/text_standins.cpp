// Stand-ins of the text system and the message window.
#include <string>

#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/mtxutil.h"
#include "game/standins.h"
#include "game/sysmem.h"

using namespace game;

namespace {

constexpr Global<uint32_t> TextSystemWord{0x8015F808};
constexpr Global<uint32_t> TextFrameBuffer{0x8015BB44};

struct ModelPool {
    GuestAddr base = 0;
    uint32_t count = 0;
    uint32_t next = 0;
};
ModelPool g_model_pool;

// The next argument word of a variadic call: a2, a3, then the caller's stack words.
uint32_t variadic_arg(uint8_t* rdram, const recomp_context* ctx, uint32_t n) {
    if (n == 0) return a2(ctx);
    if (n == 1) return a3(ctx);
    return stack_arg(rdram, ctx, n - 2);
}

}  // namespace

namespace game::standins {
std::vector<uint32_t>& message_window_texts() {
    static std::vector<uint32_t> texts;
    return texts;
}
}  // namespace game::standins

extern "C" {

void func_8008E630(uint8_t* rdram, recomp_context*) { (void)TextSystemWord(rdram).get(); }

void Sys_SwapFrameBuffer(uint8_t* rdram, recomp_context* ctx) { TextFrameBuffer(rdram) = a0(ctx); }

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

void func_8008ED4C(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr out = a0(ctx);
    GuestAddr fmt = a1(ctx);
    uint32_t next_arg = 0;
    std::string piece;
    for (uint8_t c = load_byte(rdram, fmt); c != 0; c = load_byte(rdram, ++fmt)) {
        piece.clear();
        if (c != '%') {
            piece.push_back(static_cast<char>(c));
        } else {
            const uint8_t conversion = load_byte(rdram, ++fmt);
            if (conversion == 0) break;
            if (conversion == 's') {
                piece = recomp::guest::load_string(rdram, variadic_arg(rdram, ctx, next_arg++));
            } else if (conversion == 'd') {
                piece = std::to_string(static_cast<int32_t>(variadic_arg(rdram, ctx, next_arg++)));
            } else if (conversion == 'x') {
                char hex[16];
                std::snprintf(hex, sizeof(hex), "%x", variadic_arg(rdram, ctx, next_arg++));
                piece = hex;
            } else {
                piece.push_back(static_cast<char>(conversion));
            }
        }
        for (char ch : piece) store_byte(rdram, out++, static_cast<uint8_t>(ch));
    }
    store_byte(rdram, out, 0);
}

void func_800319B0(uint8_t*, recomp_context* ctx) {
    if (a0(ctx) != 0) game::standins::message_window_texts().push_back(a0(ctx));
    set_v0(ctx, 0);
}

}  // extern "C"

// The text palette is not translated yet: its copies come out black.
extern "C" void func_80090A38(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr dst = a0(ctx);
    const uint32_t count = a1(ctx) > 256 ? 256 : a1(ctx);
    for (uint32_t i = 0; i < count; ++i) store<uint16_t>(rdram, dst + 2 * i, 0);
}

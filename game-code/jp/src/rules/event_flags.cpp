#include "game/rules/event_flags.h"

#include <iterator>

#include "game/kit/call.h"

namespace game {

namespace {

// Numbers outside 1-512 come from ROM data (action records, event scripts): they have no bit,
// so they read as clear and write nothing, as flag 0 does in the game.
bool flag_bit(uint32_t n, uint32_t& byte, uint8_t& mask) {
    const int32_t flag = static_cast<int32_t>(n);
    if (flag < 1 || flag > kEventFlagCount) return false;
    byte = static_cast<uint32_t>(flag - 1) / 8;
    mask = static_cast<uint8_t>(1u << ((flag - 1) % 8));
    return true;
}

bool is_set(uint8_t* rdram, recomp_context* ctx, int32_t n) { return call(func_8005F064, rdram, ctx, {n}) != 0; }

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_8005F064(uint8_t* rdram, recomp_context* ctx) {
    uint32_t byte = 0;
    uint8_t mask = 0;
    if (!flag_bit(a0(ctx), byte, mask)) return set_v0(ctx, 0);
    set_v0(ctx, (EventFlags(rdram, byte) & mask) != 0 ? 1 : 0);
}

void func_8005F0DC(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = static_cast<int32_t>(a0(ctx));
    uint32_t byte = 0;
    uint8_t mask = 0;
    if (flag_bit(static_cast<uint32_t>(n), byte, mask)) EventFlags(rdram, byte) |= mask;
    for (int32_t m : kMilestoneFlags) {
        if (n == m) return;
    }
    const int32_t percent = call(func_8005F31C, rdram, ctx);
    CompletionPercent(rdram) = static_cast<uint8_t>(percent);
    // Only the first milestone not yet set is considered: one set raises at most one.
    for (size_t i = 0; i < std::size(kMilestoneFlags); ++i) {
        if (is_set(rdram, ctx, kMilestoneFlags[i])) continue;
        if (static_cast<int32_t>(CompletionPercent(rdram)) >= kMilestonePercents[i]) {
            call(func_8005F0DC, rdram, ctx, {kMilestoneFlags[i]});
        }
        return;
    }
}

void func_8005F268(uint8_t* rdram, recomp_context* ctx) {
    uint32_t byte = 0;
    uint8_t mask = 0;
    if (flag_bit(a0(ctx), byte, mask)) EventFlags(rdram, byte) &= static_cast<uint8_t>(~mask);
    CompletionPercent(rdram) = static_cast<uint8_t>(call(func_8005F31C, rdram, ctx));
}

void func_8005F31C(uint8_t* rdram, recomp_context* ctx) {
    int32_t total = 0, set = 0;
    // The list lies in the game image; running off the end of RAM is a guest access error.
    for (GuestAddr at = CompletionFlagList;; ++at) {
        const uint8_t flag = load_byte(rdram, at);
        if (flag == kCompletionListEnd) break;
        ++total;
        set += is_set(rdram, ctx, flag) ? 1 : 0;
    }
    // An empty list has no share: 0 percent.
    set_v0(ctx, total == 0 ? 0 : static_cast<int32_t>(static_cast<uint8_t>(set * 100 / total)));
}

void func_8005F01C(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < EventFlags.kCount; ++i) EventFlags(rdram, i) = 0;
    CompletionPercent(rdram) = 0;
}

}

/*
 * Finds fixed-size records by a signed 16-bit key, reads or changes single bytes in them, and
 * copies rule data out of ROM. The table has to stay sorted by ascending key, because the lookups
 * all go through one bisection. Some functions take the key from a0, while the two that change a
 * record use the key at the start of the node buffer. A missing key gives -1, or 0 where the
 * result is an address.
 */
#include "game/rules/rule_records.h"

#include <optional>

#include "game/kit/call.h"
#include "game/system/sysmem.h"

namespace game {

uint32_t rule_rom_address(uint8_t* rdram, recomp_context* ctx, GuestAddr v) {
    return static_cast<uint32_t>(
        call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx, {kRuleSegmentRom, kRuleSegmentBase, v}));
}

void copy_rule_data(uint8_t* rdram, recomp_context* ctx, GuestAddr v, GuestAddr dst, uint32_t size) {
    call(SysMem_DmaCopy, rdram, ctx, {rule_rom_address(rdram, ctx, v), dst, size});
}

namespace {

// Bisection over the keyed records by s16 key; the index when found.
std::optional<uint32_t> find_key(uint8_t* rdram, int16_t key) {
    const GuestAddr table = KeyedRecordTable(rdram);
    // An empty table gives hi = -1, so the loop is skipped and the key counts as missing.
    int32_t lo = 0, hi = static_cast<int32_t>(KeyedRecordCount(rdram)) - 1;
    while (lo <= hi) {
        // With five records the first probe is 2; a larger key sets lo to 3 and the next probe is
        // (3 + 4) / 2 = 3. The sum is taken in 64 bits so that lo + hi cannot overflow.
        const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
        const int16_t k = View<KeyedRecord>(rdram, table + KeyedRecord::kSize * static_cast<uint32_t>(mid))[KeyedRecord::key];
        if (key < k) {
            hi = mid - 1;
        } else if (key > k) {
            lo = mid + 1;
        } else {
            return static_cast<uint32_t>(mid);
        }
    }
    return std::nullopt;
}

View<KeyedRecord> record_at(uint8_t* rdram, uint32_t index) {
    return View<KeyedRecord>(rdram, KeyedRecordTable(rdram) + KeyedRecord::kSize * index);
}

// The upper half of a0 is dropped and the rest is read as signed, so 0xFFFF searches for key -1.
int16_t key_arg(const recomp_context* ctx) { return static_cast<int16_t>(a0(ctx)); }

template <typename T>
void search_byte(uint8_t* rdram, recomp_context* ctx, Field<T> field) {
    const auto index = find_key(rdram, key_arg(ctx));
    set_v0(ctx, index ? static_cast<int32_t>(record_at(rdram, *index)[field].get()) : -1);
}

// The keyed record of the node in the working copy.
std::optional<uint32_t> current_node_record(uint8_t* rdram) {
    return find_key(rdram, load<int16_t>(rdram, RuleNodeBuffer(rdram)));
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_80061348(uint8_t* rdram, recomp_context* ctx) { search_byte(rdram, ctx, KeyedRecord::last_class); }
void func_80061488(uint8_t* rdram, recomp_context* ctx) { search_byte(rdram, ctx, KeyedRecord::act_count); }
void func_800615C8(uint8_t* rdram, recomp_context* ctx) { search_byte(rdram, ctx, KeyedRecord::follow_up); }

void func_80061708(uint8_t* rdram, recomp_context* ctx) {
    const auto index = find_key(rdram, key_arg(ctx));
    set_v0_u(ctx, index ? record_at(rdram, *index).addr() : 0u);
}

void func_80061840(uint8_t* rdram, recomp_context* ctx) {
    const auto index = find_key(rdram, key_arg(ctx));
    set_v0(ctx, index ? static_cast<int32_t>(*index) : -1);
}

void func_80061030(uint8_t* rdram, recomp_context* ctx) {
    const auto index = current_node_record(rdram);
    if (!index) return set_v0(ctx, -1);
    const auto count = record_at(rdram, *index)[KeyedRecord::act_count];
    // count refers to the byte in guest memory, so this assignment changes the record. It stops at
    // kMaxActCount instead of wrapping back to 0.
    count = count < kMaxActCount ? static_cast<uint8_t>(count + 1) : kMaxActCount;
    set_v0(ctx, static_cast<int32_t>(*index));
}

void func_800611EC(uint8_t* rdram, recomp_context* ctx) {
    const auto index = current_node_record(rdram);
    if (!index) return set_v0(ctx, -1);
    // The low byte of a0 is stored whole, but the save image keeps two bits of it, so values above
    // 3 do not survive a save.
    record_at(rdram, *index)[KeyedRecord::last_class] = static_cast<uint8_t>(a0(ctx));
    set_v0(ctx, static_cast<int32_t>(*index));
}

}

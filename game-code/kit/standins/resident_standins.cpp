// Stand-ins of the resident registry, the transition arming, the resident pass and the debug
// menu. Residents are Process records in the eight registry slots; their transitions end at
// once (state bits 0-2 stay clear; a fade-out reports its exit finished). Tests may also
// answer for a type through `answers().residents`.
#include "game/kit/call.h"
#include "game/loops/process.h"
#include "game/standins.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

namespace {

// Each word is the guest address of a Process record, or 0 for an empty slot. Emptying a slot
// leaves the record as it is, so resident_process can find it again.
constexpr GlobalArray<uint32_t, 8> ResidentRegistry{0x8015BAD0};
// Both bits together mark a record as a resident; resident_process tests for the pair and
// func_80015E94 writes it.
constexpr uint32_t kResidentFlags = process_flag::kActive | process_flag::kResident;

// Gives the guest address of the type's record, or 0 if there is none. Type -1 is turned away
// first, so it never matches a record.
uint32_t registered(uint8_t* rdram, int32_t type) {
    if (type == -1) return 0;
    const auto it = answers().residents.find(type);
    if (it != answers().residents.end()) return it->second;
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        const uint32_t p = ResidentRegistry(rdram, i);
        // The test for 0 comes first so that an empty slot is not read as a record at address 0.
        if (p != 0 && View<Process>(rdram, p)[Process::type] == type) return p;
    }
    return 0;
}

// A resident Process of the type: the one left from an earlier registration, else a free slot.
uint32_t resident_process(uint8_t* rdram, int32_t type) {
    uint32_t free_slot = 0;
    for (uint32_t i = 0; i < kProcessCount; ++i) {
        const View<Process> p = ProcessTable(rdram, i);
        const uint32_t flags = p[Process::flags];
        // A match wins even when a free record was noted earlier in the table, so a type
        // registered again gets its old record and not a second one.
        if ((flags & kResidentFlags) == kResidentFlags && p[Process::type] == type) return p.addr();
        // Keeps the first free record only. One still waiting with kFreeAtNextPass does not count
        // as free, even though it is no longer active.
        if (free_slot == 0 && (flags & (process_flag::kActive | process_flag::kFreeAtNextPass)) == 0) free_slot = p.addr();
    }
    // Still 0 when the table holds neither a match nor a free record; func_80015E94 then answers
    // -1.
    return free_slot;
}

// Starts nothing: the answer is 0 if a resident of the type is registered and -1 if not.
int32_t arm(uint8_t* rdram, int32_t type) { return registered(rdram, type) != 0 ? 0 : -1; }

}  // namespace

extern "C" {

void func_80016074(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, registered(rdram, static_cast<int32_t>(a0(ctx)))); }

void func_80015E50(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) ResidentRegistry(rdram, i) = 0u;
}

// Takes the first empty slot without looking for the type in the others, so registering a type
// twice puts the same record in two slots. Answers 0, or -1 when the slots or the process table
// are full.
void func_80015E94(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    record("register resident", a0(ctx));
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        if (ResidentRegistry(rdram, i) != 0) continue;
        const uint32_t p = resident_process(rdram, type);
        if (p == 0) break;
        const View<Process> v(rdram, p);
        // Of the old flags only kPersistent survives; a reused record loses the rest.
        v[Process::flags] = (v[Process::flags] & process_flag::kPersistent) | kResidentFlags;
        v[Process::type] = type;
        v[Process::state] = 0u;
        ResidentRegistry(rdram, i) = p;
        return set_v0(ctx, 0);
    }
    set_v0(ctx, -1);
}

void func_80015FB4(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    // Type -1 is the one case that answers -1; removing a type that is not registered still
    // answers 0.
    if (type == -1) return set_v0(ctx, -1);
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        const uint32_t p = ResidentRegistry(rdram, i);
        // The loop goes on after a match, so a type held in two slots leaves both.
        if (p != 0 && View<Process>(rdram, p)[Process::type] == type) ResidentRegistry(rdram, i) = 0u;
    }
    set_v0(ctx, 0);
}

void func_800161E0(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        const uint32_t p = ResidentRegistry(rdram, i);
        // Type 1 is passed over here and in func_80016264, so neither call changes its kPersistent
        // bit.
        if (p != 0 && View<Process>(rdram, p)[Process::type] != 1) View<Process>(rdram, p)[Process::flags] |= process_flag::kPersistent;
    }
}

void func_80016620(uint8_t* rdram, recomp_context* ctx) {
    record("arm fade", a0(ctx));
    // The fade is the resident of type 15. Without it the answer is -1 and no state is written.
    const uint32_t fade = registered(rdram, 15);
    if (fade == 0) {
        set_v0(ctx, -1);
        return;
    }
    // The fade ends at once: a fade-out (negative speed) reports its exit finished.
    const View<Process> p(rdram, fade);
    // a0 holds a guest address, and the speed is the float stored there, not the register's own
    // value.
    const float speed = load<float>(rdram, a0(ctx));
    // State bits outside the transition mask are kept. A speed of -8.0 adds kExitFinished; 0.0 and
    // 8.0 add nothing.
    p[Process::state] = (p[Process::state] & ~process_state::kTransitionBits) | (speed < 0.0f ? process_state::kExitFinished : 0u);
    p[Process::fade_speed] = speed;
    set_v0(ctx, 0);
}

// The clip rectangle ends at once, as the other transitions do.
void func_80016BF4(uint8_t* rdram, recomp_context* ctx) {
    // A log entry holds three values, so the fourth argument goes into a second entry. The two
    // floats are logged as their bit patterns.
    record("start clip rectangle", float_bits(f12(ctx)), float_bits(f14(ctx)), a2(ctx));
    record("clip rectangle duration", a3(ctx));
    set_v0(ctx, arm(rdram, 14));
}

void func_80016264(uint8_t* rdram, recomp_context*) {
    record("residents not persistent");
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        const uint32_t p = ResidentRegistry(rdram, i);
        if (p != 0 && View<Process>(rdram, p)[Process::type] != 1) View<Process>(rdram, p)[Process::flags] &= ~process_flag::kPersistent;
    }
}

// The answer depends only on a resident of type 11 being registered; the arguments are just
// logged.
void func_8001A040(uint8_t* rdram, recomp_context* ctx) {
    record("arm capture", a0(ctx), a1(ctx));
    set_v0(ctx, arm(rdram, 11));
}

void func_80017B80(uint8_t* rdram, recomp_context* ctx) {
    record("arm frame rectangle", a0(ctx), a1(ctx));
    set_v0(ctx, arm(rdram, 12));
}

void func_80019F4C(uint8_t*, recomp_context* ctx) { record("release capture", a0(ctx)); }
void func_800198F8(uint8_t*, recomp_context* ctx) { record("capture frame", a0(ctx), a1(ctx)); }

void func_8001635C(uint8_t*, recomp_context*) { record("resident pass"); }

void func_8001AFA0(uint8_t* rdram, recomp_context* ctx) {
    record("debug menu", a0(ctx));
    if (answers().debug_menu) answers().debug_menu(rdram, ctx);
}

}  // extern "C"

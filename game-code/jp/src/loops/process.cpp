/*
 * Keeps a fixed table of process slots in guest memory and steps it once per pass. Creation claims
 * the first free slot and runs its type's init; the pass in func_80002824 later calls the type's
 * update for each active slot that is not resident. Both find the guest function through
 * process_type_function, so a bad type number is caught in one place. The slot's flags word alone
 * decides whether the slot is free, which is why clearing that word is all it takes to end a
 * process.
 */
#include "game/loops/process.h"

#include <array>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "recomp/guest_memory.h"

namespace game {

namespace {

View<Process> slot(uint8_t* rdram, uint32_t i) { return ProcessTable(rdram, i); }

// A slot marked kFreeAtNextPass still counts as taken, so a creation cannot reuse it before its
// flags are cleared.
bool slot_free(uint32_t flags) { return (flags & (process_flag::kActive | process_flag::kFreeAtNextPass)) == 0; }

// Host-side, one per slot: the type whose update the pass last found bad in the slot, so such a
// record is reported once rather than every frame. A creation in the slot forgets it.
struct BadUpdate {
    bool reported = false;
    int32_t type = 0;
};
std::array<BadUpdate, kProcessCount> g_bad_updates{};

}  // namespace

// Three outcomes: bad is set for a refused type, address 0 without bad means the type has no such
// function, and otherwise func can be called.
TypeFunction process_type_function(uint8_t* rdram, int32_t type, Field<uint32_t> field, bool report) {
    TypeFunction r;
    // The type comes from area data: the table has no bound of its own.
    const uint64_t entry = ProcessTypeTable + 8ull * static_cast<uint32_t>(type);
    // The sum is 64-bit so that a large type cannot wrap round: type 0x20000000 times 8 is
    // 0x100000000, which in 32 bits would land on entry 0 again.
    if (type < 0 || entry + ProcessType::kSize > 0x100000000ull ||
        !recomp::guest::is_valid_range(static_cast<GuestAddr>(entry), ProcessType::kSize)) {
        if (report) warn("process type %d has no entry in the type table; refused", type);
        r.bad = true;
        return r;
    }
    r.address = load<uint32_t>(rdram, static_cast<GuestAddr>(entry) + field.offset);
    if (r.address == 0) return r;
    r.func = find_function(r.address);
    if (r.func == nullptr) {
        if (report) warn("process type %d names 0x%08X, which is no translated function; refused", type, r.address);
        r.bad = true;
    }
    return r;
}

}  // namespace game

using namespace game;

extern "C" {

void func_800044BC(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < kProcessCount; ++i) slot(rdram, i)[Process::flags] = 0u;
}

// A refused init and a bad type answer -1 with the slot left free: the callers read
// LastCreatedProcess only after a 0.
void func_80004654(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    for (uint32_t i = 0; i < kProcessCount; ++i) {
        const View<Process> p = slot(rdram, i);
        if (!slot_free(p[Process::flags])) continue;
        // The slot is marked before init runs, so a process that init itself creates goes into
        // another slot.
        p[Process::flags] = process_flag::kActive;
        p[Process::type] = type;
        const TypeFunction init = process_type_function(rdram, type, ProcessType::init);
        if (init.bad || init.address == 0) {
            p[Process::flags] = 0u;
            set_v0(ctx, init.bad ? kProcessRefused : kProcessNoInit);
            return;
        }
        if (call(init.func, rdram, ctx, {p.addr()}) < 0) {
            p[Process::flags] = 0u;
            set_v0(ctx, kProcessRefused);
            return;
        }
        // Written after init returns: if init created further processes, the outer one is still
        // the last created.
        LastCreatedProcess(rdram) = p.addr();
        g_bad_updates[i] = {};
        set_v0(ctx, kProcessCreated);
        return;
    }
    set_v0(ctx, kProcessRefused);
}

// Answers the lowest active slot of the type, or 0 if there is none.
void func_800045AC(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    for (uint32_t i = 0; i < kProcessCount; ++i) {
        const View<Process> p = slot(rdram, i);
        if ((p[Process::flags] & process_flag::kActive) != 0 && p[Process::type] == type) {
            set_v0_u(ctx, p.addr());
            return;
        }
    }
    set_v0(ctx, 0);
}

void func_80004510(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < kProcessCount; ++i) {
        const View<Process> p = slot(rdram, i);
        if ((p[Process::flags] & process_flag::kPersistent) == 0) p[Process::flags] = 0u;
    }
}

void func_80002824(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kProcessCount; ++i) {
        const View<Process> p = slot(rdram, i);
        const uint32_t flags = p[Process::flags];
        // Tested before kActive, so a marked process gets no further update. One that marks itself
        // during its update is freed on the following pass.
        if ((flags & process_flag::kFreeAtNextPass) != 0) {
            p[Process::flags] = 0u;
            continue;
        }
        // Flags are read as the loop reaches the slot: if slot 3 creates a process in slot 5 it
        // may run in this same pass, but one put in slot 1 waits for the next.
        if ((flags & process_flag::kActive) == 0 || (flags & process_flag::kResident) != 0) continue;
        const int32_t type = p[Process::type];
        BadUpdate& bad = g_bad_updates[i];
        const TypeFunction update =
            process_type_function(rdram, type, ProcessType::update, !(bad.reported && bad.type == type));
        if (update.bad) {
            bad = {true, type};
        } else if (update.func != nullptr) {
            call(update.func, rdram, ctx, {p.addr()});
        }
    }
}

}  // extern "C"

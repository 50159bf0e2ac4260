/*
 * Keeps a fixed table of guest process addresses, with zero marking a free slot, and runs the
 * listed processes by type. Registration aims the slot cursor at the first free slot and creates
 * the process; an init may write its record there through the cursor, and the slot is then filled
 * from LastCreatedProcess. Lookup, removal and the flag passes walk the occupied slots and move
 * that same cursor, while the update pass walks the table without touching it.
 */
#include "game/residents/registry.h"

#include <array>

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"

namespace game {

namespace {

View<Process> process_at(uint8_t* rdram, GuestAddr p) { return View<Process>(rdram, p); }

// The cursor lives in guest memory and can hold any value, so both the range and the alignment are
// tested. With a table of four slots at 0x1000, 0x100C passes, while 0x100E (inside a slot) and
// 0x1010 (past the end) fail.
bool cursor_names_slot(GuestAddr cursor) {
    return cursor >= ResidentRegistry.addr && cursor < ResidentRegistry.at(ResidentRegistry.kCount - 1) + 4 &&
           (cursor - ResidentRegistry.addr) % 4 == 0;
}

// Visits the non-empty slots in order, pointing the cursor at each as the game does.
template <typename Visit>
void for_each_resident(uint8_t* rdram, Visit visit) {
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        // The slot is read when the walk reaches it, so a visitor may empty the slot it stands on
        // without upsetting the rest.
        const GuestAddr p = ResidentRegistry(rdram, i);
        if (p == 0) continue;
        // After the walk the cursor stays on the last occupied slot visited; empty slots do not
        // move it.
        ResidentSlotCursor(rdram) = ResidentRegistry.at(i);
        if (!visit(i, process_at(rdram, p))) return;
    }
}

// Host-side, one per slot: the bad update last reported for the slot's process, so a resident
// whose type names no translated function is reported once and not every frame. A registration
// and the emptying of the registry forget it.
struct ReportedUpdate {
    GuestAddr process = 0;
    int32_t type = 0;
    uint32_t address = 0;
    bool operator==(const ReportedUpdate&) const = default;
};
std::array<ReportedUpdate, ResidentRegistry.kCount> g_reported{};

// One report is remembered per slot, and a change of process, type or address makes it differ and
// be reported again. An address of zero selects the message for a type without a table entry.
void report_bad_update(uint32_t slot, GuestAddr process, int32_t type, uint32_t address) {
    const ReportedUpdate now{process, type, address};
    if (g_reported[slot] == now) return;
    g_reported[slot] = now;
    if (address == 0) {
        warn("resident 0x%08X: type %d has no entry in the type table; not updated (reported once)", process, type);
    } else {
        warn("resident 0x%08X: type %d names 0x%08X, which is no translated function; not updated (reported once)", process, type, address);
    }
}

}  // namespace

// Relies on the cursor still standing where registration put it. An init that looks up a resident
// before calling this moves the cursor to another occupied slot, and its record would land there.
void store_through_slot_cursor(uint8_t* rdram, GuestAddr record) {
    const GuestAddr cursor = ResidentSlotCursor(rdram);
    if (!cursor_names_slot(cursor)) {
        warn("resident 0x%08X created outside registration: the slot cursor 0x%08X names no slot", record, cursor);
        return;
    }
    store<uint32_t>(rdram, cursor, record);
}

GuestAddr find_resident(uint8_t* rdram, recomp_context* ctx, int32_t type) {
    // Goes through the guest-callable lookup, so the slot cursor moves here too; the result is 0
    // when no slot holds the type.
    return static_cast<uint32_t>(call(func_80016074, rdram, ctx, {type}));
}

void draw_in_place(uint8_t* rdram, recomp_context* ctx, GuestAddr object) {
    // The push and pop bracket both calls, so the caller's current matrix is back in place
    // afterwards.
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {object});
    call(func_800997D8, rdram, ctx, {object});
    call(MtxUtil_Pop, rdram, ctx);
}

}  // namespace game

using namespace game;

extern "C" {

void func_80015E50(uint8_t* rdram, recomp_context*) {
    // Only the table words are zeroed; the processes they named are not touched.
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) ResidentRegistry(rdram, i) = 0u;
    g_reported.fill({});
}

void func_80015E94(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    uint32_t slot = 0;
    while (slot < ResidentRegistry.kCount && ResidentRegistry(rdram, slot) != 0) ++slot;
    // A full table is refused before anything is created, so the cursor and the creation flag keep
    // their values.
    if (slot == ResidentRegistry.kCount) return set_v0(ctx, -1);
    ResidentSlotCursor(rdram) = ResidentRegistry.at(slot);
    // The flag is up just for the duration of the creation call. An init run inside it can read
    // the flag to tell a resident from an ordinary process, as the text sprite's does.
    GameStateFlags(rdram) |= kResidentCreationFlag;
    const int32_t created = call(func_80004654, rdram, ctx, {type});
    GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~kResidentCreationFlag);
    // A type without init keeps no record: LastCreatedProcess still names an older process,
    // which must not be entered under this type.
    if (created != kProcessCreated) {
        if (created == kProcessNoInit) warn("resident type %d has no init; not registered", type);
        return set_v0(ctx, -1);
    }
    // Written even if the init already stored its record through the cursor, so an init that never
    // does so is registered as well.
    ResidentRegistry(rdram, slot) = LastCreatedProcess(rdram).get();
    g_reported[slot] = {};
    set_v0(ctx, 0);
}

void func_80015FB4(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    if (type == -1) return set_v0(ctx, -1);
    // The walk goes on after a match, so duplicates of a type are all removed. The result is 0
    // even when nothing matched.
    for_each_resident(rdram, [&](uint32_t i, const View<Process>& p) {
        if (p[Process::type] == type) ResidentRegistry(rdram, i) = 0u;
        return true;
    });
    set_v0(ctx, 0);
}

void func_80016074(uint8_t* rdram, recomp_context* ctx) {
    const int32_t type = static_cast<int32_t>(a0(ctx));
    GuestAddr found = 0;
    if (type != -1) {
        for_each_resident(rdram, [&](uint32_t, const View<Process>& p) {
            if (p[Process::type] == type) found = p.addr();
            // Returning false at the first match ends the walk, so the lowest slot wins among
            // duplicates and the cursor is left on it.
            return found == 0;
        });
    }
    set_v0_u(ctx, found);
}

void func_80016138(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr p = find_resident(rdram, ctx, static_cast<int32_t>(a0(ctx)));
    if (p == 0) return set_v0(ctx, -1);
    // Three answers: -1 for no such resident, 1 for a running one, 0 for one that is registered
    // but idle.
    set_v0(ctx, (process_at(rdram, p)[Process::state] & process_state::kRunning) != 0 ? 1 : 0);
}

void func_800161E0(uint8_t* rdram, recomp_context*) {
    for_each_resident(rdram, [](uint32_t, const View<Process>& p) {
        if (p[Process::type] != kResidentTextSprite) p[Process::flags] |= process_flag::kPersistent;
        return true;
    });
}

void func_80016264(uint8_t* rdram, recomp_context* ctx) {
    for_each_resident(rdram, [&](uint32_t, const View<Process>& p) {
        const int32_t type = p[Process::type];
        if (type == kResidentTextSprite) return true;
        // Undoes the marking done by func_800161E0, with the same exception for the text sprite.
        p[Process::flags] &= ~process_flag::kPersistent;
        const bool capture = type == kResidentFrameRect || type == kResidentCaptureLayer;
        // An idle capture resident is passed over, so its block words are read only while the
        // running bit is set.
        if (capture && (p[Process::state] & process_state::kRunning) != 0) {
            const View<GfxObject> o = p[Process::object];
            for (const GuestAddr block : {o[GfxObject::buf_block(0)].get(), o[GfxObject::texture].get()}) {
                if (block != 0) call(func_800BCCE4, rdram, ctx, {block});
            }
        }
        return true;
    });
}

void func_8001635C(uint8_t* rdram, recomp_context* ctx) {
    // A plain loop is used here, so the cursor is not moved, and a slot emptied by an earlier
    // update in this pass is skipped when its turn comes.
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        const GuestAddr p = ResidentRegistry(rdram, i);
        // Registration alone does not get a process updated here: its flags must also carry
        // kResident, which its own init can set.
        if (p == 0 || (process_at(rdram, p)[Process::flags] & process_flag::kResident) == 0) continue;
        const int32_t type = process_at(rdram, p)[Process::type];
        // There are three outcomes: a bad entry is reported, a null function that is not bad is
        // passed over quietly, and any other function is called with the process address.
        const TypeFunction update = process_type_function(rdram, type, ProcessType::update, false);
        if (update.bad) {
            report_bad_update(i, p, type, update.address);
        } else if (update.func != nullptr) {
            call(update.func, rdram, ctx, {p});
        }
    }
}

}  // extern "C"

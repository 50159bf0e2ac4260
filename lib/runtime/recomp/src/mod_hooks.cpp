// Hooks at run time: one list of callbacks per hook slot, and the per-thread stack of register
// records from which a return hook reads the hooked function's result.
#include <recomp/mods.h>
#include <recomp/patches.h>

#include <n64os/error_handling.h>
#include <n64os/threads.h>

#include <algorithm>
#include <cstdio>

namespace recomp::mods {

namespace {

// run_hook is entered with a slot number, saves the registers on the current thread's stack and
// calls the slot's callbacks one after another. While they run, the get_return functions answer
// from the top of that stack, not from the live registers. The table must be sized by setup_hooks
// first, then given types and callbacks, then sorted by finish_hook_setup, which reads the types.
// The table is shared by all threads; the stacks are not.
struct HookEntry {
    uint64_t mod_index;
    recomp_func_t* callback;
};
struct HookTableEntry {
    std::vector<HookEntry> hooks;
    bool at_return = false;
};
std::vector<HookTableEntry> hook_table;

// Starts with one all-zero record so it is never empty; keeps its capacity for the thread's life.
// Each game thread has its own: a hook can wait on a message, and another thread's hooks run
// meanwhile.
struct HookContexts {
    std::vector<recomp_context> contexts = std::vector<recomp_context>(1, recomp_context{});
};
n64os::GameThreadLocal<HookContexts>& hook_context_stacks() {
    // Allocated once and never deleted, so no destructor runs at exit while a game thread may
    // still be using its stack.
    static n64os::GameThreadLocal<HookContexts>& stacks = *new n64os::GameThreadLocal<HookContexts>;
    return stacks;
}
std::vector<recomp_context>& hook_contexts() { return hook_context_stacks().get().contexts; }

// Outside a running hook this is the all-zero record. The reference is good only until the next
// push, which may move the records.
const recomp_context& top() { return hook_contexts().back(); }

gpr sign_extend_32(gpr v) { return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(v))); }

// Also serves the u32 and pointer exports, since MIPS registers hold every 32-bit value
// sign-extended: 0xFFFFFFFF becomes 0xFFFFFFFFFFFFFFFF.
void get_return_s32(uint8_t*, recomp_context* ctx) { ctx->RECOMP_REG_V0 = sign_extend_32(top().RECOMP_REG_V0); }
// Drops the upper bits before extending: 0x18000 gives 0xFFFFFFFFFFFF8000 here and 0x8000 in the
// unsigned variant.
void get_return_s16(uint8_t*, recomp_context* ctx) {
    ctx->RECOMP_REG_V0 = static_cast<gpr>(static_cast<int64_t>(static_cast<int16_t>(top().RECOMP_REG_V0)));
}
void get_return_u16(uint8_t*, recomp_context* ctx) { ctx->RECOMP_REG_V0 = top().RECOMP_REG_V0 & 0xFFFF; }
void get_return_s8(uint8_t*, recomp_context* ctx) {
    ctx->RECOMP_REG_V0 = static_cast<gpr>(static_cast<int64_t>(static_cast<int8_t>(top().RECOMP_REG_V0)));
}
void get_return_u8(uint8_t*, recomp_context* ctx) { ctx->RECOMP_REG_V0 = top().RECOMP_REG_V0 & 0xFF; }
// A 64-bit result comes in two 32-bit halves, v0 and v1, and each is sign-extended by itself.
void get_return_64(uint8_t*, recomp_context* ctx) {
    const recomp_context& t = top();
    ctx->RECOMP_REG_V0 = sign_extend_32(t.RECOMP_REG_V0);
    ctx->RECOMP_REG_V1 = sign_extend_32(t.RECOMP_REG_V1);
}
void get_return_float(uint8_t*, recomp_context* ctx) { ctx->f0.u32l = top().f0.u32l; }
// f1 is copied as well, because a double can be split over the pair f0 and f1.
void get_return_double(uint8_t*, recomp_context* ctx) {
    ctx->f0 = top().f0;
    ctx->f1 = top().f1;
}

}  // namespace

// Existing entries survive a resize, so reset_hooks has to run before a new set of hooks is
// loaded.
void setup_hooks(size_t count) { hook_table.resize(count); }

void set_hook_type(size_t slot, bool at_return) { hook_table[slot].at_return = at_return; }

void register_hook(size_t slot, size_t mod_index, GenericFunction callback) {
    hook_table[slot].hooks.push_back({mod_index, std::get<recomp_func_t*>(callback)});
}

void finish_hook_setup(const ModContext& context) {
    for (HookTableEntry& entry : hook_table) {
        // Return hooks run in reverse mod order, so hooks of several mods nest.
        const bool reversed = entry.at_return;
        // With mods at positions 0, 1 and 2, an entry slot runs 0, 1, 2 and a return slot 2, 1, 0.
        std::sort(entry.hooks.begin(), entry.hooks.end(), [&](const HookEntry& a, const HookEntry& b) {
            const size_t oa = context.get_mod_order_index(a.mod_index), ob = context.get_mod_order_index(b.mod_index);
            return reversed ? oa > ob : oa < ob;
        });
    }
}

void reset_hooks() {
    hook_table.clear();
    hook_table.shrink_to_fit();
}

size_t num_hook_slots() { return hook_table.size(); }

void run_hook(uint8_t* rdram, recomp_context* ctx, size_t slot) {
    if (slot >= hook_table.size()) {
        std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n", slot, hook_table.size());
        std::fflush(stdout);
        n64os::error_handling::message_box("Encountered an error with loaded mods: hook slot out of bounds");
        n64os::error_handling::quick_exit(__FILE__, __LINE__, "run_hook", 1);
    }
    std::vector<recomp_context>& contexts = hook_contexts();
    // A callback may reach another hooked function on this thread, which pushes its own record and
    // pops it again. That push can move the storage, so the record is looked up anew after each
    // callback instead of being held by reference.
    contexts.push_back(*ctx);
    for (const HookEntry& entry : hook_table[slot].hooks) {
        entry.callback(rdram, ctx);
        *ctx = contexts.back();
    }
    // Uncovers the record of the hook this one ran inside, if there is one.
    contexts.pop_back();
}

void register_hook_exports() {
    using overlays::register_base_export;
    register_base_export("recomphook_get_return_s32", get_return_s32);
    register_base_export("recomphook_get_return_u32", get_return_s32);
    register_base_export("recomphook_get_return_ptr", get_return_s32);
    register_base_export("recomphook_get_return_s16", get_return_s16);
    register_base_export("recomphook_get_return_u16", get_return_u16);
    register_base_export("recomphook_get_return_s8", get_return_s8);
    register_base_export("recomphook_get_return_u8", get_return_u8);
    register_base_export("recomphook_get_return_s64", get_return_64);
    register_base_export("recomphook_get_return_u64", get_return_64);
    register_base_export("recomphook_get_return_float", get_return_float);
    register_base_export("recomphook_get_return_double", get_return_double);
}

}  // namespace recomp::mods

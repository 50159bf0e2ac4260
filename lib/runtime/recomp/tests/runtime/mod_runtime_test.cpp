// Events, hooks and the return exports as mod code meets them at run time.
#include "mod_test_util.h"

#include <recomp/mods.h>
#include <recomp/patches.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace recomp::mods;

// Shared by the hook and event functions below, which have no other way to report back. The Tables
// constructor empties it, so entries from an earlier test do not count.
std::vector<std::string> calls;

// Each N gives a separate function that logs its own number with the a0 it was handed: callback<2>
// run with r4 = 5 adds "2:a0=5".
template <int N>
void callback(uint8_t*, recomp_context* ctx) {
    calls.push_back(std::to_string(N) + ":a0=" + std::to_string(ctx->r4));
    ctx->r2 = 1000 + N;  // never seen by the next callback or the raiser
    // If the registers were passed on, the next entry in the log would read a0=77.
    ctx->r4 = 77;
}

struct Tables : recomp_test::ModFolder {
    ModContext context;
    Tables() {
        prepare(context);
        // The archives have to be on disk before scan_mod_folder looks for them.
        for (const char* id : {"m0", "m1", "m2"}) recomp_test::write_zip_mod(mods / (std::string(id) + ".nrm"), recomp_test::mod_manifest(id));
        context.scan_mod_folder(mods);
        context.load_mods_config();
        calls.clear();
    }
    // The event and hook functions take no context, so their tables outlive this object and would
    // carry registrations into the next test.
    ~Tables() {
        reset_events();
        reset_hooks();
    }
    // This is the index that registrations take, and it is separate from the user's order set
    // below. An id that was not opened makes at() throw.
    size_t index(const std::string& id) const { return context.opened_mods_by_id.at(id); }
    // The folder lists mods in file-system order: fix the user's order.
    void order(const std::vector<std::string>& ids) {
        // Places are filled from the front: {"m2", "m0", "m1"} puts m2 at 0, m0 at 1 and m1 at 2.
        for (size_t i = 0; i < ids.size(); ++i) context.set_mod_index("tezo", ids[i], i);
    }
};

TEST(ModEvents, CallbacksRunInModOrderFromTheRaisersRegisters) {
    Tables t;
    t.order({"m2", "m0", "m1"});
    setup_events(2);
    register_event_callback(1, t.index("m1"), callback<1>);
    register_event_callback(1, t.index("m0"), callback<0>);
    register_event_callback(1, t.index("m2"), callback<2>);
    // Comes after the last registration and gets the context, which holds the user's order.
    // Registration went m1, m0, m2, so the expected 2, 0, 1 cannot come from that.
    finish_event_setup(t.context);
    recomp_context ctx{};
    ctx.r4 = 5;
    ctx.r2 = 9;
    recomp_trigger_event(nullptr, &ctx, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"2:a0=5", "0:a0=5", "1:a0=5"}));
    EXPECT_EQ(ctx.r4, 5u);
    EXPECT_EQ(ctx.r2, 9u);
    calls.clear();
    recomp_trigger_event(nullptr, &ctx, 0);  // no callbacks
    EXPECT_TRUE(calls.empty());
}

void inner_return_hook(uint8_t* rdram, recomp_context* ctx) {
    recomp::overlays::get_base_export("recomphook_get_return_s32")(rdram, ctx);
    calls.push_back("inner sees " + std::to_string(static_cast<int64_t>(ctx->r2)));
}

void outer_return_hook(uint8_t* rdram, recomp_context* ctx) {
    // A hooked function called from inside a hook: its own result inside, ours again after.
    recomp_context inner{};
    inner.r2 = 0x8001;
    run_hook(rdram, &inner, 2);
    // Asked after the nested run on purpose: if that run left its result in place, this would
    // report 32769 instead of -2147483648.
    recomp::overlays::get_base_export("recomphook_get_return_s32")(rdram, ctx);
    calls.push_back("outer sees " + std::to_string(static_cast<int64_t>(ctx->r2)));
}

// Return hooks run as m2, m1, m0, so outer_return_hook goes first and the nested hook logs before
// it does.
TEST(ModHooks, EntryHooksInModOrderReturnHooksReversedAndNested) {
    Tables t;
    t.order({"m0", "m1", "m2"});
    register_hook_exports();
    setup_hooks(3);
    set_hook_type(0, false);
    set_hook_type(1, true);
    set_hook_type(2, true);
    register_hook(0, t.index("m1"), callback<1>);
    register_hook(0, t.index("m0"), callback<0>);
    register_hook(1, t.index("m0"), callback<0>);
    register_hook(1, t.index("m1"), callback<1>);
    register_hook(1, t.index("m2"), outer_return_hook);
    // The test does not run hook 2 itself; outer_return_hook does.
    register_hook(2, t.index("m0"), inner_return_hook);
    finish_hook_setup(t.context);
    recomp_context ctx{};
    ctx.r4 = 3;
    run_hook(nullptr, &ctx, 0);
    ctx.r2 = 0x80000000u;
    run_hook(nullptr, &ctx, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"0:a0=3", "1:a0=3", "inner sees 32769", "outer sees -2147483648",
                                               "1:a0=3", "0:a0=3"}));
    EXPECT_EQ(ctx.r4, 3u);
}

TEST(ModHooks, ReturnExportsNarrowAndWidenTheResult) {
    register_hook_exports();
    struct Case {
        const char* name;
        uint64_t v0;
        int64_t expected;
    };
    // The s8 getter keeps the low byte of 0x8001, which is 1, while s16 gives 0x8001 - 0x10000 =
    // -32767. The u32 and ptr results are sign-extended too, as 32-bit values are in 64-bit MIPS
    // registers.
    const Case cases[] = {
        {"recomphook_get_return_s16", 0x8001, -32767}, {"recomphook_get_return_u16", 0x8001, 0x8001},
        {"recomphook_get_return_s8", 0x8001, 1},       {"recomphook_get_return_u8", 0x8001, 1},
        {"recomphook_get_return_s8", 0x80, -128},      {"recomphook_get_return_s32", 0x80000000u, INT32_MIN},
        {"recomphook_get_return_u32", 0x80000000u, INT32_MIN}, {"recomphook_get_return_ptr", 0x80001234u, -2147478988},
    };
    // Static, so the hook lambda can reach them without a capture and still be registered as a
    // plain function.
    static const Case* current = nullptr;
    static int64_t seen = 0;
    for (const Case& c : cases) {
        current = &c;
        setup_hooks(1);
        set_hook_type(0, true);
        register_hook(0, 0, [](uint8_t* rdram, recomp_context* ctx) {
            recomp::overlays::get_base_export(current->name)(rdram, ctx);
            seen = static_cast<int64_t>(ctx->r2);
        });
        recomp_context ctx{};
        ctx.r2 = c.v0;
        run_hook(nullptr, &ctx, 0);
        EXPECT_EQ(seen, c.expected) << c.name;
        reset_hooks();
    }
    // On a thread that never ran a hook, every result is 0.
    std::thread([] {
        // The 64-bit result spans r2 and r3. Both start at 5, so a zero in each must have been
        // written by the export.
        recomp_context ctx{};
        ctx.r2 = ctx.r3 = 5;
        recomp::overlays::get_base_export("recomphook_get_return_u64")(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, 0u);
        EXPECT_EQ(ctx.r3, 0u);
    }).join();
}

}  // namespace

/*
 * Drives a table of 32 process records through its clear, create, find, free and per-frame pass
 * routines. The fixture writes init and update addresses into the type table in emulated memory
 * and registers host functions at them, so creating a record or running a pass calls back into
 * code here, and the updates log their record in g_updates. The cases then compare return values,
 * flags words and that log. They share one fixture and the globals, so the loop at the end resets
 * those before a case's body runs.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/kit/log.h"
#include "game/loops/process.h"
#include "game/testing/fixture.h"

using namespace game;
using game::testing::GameTest;
using game::testing::register_function;

namespace {

// kNoFunction never gets a function registered, so a type naming it has a nonzero address that
// leads nowhere.
constexpr uint32_t kInitOk = 0x80900000, kInitRefuse = 0x80900010, kUpdateLog = 0x80900020,
                   kUpdateCreates = 0x80900030, kNoFunction = 0x80900040;
// Types of the table the test writes.
constexpr int32_t kPlain = 2, kOther = 3, kRefused = 4, kNoInit = 5, kCreator = 6, kUnknownAddress = 7;

// Addresses of the records whose update ran, in call order.
std::vector<uint32_t> g_updates;
// Read at the moment of each update_creates call, so a case can change it between passes.
int32_t g_created_type = kPlain;

void init_ok(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }
// A negative v0 refuses the record; create reports this -3 as -1.
void init_refuse(uint8_t*, recomp_context* ctx) { set_v0(ctx, -3); }
void update_log(uint8_t*, recomp_context* ctx) { g_updates.push_back(a0(ctx)); }
// Creates a record while a pass is running, on the pass's own context. a0 is read before the
// nested call is given that context.
void update_creates(uint8_t* rdram, recomp_context* ctx) {
    g_updates.push_back(a0(ctx));
    call(func_80004654, rdram, ctx, {g_created_type});
}

uint32_t slot_addr(uint32_t i) { return ProcessTable.at(i); }

class ProcessTableTest : public GameTest {
protected:
    ProcessTableTest() {
        register_function(kInitOk, init_ok);
        register_function(kInitRefuse, init_refuse);
        register_function(kUpdateLog, update_log);
        register_function(kUpdateCreates, update_creates);
        // The entries written here serve all the cases, as none of them rewrites the type table.
        type(kPlain, kInitOk, kUpdateLog);
        type(kOther, kInitOk, kUpdateLog);
        type(kRefused, kInitRefuse, kUpdateLog);
        type(kNoInit, 0, kUpdateLog);
        type(kCreator, kInitOk, kUpdateCreates);
        type(kUnknownAddress, kNoFunction, kNoFunction);
        run(func_800044BC);
        g_updates.clear();
        g_created_type = kPlain;
    }
    // An entry is 8 bytes, init address first: type 3 has its init at +24 and its update at +28.
    void type(int32_t t, uint32_t init, uint32_t update) {
        poke<uint32_t>(ProcessTypeTable + 8 * t, init);
        poke<uint32_t>(ProcessTypeTable + 8 * t + 4, update);
    }
    // Bits as the cases use them: 0x1 active, 0x2 persistent, 0x4 pending free, 0x8 resident. A
    // word of 0 is a free slot.
    uint32_t flags(uint32_t i) { return peek<uint32_t>(slot_addr(i) + 0x1A0); }
    void set_flags(uint32_t i, uint32_t f) { poke<uint32_t>(slot_addr(i) + 0x1A0, f); }
    int32_t create(int32_t t) { return run(func_80004654, {t}); }
    void pass() { run(func_80002824); }
};

struct Case {
    const char* name;
    std::function<void()> body;
};

TEST_F(ProcessTableTest, SlotsPassesCreationAndRefusals) {
    const std::vector<Case> cases = {
        {"a full table refuses, also with a slot pending its free, until a pass frees it",
         [&t = *this] {
             // ASSERT_EQ returns from the lambda alone, so a failed fill ends this case and the
             // later ones still run.
             for (int i = 0; i < 32; ++i) ASSERT_EQ(t.create(kPlain), 0);
             EXPECT_EQ(t.peek<uint32_t>(LastCreatedProcess.addr), slot_addr(31));
             EXPECT_EQ(t.create(kPlain), -1);
             // 0x5 is active plus pending, which still occupies the slot. The pass zeroes it
             // without an update, hence 32 - 1 = 31 logged calls.
             t.set_flags(5, 0x5);
             EXPECT_EQ(t.create(kPlain), -1);
             t.pass();
             EXPECT_EQ(t.flags(5), 0u);
             EXPECT_EQ(std::count(g_updates.begin(), g_updates.end(), slot_addr(5)), 0);
             EXPECT_EQ(g_updates.size(), 31u);
             EXPECT_EQ(t.create(kOther), 0);
             EXPECT_EQ(t.peek<int32_t>(slot_addr(5) + 0x1A4), kOther);
         }},
        {"find answers the lowest active record of the type, pending ones included",
         [&t = *this] {
             t.create(kPlain);
             t.create(kOther);
             t.create(kOther);
             EXPECT_EQ(t.run(func_800045AC, {kOther}), static_cast<int32_t>(slot_addr(1)));
             t.set_flags(1, 0x5);
             EXPECT_EQ(t.run(func_800045AC, {kOther}), static_cast<int32_t>(slot_addr(1)));
             // Without the active bit slot 1 no longer matches, though its type word still says
             // kOther.
             t.set_flags(1, 0x4);
             EXPECT_EQ(t.run(func_800045AC, {kOther}), static_cast<int32_t>(slot_addr(2)));
             EXPECT_EQ(t.run(func_800045AC, {kNoInit}), 0);
         }},
        {"a record made by an update in a higher slot runs in the same pass, in a lower one from the next",
         [&t = *this] {
             t.create(kCreator);  // slot 0, creates into slot 1
             t.pass();
             EXPECT_EQ(g_updates, (std::vector<uint32_t>{slot_addr(0), slot_addr(1)}));
             t.run(func_800044BC);
             g_updates.clear();
             t.create(kPlain);
             t.create(kCreator);  // slot 1
             // Slot 0 becomes the lowest free slot, behind the creator in slot 1, so the pass has
             // already gone by when the new record lands there.
             t.set_flags(0, 0);
             g_created_type = kOther;  // lands in slot 0
             t.pass();
             EXPECT_EQ(g_updates, (std::vector<uint32_t>{slot_addr(1)}));
             g_updates.clear();
             // Creating a kNoInit type leaves no record, so this pass logs just the two that
             // exist.
             g_created_type = kNoInit;
             t.pass();
             EXPECT_EQ(g_updates, (std::vector<uint32_t>{slot_addr(0), slot_addr(1)}));
         }},
        {"free non-persistent keeps exactly the persistent records",
         [&t = *this] {
             // Bit 0x2 alone decides: 0x9 is freed although resident, 0x7 stays although pending,
             // and 0x2 stays without being active.
             const uint32_t f[] = {0x1, 0x3, 0x5, 0x9, 0x2, 0xB, 0x7};
             for (uint32_t i = 0; i < 7; ++i) t.set_flags(i, f[i]);
             t.run(func_80004510);
             const uint32_t kept[] = {0, 0x3, 0, 0, 0x2, 0xB, 0x7};
             for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(t.flags(i), kept[i]) << i;
         }},
        {"resident records are skipped by the pass, pending ones freed without an update",
         [&t = *this] {
             t.create(kPlain);
             t.create(kPlain);
             t.set_flags(0, 0x9);
             t.set_flags(1, 0x5);
             t.pass();
             EXPECT_TRUE(g_updates.empty());
             EXPECT_EQ(t.flags(0), 0x9u);
             EXPECT_EQ(t.flags(1), 0u);
         }},
        {"a refused init answers -1, leaves the slot free and LastCreatedProcess alone",
         [&t = *this] {
             t.create(kPlain);
             EXPECT_EQ(t.create(kRefused), -1);
             EXPECT_EQ(t.flags(1), 0u);
             EXPECT_EQ(t.peek<uint32_t>(LastCreatedProcess.addr), slot_addr(0));
             // A type with no init answers 1 instead of -1, but likewise leaves no record.
             EXPECT_EQ(t.create(kNoInit), 1);
             EXPECT_EQ(t.flags(1), 0u);
             EXPECT_EQ(t.peek<uint32_t>(LastCreatedProcess.addr), slot_addr(0));
         }},
        {"types the table cannot answer for are refused with a warning",
         [&t = *this] {
             // -1 lies before the table, 0x4000000 would index 0x20000000 bytes past its start,
             // and kUnknownAddress has an entry with no function behind it.
             for (int32_t bad : {-1, 0x4000000, kUnknownAddress}) {
                 const unsigned long before = warning_count();
                 EXPECT_EQ(t.create(bad), -1) << bad;
                 EXPECT_GT(warning_count(), before) << bad;
                 EXPECT_EQ(t.flags(0), 0u) << bad;
             }
             t.create(kPlain);
             // Bad types are poked in after creation because create would refuse them. Slots 0 and
             // 1 then cost one warning each, while slot 2 still updates.
             t.poke<int32_t>(slot_addr(0) + 0x1A4, -7);
             t.create(kPlain);
             t.poke<int32_t>(slot_addr(1) + 0x1A4, kUnknownAddress);
             t.create(kPlain);
             unsigned long before = warning_count();
             t.pass();
             EXPECT_EQ(g_updates, (std::vector<uint32_t>{slot_addr(2)}));
             EXPECT_EQ(warning_count(), before + 2);
             // Reported once per record, not every frame; another bad type is reported again.
             for (int frame = 0; frame < 100; ++frame) t.pass();
             EXPECT_EQ(warning_count(), before + 2);
             // One update of slot 2 from the first pass plus 100 from the loop.
             EXPECT_EQ(g_updates.size(), 101u);
             t.poke<int32_t>(slot_addr(0) + 0x1A4, -8);
             before = warning_count();
             t.pass();
             EXPECT_EQ(warning_count(), before + 1);
         }},
        {"clear zeroes every flags word and nothing else",
         [&t = *this] {
             for (uint32_t i = 0; i < 32; ++i) {
                 t.set_flags(i, 0xF);
                 // A marker outside the flags word, which a clear of whole records would wipe.
                 t.poke<uint32_t>(slot_addr(i) + 0x1A8, 0x1234);
             }
             t.run(func_800044BC);
             for (uint32_t i = 0; i < 32; ++i) {
                 EXPECT_EQ(t.flags(i), 0u);
                 EXPECT_EQ(t.peek<uint32_t>(slot_addr(i) + 0x1A8), 0x1234u);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(func_800044BC);
        poke<uint32_t>(LastCreatedProcess.addr, 0);
        g_updates.clear();
        g_created_type = kPlain;
        c.body();
    }
}

}  // namespace

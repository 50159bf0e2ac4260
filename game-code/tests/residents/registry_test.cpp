#include <vector>

#include "game/kit/log.h"
#include "game/residents/capture_layer.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/screen_capture.h"
#include "game/residents/text_sprites.h"
#include "residents/resident_fixture.h"

using namespace game;
using resident_test::ResidentTest;

namespace {

constexpr uint32_t kLogUpdate = 0x80901000, kPlainInit = 0x80901010, kUntranslated = 0x80901020;
constexpr int32_t kLoggedType = 30, kNoInitType = 31, kPlainType = 32, kUntranslatedType = 33;

std::vector<uint32_t> g_updated;

void log_update(uint8_t*, recomp_context* ctx) { g_updated.push_back(a0(ctx)); }
void plain_init(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }
// A resident of the test's own: marked for the resident pass and stored through the cursor.
void logged_init(uint8_t* rdram, recomp_context* ctx) {
    View<Process>(rdram, a0(ctx))[Process::flags] |= process_flag::kResident;
    store_through_slot_cursor(rdram, a0(ctx));
    set_v0(ctx, 0);
}

class RegistryTest : public ResidentTest {
protected:
    RegistryTest() {
        game::testing::register_function(kLogUpdate, log_update);
        game::testing::register_function(kPlainInit, plain_init);
        game::testing::register_function(kPlainInit + 4, logged_init);
        type(kLoggedType, kPlainInit + 4, kLogUpdate);
        type(kNoInitType, 0, kLogUpdate);
        type(kPlainType, kPlainInit, kLogUpdate);
        type(kUntranslatedType, kPlainInit + 4, kUntranslated);
        g_updated.clear();
    }
    void type(int32_t t, uint32_t init, uint32_t update) {
        poke<uint32_t>(ProcessTypeTable + 8 * t, init);
        poke<uint32_t>(ProcessTypeTable + 8 * t + 4, update);
    }
    bool creation_flag() { return (GameStateFlags(rdram) & kResidentCreationFlag) != 0; }
};

TEST_F(RegistryTest, RegistrationTakesTheFirstEmptySlotAndLeavesTheFlagClear) {
    register_effects();
    const int32_t types[] = {15, 14, 13, 12, 11};
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_NE(slot(i), 0u);
        EXPECT_EQ(process(slot(i))[Process::type], types[i]);
        EXPECT_EQ(process(slot(i))[Process::flags], process_flag::kActive | process_flag::kResident) << i;
        EXPECT_EQ(resident(types[i]), slot(i));
    }
    EXPECT_FALSE(creation_flag());
    // With slot 1 emptied, the next registration fills it; the text sprite saw the flag set
    // while it was created (it became the resident one) and the flag is clear again after.
    ResidentRegistry(rdram, 1) = 0u;
    ASSERT_EQ(run(func_80015E94, {1}), 0);
    EXPECT_FALSE(creation_flag());
    ASSERT_NE(slot(1), 0u);
    EXPECT_EQ(process(slot(1))[Process::type], 1);
    EXPECT_EQ(state(slot(1)), process_state::kRunning);
    EXPECT_EQ(View<GfxObject>(rdram, slot(1))[GfxObject::size_w], kResidentTextWidth);
    EXPECT_EQ(ResidentSlotCursor(rdram), ResidentRegistry.at(1));
    // Registration fills slots 5 to 7, then refuses with the registry unchanged.
    for (int32_t t : {kPlainType, kPlainType, kPlainType}) EXPECT_EQ(run(func_80015E94, {t}), 0);
    std::vector<uint32_t> before;
    for (uint32_t i = 0; i < 8; ++i) before.push_back(slot(i));
    EXPECT_EQ(run(func_80015E94, {kPlainType}), -1);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(slot(i), before[i]) << i;
    EXPECT_FALSE(creation_flag());
}

TEST_F(RegistryTest, RefusedRegistrationsClearTheCreationFlag) {
    // All 32 processes in use: creation fails and so does the registration.
    for (uint32_t i = 0; i < kProcessCount; ++i) ASSERT_EQ(run(func_80004654, {kPlainType}), 0);
    GameStateFlags(rdram) = 0x0008;
    EXPECT_EQ(run(func_80015E94, {15}), -1);
    EXPECT_EQ(GameStateFlags(rdram), 0x0008);
    EXPECT_EQ(slot(0), 0u);
    GameStateFlags(rdram) = static_cast<int16_t>(0x0008 | kResidentCreationFlag);
    EXPECT_EQ(run(func_80015E94, {15}), -1);
    EXPECT_EQ(GameStateFlags(rdram), 0x0008);
}

// A type without init keeps no record; the slot must not name the process created before it.
TEST_F(RegistryTest, ATypeWithoutInitIsNotRegisteredUnderAnOlderProcess) {
    ASSERT_EQ(run(func_80004654, {kPlainType}), 0);
    const uint32_t older = LastCreatedProcess(rdram);
    ASSERT_NE(older, 0u);
    const unsigned long warnings = warning_count();
    EXPECT_EQ(run(func_80015E94, {kNoInitType}), -1);
    EXPECT_EQ(slot(0), 0u);
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(resident(kPlainType), 0u);
}

TEST_F(RegistryTest, ATypeRegisteredTwiceIsFoundInTheLowerSlotAndUnregisteredFromBoth) {
    ASSERT_EQ(run(func_80015E94, {15}), 0);
    ASSERT_EQ(run(func_80015E94, {15}), 0);
    const uint32_t low = slot(0), high = slot(1);
    ASSERT_NE(low, high);
    EXPECT_EQ(resident(15), low);
    EXPECT_EQ(ResidentSlotCursor(rdram), ResidentRegistry.at(0));
    // Arming and the busy query reach the lower one only.
    const uint32_t request = 0x80300000;
    poke<float>(request, 16.0f);
    EXPECT_EQ(run(func_80016620, {request}), 0);
    EXPECT_EQ(state(low) & process_state::kRunning, process_state::kRunning);
    EXPECT_EQ(state(high), process_state::kNeverArmed);
    process(low)[Process::state] = 0u;
    process(high)[Process::state] = process_state::kRunning;
    EXPECT_EQ(run(func_80016138, {15}), 0);
    EXPECT_EQ(run(func_80015FB4, {15}), 0);
    EXPECT_EQ(slot(0), 0u);
    EXPECT_EQ(slot(1), 0u);
    EXPECT_EQ(resident(15), 0u);
    // The records stay in the process table.
    EXPECT_NE(process(low)[Process::flags] & process_flag::kActive, 0u);
    // Type -1 is refused by both calls without moving the cursor.
    ResidentSlotCursor(rdram) = 0x12345678u;
    EXPECT_EQ(run(func_80015FB4, {-1}), -1);
    EXPECT_EQ(run(func_80016074, {-1}), 0);
    EXPECT_EQ(ResidentSlotCursor(rdram), 0x12345678u);
}

TEST_F(RegistryTest, LookupWithoutMatchLeavesTheCursorOnTheLastUsedSlot) {
    register_effects();
    ResidentRegistry(rdram, 6) = slot(0);
    EXPECT_EQ(resident(kPlainType), 0u);
    EXPECT_EQ(ResidentSlotCursor(rdram), ResidentRegistry.at(6));
}

TEST_F(RegistryTest, BusyQuery) {
    register_effects();
    const uint32_t fade = resident(15);
    struct Row {
        const char* what;
        int32_t type;
        uint32_t state;
        int32_t want;
    };
    for (const Row& r : {Row{"not registered", 13 + 100, 0, -1}, Row{"never-armed fade", 15, process_state::kNeverArmed, 0},
                         Row{"idle", 15, 0, 0}, Row{"finished only", 15, process_state::kExitFinished, 0},
                         Row{"busy", 15, process_state::kRunning, 1}, Row{"busy and held", 15, process_state::kRunning | process_state::kHold, 1}}) {
        SCOPED_TRACE(r.what);
        process(fade)[Process::state] = r.state;
        EXPECT_EQ(run(func_80016138, {r.type}), r.want);
    }
}

TEST_F(RegistryTest, ThePassRunsResidentsInSlotOrderAndSkipsTheOthers) {
    ASSERT_EQ(run(func_80015E94, {kLoggedType}), 0);  // slot 0
    ASSERT_EQ(run(func_80015E94, {kPlainType}), 0);   // slot 1: no resident flag
    ASSERT_EQ(run(func_80015E94, {kLoggedType}), 0);  // slot 2
    ASSERT_EQ(run(func_80015E94, {1}), 0);            // slot 3: the text sprite, never in the pass
    ResidentRegistry(rdram, 4) = 0u;
    run(func_8001635C);
    EXPECT_EQ(g_updated, (std::vector<uint32_t>{slot(0), slot(2)}));
    // An update word of 0 is skipped; one that names no translated function is skipped with a
    // warning.
    g_updated.clear();
    type(kLoggedType, kPlainInit + 4, 0);
    run(func_8001635C);
    EXPECT_TRUE(g_updated.empty());
    ASSERT_EQ(run(func_80015E94, {kUntranslatedType}), 0);
    const unsigned long warnings = warning_count();
    run(func_8001635C);
    EXPECT_EQ(warning_count(), warnings + 1);
}

// An update that names no translated function is reported once per process and address, not
// once a frame: a running game would flood its log.
TEST_F(RegistryTest, AnUntranslatedUpdateIsReportedOnce) {
    ASSERT_EQ(run(func_80015E94, {kUntranslatedType}), 0);
    const uint32_t first = slot(0);
    struct Row {
        const char* what;
        uint32_t update;  // what the type's entry names
        bool register_again;
        int32_t process_type;
        unsigned long want_warnings;
    };
    for (const Row& r : {Row{"100 passes", kUntranslated, false, kUntranslatedType, 1},
                         Row{"the same process and address again", kUntranslated, false, kUntranslatedType, 0},
                         Row{"another untranslated address", kUntranslated + 4, false, kUntranslatedType, 1},
                         Row{"a new registration in the slot", kUntranslated + 4, true, kUntranslatedType, 1},
                         Row{"a type word with no entry in the table", kUntranslated + 4, false, -2, 1}}) {
        SCOPED_TRACE(r.what);
        type(kUntranslatedType, kPlainInit + 4, r.update);
        if (r.register_again) {
            ResidentRegistry(rdram, 0) = 0u;
            ASSERT_EQ(run(func_80015E94, {kUntranslatedType}), 0);
        }
        process(slot(0))[Process::type] = r.process_type;
        const unsigned long warnings = warning_count();
        for (int pass = 0; pass < 100; ++pass) run(func_8001635C);
        EXPECT_EQ(warning_count(), warnings + r.want_warnings);
    }
    EXPECT_NE(slot(0), first);
    EXPECT_TRUE(g_updated.empty());
}

// Effect inits store themselves through the cursor; one created outside registration, with a
// cursor that names no slot, is refused with a warning instead of a store anywhere.
TEST_F(RegistryTest, AnEffectCreatedOutsideRegistrationStoresNothing) {
    ResidentSlotCursor(rdram) = 0u;
    const unsigned long warnings = warning_count();
    ASSERT_EQ(run(func_80004654, {15}), 0);
    EXPECT_GT(warning_count(), warnings);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(slot(i), 0u);
    EXPECT_EQ(resident(15), 0u);
}

}  // namespace

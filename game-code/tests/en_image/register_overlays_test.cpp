// The English image's section table as the runtime's lookup serves it: a program linked with
// game_en and the runtime, as tezo-en is.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/en/section_table.h"
#include "game/system/functions.h"
#include "game/system/image_registration.h"
#include "recomp/overlays.h"

namespace {

using namespace recomp::overlays;

#define GAME_FN(addr, name) {addr, name},
constexpr game::GameFunction kListed[] = {GAME_FUNCTION_LIST(GAME_FN)};
#undef GAME_FN

class EnglishImageTable : public ::testing::Test {
protected:
    // Each section is loaded at its own ram_addr, so a function is found at ram_addr plus its
    // offset. The loop position doubles as the section number, which holds because the sections
    // are numbered 0 and 1 in table order.
    void SetUp() override {
        game::register_image();
        init_overlays();
        const auto sections = get_code_sections();
        for (size_t p = 0; p < sections.size(); ++p) load_overlay(p, static_cast<int32_t>(sections[p].ram_addr));
    }
};

TEST_F(EnglishImageTable, TwoSectionsNumberedZeroAndOne) {
    const auto sections = get_code_sections();
    ASSERT_EQ(sections.size(), 2u);
    // The sections join without a gap in ROM and in RAM: 0x1000 + 0x50 is 0x1050, and 0x80000400 +
    // 0x50 is 0x80000450. Section 1 ends at 0x80000450 + 0xF1490 = 0x800F18E0.
    const struct {
        uint32_t rom, ram, size;
        uint64_t index;
    } expected[] = {{0x1000, 0x80000400, 0x50, 0}, {0x1050, 0x80000450, 0xF1490, 1}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sections[i].rom_addr, expected[i].rom) << i;
        EXPECT_EQ(sections[i].ram_addr, expected[i].ram) << i;
        EXPECT_EQ(sections[i].size, expected[i].size) << i;
        EXPECT_EQ(sections[i].index, expected[i].index) << i;
        EXPECT_EQ(sections[i].num_relocs, 0u) << i;
        EXPECT_EQ(get_section_ram_addr(static_cast<uint16_t>(expected[i].index)), static_cast<int32_t>(expected[i].ram)) << i;
    }
    EXPECT_EQ(get_section_address_count(), 2u);
    // The entry alone in section 0, with its MIPS size; the rest in ascending offset order.
    ASSERT_EQ(sections[0].num_funcs, 1u);
    EXPECT_EQ(sections[0].funcs[0].offset, 0u);
    EXPECT_EQ(sections[0].funcs[0].size, 0x50u);
    EXPECT_EQ(sections[0].funcs[0].func, &recomp_entrypoint);
    EXPECT_TRUE(std::is_sorted(sections[1].funcs, sections[1].funcs + sections[1].num_funcs,
                               [](const FuncEntry& a, const FuncEntry& b) { return a.offset < b.offset; }));
    // A listed function missing from both sections, or a section entry that is not in the list,
    // breaks this sum.
    EXPECT_EQ(sections[0].num_funcs + sections[1].num_funcs, std::size(kListed));
}

TEST_F(EnglishImageTable, EveryListedFunctionByItsAddress) {
    EXPECT_EQ(find_function(static_cast<int32_t>(0x80000400u)), &recomp_entrypoint);
    // Addresses from 0x80000000 up turn negative in the cast, which is the sign-extended form of a
    // MIPS address.
    for (const game::GameFunction& f : kListed) EXPECT_EQ(find_function(static_cast<int32_t>(f.vram)), f.func) << std::hex << f.vram;
    // The English variants at their twins' addresses.
    EXPECT_EQ(find_function(static_cast<int32_t>(0x80094230u)), &func_80094230);
    EXPECT_EQ(find_function(static_cast<int32_t>(0x8008BE0Cu)), &func_8008BE0C);
    EXPECT_EQ(get_func_by_section_index_function_offset(1, 0x8008C0D8u - 0x80000450u), &func_8008C0D8);
}

TEST_F(EnglishImageTable, TheOddOneByteAddressesAreNotThere) {
    // These addresses lie inside section 1's range, so null here means that no entry has that
    // offset, not that the address is outside the sections.
    for (uint32_t a : {0x800ECBF5u, 0x800ECC59u, 0x800ECC65u, 0x800ECD25u})
        EXPECT_EQ(find_function(static_cast<int32_t>(a)), nullptr) << std::hex << a;
}

TEST_F(EnglishImageTable, LookingUpAnAddressWithoutAFunctionEndsTheProgram) {
    // EXPECT_EXIT runs the lookup in a child process, so its exit does not end the other tests;
    // the message is matched against the child's stderr.
    EXPECT_EXIT(get_function(static_cast<int32_t>(0x800ECBF5u)), ::testing::ExitedWithCode(1), "Failed to find function at 0x800ECBF5");
}

}  // namespace

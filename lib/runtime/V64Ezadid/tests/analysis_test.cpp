// Finding jump tables: the patterns that record one, the ones that do not, and the faults.
#include <gtest/gtest.h>

#include <v64ezadid/analysis.h>

namespace {

struct AnalysisCase {
    const char* what;
    std::vector<uint32_t> code;  // at 0x80000000, padded with nops to 10 words
    bool ok;
    uint32_t table_vram;  // 0: no table expected
    size_t entries;
    const char* message;  // on stderr or stdout
};

TEST(JumpTableAnalysis, FindsTablesThroughTheirPatterns) {
    constexpr uint32_t lui_t0 = 0x3C088000, addu_t0 = 0x01094021, lw_t0 = 0x8D080040, jr_t0 = 0x01000008;
    const AnalysisCase cases[] = {
        {"lui, addu, lw, jr", {lui_t0, addu_t0, lw_t0, jr_t0}, true, 0x80000040, 2, ""},
        {"lui, addiu, addu, lw 0", {lui_t0, 0x25080040, addu_t0, 0x8D080000, jr_t0}, true, 0x80000040, 2, ""},
        {"addiu and a lw offset", {lui_t0, 0x25080040, addu_t0, 0x8D080004, jr_t0}, true, 0, 0, ""},
        {"spilled and reloaded", {lui_t0, addu_t0, lw_t0, 0xAFA80010, 0x8FA90010, 0x01200008}, true, 0x80000040, 2, ""},
        {"addu with zero hands the state on", {lui_t0, addu_t0, lw_t0, 0x01005021, 0x01400008}, true, 0x80000040, 2, ""},
        {"jr ra", {0x3C1F8000, 0x03E9F821, 0x8FFF0040, 0x03E00008}, true, 0, 0, ""},
        {"misaligned spill", {0xAFA80012}, false, 0, 0, "Invalid alignment on offset for sw to stack: 18\n"},
        {"negative spill", {0xAFA8FFF8}, false, 0, 0, "Negative offset for sw to stack: -8\n"},
        {"misaligned reload", {0x8FA90006}, false, 0, 0, "Invalid alignment on offset for lw from stack: 6\n"},
        {"two jumps through one table",
         {lui_t0, addu_t0, lw_t0, jr_t0, 0, 0x3C0A8000, 0x01495021, 0x8D4A0040, 0x01400008},
         false, 0, 0, "Failed to determine size of jump table at 0x80000040 for instruction at 0x8000000C\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V64Ezadid::Context context;
        context.sections.resize(1);
        context.sections[0].ram_addr = 0x80000000;
        V64Ezadid::Function function;
        function.vram = 0x80000000;
        std::vector<uint32_t> code = c.code;
        code.resize(10, 0);
        std::vector<uint32_t> image = code;
        image.resize(0x40 / 4, 0);
        image.insert(image.end(), {0x80000004, 0x80000008, 0x90000000});
        for (uint32_t w : image) {
            for (int shift = 24; shift >= 0; shift -= 8) context.rom.push_back(uint8_t(w >> shift));
        }
        std::vector<mipsdec::Instruction> instructions;
        for (size_t i = 0; i < code.size(); i++) {
            function.words.push_back(__builtin_bswap32(code[i]));
            instructions.emplace_back(code[i], 0x80000000 + 4 * uint32_t(i));
        }
        V64Ezadid::FunctionStats stats;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool ok = V64Ezadid::analyze_function(context, function, instructions, stats);
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(printed, c.message);
        if (!c.ok) continue;
        if (c.table_vram == 0) {
            EXPECT_TRUE(stats.jump_tables.empty());
            continue;
        }
        ASSERT_EQ(stats.jump_tables.size(), 1u);
        const auto& table = stats.jump_tables[0];
        EXPECT_EQ(table.vram, c.table_vram);
        EXPECT_EQ(table.addend_reg, 9u);
        EXPECT_EQ(table.entries.size(), c.entries);
        EXPECT_EQ(table.rom, 0x40u);
    }
}

}  // namespace

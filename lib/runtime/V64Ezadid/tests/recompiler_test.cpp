// What the driver and instruction translation ask of a back end, as golden traces of a
// recording generator, and the ways a function is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include <v64ezadid/recompiler.h>

#include "recording_generator.h"

namespace {

using V64Ezadid::Context;

uint32_t image_order(uint32_t v) { return __builtin_bswap32(v); }

// One relocatable section at `base` holding `words` (instruction values) from its start.
struct ModBuilder {
    Context context;
    uint32_t base;

    ModBuilder(uint32_t base, const std::vector<uint32_t>& words) : base(base) {
        V64Ezadid::live_recompiler_init();
        V64Ezadid::Section section;
        section.ram_addr = base;
        section.size = uint32_t(words.size() * 4);
        section.relocatable = true;
        section.executable = true;
        context.sections.push_back(section);
        for (uint32_t w : words) {
            for (int shift = 24; shift >= 0; shift -= 8) context.rom.push_back(uint8_t(w >> shift));
        }
    }
    size_t function(const std::string& name, uint32_t vram, size_t count) {
        V64Ezadid::Function f;
        f.vram = vram;
        f.rom = vram - base;
        f.name = name;
        for (size_t i = 0; i < count; i++) {
            const uint8_t* p = &context.rom[f.rom + 4 * i];
            f.words.push_back(image_order((uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]));
        }
        context.functions_by_vram[vram].push_back(context.functions.size());
        context.functions.push_back(std::move(f));
        return context.functions.size() - 1;
    }
    void reloc(uint32_t address, uint8_t type, uint16_t section, uint32_t offset, bool reference = false) {
        context.sections[0].relocs.push_back({address, offset, 0, section, type, reference});
    }
};

std::vector<std::string> trace(const Context& context, size_t index, bool expect_success = true,
                               std::span<std::vector<uint32_t>> statics = {}) {
    RecordingGenerator generator;
    std::ostringstream text;
    EXPECT_EQ(V64Ezadid::recompile_function_custom(generator, context, index, text, statics, true), expect_success);
    return generator.lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// Words of the image the traces below translate, by address from 0x80000000.
std::vector<uint32_t> test_image() {
    std::vector<uint32_t> words(0x600 / 4, 0);
    auto at = [&](uint32_t address, std::initializer_list<uint32_t> code) {
        size_t i = (address - 0x80000000u) / 4;
        for (uint32_t w : code) words[i++] = w;
    };
    // The driver's example: a call with its delay slot, a likely branch with its delay slot.
    at(0x80000000, {0x0C000040, 0x27BDFFF8, 0x50850001, 0xAFA40000, 0x00851021, 0x03E00008, 0});
    at(0x80000100, {0x03E00008, 0});
    // A likely branch in the delay slot of a likely branch.
    at(0x80000200, {0x50850003, 0x54C70003, 0x24420001, 0x24420002, 0x24420004, 0x03E00008, 0});
    // Branches to the function's start and below it.
    at(0x80000300, {0x24020000, 0x1480FFFE, 0x2484FFFF, 0x10A0FFFA, 0, 0x03E00008, 0});
    // A jump table: sll, lui, addu, lw, jr; three cases; the table after the code.
    at(0x80000400, {0x00044880, 0x3C088000, 0x01094021, 0x8D080440, 0x01000008, 0,
                    0x24020001, 0x03E00008, 0, 0x24020002, 0x03E00008, 0, 0x24020003, 0x03E00008, 0});
    at(0x80000440, {0x80000418, 0x80000424, 0x80000430, 0});
    // lui and addiu of one address.
    at(0x80000500, {0x3C040000, 0x24840000, 0x03E00008, 0});
    return words;
}

TEST(RecompilerTraces, CallAndLikelyBranchWithTheirDelaySlots) {
    ModBuilder mod(0x80000000, test_image());
    mod.function("example", 0x80000000, 7);
    mod.function("callee", 0x80000100, 2);
    EXPECT_EQ(joined(trace(mod.context, 0)),
              "start example 0\n"
              "comment 0x80000000: jal 0x80000100\n"
              "comment 0x80000004: addiu $sp, $sp, -8\n"
              "binary 0 d31 s29 t29 i0xFFF8\n"
              "call 1\n"
              "goto after_0\n"
              "comment 0x80000004: addiu $sp, $sp, -8\n"
              "binary 0 d31 s29 t29 i0xFFF8\n"
              "label after_0\n"
              "comment 0x80000008: beql $a0, $a1, L_80000010\n"
              "branch 22 likely d0 s4 t5 i0x0001\n"
              "comment 0x8000000C: sw $a0, 0($sp)\n"
              "store 3 d0 s29 t4 i0x0000\n"
              "goto L_80000010\n"
              "branch_close\n"
              "goto skip_0\n"
              "comment 0x8000000C: sw $a0, 0($sp)\n"
              "store 3 d0 s29 t4 i0x0000\n"
              "label skip_0\n"
              "label L_80000010\n"
              "comment 0x80000010: addu $v0, $a0, $a1\n"
              "binary 0 d2 s4 t5 i0x1021\n"
              "comment 0x80000014: jr $ra\n"
              "comment 0x80000018: nop\n"
              "return\n"
              "comment 0x80000018: nop\n"
              "end\n");
}

TEST(RecompilerTraces, LikelyBranchInALikelyDelaySlot) {
    ModBuilder mod(0x80000000, test_image());
    mod.function("likely", 0x80000200, 7);
    EXPECT_EQ(joined(trace(mod.context, 0)),
              "start likely 0\n"
              "comment 0x80000200: beql $a0, $a1, L_80000210\n"
              "branch 22 likely d0 s4 t5 i0x0003\n"
              "comment 0x80000204: bnel $a2, $a3, L_80000214\n"
              "branch 23 likely d0 s6 t7 i0x0003\n"
              "comment 0x80000208: addiu $v0, $v0, 1\n"
              "binary 0 d0 s2 t2 i0x0001\n"
              "goto L_80000214\n"
              "branch_close\n"
              "goto L_80000210\n"
              "branch_close\n"
              "goto skip_0\n"
              "comment 0x80000204: bnel $a2, $a3, L_80000214\n"
              "branch 23 likely d0 s6 t7 i0x0003\n"
              "comment 0x80000208: addiu $v0, $v0, 1\n"
              "binary 0 d0 s2 t2 i0x0001\n"
              "goto L_80000214\n"
              "branch_close\n"
              "label skip_0\n"
              "goto skip_1\n"
              "comment 0x80000208: addiu $v0, $v0, 1\n"
              "binary 0 d0 s2 t2 i0x0001\n"
              "label skip_1\n"
              "comment 0x8000020C: addiu $v0, $v0, 2\n"
              "binary 0 d0 s2 t2 i0x0002\n"
              "label L_80000210\n"
              "comment 0x80000210: addiu $v0, $v0, 4\n"
              "binary 0 d0 s2 t2 i0x0004\n"
              "label L_80000214\n"
              "comment 0x80000214: jr $ra\n"
              "comment 0x80000218: nop\n"
              "return\n"
              "comment 0x80000218: nop\n"
              "end\n");
}

// The label below the start is never placed, so the back end refuses the function as it does
// for a target past the end; the start's own label comes first.
TEST(RecompilerTraces, ABranchBelowTheStartGetsNoLabel) {
    ModBuilder mod(0x80000000, test_image());
    mod.function("loop", 0x80000300, 7);
    testing::internal::CaptureStderr();
    const std::string got = joined(trace(mod.context, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Warn] Function loop is branching outside of the function (to 0x800002F8)\n");
    EXPECT_EQ(got,
              "start loop 0\n"
              "label L_80000300\n"
              "comment 0x80000300: addiu $v0, $zero, 0\n"
              "binary 0 d0 s0 t2 i0x0000\n"
              "comment 0x80000304: bne $a0, $zero, L_80000300\n"
              "branch 23 d31 s4 t0 i0xFFFE\n"
              "comment 0x80000308: addiu $a0, $a0, -1\n"
              "binary 0 d31 s4 t4 i0xFFFF\n"
              "goto L_80000300\n"
              "branch_close\n"
              "comment 0x80000308: addiu $a0, $a0, -1\n"
              "binary 0 d31 s4 t4 i0xFFFF\n"
              "comment 0x8000030C: beq $a1, $zero, L_800002F8\n"
              "branch 22 d31 s5 t0 i0xFFFA\n"
              "comment 0x80000310: nop\n"
              "goto L_800002F8\n"
              "branch_close\n"
              "comment 0x80000310: nop\n"
              "comment 0x80000314: jr $ra\n"
              "comment 0x80000318: nop\n"
              "return\n"
              "comment 0x80000318: nop\n"
              "end\n");
}

const char* const jump_table_trace =
    "start dispatch 0\n"
    "comment 0x80000400: sll $t1, $a0, 2\n"
    "binary 16 d9 s0 t4 i0x4880\n"
    "comment 0x80000404: lui $t0, 0x8000\n"
    "unary 5 d16 s0 t8 i0x8000\n"
    "comment 0x80000408: addu $t0, $t0, $t1\n"
    "jtbl_addend 0x80000440 9\n"
    "binary 0 d8 s8 t9 i0x4021\n"
    "comment 0x8000040C: lw $t0, 1088($t0)\n"
    "binary 0 d0 s8 t8 i0x0440\n"
    "comment 0x80000410: jr $t0\n"
    "comment 0x80000414: nop\n"
    "switch 0x80000440 8\n"
    "case 0 L_80000418\n"
    "case 1 L_80000424\n"
    "case 2 L_80000430\n"
    "switch_error 0x80000410 0x80000440\n"
    "switch_close\n"
    "comment 0x80000414: nop\n";

TEST(RecompilerTraces, JumpTableBecomesASwitch) {
    ModBuilder mod(0x80000000, test_image());
    mod.function("dispatch", 0x80000400, 15);
    const std::string got = joined(trace(mod.context, 0));
    EXPECT_EQ(got.substr(0, std::string(jump_table_trace).size()), jump_table_trace);
    EXPECT_NE(got.find("label L_80000418\ncomment 0x80000418"), std::string::npos);
    EXPECT_NE(got.find("label L_80000424\ncomment 0x80000424"), std::string::npos);
    EXPECT_NE(got.find("label L_80000430\ncomment 0x80000430"), std::string::npos);
}

TEST(RecompilerTraces, EveryDueLabelIsPlacedEvenOffAnInstructionBoundary) {
    std::vector<uint32_t> image = test_image();
    image[0x440 / 4] = 0x80000418;
    image[0x444 / 4] = 0x8000041A;  // between two instructions
    image[0x448 / 4] = 0x8000041C;
    ModBuilder mod(0x80000000, image);
    mod.function("dispatch", 0x80000400, 15);
    const std::string got = joined(trace(mod.context, 0));
    EXPECT_NE(got.find("case 1 L_8000041A\ncase 2 L_8000041C\n"), std::string::npos) << got;
    EXPECT_NE(got.find("label L_8000041A\nlabel L_8000041C\ncomment 0x8000041C"), std::string::npos) << got;
}

TEST(RecompilerTraces, RelocationsListedOutOfOrderStillReachTheirInstructions) {
    ModBuilder mod(0x80000000, test_image());
    mod.function("address", 0x80000500, 4);
    mod.reloc(0x80000504, 6, 0, 0x520);  // LO16 listed first
    mod.reloc(0x80000500, 5, 0, 0x520);
    const auto lines = trace(mod.context, 0);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "unary 5 d0 s0 t4 i0x0000 reloc5/0/0x520");
    EXPECT_EQ(lines[4], "binary 0 d0 s4 t4 i0x0000 reloc6/0/0x520");
    // The Context keeps the file's order.
    EXPECT_EQ(mod.context.sections[0].relocs[0].type, 6);
}

struct Refusal {
    const char* what;
    std::function<void(ModBuilder&)> build;
    const char* message;  // printed before the driver's own line
};

TEST(RecompilerRefusals, EachFailsTheFunctionWithItsMessage) {
    const Refusal cases[] = {
        {"delay slots nested past the bound",
         [](ModBuilder& mod) {
             // 18 branches, each in the delay slot of the one before.
             std::vector<uint32_t> words(18, 0x14850000);
             words.insert(words.end(), {0, 0x03E00008, 0});
             mod = ModBuilder(0x80000000, words);
             mod.function("chain", 0x80000000, words.size());
         },
         "Delay slots nest deeper than 16 in chain at 0x80000040\n"},
        {"a base relocation past the known base sections",
         [](ModBuilder& mod) {
             mod.function("address", 0x80000500, 4);
             mod.reloc(0x80000500, 5, 7, 0x10, true);
         },
         "Reloc at 0x80000500 in address references base section 7, but only 0 are known\n"},
        {"a call relocation past the sections",
         [](ModBuilder& mod) {
             mod.function("example", 0x80000000, 7);
             mod.function("callee", 0x80000100, 2);
             mod.reloc(0x80000000, 4, 3, 0x100);
         },
         "Call at 0x80000000 in example names section 3, but only 1 exist\n"},
        {"a call into a function's middle without a static-function list",
         [](ModBuilder& mod) {
             mod.function("example", 0x80000000, 7);  // 0x80000100 is no function start here
         },
         "Call to 0x80000100 in example reaches no function start and no static function can be made\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModBuilder mod(0x80000000, test_image());
        c.build(mod);
        testing::internal::CaptureStderr();
        const auto lines = trace(mod.context, 0, false);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("Error in recompiling"), std::string::npos);
        EXPECT_NE(lines.back(), "end");
    }
}

TEST(RecompilerRefusals, ACallIntoAFunctionsMiddleMakesAStaticFunctionWhenThereIsAList) {
    ModBuilder mod(0x80000000, test_image());
    mod.function("example", 0x80000000, 7);
    std::vector<std::vector<uint32_t>> statics(1);
    const auto lines = trace(mod.context, 0, true, statics);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "call_named static_0_80000100"), lines.end());
    EXPECT_EQ(statics[0], std::vector<uint32_t>{0x80000100});
}

}  // namespace

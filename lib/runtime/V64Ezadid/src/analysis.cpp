/*
 * Finds the jump tables behind a function's jr instructions and reads their entries from the code
 * image. One pass over the instructions in the order given, without following branches, tracks
 * what is known of the value in each register and stack slot; a jr through a register loaded from
 * a tracked address records a table. Tables reached through the GOT then get their full addresses,
 * all tables are sorted by address, and each is read until an entry no longer points into the
 * function. The order matters, because a table's size depends on the final address of the next
 * one.
 */
#include <v64ezadid/analysis.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace V64Ezadid {
namespace {

using mipsdec::InstrId;

// What is known of one value. The lui, addiu, addend and got_offset fields describe an address
// being built; the loaded_ fields describe a word read through such an address. The valid_ flags
// tell which groups count. A default state means nothing is known, so assigning {} forgets the
// value.
struct RegState {
    uint32_t prev_lui = 0;
    int32_t prev_addiu_offset = 0;
    uint32_t prev_addu_vram = 0;
    uint8_t prev_addend_reg = 0;
    uint32_t got_offset = 0;
    bool valid_lui = false;
    bool valid_addiu = false;
    bool valid_addend = false;
    bool valid_got_offset = false;
    uint32_t loaded_lw_vram = 0;
    uint32_t loaded_addu_vram = 0;
    uint32_t loaded_address = 0;
    uint8_t loaded_addend_reg = 0;
    bool valid_loaded = false;
    bool valid_got_loaded = false;
};

constexpr int reg_sp = 29, reg_gp = 28, reg_ra = 31;

// A stack slot of a lw or sw from sp, or nothing after printing why.
std::optional<size_t> stack_slot(const char* what, const char* to_from, int32_t offset, std::vector<RegState>& slots) {
    if (offset % 4 != 0) {
        std::fprintf(stderr, "Invalid alignment on offset for %s %s stack: %d\n", what, to_from, offset);
        return std::nullopt;
    }
    if (offset < 0) {
        std::fprintf(stderr, "Negative offset for %s %s stack: %d\n", what, to_from, offset);
        return std::nullopt;
    }
    size_t slot = size_t(offset) / 4;
    // Slots grow on demand: offset 24 is slot 6 and needs 7 entries. A slot loaded before any
    // store to it holds a default state, so the value reads as unknown.
    if (slots.size() < slot + 1) slots.resize(slot + 1);
    return slot;
}

// Returns false only when stack_slot refuses an offset. An instruction the pass does not model
// just clears the registers it writes, and the scan goes on.
bool analyze_instruction(const mipsdec::Instruction& instr, FunctionStats& stats, std::array<RegState, 32>& regs,
                         std::vector<RegState>& slots, bool has_got) {
    const int rd = instr.rd(), rs = instr.rs(), rt = instr.rt();
    const uint16_t imm = instr.immediate();
    const int32_t simm = int16_t(imm);
    switch (instr.id()) {
    case InstrId::addiu:
        regs[rt] = regs[rs];
        // There is room for a single low offset, so a second addiu on the same value drops the
        // state.
        if (regs[rt].valid_addiu) {
            regs[rt] = {};
        } else {
            regs[rt].valid_addiu = true;
            regs[rt].prev_addiu_offset = simm;
        }
        break;
    case InstrId::lui:
        regs[rt] = {};
        regs[rt].prev_lui = uint32_t(imm) << 16;
        regs[rt].valid_lui = true;
        break;
    case InstrId::lw:
        if (rs == reg_sp) {
            auto slot = stack_slot("lw", "from", simm, slots);
            if (!slot) return false;
            regs[rt] = slots[*slot];
        } else {
            // A copy, because rt may be the same register as rs and clearing out would then wipe
            // the base as well.
            const RegState base = regs[rs];
            RegState& out = regs[rt];
            if (base.valid_lui && base.valid_addend) {
                // The low half may come from the addiu or from the lw, but not both. After lui
                // 0x8010, an lw offset of -0x1234 gives 0x80100000 - 0x1234 = 0x800FEDCC. A zero
                // lw offset takes the addiu's value, which is 0 if there was none.
                if (imm != 0 && base.valid_addiu) {
                    out = {};
                } else {
                    out = {};
                    out.loaded_address = base.prev_lui + uint32_t(imm != 0 ? simm : base.prev_addiu_offset);
                    out.loaded_lw_vram = instr.vram();
                    out.loaded_addu_vram = base.prev_addu_vram;
                    out.loaded_addend_reg = base.prev_addend_reg;
                    out.valid_loaded = true;
                }
            } else if (base.valid_got_offset && base.valid_addend) {
                out = {};
                // Only the low part of the address for now; analyze_function adds the section
                // address and the GOT word once the pass is over.
                out.loaded_address = imm;
                out.got_offset = base.got_offset;
                out.loaded_lw_vram = instr.vram();
                out.loaded_addu_vram = base.prev_addu_vram;
                out.loaded_addend_reg = base.prev_addend_reg;
                out.valid_got_loaded = true;
            } else if (rs == reg_gp && has_got) {
                out = {};
                out.got_offset = imm;
                out.valid_got_offset = true;
            } else {
                out = {};
            }
        }
        break;
    case InstrId::sw:
        if (rs == reg_sp) {
            auto slot = stack_slot("sw", "to", simm, slots);
            if (!slot) return false;
            // The state goes with the value, so an address or table entry spilled to the stack is
            // still recognised after it is reloaded.
            slots[*slot] = regs[rt];
        }
        break;
    case InstrId::addu: {
        const RegState a = regs[rs], b = regs[rt];
        auto with_addend = [&](RegState state, int other) {
            state.prev_addu_vram = instr.vram();
            state.prev_addend_reg = uint8_t(other);
            state.valid_addend = true;
            return state;
        };
        // When just one side holds a GOT value, the other is taken as the index and its register
        // number is kept as the addend.
        if (a.valid_got_offset != b.valid_got_offset) {
            regs[rd] = a.valid_got_offset ? with_addend(a, rt) : with_addend(b, rs);
        } else if ((rs == reg_gp || rt == reg_gp) && a.valid_got_loaded != b.valid_got_loaded) {
            regs[rd] = a.valid_got_loaded ? a : b;
        } else if (a.valid_lui != b.valid_lui) {
            regs[rd] = a.valid_lui ? with_addend(a, rt) : with_addend(b, rs);
        } else if (rs == 0) {
            regs[rd] = b;
        } else if (rt == 0) {
            regs[rd] = a;
        } else {
            regs[rd] = {};
        }
        break;
    }
    case InstrId::or_:
    case InstrId::daddu:
    case InstrId::move:
        // With the zero register on one side these are plain copies; otherwise the result cannot
        // be followed.
        if (rs == 0) regs[rd] = regs[rt];
        else if (rt == 0) regs[rd] = regs[rs];
        else regs[rd] = {};
        break;
    case InstrId::jr: {
        // A jump through ra is a return. A jump through a register with no tracked load records
        // nothing and is not an error.
        if (rs == reg_ra) break;
        const RegState& state = regs[rs];
        if (state.valid_loaded || state.valid_got_loaded) {
            JumpTable table;
            table.vram = state.loaded_address;
            table.addend_reg = state.loaded_addend_reg;
            table.lw_vram = state.loaded_lw_vram;
            table.addu_vram = state.loaded_addu_vram;
            table.jr_vram = instr.vram();
            if (!state.valid_loaded) {
                table.got_offset = state.got_offset;
                table.is_got = true;
            }
            stats.jump_tables.push_back(std::move(table));
        }
        break;
    }
    default:
        if (instr.writes_rd()) regs[rd] = {};
        if (instr.writes_rt()) regs[rt] = {};
        break;
    }
    return true;
}

// The big-endian word at `vram` of the function's code image, if the image holds it.
std::optional<uint32_t> image_word(const Context& context, const Function& function, uint32_t vram) {
    // Takes rom and vram to differ by one fixed amount. With vram 0x80001000 at rom 0x1000,
    // address 0x80000FF0 gives 0xFF0, as the unsigned wrap-around cancels out. The 64-bit sum
    // below keeps the + 4 from wrapping past the size check.
    const uint32_t at = function.rom + (vram - function.vram);
    if (uint64_t(at) + 4 > context.rom.size()) return std::nullopt;
    const uint8_t* p = context.rom.data() + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

bool analyze_function(const Context& context, const Function& function,
                      const std::vector<mipsdec::Instruction>& instructions, FunctionStats& stats) {
    const Section* section = function.section_index < context.sections.size() ? &context.sections[function.section_index] : nullptr;
    const bool has_got = section && section->got_ram_addr.has_value();
    const uint32_t got = has_got ? *section->got_ram_addr : 0;

    std::array<RegState, 32> regs{};
    std::vector<RegState> slots;
    for (const auto& instr : instructions) {
        if (!analyze_instruction(instr, stats, regs, slots, has_got)) return false;
    }
    if (has_got) {
        for (auto& table : stats.jump_tables) {
            if (!table.is_got) continue;
            auto word = image_word(context, function, got + table.got_offset);
            // With a low part of 0x40, a GOT word of 0x2000 and a section at 0x80800000, the table
            // lies at 0x80802040.
            table.vram += section->ram_addr + word.value_or(0);
        }
    }
    std::sort(stats.jump_tables.begin(), stats.jump_tables.end(),
              [](const JumpTable& a, const JumpTable& b) { return a.vram < b.vram; });

    const uint32_t function_end = function.vram + uint32_t(function.words.size() * 4);
    for (size_t t = 0; t < stats.jump_tables.size(); t++) {
        JumpTable& table = stats.jump_tables[t];
        // The next table's start caps this one, so neighbouring tables do not run together. The
        // last table has no such cap and relies on the image and range tests in the loop.
        const uint32_t end = t + 1 < stats.jump_tables.size() ? stats.jump_tables[t + 1].vram : 0xFFFFFFFFu;
        table.rom = table.vram + function.rom - function.vram;
        table.section_index = function.section_index;
        for (uint32_t a = table.vram; a < end; a += 4) {
            auto word = image_word(context, function, a);
            if (!word) break;
            // Entries of GOT tables are relative to the GOT address, so it is added before the
            // range test.
            uint32_t entry = *word + (table.is_got && has_got ? got : 0);
            if (entry < function.vram || entry >= function_end) break;
            table.entries.push_back(entry);
            // Stepping on from 0xFFFFFFFC would wrap to 0, which is still below end, and the loop
            // would go on from there.
            if (a > 0xFFFFFFFBu) break;
        }
        // Not even the first word was usable as a target, so the whole function is refused.
        if (table.entries.empty()) {
            std::printf("Failed to determine size of jump table at 0x%08X for instruction at 0x%08X\n", table.vram, table.jr_vram);
            return false;
        }
    }
    return true;
}

}  // namespace V64Ezadid

// The per-function driver, instruction translation and call resolution, written once over the
// back end: one instance drives the abstract Generator (the native back end), one the C-text
// generator with direct calls.
#include <v64ezadid/recompiler.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_set>

#include <v64ezadid/c_generator.h>

namespace V64Ezadid {
namespace {

using mipsdec::Instruction;

// Both gotos and label definitions build their names here, so they match by construction: prefix
// "L_" and 0x80001000 give "L_80001000". The buffer leaves room for a prefix of 23 characters
// beside the eight digits and the terminator; snprintf would cut a longer one.
std::string hex_label(const char* prefix, uint32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%08X", prefix, value);
    return text;
}
std::string numbered(const char* prefix, int value) { return prefix + std::to_string(value); }

// A section's relocations inside one function by address (those at one address in the Context's
// order), found by binary search in the section's sorted order: a pass over the whole section
// per function would make translating a section quadratic in its size.
std::vector<const Reloc*> function_relocs(const Context& context, size_t section_index, uint32_t start, uint32_t end) {
    if (section_index >= context.sections.size()) return {};
    const std::vector<Reloc>& relocs = context.sections[section_index].relocs;
    const std::vector<uint32_t>& order = context.relocs_in_address_order(section_index);
    // Compares an element of the order, which is an index into `relocs`, with a plain address, as
    // lower_bound needs.
    const auto by_address = [&](uint32_t index, uint32_t address) { return relocs[index].address < address; };
    const auto first = std::lower_bound(order.begin(), order.end(), start, by_address);
    // `end` is exclusive: for a function from 0x80001000 to 0x80001010, a relocation at 0x80001010
    // belongs to the next one.
    const auto last = std::lower_bound(first, order.end(), end, by_address);
    std::vector<const Reloc*> out;
    out.reserve(size_t(last - first));
    // The pointers refer into the Context's own vector, so its relocations must not change while
    // the result is in use.
    for (auto it = first; it != last; ++it) out.push_back(&relocs[*it]);
    return out;
}

// What one function's translation shares across its instructions.
struct FunctionState {
    // The members are references to the Context and to locals of recompile_function_impl, so this
    // state is valid only during that call.
    const Context& context;
    const Function& function;
    size_t function_index;
    const FunctionStats& stats;
    // Addresses of the lw instructions that fetch a jump table entry; process_instruction
    // translates these as addiu.
    const std::unordered_set<uint32_t>& jtbl_lw_instructions;
    const std::vector<Instruction>& instructions;
    const std::vector<const Reloc*>& relocs;
    std::ostream& output_file;
    bool tag_reference_relocs;
    // Indexed by section. Calls into the middle of known code add their target address here so
    // that the caller can create a function for it.
    std::span<std::vector<uint32_t>> static_funcs_out;
};

// The defaults describe an instruction without a relocation. `has_reloc` may be true while `type`
// is 0: the target is then at a fixed address and the encoded value stands, but `section` still
// guides call resolution.
struct RelocView {
    bool has_reloc = false;
    uint32_t section = 0;
    uint32_t target_offset = 0;
    // size_t(-1) means that no reference symbol is involved; this is what separates the two call
    // paths in emit_call_to_address.
    size_t reference_symbol = size_t(-1);
    uint8_t type = 0;
};

// `place_label` asks for the pending after_ label behind this instruction. The two bool references
// are results for the driver loop: whether an after_ label is now owed behind the next
// instruction, and whether the next instruction is the slot of a likely branch.
template <typename G>
bool process_instruction(const G& generator, const FunctionState& fs, size_t instr_index, bool indent, bool place_label,
                         int link_branch_index, size_t reloc_index, bool& needs_link_branch, bool& is_branch_likely,
                         int depth);

// Fills `view` for the instruction at `vram`; false (after a message) for a relocation the
// Context cannot resolve.
bool relocation_view(const FunctionState& fs, uint32_t vram, size_t reloc_index, RelocView& view) {
    const Context& context = fs.context;
    // Having no relocation at this address is the normal case and counts as success, with `view`
    // left at its defaults.
    if (fs.relocs.empty() || reloc_index >= fs.relocs.size() || fs.relocs[reloc_index]->address != vram) return true;
    const Reloc& reloc = *fs.relocs[reloc_index];
    view.has_reloc = true;
    view.section = reloc.target_section;
    auto remap = [&] {
        // A bss section is replaced by the section it is attached to. This runs after the checks,
        // which look at the section as the relocation gives it.
        auto it = context.bss_section_to_section.find(uint16_t(view.section));
        if (it != context.bss_section_to_section.end()) view.section = it->second;
    };
    if (reloc.reference_symbol) {
        view.type = reloc.type;
        view.target_offset = reloc.target_section_offset;
        if (reloc.type == 4 || reloc.type == 5 || reloc.type == 6) {
            view.reference_symbol = reloc.symbol_index;
            // Event and import sections are marker values rather than indices, so they must be
            // ruled out before reference_sections is indexed.
            const bool marker = reloc.target_section == SectionEvent || reloc.target_section == SectionImport;
            if (!marker && !context.all_reference_sections_relocatable) {
                bool fixed = reloc.target_section == SectionAbsolute;
                if (!fixed) {
                    if (reloc.target_section >= context.reference_sections.size()) {
                        std::fprintf(stderr, "Reloc at 0x%08X in %s references base section %u, but only %zu are known\n",
                                     vram, c_function_name(context, fs.function_index).c_str(),
                                     unsigned(reloc.target_section), context.reference_sections.size());
                        return false;
                    }
                    fixed = !context.reference_sections[reloc.target_section].relocatable;
                }
                // With a fixed target, the address halves of types 5 and 6 are already right in
                // the instruction, so the relocation is dropped. Type 4 keeps its symbol because
                // the call is still emitted by reference symbol.
                if (fixed && reloc.type != 4) {
                    view.type = 0;
                    view.reference_symbol = size_t(-1);
                }
            }
        }
        remap();
        return true;
    }
    // An out-of-range section does not count as fixed, which keeps the index in bounds here; a
    // call through it is rejected later in emit_call_to_address.
    const bool fixed = reloc.target_section == SectionAbsolute ||
                       (reloc.target_section < context.sections.size() && !context.sections[reloc.target_section].relocatable);
    if (fixed) return true;
    view.type = reloc.type;
    view.target_offset = reloc.target_section_offset;
    remap();
    return true;
}

// Translates one instruction; a delay slot is translated by a nested call (`depth` deep).
template <typename G>
bool process_instruction(const G& generator, const FunctionState& fs, size_t instr_index, bool indent, bool place_label,
                         int link_branch_index, size_t reloc_index, bool& needs_link_branch, bool& is_branch_likely,
                         int depth) {
    const Context& context = fs.context;
    const Function& function = fs.function;
    std::ostream& out = fs.output_file;
    const std::string& name = c_function_name(context, fs.function_index);
    // Reset first so that every early return leaves defined values.
    needs_link_branch = false;
    is_branch_likely = false;

    const Instruction& instr = fs.instructions[instr_index];
    const uint32_t vram = instr.vram();
    InstrId id = instr.id();

    // Hooks are keyed by instruction index and written ahead of the instruction. A delay slot can
    // be translated twice, once inside its branch and once in sequence, and its hook is then
    // written both times.
    auto hook = function.function_hooks.find(int32_t(instr_index));
    if (hook != function.function_hooks.end()) {
        out << "    " << hook->second << "\n";
        if (indent) out << "    ";
    }

    out << "    ";
    const uint32_t target = instr.branch_target();
    std::string text;
    if (id == InstrId::j || instr.is_branch()) text = instr.disassemble(hex_label("L_", target));
    else text = instr.disassemble();
    generator.emit_comment(hex_label("0x", vram) + ": " + text);

    // The load of a jump table entry becomes an address computation, rt = rs + offset, because the
    // later jr is emitted as a switch and does not need the loaded pointer. The replacement
    // follows the comment output, so the generated comment still shows the lw.
    if (fs.jtbl_lw_instructions.count(vram)) id = InstrId::addiu;

    // Exclusive end: three words at 0x80001000 give 0x8000100C.
    const uint32_t func_end = function.vram + uint32_t(function.words.size() * 4);
    RelocView reloc;
    if (!relocation_view(fs, vram, reloc_index, reloc)) return false;
    if (indent) out << "    ";

    const int rd = instr.rd(), rs = instr.rs(), rt = instr.rt();

    // MIPS runs the instruction after a branch before control arrives at the target, so callers
    // emit the slot ahead of the goto, call or return. As the last instruction of a function has
    // no successor, nothing is written for it and the translation goes on.
    auto translate_delay_slot = [&](bool slot_indent) {
        if (instr_index + 1 >= fs.instructions.size()) return true;
        // A slot that is itself a branch translates its own slot in turn, so a run of consecutive
        // branches would otherwise recurse for its whole length.
        if (depth + 1 > max_delay_slot_depth) {
            std::fprintf(stderr, "Delay slots nest deeper than %d in %s at 0x%08X\n", max_delay_slot_depth, name.c_str(), vram);
            return false;
        }
        size_t next_reloc = reloc_index;
        // Steps on only when the current relocation is at or before the branch. If the branch at
        // 0x80001000 has none, the index may already point at the slot's entry for 0x80001004 and
        // must stay.
        if (reloc_index + 1 < fs.relocs.size() && fs.relocs[reloc_index]->address < vram + 4) next_reloc++;
        bool dummy_link = false, dummy_likely = false;
        // The dummies keep a nested branch from overwriting the flags of the outer one, which the
        // driver loop still has to read.
        return process_instruction(generator, fs, instr_index + 1, slot_indent, false, link_branch_index, next_reloc,
                                   dummy_link, dummy_likely, depth + 1);
    };

    // Resolves the callee, then writes the delay slot, the call and, unless it is a tail call, a
    // goto to the after_ label. That goto jumps over the second copy of the slot, which the driver
    // loop writes as the next instruction. After a tail call the caller of this lambda emits the
    // return instead.
    auto emit_call_to_address = [&](uint32_t call_target, bool tail_call, bool call_indent) -> bool {
        // An event has no function to resolve; the symbol index itself is what gets triggered.
        if (reloc.section == SectionEvent && reloc.has_reloc) {
            needs_link_branch = !tail_call;
            if (call_indent) out << "    ";
            if (!translate_delay_slot(false)) return false;
            out << "    ";
            generator.emit_trigger_event(uint32_t(reloc.reference_symbol));
            if (needs_link_branch) {
                out << "    ";
                generator.emit_goto(numbered("after_", link_branch_index));
            }
            return true;
        }
        enum class Kind { Reference, Lookup, Named, Direct } kind;
        std::string static_name;
        size_t found = 0;
        if (reloc.reference_symbol != size_t(-1)) {
            if (reloc.type != 4) {
                std::fprintf(stderr, "Unsupported reloc type %u on jal instruction in %s\n", unsigned(reloc.type), name.c_str());
                return false;
            }
            // The emitted call names a symbol and its offset has to match the relocation exactly:
            // a symbol at 0x100 with a relocation to 0x108 is refused.
            if (!context.skip_validating_reference_symbols) {
                const ReferenceSymbol* symbol = nullptr;
                if (reloc.section == SectionImport && reloc.reference_symbol < context.import_symbols.size())
                    symbol = &context.import_symbols[reloc.reference_symbol].base;
                else if (reloc.section == SectionEvent && reloc.reference_symbol < context.event_symbols.size())
                    symbol = &context.event_symbols[reloc.reference_symbol];
                else if (reloc.reference_symbol < context.reference_symbols.size())
                    symbol = &context.reference_symbols[reloc.reference_symbol];
                if (!symbol || symbol->section_offset != reloc.target_offset) {
                    std::fprintf(stderr, "Function %s uses a MIPS_R_26 addend, which is not supported yet\n", name.c_str());
                    return false;
                }
            }
            kind = Kind::Reference;
        } else {
            size_t section = function.section_index;
            // Section values above 0xFFDB are not used as indices; the lookup then stays with the
            // calling function's own section.
            if (reloc.has_reloc && reloc.section <= 0xFFDB) {
                if (reloc.section >= context.sections.size()) {
                    std::fprintf(stderr, "Call at 0x%08X in %s names section %u, but only %zu exist\n", vram, name.c_str(),
                                 unsigned(reloc.section), context.sections.size());
                    return false;
                }
                section = reloc.section;
            }
            switch (resolve_jal(context, section, call_target, found)) {
            case JalTarget::NewStatic:
                // A caller that passes an empty span gets an error here, since there is nowhere to
                // record the new function.
                if (function.section_index >= fs.static_funcs_out.size()) {
                    std::fprintf(stderr, "Call to 0x%08X in %s reaches no function start and no static function can be made\n",
                                 call_target, name.c_str());
                    return false;
                }
                // Section 3 and target 0x80001234 give static_3_80001234. Every call site appends
                // its target without looking for an earlier entry, so the list can hold
                // duplicates.
                static_name = "static_" + std::to_string(function.section_index) + "_" + hex_label("", call_target);
                fs.static_funcs_out[function.section_index].push_back(call_target);
                kind = Kind::Named;
                break;
            case JalTarget::Ambiguous:
                // With lookup forced for all calls, resolve_jal reports every target as ambiguous,
                // and the message would appear for each call.
                if (!context.use_lookup_for_all_function_calls) {
                    std::fprintf(stderr, "[Info] Ambiguous jal target 0x%08X in function %s, falling back to function lookup\n",
                                 call_target, name.c_str());
                }
                kind = Kind::Lookup;
                break;
            case JalTarget::Found:
                kind = Kind::Direct;
                break;
            default:
                std::fprintf(stderr, "No function found for jal target: 0x%08X\n", call_target);
                return false;
            }
        }
        needs_link_branch = !tail_call;
        if (call_indent) out << "    ";
        if (!translate_delay_slot(false)) return false;
        out << "    ";
        switch (kind) {
        case Kind::Reference:
            generator.emit_function_call_reference_symbol(context, uint16_t(reloc.section), reloc.reference_symbol,
                                                          reloc.target_offset);
            break;
        case Kind::Lookup: generator.emit_function_call_lookup(call_target); break;
        case Kind::Named: generator.emit_named_function_call(static_name); break;
        case Kind::Direct: generator.emit_function_call(context, found); break;
        }
        if (needs_link_branch) {
            out << "    ";
            generator.emit_goto(numbered("after_", link_branch_index));
        }
        return true;
    };

    // Cases that write the whole instruction leave this true; the others clear it and rely on one
    // of the table lookups below to set it again. Those lookups run for every id, so an id
    // finished in the switch must not have a table row as well.
    bool handled = true;
    switch (id) {
    case InstrId::div: case InstrId::divu: case InstrId::ddiv: case InstrId::ddivu:
    case InstrId::mult: case InstrId::multu: case InstrId::dmult: case InstrId::dmultu:
        generator.emit_muldiv(id, rs, rt);
        break;
    case InstrId::j:
    case InstrId::b:
        // A jump to itself is an idle loop and becomes a pause, without a delay slot.
        if (target == vram) {
            generator.emit_pause_self();
        } else if (target >= function.vram && target < func_end) {
            if (!translate_delay_slot(false)) return false;
            out << "    ";
            generator.emit_goto(hex_label("L_", target));
        } else if (context.functions_by_vram.count(target)) {
            std::printf("[Info] Tail call in %s to 0x%08X\n", name.c_str(), target);
            if (!emit_call_to_address(target, true, false)) return false;
            out << "    ";
            generator.emit_return(context, fs.function_index);
        } else {
            std::fprintf(stderr, "Unhandled branch in %s at 0x%08X to 0x%08X\n", name.c_str(), vram, target);
            return false;
        }
        break;
    case InstrId::add:
    case InstrId::addu:
        for (const auto& table : fs.stats.jump_tables) {
            // The declaration is written before the addition, which may overwrite the register it
            // reads.
            if (table.addu_vram == vram) {
                generator.emit_jtbl_addend_declaration(table, int(table.addend_reg));
                out << "    ";
                break;
            }
        }
        handled = false;  // the table operation follows
        break;
    case InstrId::jal:
        if (!emit_call_to_address(target, false, false)) return false;
        break;
    case InstrId::jr: {
        const JumpTable* table = nullptr;
        for (const auto& t : fs.stats.jump_tables) {
            if (t.jr_vram == vram) {
                table = &t;
                break;
            }
        }
        // Register 31 holds the return address, so this is a plain return, and it takes precedence
        // over a jump table match.
        if (rs == 31) {
            if (!translate_delay_slot(false)) return false;
            out << "    ";
            generator.emit_return(context, fs.function_index);
        } else if (table) {
            if (!translate_delay_slot(false)) return false;
            out << "    ";
            generator.emit_switch(context, *table, rs);
            // Case numbers are positions in the table: entries 0x80001010 and 0x80001020 give case
            // 0 to L_80001010 and case 1 to L_80001020. The driver has already added these
            // addresses to its label set.
            for (size_t i = 0; i < table->entries.size(); i++) {
                out << "        ";
                generator.emit_case(int(i), hex_label("L_", table->entries[i]));
            }
            out << "        ";
            generator.emit_switch_error(vram, table->vram);
            out << "    ";
            generator.emit_switch_close();
        } else {
            // A jump through a register with no known table is taken as a call in tail position,
            // hence the return right after it.
            std::printf("[Info] Indirect tail call in %s\n", name.c_str());
            if (!translate_delay_slot(false)) return false;
            out << "    ";
            generator.emit_function_call_by_register(rs);
            out << "    ";
            generator.emit_return(context, fs.function_index);
        }
        break;
    }
    case InstrId::syscall:
        generator.emit_syscall(vram);
        out << "    ";
        generator.emit_return(context, fs.function_index);
        break;
    case InstrId::jalr:
        // The generated call and after_ label model a return through register 31 alone, so any
        // other link register is rejected.
        if (rd != 31) {
            std::fprintf(stderr, "Invalid return address reg for jalr: f%d\n", rd);
            return false;
        }
        needs_link_branch = true;
        if (!translate_delay_slot(false)) return false;
        out << "    ";
        generator.emit_function_call_by_register(rs);
        if (needs_link_branch) {
            out << "    ";
            generator.emit_goto(numbered("after_", link_branch_index));
        }
        break;
    case InstrId::break_:
        generator.emit_do_break(vram);
        break;
    case InstrId::nop:
        out << "\n";
        break;
    case InstrId::mfc0:
        // Only the status register, number 12, can be read or written; access to any other fails
        // the whole function.
        if (instr.cop0_register() != 12) {
            std::fprintf(stderr, "Unhandled cop0 register in mfc0: %d\n", instr.cop0_register());
            return false;
        }
        generator.emit_cop0_status_read(rt);
        break;
    case InstrId::mtc0:
        if (instr.cop0_register() != 12) {
            std::fprintf(stderr, "Unhandled cop0 register in mtc0: %d\n", instr.cop0_register());
            return false;
        }
        generator.emit_cop0_status_write(rt);
        break;
    case InstrId::cfc1:
        if (instr.cop1_control_register() != 31) {
            std::fprintf(stderr, "Invalid FP control register for cfc1: %d\n", instr.cop1_control_register());
            return false;
        }
        generator.emit_cop1_cs_read(rt);
        break;
    case InstrId::ctc1:
        if (instr.cop1_control_register() != 31) {
            std::fprintf(stderr, "Invalid FP control register for ctc1: %d\n", instr.cop1_control_register());
            return false;
        }
        generator.emit_cop1_cs_write(rt);
        break;
    default:
        handled = false;
        break;
    }

    InstructionContext ictx;
    ictx.rd = rd;
    ictx.rs = rs;
    ictx.rt = rt;
    ictx.sa = instr.sa();
    ictx.fd = instr.fd();
    ictx.fs = instr.fs();
    ictx.ft = instr.ft();
    ictx.cop1_cs = instr.cop1_control_register();
    ictx.imm16 = instr.immediate();
    // Tagging needs both a surviving reference symbol and the caller's request. relocation_view
    // clears the symbol for fixed targets, so those are not tagged.
    ictx.reloc_tag_as_reference = reloc.reference_symbol != size_t(-1) && fs.tag_reference_relocs;
    ictx.reloc_type = reloc.type;
    ictx.reloc_section_index = reloc.section;
    ictx.reloc_target_section_offset = reloc.target_offset;

    // Gives the register number behind any floating-point view of an operand, integer views
    // included, and -1 for operands that are not floating-point registers.
    auto fr_register = [&](Operand operand) -> int {
        switch (operand) {
        case Operand::Fd: case Operand::FdDouble: case Operand::FdU32L: case Operand::Reserved12: case Operand::FdU64:
            return ictx.fd;
        case Operand::Fs: case Operand::FsDouble: case Operand::FsU32L: case Operand::Reserved13: case Operand::FsU64:
            return ictx.fs;
        case Operand::Ft: case Operand::FtDouble: case Operand::FtU32L: case Operand::Reserved14: case Operand::FtU64:
            return ictx.ft;
        default:
            return -1;
        }
    };
    auto check_operand_fr = [&](Operand operand) {
        int reg = fr_register(operand);
        if (reg >= 0) generator.emit_check_fr(reg);
    };
    // Only float and double views are checked; the bool tells the back end which width to read.
    // Integer views fall to the default and emit nothing.
    auto check_nan = [&](Operand operand) {
        switch (operand) {
        case Operand::Fd: generator.emit_check_nan(ictx.fd, false); break;
        case Operand::Fs: generator.emit_check_nan(ictx.fs, false); break;
        case Operand::Ft: generator.emit_check_nan(ictx.ft, false); break;
        case Operand::FdDouble: generator.emit_check_nan(ictx.fd, true); break;
        case Operand::FsDouble: generator.emit_check_nan(ictx.fs, true); break;
        case Operand::FtDouble: generator.emit_check_nan(ictx.ft, true); break;
        default: break;
        }
    };

    if (auto it = binary_ops.find(id); it != binary_ops.end()) {
        const BinaryOp& op = it->second;
        out << "    ";
        // The checks come before the operation, while the inputs still have their old values: the
        // output may be the same register as an input.
        if (op.check_fr) {
            check_operand_fr(op.output);
            check_operand_fr(op.operands.operands[0]);
            check_operand_fr(op.operands.operands[1]);
        }
        if (op.check_nan) {
            check_nan(op.operands.operands[0]);
            check_nan(op.operands.operands[1]);
            out << "\n    ";
        }
        generator.process_binary_op(op, ictx);
        handled = true;
    }
    if (auto it = unary_ops.find(id); it != unary_ops.end()) {
        const UnaryOp& op = it->second;
        out << "    ";
        if (op.check_fr) {
            check_operand_fr(op.output);
            check_operand_fr(op.input);
        }
        if (op.check_nan) {
            check_nan(op.input);
            out << "\n    ";
        }
        generator.process_unary_op(op, ictx);
        handled = true;
    }
    // The condition opens a block and the delay slot goes inside it, so the slot cannot change the
    // registers being tested. When the branch is not taken, control falls past the block to the
    // slot's second copy, written by the driver loop.
    if (auto it = conditional_branch_ops.find(id); it != conditional_branch_ops.end()) {
        const ConditionalBranchOp& op = it->second;
        out << "    ";
        generator.emit_branch_condition(op, ictx);
        out << "    ";
        if (op.link) {
            if (!emit_call_to_address(target, false, false)) return false;
        } else if (context.functions_by_vram.count(target) && !(target >= function.vram && target < func_end)) {
            std::printf("Tail call in %s to 0x%08X\n", name.c_str(), target);
            if (!emit_call_to_address(target, true, true)) return false;
            out << "    ";
            generator.emit_return(context, fs.function_index);
        } else {
            if (!(target >= function.vram && target < func_end)) {
                std::fprintf(stderr, "[Warn] Function %s is branching outside of the function (to 0x%08X)\n", name.c_str(), target);
            }
            if (!translate_delay_slot(true)) return false;
            out << "        ";
            generator.emit_goto(hex_label("L_", target));
        }
        out << "    ";
        generator.emit_branch_close();
        // Reported only now, since the driver acts on it at the next instruction, which is the
        // slot to skip.
        is_branch_likely = op.likely;
        handled = true;
    }
    if (auto it = store_ops.find(id); it != store_ops.end()) {
        const StoreOp& op = it->second;
        out << "    ";
        if (op.type == StoreOpType::SDC1) check_operand_fr(op.value_input);
        generator.process_store_op(op, ictx);
        handled = true;
    }

    // Neither the switch nor a table knew the id; failing here keeps an instruction from being
    // dropped silently.
    if (!handled) {
        std::fprintf(stderr, "Unhandled instruction: %s\n", std::string(instr.name()).c_str());
        return false;
    }
    // The current instruction is the delay slot of the preceding call. Its label goes behind it,
    // so the return path of the call does not run the slot again.
    if (place_label) {
        out << "    ";
        generator.emit_label(numbered("after_", link_branch_index));
    }
    return true;
}

// Reverses the byte order to suit the decoder: 0x12345678 becomes 0x78563412.
uint32_t byteswap32(uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

// Works in two passes: the first decodes all words and collects branch targets, the second emits
// code. Labels for backward jumps must be known before their instruction is written, so the passes
// cannot be merged. `function_index` must be valid; it is not checked.
template <typename G>
bool recompile_function_impl(const G& generator, const Context& context, size_t function_index, std::ostream& output_file,
                             std::span<std::vector<uint32_t>> static_funcs_out, bool tag_reference_relocs) {
    const Function& function = context.functions[function_index];
    generator.emit_function_start(function.name, function_index);
    if (context.trace_mode) output_file << "    TRACE_ENTRY()\n";
    // Written before the stub test, so stubbed functions are traced too.
    if (function.stubbed) {
        generator.emit_function_end();
        return true;
    }
    const std::string name = c_function_name(context, function_index);

    std::vector<Instruction> instructions;
    instructions.reserve(function.words.size());
    // Key -1 is the hook for function entry, ahead of the first instruction.
    if (auto hook = function.function_hooks.find(-1); hook != function.function_hooks.end()) {
        output_file << "    " << hook->second << "\n";
    }
    // Sorted and free of duplicates, so the emission loop can walk it once alongside the addresses
    // and define each label once.
    std::set<uint32_t> labels;
    uint32_t vram = function.vram;
    for (uint32_t word : function.words) {
        instructions.emplace_back(byteswap32(word), vram);
        const Instruction& instr = instructions.back();
        if (instr.is_branch() || instr.id() == InstrId::j) labels.insert(instr.branch_target());
        vram += 4;
    }

    FunctionStats stats;
    if (!analyze_function(context, function, instructions, stats)) {
        std::fprintf(stderr, "Failed to analyze %s\n", name.c_str());
        output_file.clear();
        return false;
    }
    std::unordered_set<uint32_t> jtbl_lw_instructions;
    for (const auto& table : stats.jump_tables) {
        jtbl_lw_instructions.insert(table.lw_vram);
        // Jump table targets appear in no branch instruction, so without this the switch cases
        // would have no labels to reach.
        labels.insert(table.entries.begin(), table.entries.end());
    }

    const uint32_t end = function.vram + uint32_t(function.words.size() * 4);
    const std::vector<const Reloc*> relocs = function_relocs(context, function.section_index, function.vram, end);

    FunctionState fs{context, function, function_index, stats, jtbl_lw_instructions, instructions, relocs, output_file,
                     tag_reference_relocs, static_funcs_out};

    // A target below the start lies outside the function, as one past its end does: it gets no
    // label, so the back end refuses the goto instead of landing it on the first instruction.
    auto label = labels.lower_bound(function.vram);
    uint32_t current = function.vram;
    int link_branch_index = 0, likely_skip_index = 0;
    bool needs_link_branch = false, pending_after_label = false, is_branch_likely = false, skip_next = false;
    size_t reloc_index = 0;
    for (size_t i = 0; i < instructions.size(); i++) {
        // The previous instruction was a likely branch that was not taken, so its slot must not
        // run. The output reads: condition block with slot and goto, goto skip_0, slot, skip_0.
        // This goto precedes the L_ labels, so a jump straight to the slot still executes it.
        if (skip_next) generator.emit_goto(numbered("skip_", likely_skip_index));
        // Every label that is due: entries off an instruction boundary land before the first
        // instruction past them.
        while (label != labels.end() && current >= *label) {
            generator.emit_label(hex_label("L_", *label));
            ++label;
        }
        while (reloc_index + 1 < relocs.size() && relocs[reloc_index]->address < current) reloc_index++;
        needs_link_branch = false;
        if (!process_instruction(generator, fs, i, false, pending_after_label, link_branch_index, reloc_index,
                                 needs_link_branch, is_branch_likely, 0)) {
            std::fprintf(stderr, "Error in recompiling %s, clearing output file\n", name.c_str());
            output_file.clear();
            return false;
        }
        if (skip_next) {
            output_file << "    ";
            generator.emit_label(numbered("skip_", likely_skip_index));
            likely_skip_index++;
        }
        if (i + 1 == instructions.size()) break;
        // The number moves on only once its label has been placed: a call uses after_0, the next
        // instruction defines it, and later calls use after_1. This has to read the old flag
        // before it is replaced below.
        link_branch_index += pending_after_label ? 1 : 0;
        current += 4;
        pending_after_label = needs_link_branch;
        skip_next = is_branch_likely;
        is_branch_likely = false;
    }
    generator.emit_function_end();
    return true;
}

}  // namespace

// Prefers a function in the given section, then a single candidate in the fixed sections.
// `matched_function_index` is written only when the result is Found. An invalid section index
// throws from at().
JalTarget resolve_jal(const Context& context, size_t section_index, uint32_t target, size_t& matched_function_index) {
    if (context.use_lookup_for_all_function_calls) return JalTarget::Ambiguous;
    const Section& section = context.sections.at(section_index);
    // Subtracting after the lower bound test avoids the overflow that ram_addr + size could have
    // near the top of the address space.
    const bool in_section = target >= section.ram_addr && target - section.ram_addr < section.size;
    auto entry = context.functions_by_vram.find(target);
    if (entry == context.functions_by_vram.end() || entry->second.empty()) {
        return in_section ? JalTarget::NewStatic : JalTarget::None;
    }
    // Keeps its capacity between calls, one vector per thread, so it must be cleared on entry.
    thread_local std::vector<size_t> candidates;
    candidates.clear();
    for (size_t index : entry->second) {
        const Function& f = context.functions[index];
        // Skips functions without code unless they lie in 0x8F000000 to 0x8FFFFFFF; the 32-bit sum
        // wraps for that range. 0x8F001000 gives 0x1000 and is kept, 0x80001000 gives 0xF1001000
        // and is skipped.
        if (f.words.empty() && uint32_t(f.vram + 0x71000000u) > 0xFFFFFFu) continue;
        if (f.section_index == section_index) {
            matched_function_index = index;
            return JalTarget::Found;
        }
        // A relocatable section need not be loaded at its listed address, so a match there proves
        // nothing about a call from another section.
        if (f.section_index < context.sections.size() && context.sections[f.section_index].relocatable) continue;
        candidates.push_back(index);
    }
    // The caller's section covers this address, so its own code is meant even if functions
    // elsewhere share the address.
    if (in_section) return JalTarget::NewStatic;
    if (candidates.empty()) return JalTarget::None;
    if (candidates.size() == 1) {
        matched_function_index = candidates[0];
        return JalTarget::Found;
    }
    return JalTarget::Ambiguous;
}

// Changes the decoder's shared settings, so it has to run before any instruction is decoded. The
// translation knows b and negu, but has no case or row for beqz, bnez, move, not_ or bal; those
// must decode as their underlying instructions.
void live_recompiler_init() {
    mipsdec::PseudoForms& forms = mipsdec::pseudo_forms();
    forms.beqz = false;
    forms.bnez = false;
    forms.move = false;
    forms.not_ = false;
    forms.bal = false;
    forms.b = true;
    forms.negu = true;
}

// The driver writes indentation and hooks straight to `output_file`, so a back end that produces
// text should write to the same stream.
bool recompile_function_custom(Generator& generator, const Context& context, size_t function_index,
                               std::ostream& output_file, std::span<std::vector<uint32_t>> static_funcs_out,
                               bool tag_reference_relocs) {
    return recompile_function_impl<Generator>(generator, context, function_index, output_file, static_funcs_out,
                                              tag_reference_relocs);
}

bool recompile_function(const Context& context, size_t function_index, std::ostream& output_file,
                        std::span<std::vector<uint32_t>> static_funcs_out, bool tag_reference_relocs) {
    // Shares the stream with the driver, so the text of both interleaves in the order of the
    // calls.
    CGenerator generator(output_file);
    return recompile_function_impl<CGenerator>(generator, context, function_index, output_file, static_funcs_out,
                                               tag_reference_relocs);
}

}  // namespace V64Ezadid

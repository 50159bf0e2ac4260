/*
 * Turns decoded MIPS operations into C source text, written to output_file statement by statement.
 * Operand text comes from operand_string, which also applies the operand's conversion; binary_expr
 * joins two such texts by a table, and the process methods add the destination and the semicolon.
 * Function bodies use names declared elsewhere in the output: the locals from emit_function_start
 * and the arrays and callbacks from write_c_module_prologue. The prologue therefore goes out
 * first, then each body between its start and end calls. Base calls go through numbered slots, and
 * the prologue sizes their array with the same filter that numbers them.
 */
#include <v64ezadid/c_generator.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

namespace V64Ezadid {
namespace {

// How binary_expr reads a row: both strings set give func(a infix b), func alone gives func(a, b),
// infix alone gives a bare a infix b, and two empty strings leave a constant 1 or 0.
struct OpFields {
    const char* func;
    const char* infix;
};

// Function prefix and infix operator of each binary operation type.
constexpr OpFields c_op_fields[] = {
    {"ADD32", ""}, {"SUB32", ""}, {"", "+"}, {"", "-"},
    {"", "+"}, {"", "+"}, {"", "-"}, {"", "-"},
    {"MUL_S", ""}, {"MUL_D", ""}, {"DIV_S", ""}, {"DIV_D", ""},
    {"", "&"}, {"", "|"}, {"~", "|"}, {"", "^"},
    {"S32", "<<"}, {"", "<<"}, {"S32", ">>"}, {"", ">>"}, {"S32", ">>"}, {"", ">>"},
    {"", "=="}, {"", "!="}, {"", "<"}, {"", "<="}, {"", ">"}, {"", ">="},
    {"", "=="}, {"", "<"}, {"", "<="}, {"", "=="}, {"", "<"}, {"", "<="},
    {"LD", ""}, {"MEM_W", ""}, {"MEM_WU", ""}, {"MEM_H", ""}, {"MEM_HU", ""}, {"MEM_B", ""}, {"MEM_BU", ""},
    {"do_ldl", ""}, {"do_ldr", ""}, {"do_lwl", ""}, {"do_lwr", ""},
    {"", ""}, {"", ""},
};
// Rows are picked by the numeric value of BinaryOpType, so their order must follow the enum. This
// checks the count alone; two swapped rows would still compile and give wrong C.
static_assert(std::size(c_op_fields) == size_t(BinaryOpType::Count));

// The buffer takes 255 characters and a terminator, and snprintf cuts longer text without an
// error. The arguments travel as C varargs, so a std::string has to be passed as c_str().
std::string format(const char* fmt, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// Register 0 reads as zero on MIPS, so it becomes a literal. A literal cannot stand left of an
// equals sign, which is why outputs are tested with writes_gpr_zero first.
std::string gpr_to_string(int reg) { return reg == 0 ? "0" : "ctx->r" + std::to_string(reg); }

// Prefix and digits are both upper case: 4660 becomes 0X1234.
std::string hex_upper(uint32_t value) { return format("0X%" PRIX32, value); }

// Names a section index and an offset instead of a final address. A tagged reference to section 2,
// offset 0x1234, type 5 gives REF_RELOC_HI16(2, 0X1234). Types other than 5 and 6 throw, including
// 0, so callers test reloc_type before they come here.
std::string unsigned_reloc(const InstructionContext& ctx) {
    const char* prefix = ctx.reloc_tag_as_reference ? "REF_" : "";
    switch (ctx.reloc_type) {
    case 5: return format("%sRELOC_HI16(%u, %s)", prefix, ctx.reloc_section_index, hex_upper(ctx.reloc_target_section_offset).c_str());
    case 6: return format("%sRELOC_LO16(%u, %s)", prefix, ctx.reloc_section_index, hex_upper(ctx.reloc_target_section_offset).c_str());
    default: throw std::runtime_error(format("Unexpected reloc type %u\n", unsigned(ctx.reloc_type)));
    }
}

// An odd register's 32-bit word is reached through f_odd, with the index counted in 32-bit words:
// register 3 gives (3 - 1) * 2 = 4, the same place as byte offset 16 in the live generator's
// fpr32.
std::string fpr_u32l(int reg) {
    return reg & 1 ? format("ctx->f_odd[(%d - 1) * 2]", reg) : format("ctx->f%d.u32l", reg);
}

// Works in two steps: the first switch picks the text of the raw operand, the rest wraps it in the
// conversion. Destinations come through here as well, with UnaryOpType::None, so that their text
// stays assignable. The two immediates are the operands that look at reloc_type.
std::string operand_string(Operand operand, UnaryOpType operation, const InstructionContext& ctx) {
    std::string x;
    switch (operand) {
    case Operand::Rd: x = gpr_to_string(ctx.rd); break;
    case Operand::Rs: x = gpr_to_string(ctx.rs); break;
    case Operand::Rt: x = gpr_to_string(ctx.rt); break;
    case Operand::Fd: x = format("ctx->f%d.fl", ctx.fd); break;
    case Operand::Fs: x = format("ctx->f%d.fl", ctx.fs); break;
    case Operand::Ft: x = format("ctx->f%d.fl", ctx.ft); break;
    case Operand::FdDouble: x = format("ctx->f%d.d", ctx.fd); break;
    case Operand::FsDouble: x = format("ctx->f%d.d", ctx.fs); break;
    case Operand::FtDouble: x = format("ctx->f%d.d", ctx.ft); break;
    case Operand::FdU32L: x = fpr_u32l(ctx.fd); break;
    case Operand::FsU32L: x = fpr_u32l(ctx.fs); break;
    case Operand::FtU32L: x = fpr_u32l(ctx.ft); break;
    case Operand::FdU64: x = format("ctx->f%d.u64", ctx.fd); break;
    case Operand::FsU64: x = format("ctx->f%d.u64", ctx.fs); break;
    case Operand::FtU64: x = format("ctx->f%d.u64", ctx.ft); break;
    // An unsigned constant: shifting it left by 16 (lui) must not overflow a signed int.
    case Operand::ImmU16: x = ctx.reloc_type ? unsigned_reloc(ctx) : hex_upper(ctx.imm16) + "U"; break;
    case Operand::ImmS16:
        if (ctx.reloc_type) {
            // The low half counts as signed when it is added to a base, hence the cast around the
            // relocation.
            x = "(int16_t)" + unsigned_reloc(ctx);
        } else {
            // The sign is written apart from the magnitude because hex_upper takes an unsigned
            // value: 0xFFF8 is -8 and becomes -0X8. Widening to 32 bits first keeps the negation
            // of -32768 in range.
            int32_t value = int16_t(ctx.imm16);
            x = value < 0 ? "-" + hex_upper(uint32_t(-value)) : hex_upper(uint32_t(value));
        }
        break;
    case Operand::Sa: x = std::to_string(ctx.sa); break;
    // Shifts by 32 to 63 carry the amount less 32 in the instruction, so sa 4 gives (4 + 32).
    case Operand::Sa32: x = format("(%d + 32)", ctx.sa); break;
    case Operand::Cop1cs: x = "c1cs"; break;
    case Operand::Hi: x = "hi"; break;
    case Operand::Lo: x = "lo"; break;
    case Operand::Zero: x = "0"; break;
    default: break;
    }
    // Indexed by the distance from ConvertSFromW, so the order must follow the enum up to
    // RoundLFromD. Each entry opens one parenthesis, which the return below closes.
    static const char* const conversions[] = {
        "CVT_S_W(", "CVT_W_S(", "CVT_D_W(", "CVT_W_D(", "CVT_D_S(", "CVT_S_D(", "CVT_D_L(", "CVT_L_D(", "CVT_S_L(", "CVT_L_S(",
        "TRUNC_W_S(", "TRUNC_W_D(", "TRUNC_L_S(", "TRUNC_L_D(",
        "lroundf(", "lround(", "llroundf(", "llround(",
    };
    // The same scheme counted from CeilWFromS, but each entry opens two parentheses, as in
    // S32(ceilf(x)).
    static const char* const rounding[] = {"S32(ceilf(", "S32(ceil(", "S64(ceilf(", "S64(ceil(",
                                           "S32(floorf(", "S32(floor(", "S64(floorf(", "S64(floor("};
    switch (operation) {
    case UnaryOpType::None: case UnaryOpType::ToU64: return x;
    case UnaryOpType::ToS32: return "S32(" + x + ")";
    case UnaryOpType::ToU32: return "U32(" + x + ")";
    case UnaryOpType::ToS64: return "SIGNED(" + x + ")";
    // The shift happens inside the wrapper: imm16 0x8010 gives S32(0X8010U << 16).
    case UnaryOpType::Lui: return "S32(" + x + " << 16)";
    case UnaryOpType::Mask5: return "(" + x + " & 31)";
    case UnaryOpType::Mask6: return "(" + x + " & 63)";
    case UnaryOpType::ToInt32: return "(int32_t)" + x;
    case UnaryOpType::NegateFloat: case UnaryOpType::NegateDouble: return "-" + x;
    case UnaryOpType::AbsFloat: return "fabsf(" + x + ")";
    case UnaryOpType::AbsDouble: return "fabs(" + x + ")";
    case UnaryOpType::SqrtFloat: return "sqrtf(" + x + ")";
    case UnaryOpType::SqrtDouble: return "sqrt(" + x + ")";
    default: break;
    }
    // What reaches this point is taken to be a table conversion. Values outside the first range
    // index the rounding table without a further check, so a new UnaryOpType needs a case of its
    // own above.
    const auto index = uint32_t(operation);
    if (index >= uint32_t(UnaryOpType::ConvertSFromW) && index <= uint32_t(UnaryOpType::RoundLFromD))
        return conversions[index - uint32_t(UnaryOpType::ConvertSFromW)] + x + ")";
    return rounding[index - uint32_t(UnaryOpType::CeilWFromS)] + x + "))";
}

// Special spellings are tried before the general rule of the table, so their order matters. The
// output text is used by the unaligned loads alone; emit_branch_condition passes an empty one.
std::string binary_expr(BinaryOpType type, const BinaryOperands& operands, const InstructionContext& ctx,
                        const std::string& output) {
    const std::string a = operand_string(operands.operands[0], operands.operand_operations[0], ctx);
    const std::string b = operand_string(operands.operands[1], operands.operand_operations[1], ctx);
    const OpFields& fields = c_op_fields[size_t(type)];
    const std::string f = fields.func, i = fields.infix;
    // Means the constant operand, not register 0: an Rt operand with rt 0 also prints as 0 but
    // takes the general path.
    const bool b_is_plain_zero = operands.operands[1] == Operand::Zero && operands.operand_operations[1] == UnaryOpType::None;
    // Integer less-than is spelled out as 1 or 0. Compares with the constant zero or with an Fs
    // operand first fall through to the plain infix form, which has the same value in C.
    if (type == BinaryOpType::Less && !b_is_plain_zero && operands.operands[0] != Operand::Fs &&
        operands.operands[0] != Operand::FsDouble)
        return a + " " + i + " " + b + " ? 1 : 0";
    // A compare with zero shrinks to a truth test: x == 0 becomes !x and x != 0 becomes x.
    if (type == BinaryOpType::Equal && b_is_plain_zero) return "!" + a;
    if (type == BinaryOpType::NotEqual && b_is_plain_zero) return a;
    // An unaligned load replaces part of the register, so the old value is an input too and the
    // destination's text goes in as an argument, next to being assigned by the caller.
    if (type == BinaryOpType::LDL || type == BinaryOpType::LDR || type == BinaryOpType::LWL || type == BinaryOpType::LWR)
        return f + "(rdram, " + output + ", " + a + ", " + b + ")";
    // Nor takes this path with ~ as its function and gives ~(a | b); Sll32 gives S32(a << b).
    if (!f.empty() && !i.empty()) return f + "(" + a + " " + i + " " + b + ")";
    if (!f.empty()) return f + "(" + a + ", " + b + ")";
    if (!i.empty()) return a + " " + i + " " + b;
    return type == BinaryOpType::True ? "1" : "0";
}

// A write to register 0 has no effect, and its text would be 0 = ..., which is not C. Callers drop
// the whole statement, a load's memory read included. Float, hi, lo and c1cs outputs pass.
bool writes_gpr_zero(Operand output, const InstructionContext& ctx) {
    return (output == Operand::Rd && ctx.rd == 0) || (output == Operand::Rs && ctx.rs == 0) ||
           (output == Operand::Rt && ctx.rt == 0);
}

}  // namespace

// The declaration in the prologue and direct calls take their name from here, and
// emit_function_start builds the same fallback; the two must agree or the C will not link.
// Function 7 without a name is mod_func_7. The index is not checked.
std::string c_function_name(const Context& context, size_t index) {
    const std::string& name = context.functions[index].name;
    return name.empty() ? "mod_func_" + std::to_string(index) : name;
}

// Numbers the call relocations to base functions in section order, then list order, and returns
// the first match or -1. Repeats take up numbers: for targets A, B, A the slots are 0, 1, 2, and
// calls to A use slot 0. Whatever fills reference_symbol_funcs has to count the same way.
long reference_symbol_slot(const Context& context, uint16_t section_index, uint32_t target_section_offset) {
    long slot = 0;
    for (const auto& section : context.sections) {
        for (const auto& reloc : section.relocs) {
            if (reloc.type != 4 || !reloc.reference_symbol || reloc.target_section == SectionEvent ||
                reloc.target_section == SectionImport)
                continue;
            if (reloc.target_section == section_index && reloc.target_section_offset == target_section_offset) return slot;
            slot++;
        }
    }
    return -1;
}

// Declares what the bodies refer to. Every function is declared up front, so bodies can call one
// another in whatever order they are written.
void write_c_module_prologue(const Context& context, std::ostream& out) {
    size_t reference_calls = 0;
    for (const auto& section : context.sections) {
        for (const auto& reloc : section.relocs) {
            // Adds 0 or 1 for each relocation. The condition must stay equal to the one in
            // reference_symbol_slot, or a slot could lie past the end of the array.
            reference_calls += reloc.type == 4 && reloc.reference_symbol && reloc.target_section != SectionEvent &&
                               reloc.target_section != SectionImport;
        }
    }
    // Standard C has no arrays of length zero, so a module without imports still gets
    // imported_funcs[1].
    auto at_least_one = [](size_t n) { return n ? n : 1; };
    out << "#include <v64ezadid/mod_recomp.h>\n\n";
    out << "RECOMP_EXPORT uint32_t recomp_api_version = 1;\n";
    out << "RECOMP_EXPORT recomp_func_t* imported_funcs[" << at_least_one(context.import_symbols.size()) << "];\n";
    out << "RECOMP_EXPORT recomp_func_t* reference_symbol_funcs[" << at_least_one(reference_calls) << "];\n";
    out << "RECOMP_EXPORT int32_t section_addresses[" << at_least_one(context.sections.size()) << "];\n";
    out << "RECOMP_EXPORT int32_t* reference_section_addresses;\n";
    out << "RECOMP_EXPORT uint32_t base_event_index;\n";
    out << "RECOMP_EXPORT void (*recomp_trigger_event)(uint8_t* rdram, recomp_context* ctx, uint32_t event_index);\n";
    out << "RECOMP_EXPORT recomp_func_t* (*get_function)(int32_t vram);\n";
    out << "RECOMP_EXPORT void (*cop0_status_write)(recomp_context* ctx, gpr value);\n";
    out << "RECOMP_EXPORT gpr (*cop0_status_read)(recomp_context* ctx);\n";
    out << "RECOMP_EXPORT void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl);\n";
    out << "RECOMP_EXPORT void (*do_break)(uint32_t vram);\n\n";
    for (size_t i = 0; i < context.functions.size(); i++) {
        out << "RECOMP_FUNC void " << c_function_name(context, i) << "(uint8_t* rdram, recomp_context* ctx);\n";
    }
    out << "\n";
}

// The destination's text is built once and handed to binary_expr as well. An Add32 of rs 4 and
// immediate 0xFFF8 into rd 2 comes out as ctx->r2 = ADD32(ctx->r4, -0X8);
void CGenerator::process_binary_op(const BinaryOp& op, const InstructionContext& ctx) const {
    if (writes_gpr_zero(op.output, ctx)) return;
    const std::string output = operand_string(op.output, UnaryOpType::None, ctx);
    output_file << output << " = " << binary_expr(op.type, op.operands, ctx, output) << ";\n";
}

// The conversion applies to the input; the output is resolved with None to stay assignable.
void CGenerator::process_unary_op(const UnaryOp& op, const InstructionContext& ctx) const {
    if (writes_gpr_zero(op.output, ctx)) return;
    output_file << operand_string(op.output, UnaryOpType::None, ctx) << " = " << operand_string(op.input, op.operation, ctx)
                << ";\n";
}

// Base and offset are Rs and ImmS16 for every store; only the value's operand varies. Register 0
// needs no check here, since storing it just writes the text 0 as the value.
void CGenerator::process_store_op(const StoreOp& op, const InstructionContext& ctx) const {
    const std::string base = operand_string(Operand::Rs, UnaryOpType::None, ctx);
    const std::string offset = operand_string(Operand::ImmS16, UnaryOpType::None, ctx);
    const std::string value = operand_string(op.value_input, UnaryOpType::None, ctx);
    switch (op.type) {
    // The 64-bit stores go through a macro that takes the value first, while the narrower ones
    // below assign to a MEM_ expression.
    case StoreOpType::SD: case StoreOpType::SDC1:
        output_file << "SD(" << value << ", " << offset << ", " << base << ");\n";
        break;
    case StoreOpType::SDL: case StoreOpType::SDR: case StoreOpType::SWL: case StoreOpType::SWR: {
        // Indexed by the enum value less one. The empty entry holds the place of a store type that
        // another case handles.
        static const char* const names[] = {"do_sdl", "do_sdr", "", "do_swl", "do_swr"};
        output_file << names[size_t(op.type) - 1] << "(rdram, " << offset << ", " << base << ", " << value << ");\n";
        break;
    }
    case StoreOpType::SH: case StoreOpType::SB: case StoreOpType::SW: case StoreOpType::SWC1: {
        const char* name = op.type == StoreOpType::SH ? "MEM_H" : op.type == StoreOpType::SB ? "MEM_B" : "MEM_W";
        output_file << name << "(" << offset << ", " << base << ") = " << value << ";\n";
        break;
    }
    default:
        throw std::runtime_error("Unhandled store op");
    }
}

// The locals start at 0 in each generated function and are not shared with its callees. result is
// scratch space for the 32-bit multiplications in emit_muldiv.
void CGenerator::emit_function_start(const std::string& function_name, size_t func_index) const {
    const std::string name = function_name.empty() ? "mod_func_" + std::to_string(func_index) : function_name;
    output_file << "RECOMP_FUNC void " << name << "(uint8_t* rdram, recomp_context* ctx) {\n"
                << "    uint64_t hi = 0, lo = 0, result = 0;\n"
                << "    int c1cs = 0;\n";
}

// The semicolon gives a label at the very end of the body a statement to stand before, which C
// traditionally demands.
void CGenerator::emit_function_end() const { output_file << ";}\n"; }

// The target is found when the generated code runs, from the full 32-bit address, for example
// LOOKUP_FUNC(0x80001000).
void CGenerator::emit_function_call_lookup(uint32_t addr) const {
    output_file << format("LOOKUP_FUNC(0x%08X)(rdram, ctx);\n", addr);
}

void CGenerator::emit_function_call_by_register(int reg) const {
    output_file << "LOOKUP_FUNC(" << gpr_to_string(reg) << ")(rdram, ctx);\n";
}

// Imports are called by symbol_index directly. Other references ignore that index and use the slot
// of the first relocation with the same section and offset; without one there is no array element
// to call, so it throws.
void CGenerator::emit_function_call_reference_symbol(const Context& context, uint16_t section_index, size_t symbol_index,
                                                     uint32_t target_section_offset) const {
    if (section_index == SectionImport) {
        output_file << "imported_funcs[" << symbol_index << "](rdram, ctx);\n";
        return;
    }
    const long slot = reference_symbol_slot(context, section_index, target_section_offset);
    if (slot < 0) throw std::runtime_error(format("No base call relocation to section %u offset 0x%X\n", section_index, target_section_offset));
    output_file << "reference_symbol_funcs[" << slot << "](rdram, ctx);\n";
}

void CGenerator::emit_function_call(const Context& context, size_t function_index) const {
    output_file << c_function_name(context, function_index) << "(rdram, ctx);\n";
}

void CGenerator::emit_named_function_call(const std::string& function_name) const {
    output_file << function_name << "(rdram, ctx);\n";
}

void CGenerator::emit_goto(const std::string& target) const { output_file << "    goto " << target << ";\n"; }

void CGenerator::emit_label(const std::string& label_name) const { output_file << label_name << ":\n"; }

// Keeps the register's value for emit_switch, so this has to be written earlier in the same scope.
// The jump's address in the name keeps two tables of one function apart.
void CGenerator::emit_jtbl_addend_declaration(const JumpTable& jtbl, int reg) const {
    output_file << format("gpr jr_addend_%08X = ", jtbl.jr_vram) << gpr_to_string(reg) << ";\n";
}

// Opens a block that emit_branch_close must close; the code of the taken path goes in between.
void CGenerator::emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& ctx) const {
    output_file << "if (" << binary_expr(op.comparison, op.operands, ctx, "") << ") {\n";
}

void CGenerator::emit_branch_close() const { output_file << "}\n"; }

// The saved value is a byte offset into a table of 4-byte entries, so 12 >> 2 selects case 3.
void CGenerator::emit_switch(const Context&, const JumpTable& jtbl, int) const {
    output_file << format("switch (jr_addend_%08X >> 2) {\n", jtbl.jr_vram);
}

void CGenerator::emit_case(int case_index, const std::string& target_label) const {
    output_file << "case " << case_index << ": goto " << target_label << "; break;\n";
}

// The default branch takes indexes past the table, and must come before emit_switch_close.
void CGenerator::emit_switch_error(uint32_t instr_vram, uint32_t jtbl_vram) const {
    output_file << format("default: switch_error(__func__, 0x%08X, 0x%08X);\n", instr_vram, jtbl_vram);
}

void CGenerator::emit_switch_close() const { output_file << "}\n"; }

// TRACE_RETURN() is written without a semicolon, so the macro has to expand to a whole statement
// or to nothing.
void CGenerator::emit_return(const Context& context, size_t) const {
    if (context.trace_mode) output_file << "TRACE_RETURN()\n    ";
    output_file << "return;\n";
}

void CGenerator::emit_check_fr(int fpr) const { output_file << "CHECK_FR(ctx, " << fpr << ");\n    "; }

// Ends without a newline, so the next statement follows on the same line.
void CGenerator::emit_check_nan(int fpr, bool is_double) const {
    output_file << "NAN_CHECK(ctx->f" << fpr << "." << (is_double ? "d" : "fl") << "); ";
}

// A read into register 0 writes nothing at all, since its text is no assignment target. The write
// below takes register 0 and passes 0.
void CGenerator::emit_cop0_status_read(int reg) const {
    if (reg == 0) return;
    output_file << gpr_to_string(reg) << " = cop0_status_read(ctx);\n";
}

void CGenerator::emit_cop0_status_write(int reg) const {
    output_file << "cop0_status_write(ctx, " << gpr_to_string(reg) << ");";
}

void CGenerator::emit_cop1_cs_read(int reg) const {
    if (reg == 0) return;
    output_file << gpr_to_string(reg) << " = get_cop1_cs();\n";
}

void CGenerator::emit_cop1_cs_write(int reg) const { output_file << "set_cop1_cs(" << gpr_to_string(reg) << ");\n"; }

// mult and multu form one 64-bit product and split it: 0xFFFFFFFF * 2 unsigned is 0x1FFFFFFFE, so
// lo comes from 0xFFFFFFFE and hi from 1. A product of two 64-bit values does not fit in result,
// so those forms fill lo and hi through pointers. Other instructions write nothing.
void CGenerator::emit_muldiv(InstrId instr_id, int reg1, int reg2) const {
    const std::string a = gpr_to_string(reg1), b = gpr_to_string(reg2);
    switch (instr_id) {
    case InstrId::mult:
        output_file << "result = S64(S32(" << a << ")) * S64(S32(" << b << ")); lo = S32(result >> 0); hi = S32(result >> 32);\n";
        break;
    case InstrId::multu:
        output_file << "result = U64(U32(" << a << ")) * U64(U32(" << b << ")); lo = S32(result >> 0); hi = S32(result >> 32);\n";
        break;
    case InstrId::dmult: output_file << "DMULT(S64(" << a << "), S64(" << b << "), &lo, &hi);\n"; break;
    case InstrId::dmultu: output_file << "DMULTU(U64(" << a << "), U64(" << b << "), &lo, &hi);\n"; break;
    // Division goes through helpers that give the console's results for a zero divisor.
    case InstrId::div: output_file << "DIV(S32(" << a << "), S32(" << b << "), &lo, &hi);\n"; break;
    case InstrId::divu: output_file << "DIVU(U32(" << a << "), U32(" << b << "), &lo, &hi);\n"; break;
    case InstrId::ddiv: output_file << "DDIV(S64(" << a << "), S64(" << b << "), &lo, &hi);\n"; break;
    case InstrId::ddivu: output_file << "DDIVU(U64(" << a << "), U64(" << b << "), &lo, &hi);\n"; break;
    default: break;
    }
}

void CGenerator::emit_syscall(uint32_t instr_vram) const {
    output_file << format("recomp_syscall_handler(rdram, ctx, 0x%08X);\n", instr_vram);
}

// The address is streamed as a plain number and so appears in decimal: 0x80000400 prints as
// 2147484672.
void CGenerator::emit_do_break(uint32_t instr_vram) const { output_file << "do_break(" << instr_vram << ");\n"; }

void CGenerator::emit_pause_self() const { output_file << "pause_self(rdram);\n"; }

// event_index counts within the module; base_event_index is added when the generated code runs.
void CGenerator::emit_trigger_event(uint32_t event_index) const {
    output_file << "recomp_trigger_event(rdram, ctx, base_event_index + " << event_index << ");\n";
}

// The text must be a single line, because a line break would end the C comment and turn the rest
// into code.
void CGenerator::emit_comment(const std::string& comment) const { output_file << "// " << comment << "\n"; }

}  // namespace V64Ezadid

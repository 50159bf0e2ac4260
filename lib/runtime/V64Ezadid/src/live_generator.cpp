/*
 * Assembles x86-64 machine code for recompiled functions directly in memory. A driver calls
 * emit_function_start, then the process and emit methods for each instruction, then
 * emit_function_end; finish adds the switch-error stubs, makes the code executable and turns
 * labels into addresses. Guest registers live in a record in memory, and an operation loads its
 * operands, computes in scratch registers and stores the result back, except that a double may
 * stay in xmm0 between operations. Five host registers hold shared state for the length of a
 * function. Failures set a flag as they occur, and finish then returns an empty output.
 */
#include <v64ezadid/live_generator.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>

#include <jit/code.h>
#include <v64ezadid/recompiler.h>

namespace V64Ezadid {

using namespace asmjit;

extern "C" {
// lroundf rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The casts through
// unsigned types keep the low 32 bits of the result.
int32_t do_round_w_s(float value) { return int32_t(uint32_t(uint64_t(std::lroundf(value)))); }
int32_t do_round_w_d(double value) { return int32_t(uint32_t(uint64_t(std::lround(value)))); }
int64_t do_round_l_s(float value) { return std::llroundf(value); }
int64_t do_round_l_d(double value) { return std::llround(value); }
int32_t do_ceil_w_s(float value) { return do_trunc_w_s(std::ceil(value)); }
int32_t do_ceil_w_d(double value) { return do_trunc_w_d(std::ceil(value)); }
int32_t do_floor_w_s(float value) { return do_trunc_w_s(std::floor(value)); }
int32_t do_floor_w_d(double value) { return do_trunc_w_d(std::floor(value)); }
}

namespace {

// 64-bit truncation with the host instruction's result (INT64_MIN) for NaN and out of range.
int64_t trunc_l(double value) {
    // The test is negated so that NaN, for which both comparisons are false, takes the INT64_MIN
    // path too; casting such a value would be undefined in C++. The upper bound is exclusive
    // because 2^63 does not fit, while -2^63 does.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
    return int64_t(value);
}

// These two give the emitted code an address to call and fix the value's type at 32 bits.
uint32_t read_cop1_cs() { return get_cop1_cs(); }
void write_cop1_cs(uint32_t value) { set_cop1_cs(value); }

// First target of every call slot until the linking step stores a real function there. A call
// through an unfilled slot then ends the process with a message.
[[noreturn]] void unbound_call() {
    std::fprintf(stderr, "Mod code called a function that was never linked\n");
    std::fflush(stderr);
    std::abort();
}

// Register record offsets.
constexpr int32_t gpr_offset(int n) { return 8 * n; }
// The general registers take the first 256 bytes, 32 of 8 bytes each, and float register 2 follows
// at 256 + 16 = 272.
constexpr int32_t fpr_offset(int n) { return 256 + 8 * n; }
constexpr int32_t f_odd_offset = 528;
// Emitted code has these byte offsets built in. The assertion covers f_odd alone; the general and
// float offsets have to follow the record's layout by hand.
static_assert(offsetof(recomp_context, f_odd) == f_odd_offset);

// These five registers are callee-saved in the System V convention, so they survive calls to
// helpers and to other generated functions. The bias in mem_base lets a sign-extended guest
// address be added as it is: 0x80001000 extends to -0x7FFFF000 and lands on rdram + 0x1000.
const x86::Gp mem_base = x86::rbx;  // rdram + 0x80000000
const x86::Gp ctx_reg = x86::rbp;
const x86::Gp c1cs_reg = x86::r12;
const x86::Gp hi_reg = x86::r13;
const x86::Gp lo_reg = x86::r14;

// A resolved operand.
struct Value {
    // A default Value is the immediate 0, which is also how gpr_value describes register 0.
    enum Kind { Imm, Mem, Reg } kind = Imm;
    int64_t imm = 0;
    x86::Mem mem;
    x86::Gp reg;
    bool raw32 = false;  // a 32-bit view of a float register
};

bool is_raw32(Operand operand) {
    return operand == Operand::FdU32L || operand == Operand::FsU32L || operand == Operand::FtU32L;
}

// The offset in the register record of a 64-bit float register operand; -1 for anything else.
int32_t record_slot(const Value& v) {
    // A 32-bit view, or an address through another register, is no known 8-byte slot and must not
    // match a held double. General registers pass as well, but their offsets lie below 256 and so
    // differ from every float slot.
    if (v.kind != Value::Mem || v.raw32 || !v.mem.hasBaseReg() || v.mem.hasIndex() || v.mem.baseId() != ctx_reg.id())
        return -1;
    return int32_t(v.mem.offset());
}

// Whether writing `out` may change the 8 bytes at `slot` of the register record.
bool may_write_slot(const Value& out, int32_t slot) {
    // A host register as output leaves memory alone. An address through another base may point
    // anywhere and counts as a hit. What remains is an overlap test of two 8-byte ranges: output
    // 272 against slot 264 fails at 272 < 272, so they are apart.
    if (out.kind != Value::Mem) return false;
    if (!out.mem.hasBaseReg() || out.mem.baseId() != ctx_reg.id() || out.mem.hasIndex()) return true;
    const int64_t at = out.mem.offset();
    return at < slot + 8 && slot < at + 8;
}

// Such writes are dropped whole, as in the C generator. The slot of register 0 in the record has
// to stay 0, because stores and switches read their base register from memory without a special
// case.
bool outputs_to_zero(Operand operand, const InstructionContext& ctx) {
    return (operand == Operand::Rd && ctx.rd == 0) || (operand == Operand::Rs && ctx.rs == 0) ||
           (operand == Operand::Rt && ctx.rt == 0);
}

}  // namespace

// A switch's error path, noted by emit_switch and emitted by finish behind the functions. The name
// is kept as an index because finish makes the lasting copy of the string.
struct SwitchErrorSite {
    uint32_t instr_vram;
    uint32_t jtbl_vram;
    size_t name_index;
    Label stub;
};

// Everything that grows during emission. Labels, placed names, pending jump tables and the open
// branch belong to the current function and are cleared at its end; the call slots, jump sites and
// unlinked tables gather over the whole module for finish.
struct LiveGeneratorContext {
    CodeHolder code;
    x86::Assembler a;
    std::string function_name;
    size_t function_index = 0;
    std::unordered_map<std::string, Label> labels;  // every name used in this function
    std::unordered_set<std::string> placed;         // names whose label is bound
    // One label per function, made in advance, so that a call can be encoded before its target has
    // code.
    std::vector<Label> func_labels;
    // Tells finish whether the target of each direct call did get code.
    std::vector<bool> generated;
    std::vector<size_t> inner_calls;  // function indices called directly
    std::vector<std::vector<std::string>> switch_jump_labels;
    // emit_switch builds the array's address into the code before the entries are known, so the
    // array itself must stay where it is; only its owning pointer moves.
    std::vector<std::unique_ptr<const void*[]>> jump_table_allocations;
    std::vector<std::pair<std::vector<Label>, std::unique_ptr<const void*[]>>> unlinked_jump_tables;
    std::vector<ReferenceJumpSite> reference_symbol_jumps;
    std::unordered_multimap<size_t, recomp_func_t**> import_jumps_by_index;
    std::vector<std::string> function_names;  // of functions with switches
    std::vector<SwitchErrorSite> switch_error_jumps;
    // The code holds the addresses of these elements. A deque keeps them in place as it grows at
    // the end, and the outer pointer lets the whole deque pass to the output without moving them.
    std::unique_ptr<std::deque<recomp_func_t*>> call_slots = std::make_unique<std::deque<recomp_func_t*>>();
    // Set between emit_branch_condition and emit_branch_close. One branch can be open at a time.
    std::optional<Label> cur_branch_jump;
    bool in_function = false;  // started and not yet ended
    // After a double operation xmm0 still holds its result, whose slot in the register record is
    // `xmm0_slot`. That stays true while only code known to leave xmm0 and that slot alone follows
    // in a straight line: such code moves `xmm0_valid_at` along to the end of what it emitted, any
    // other code leaves it behind, and a label (a second way in) forgets it.
    int32_t xmm0_slot = -1;
    // SIZE_MAX matches no code offset, so it stands for nothing held.
    size_t xmm0_valid_at = SIZE_MAX;

    // The held value counts only when `offset` is exactly where the last code that preserved it
    // ended; one foreign instruction in between makes the two differ.
    int32_t held_double_at(size_t offset) const { return xmm0_valid_at == offset ? xmm0_slot : -1; }
    // Call this after the result's store has been emitted, since the current offset becomes the
    // point of validity. A slot of -1 clears the state.
    void hold_double(int32_t slot) {
        xmm0_slot = slot;
        xmm0_valid_at = slot < 0 ? SIZE_MAX : a.offset();
    }
    // Code emitted from `start` left xmm0 and its slot alone.
    void keep_held(size_t start) {
        if (xmm0_valid_at == start) xmm0_valid_at = a.offset();
    }
    void forget_held() { hold_double(-1); }

    // The assembler starts without a code holder, as the holder must learn the host's environment
    // before it can be attached.
    LiveGeneratorContext() : a(nullptr) {
        code.init(jit::host_environment());
        code.attach(&a);
    }
};

LiveGeneratorOutput::LiveGeneratorOutput() = default;
LiveGeneratorOutput::LiveGeneratorOutput(LiveGeneratorOutput&&) noexcept = default;
LiveGeneratorOutput& LiveGeneratorOutput::operator=(LiveGeneratorOutput&&) noexcept = default;
LiveGeneratorOutput::~LiveGeneratorOutput() = default;

// `index` follows the order in which the calls were emitted. Each call site has a slot of its own,
// so a function called from three places has to be set three times. The index is not checked.
void LiveGeneratorOutput::set_reference_symbol_jump(size_t index, recomp_func_t* func) {
    *reference_symbol_jumps[index].slot = func;
}

// Sets the slot of every call site of the import. An import that is not called has no slots, and
// nothing happens.
void LiveGeneratorOutput::populate_import_symbol_jumps(size_t import_index, recomp_func_t* func) {
    auto [first, last] = import_jumps_by_index.equal_range(import_index);
    for (auto it = first; it != last; ++it) *it->second = func;
}

// Sizes are fixed here: function indices passed later must be below num_funcs.
LiveGenerator::LiveGenerator(size_t num_funcs, const LiveGeneratorInputs& inputs)
    : inputs_(inputs), context_(std::make_unique<LiveGeneratorContext>()) {
    context_->func_labels.reserve(num_funcs);
    for (size_t i = 0; i < num_funcs; i++) context_->func_labels.push_back(context_->a.newLabel());
    context_->generated.assign(num_funcs, false);
}

LiveGenerator::~LiveGenerator() = default;

namespace {

// The emitting half: operand resolution and the small sequences every operation shares.
struct Emit {
    x86::Assembler& a;
    bool& errored;

    // Register 0 stays an immediate, so loading it gives 0, while storing to it raises the error
    // flag in store. Callers drop such outputs beforehand.
    Value gpr_value(int n) const {
        Value v;
        if (n == 0) return v;
        v.kind = Value::Mem;
        v.mem = x86::qword_ptr(ctx_reg, gpr_offset(n));
        return v;
    }

    // Resolves an operand; odd 32-bit float views load f_odd into `pointer` first.
    bool resolve(Operand operand, const InstructionContext& ctx, const x86::Gp& pointer, Value& out) const {
        Value v;
        auto fpr = [&](int n) {
            v.kind = Value::Mem;
            v.mem = x86::qword_ptr(ctx_reg, fpr_offset(n));
        };
        auto fpr32 = [&](int n) {
            v.kind = Value::Mem;
            v.raw32 = true;
            // f_odd is itself a pointer inside the record, so it takes a load at run time;
            // register 3 then sits at 8 * (3 - 1) = 16 bytes. The emitted load overwrites
            // `pointer`, and the resolved operand holds only until that register changes.
            if (n & 1) {
                a.mov(pointer, x86::qword_ptr(ctx_reg, f_odd_offset));
                v.mem = x86::dword_ptr(pointer, 8 * (n - 1));
            } else {
                v.mem = x86::dword_ptr(ctx_reg, fpr_offset(n));
            }
        };
        switch (operand) {
        case Operand::Rd: v = gpr_value(ctx.rd); break;
        case Operand::Rs: v = gpr_value(ctx.rs); break;
        case Operand::Rt: v = gpr_value(ctx.rt); break;
        case Operand::Fd: case Operand::FdDouble: case Operand::FdU64: fpr(ctx.fd); break;
        case Operand::Fs: case Operand::FsDouble: case Operand::FsU64: fpr(ctx.fs); break;
        case Operand::Ft: case Operand::FtDouble: case Operand::FtU64: fpr(ctx.ft); break;
        case Operand::FdU32L: fpr32(ctx.fd); break;
        case Operand::FsU32L: fpr32(ctx.fs); break;
        case Operand::FtU32L: fpr32(ctx.ft); break;
        case Operand::ImmU16: v.imm = ctx.imm16; break;
        case Operand::ImmS16: v.imm = int16_t(ctx.imm16); break;
        case Operand::Sa: v.imm = ctx.sa; break;
        case Operand::Sa32: v.imm = ctx.sa + 32; break;
        case Operand::Zero: v.imm = 0; break;
        // These three live in host registers for the whole function, not in the record.
        case Operand::Cop1cs: v.kind = Value::Reg; v.reg = c1cs_reg; break;
        case Operand::Hi: v.kind = Value::Reg; v.reg = hi_reg; break;
        case Operand::Lo: v.kind = Value::Reg; v.reg = lo_reg; break;
        default: errored = true; return false;
        }
        out = v;
        return true;
    }

    // dst := the operand as 64 bits (a 32-bit view sign-extended).
    void load(const x86::Gp& dst, const Value& v) const {
        switch (v.kind) {
        case Value::Imm: a.mov(dst, v.imm); break;
        case Value::Reg: a.mov(dst, v.reg); break;
        case Value::Mem:
            if (v.raw32) a.movsxd(dst, v.mem);
            else a.mov(dst, v.mem);
            break;
        }
    }

    // The operand := src (a 32-bit store for a 32-bit view).
    void store(const Value& v, const x86::Gp& src) const {
        switch (v.kind) {
        // A constant or register 0 has come through as a destination.
        case Value::Imm: errored = true; break;
        case Value::Reg: a.mov(v.reg, src); break;
        case Value::Mem:
            if (v.raw32) a.mov(v.mem, src.r32());
            else a.mov(v.mem, src.r64());
            break;
        }
    }

    // The 32-bit word at `v` as a memory operand of another size.
    static x86::Mem sized(const x86::Mem& mem, uint32_t size) {
        x86::Mem m = mem;
        m.setSize(size);
        return m;
    }

    // Goes through rax because a relative call reaches only 2 GB and a helper may lie farther
    // away. The callee may change every caller-saved register, so operands that rest on a pointer
    // register must be resolved again afterwards.
    void call(const void* target) const {
        a.mov(x86::rax, reinterpret_cast<uint64_t>(target));
        a.call(x86::rax);
    }
    // Fills the first two arguments, rdi and rsi. The displacement takes the bias off mem_base
    // again to give rdram.
    void rdram_ctx_args() const {
        a.lea(x86::rdi, x86::ptr(mem_base, -0x80000000LL));
        a.mov(x86::rsi, ctx_reg);
    }
    // A sign-extended 32-bit relocated address, read at run time from its section's table entry.
    void load_relocated_address(const x86::Gp& dst, const InstructionContext& ctx, const LiveGeneratorInputs& inputs) const {
        // Base sections and the module's own sections have separate address tables, and the tag
        // picks one. An unset table or an index past its end raises the error flag.
        const int32_t* table = ctx.reloc_tag_as_reference ? inputs.reference_section_addresses : inputs.local_section_addresses;
        const size_t entries = ctx.reloc_tag_as_reference ? inputs.reference_section_count : inputs.local_section_count;
        if (table == nullptr || ctx.reloc_section_index >= entries) {
            errored = true;
            return;
        }
        // The address of the table entry is built into the code, not its value, so the table must
        // stay in place while the code can run.
        a.mov(dst, reinterpret_cast<uint64_t>(table + ctx.reloc_section_index));
        a.movsxd(dst, x86::dword_ptr(dst));
        if (ctx.reloc_target_section_offset != 0) {
            // Adds in 32 bits and extends again, so the sum wraps like a guest address: an entry
            // of 0x80100000 plus 0x234 gives 0xFFFFFFFF80100234.
            a.add(dst.r32(), ctx.reloc_target_section_offset);
            a.movsxd(dst, dst.r32());
        }
    }
    // Host address of the guest address in the low 32 bits of `addr` (64-bit register).
    x86::Mem guest(const x86::Gp& addr, uint32_t size) const {
        // Emits an instruction that changes `addr` itself and drops its upper half, which is why
        // callers can form address sums in 32 bits.
        a.movsxd(addr, addr.r32());
        return x86::Mem(mem_base, addr, 0, 0, size);
    }
};

}  // namespace

// Brings the shorthands e and a into a method; the casts to void keep the compiler quiet where one
// is unused.
#define EMIT                          \
    Emit e{context_->a, errored_};    \
    x86::Assembler& a = context_->a; \
    (void)e;                          \
    (void)a

// Resolves the output first, then the input, computes in rax or xmm0 and stores. A relocated
// operation leaves early, since its value comes from an address table and not from the input.
void LiveGenerator::process_unary_op(const UnaryOp& op, const InstructionContext& ctx) const {
    EMIT;
    if (outputs_to_zero(op.output, ctx)) return;
    // Both views may need rdx for their pointer, and the second resolve would overwrite the first.
    if (is_raw32(op.output) && is_raw32(op.input)) return fail();
    Value out, in;
    if (!e.resolve(op.output, ctx, x86::rdx, out)) return;
    if (ctx.reloc_type != 0) {
        // The one relocated form accepted is lui with the high half of an address.
        if (op.operation != UnaryOpType::Lui || op.input != Operand::ImmU16 || ctx.reloc_type != 5) return fail();
        // The high half rounds for the signed low half the paired instruction adds back.
        e.load_relocated_address(x86::rax, ctx, inputs_);
        // Subtracting the signed low half does the rounding. For 0x80128000 the low half is
        // -0x8000, so the result is 0x80130000, and the paired instruction's -0x8000 leads back to
        // the address.
        a.movsx(x86::rcx, x86::ax);
        a.sub(x86::rax, x86::rcx);
        e.store(out, x86::rax);
        return;
    }
    if (!e.resolve(op.input, ctx, x86::rdx, in)) return;
    const bool single = op.output == Operand::Fd || op.output == Operand::Fs || op.output == Operand::Ft;
    auto in32 = [&] { return Emit::sized(in.mem, 4); };
    auto out32 = [&] { return Emit::sized(out.mem, 4); };
    // The helper takes its argument in xmm0 and returns in rax. `result_64` tells whether all of
    // rax is defined; after a 32-bit result the upper half may hold anything, so it is
    // sign-extended first.
    auto call_helper = [&](const void* helper, bool input_double, bool result_64) {
        if (input_double) a.movsd(x86::xmm0, in.mem);
        else a.movss(x86::xmm0, in32());
        e.call(helper);
        // The call may have clobbered an odd register's pointer.
        if (!e.resolve(op.output, ctx, x86::rdx, out)) return;
        if (result_64) {
            e.store(out, x86::rax);
        } else {
            a.movsxd(x86::rax, x86::eax);
            e.store(out, x86::rax);
        }
    };
    switch (op.operation) {
    case UnaryOpType::None:
        if (in.kind == Value::Mem && single) {
            // A single-precision move keeps the upper half of the slot.
            a.mov(x86::eax, in32());
            a.mov(out32(), x86::eax);
        } else {
            e.load(x86::rax, in);
            e.store(out, x86::rax);
        }
        break;
    case UnaryOpType::ToS32: case UnaryOpType::ToInt32:
        // Keeps the low 32 bits and repeats their sign upward, the form in which MIPS holds 32-bit
        // values in 64-bit registers.
        e.load(x86::rax, in);
        a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    case UnaryOpType::Lui:
        if (in.kind != Value::Imm) return fail();
        // The shift is done while generating, so the code just loads a constant: 0x8010 gives
        // 0xFFFFFFFF80100000.
        a.mov(x86::rax, int64_t(int32_t(uint32_t(in.imm) << 16)));
        e.store(out, x86::rax);
        break;
    case UnaryOpType::NegateFloat: case UnaryOpType::AbsFloat:
        // Works on the sign bit in an integer register, so no float arithmetic touches a NaN's
        // other bits.
        a.mov(x86::eax, in32());
        if (op.operation == UnaryOpType::NegateFloat) a.xor_(x86::eax, 0x80000000u);
        else a.and_(x86::eax, 0x7FFFFFFF);
        a.mov(out32(), x86::eax);
        break;
    case UnaryOpType::NegateDouble: case UnaryOpType::AbsDouble:
        a.mov(x86::rax, in.mem);
        // The x86 logic instructions take no 64-bit immediate, so the mask goes through rcx.
        a.mov(x86::rcx, op.operation == UnaryOpType::NegateDouble ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
        if (op.operation == UnaryOpType::NegateDouble) a.xor_(x86::rax, x86::rcx);
        else a.and_(x86::rax, x86::rcx);
        a.mov(out.mem, x86::rax);
        break;
    case UnaryOpType::SqrtFloat:
        a.sqrtss(x86::xmm0, in32());
        a.movss(out32(), x86::xmm0);
        break;
    case UnaryOpType::SqrtDouble:
        a.sqrtsd(x86::xmm0, in.mem);
        a.movsd(out.mem, x86::xmm0);
        break;
    case UnaryOpType::ConvertSFromW: case UnaryOpType::ConvertDFromW:
        // The conversion writes just the low part of xmm0, so clearing it first removes the wait
        // for its old value.
        a.xorps(x86::xmm0, x86::xmm0);
        if (op.operation == UnaryOpType::ConvertSFromW) {
            a.cvtsi2ss(x86::xmm0, in32());
            a.movss(out32(), x86::xmm0);
        } else {
            a.cvtsi2sd(x86::xmm0, in32());
            a.movsd(out.mem, x86::xmm0);
        }
        break;
    case UnaryOpType::ConvertSFromL: case UnaryOpType::ConvertDFromL:
        a.xorps(x86::xmm0, x86::xmm0);
        if (op.operation == UnaryOpType::ConvertSFromL) {
            // The operand's size selects a 64-bit integer source; the W forms above read 4 bytes.
            a.cvtsi2ss(x86::xmm0, Emit::sized(in.mem, 8));
            a.movss(out32(), x86::xmm0);
        } else {
            a.cvtsi2sd(x86::xmm0, Emit::sized(in.mem, 8));
            a.movsd(out.mem, x86::xmm0);
        }
        break;
    case UnaryOpType::ConvertDFromS:
        a.cvtss2sd(x86::xmm0, in32());
        a.movsd(out.mem, x86::xmm0);
        break;
    case UnaryOpType::ConvertSFromD:
        a.cvtsd2ss(x86::xmm0, in.mem);
        a.movss(out32(), x86::xmm0);
        break;
    // The host conversions give the low 32 bits of the 64-bit result (cvt.w, as lrint does) and
    // INT32_MIN / INT64_MIN for NaN and out-of-range values, as the runtime's helpers do.
    case UnaryOpType::TruncateWFromS: a.cvttss2si(x86::eax, in32()); e.store(out, x86::rax); break;
    case UnaryOpType::TruncateWFromD: a.cvttsd2si(x86::eax, in.mem); e.store(out, x86::rax); break;
    case UnaryOpType::TruncateLFromS: a.cvttss2si(x86::rax, in32()); e.store(out, x86::rax); break;
    case UnaryOpType::TruncateLFromD: a.cvttsd2si(x86::rax, in.mem); e.store(out, x86::rax); break;
    case UnaryOpType::ConvertWFromS: case UnaryOpType::ConvertLFromS:
        // Rounds by the host's current rounding mode, unlike the truncating forms above.
        a.cvtss2si(x86::rax, in32());
        if (op.operation == UnaryOpType::ConvertWFromS) a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    case UnaryOpType::ConvertWFromD: case UnaryOpType::ConvertLFromD:
        // Converts to 64 bits even for the W form and then cuts: 4294967298.0 is 2^32 + 2 and
        // gives 2.
        a.cvtsd2si(x86::rax, in.mem);
        if (op.operation == UnaryOpType::ConvertWFromD) a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    // No x86 rounding mode takes halves away from zero, so these forms call out to a helper. The
    // ceiling and floor forms share the same calling path.
    case UnaryOpType::RoundWFromS: call_helper(reinterpret_cast<const void*>(&do_round_w_s), false, false); break;
    case UnaryOpType::RoundWFromD: call_helper(reinterpret_cast<const void*>(&do_round_w_d), true, false); break;
    case UnaryOpType::RoundLFromS: call_helper(reinterpret_cast<const void*>(&do_round_l_s), false, true); break;
    case UnaryOpType::RoundLFromD: call_helper(reinterpret_cast<const void*>(&do_round_l_d), true, true); break;
    case UnaryOpType::CeilWFromS: call_helper(reinterpret_cast<const void*>(&do_ceil_w_s), false, false); break;
    case UnaryOpType::CeilWFromD: call_helper(reinterpret_cast<const void*>(&do_ceil_w_d), true, false); break;
    case UnaryOpType::CeilLFromS: call_helper(reinterpret_cast<const void*>(&do_ceil_l_s), false, true); break;
    case UnaryOpType::CeilLFromD: call_helper(reinterpret_cast<const void*>(&do_ceil_l_d), true, true); break;
    case UnaryOpType::FloorWFromS: call_helper(reinterpret_cast<const void*>(&do_floor_w_s), false, false); break;
    case UnaryOpType::FloorWFromD: call_helper(reinterpret_cast<const void*>(&do_floor_w_d), true, false); break;
    case UnaryOpType::FloorLFromS: call_helper(reinterpret_cast<const void*>(&do_floor_l_s), false, true); break;
    case UnaryOpType::FloorLFromD: call_helper(reinterpret_cast<const void*>(&do_floor_l_d), true, true); break;
    default: return fail();
    }
}

extern "C" {
// The float result widens to double without loss, so one truncation serves both widths.
int64_t do_ceil_l_s(float value) { return trunc_l(std::ceil(value)); }
int64_t do_ceil_l_d(double value) { return trunc_l(std::ceil(value)); }
int64_t do_floor_l_s(float value) { return trunc_l(std::floor(value)); }
int64_t do_floor_l_d(double value) { return trunc_l(std::floor(value)); }
}

// Refuses forms it cannot encode, resolves all three operands, computes in rax and rcx or in xmm0,
// and stores. At the end it decides whether a double held in xmm0 is still good.
void LiveGenerator::process_binary_op(const BinaryOp& op, const InstructionContext& ctx) const {
    EMIT;
    auto& c = *context_;
    // Taken before anything is emitted, so it can be compared with the end of the last code that
    // preserved xmm0. Taken after resolve, a pointer load would count as foreign code.
    const size_t start = a.offset();
    if (outputs_to_zero(op.output, ctx)) return;
    const auto& operands = op.operands.operands;
    const auto& operations = op.operands.operand_operations;
    if (is_raw32(operands[0]) || is_raw32(operands[1])) return fail();
    // One pointer register, rsi, serves all the operands, so a 32-bit float view is accepted in
    // one place only, as the destination of LW.
    if (is_raw32(op.output) && op.type != BinaryOpType::LW) return fail();
    Value out, va, vb;
    if (!e.resolve(op.output, ctx, x86::rsi, out)) return;
    if (!e.resolve(operands[0], ctx, x86::rsi, va) || !e.resolve(operands[1], ctx, x86::rsi, vb)) return;
    const BinaryOpType type = op.type;
    // Relies on the enum listing the loads in one run from LD to LWR.
    const bool is_load = type >= BinaryOpType::LD && type <= BinaryOpType::LWR;
    const UnaryOpType first = operations[0], second = operations[1];
    // The accepted conversions emit no code of their own. 32-bit arithmetic ignores the upper half
    // anyway, and x86 shifts cut the count in cl to 5 or 6 bits by operand size, which covers
    // Mask5 and Mask6.
    if (first != UnaryOpType::None && first != UnaryOpType::ToU32 && first != UnaryOpType::ToS64 && first != UnaryOpType::ToU64)
        return fail();
    if (second != UnaryOpType::None && second != UnaryOpType::ToS64 && second != UnaryOpType::ToU64 &&
        second != UnaryOpType::Mask5 && second != UnaryOpType::Mask6)
        return fail();
    // Signed and unsigned compares share one operation type; the first operand's conversion tells
    // them apart.
    const bool is_signed = first == UnaryOpType::ToS64;

    // a in rax, b in rcx.
    auto load_ab = [&] {
        e.load(x86::rax, va);
        // The second operand is then the signed low half of the run-time address, which matches
        // the rounding in process_unary_op: for 0x80128000 it is -0x8000.
        if (ctx.reloc_type != 0) {
            e.load_relocated_address(x86::rcx, ctx, inputs_);
            a.movsx(x86::rcx, x86::cx);
        } else {
            e.load(x86::rcx, vb);
        }
    };
    if (ctx.reloc_type != 0) {
        // Only the low half of an address is accepted here, as the immediate of an addition or a
        // load.
        if (ctx.reloc_type != 6 || vb.kind != Value::Imm ||
            !(type == BinaryOpType::Add32 || type == BinaryOpType::Add64 || is_load))
            return fail();
    }
    auto fp = [&](bool dbl, InstId single_op, InstId double_op) {
        if (dbl) {
            // A chain of double operations keeps its value in xmm0 instead of reloading the
            // result just stored (the store still happens: the record is the register's home).
            // Sums and products take the held value from either side; which NaN a pair of NaNs
            // gives is no console result the C text keeps either.
            const int32_t held = c.held_double_at(start);
            // Differences and quotients depend on the order of their operands, so for them the
            // held value helps on the left side only.
            const bool commutes = double_op == x86::Inst::kIdAddsd || double_op == x86::Inst::kIdMulsd;
            // After a product into register 4, a sum of registers 4 and 6 needs no reload: xmm0
            // already has register 4, and a single addsd with register 6 follows.
            if (held >= 0 && held == record_slot(va)) {
                a.emit(double_op, x86::xmm0, vb.mem);
            } else if (held >= 0 && commutes && held == record_slot(vb)) {
                a.emit(double_op, x86::xmm0, va.mem);
            } else {
                a.movsd(x86::xmm0, va.mem);
                a.emit(double_op, x86::xmm0, vb.mem);
            }
            a.movsd(out.mem, x86::xmm0);
            // Comes after the store, so the point of validity lies behind it.
            c.hold_double(record_slot(out));
        } else {
            // Singles note nothing about xmm0: the code emitted here moves the offset on, and a
            // held double lapses by itself.
            a.movss(x86::xmm0, Emit::sized(va.mem, 4));
            a.emit(single_op, x86::xmm0, Emit::sized(vb.mem, 4));
            a.movss(Emit::sized(out.mem, 4), x86::xmm0);
        }
    };
    auto fcompare = [&](bool dbl, BinaryOpType relation) {
        // NaN operands give false for every relation.
        if (dbl) {
            a.movsd(x86::xmm0, va.mem);
            a.movsd(x86::xmm1, vb.mem);
        } else {
            a.movss(x86::xmm0, Emit::sized(va.mem, 4));
            a.movss(x86::xmm1, Emit::sized(vb.mem, 4));
        }
        // setcc writes one byte, so the rest of the register is cleared beforehand.
        a.xor_(x86::eax, x86::eax);
        if (relation == BinaryOpType::EqualFloat) {
            if (dbl) a.ucomisd(x86::xmm0, x86::xmm1);
            else a.ucomiss(x86::xmm0, x86::xmm1);
            // An unordered compare also sets the zero flag, so equality needs the parity flag
            // clear as well. The clearing is a mov because an xor would destroy the flags just
            // set.
            a.mov(x86::ecx, 0);
            a.sete(x86::al);
            a.setnp(x86::cl);
            a.and_(x86::eax, x86::ecx);
        } else {
            // The operands are swapped to ask b above a in place of a below b: for NaN the
            // processor reports below as true and above as false.
            if (dbl) a.ucomisd(x86::xmm1, x86::xmm0);
            else a.ucomiss(x86::xmm1, x86::xmm0);
            if (relation == BinaryOpType::LessFloat) a.seta(x86::al);
            else a.setae(x86::al);
        }
        e.store(out, x86::rax);
    };
    auto compare = [&](BinaryOpType relation) {
        load_ab();
        a.cmp(x86::rax, x86::rcx);
        // rax held an operand until the compare, so it is cleared only now, again with a mov to
        // spare the flags.
        a.mov(x86::eax, 0);
        switch (relation) {
        case BinaryOpType::Equal: a.sete(x86::al); break;
        case BinaryOpType::NotEqual: a.setne(x86::al); break;
        case BinaryOpType::Less: is_signed ? a.setl(x86::al) : a.setb(x86::al); break;
        case BinaryOpType::LessEq: is_signed ? a.setle(x86::al) : a.setbe(x86::al); break;
        case BinaryOpType::Greater: is_signed ? a.setg(x86::al) : a.seta(x86::al); break;
        default: is_signed ? a.setge(x86::al) : a.setae(x86::al); break;
        }
        e.store(out, x86::rax);
    };

    switch (type) {
    case BinaryOpType::Add32: case BinaryOpType::Sub32:
        load_ab();
        // The sum wraps in 32 bits and is then extended: 0x7FFFFFFF + 1 gives 0xFFFFFFFF80000000.
        if (type == BinaryOpType::Add32) a.add(x86::eax, x86::ecx);
        else a.sub(x86::eax, x86::ecx);
        a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    case BinaryOpType::Add64: load_ab(); a.add(x86::rax, x86::rcx); e.store(out, x86::rax); break;
    case BinaryOpType::Sub64: load_ab(); a.sub(x86::rax, x86::rcx); e.store(out, x86::rax); break;
    case BinaryOpType::And64: load_ab(); a.and_(x86::rax, x86::rcx); e.store(out, x86::rax); break;
    case BinaryOpType::Or64: load_ab(); a.or_(x86::rax, x86::rcx); e.store(out, x86::rax); break;
    case BinaryOpType::Xor64: load_ab(); a.xor_(x86::rax, x86::rcx); e.store(out, x86::rax); break;
    case BinaryOpType::Nor64: load_ab(); a.or_(x86::rax, x86::rcx); a.not_(x86::rax); e.store(out, x86::rax); break;
    case BinaryOpType::AddFloat: fp(false, x86::Inst::kIdAddss, x86::Inst::kIdAddsd); break;
    case BinaryOpType::AddDouble: fp(true, x86::Inst::kIdAddss, x86::Inst::kIdAddsd); break;
    case BinaryOpType::SubFloat: fp(false, x86::Inst::kIdSubss, x86::Inst::kIdSubsd); break;
    case BinaryOpType::SubDouble: fp(true, x86::Inst::kIdSubss, x86::Inst::kIdSubsd); break;
    case BinaryOpType::MulFloat: fp(false, x86::Inst::kIdMulss, x86::Inst::kIdMulsd); break;
    case BinaryOpType::MulDouble: fp(true, x86::Inst::kIdMulss, x86::Inst::kIdMulsd); break;
    case BinaryOpType::DivFloat: fp(false, x86::Inst::kIdDivss, x86::Inst::kIdDivsd); break;
    case BinaryOpType::DivDouble: fp(true, x86::Inst::kIdDivss, x86::Inst::kIdDivsd); break;
    case BinaryOpType::Sll32: case BinaryOpType::Srl32:
        load_ab();
        if (type == BinaryOpType::Sll32) a.shl(x86::eax, x86::cl);
        else a.shr(x86::eax, x86::cl);
        a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    case BinaryOpType::Sra32:
        load_ab();
        // The shift runs on all 64 bits before the cut, so upper bits move down into the result,
        // as in the C text: 0x100000000 shifted by 4 gives 0x10000000. A 64-bit shift uses six
        // bits of cl, so the five-bit limit has to be applied here.
        a.and_(x86::ecx, 31);
        a.sar(x86::rax, x86::cl);
        a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    case BinaryOpType::Sll64: load_ab(); a.shl(x86::rax, x86::cl); e.store(out, x86::rax); break;
    case BinaryOpType::Srl64: load_ab(); a.shr(x86::rax, x86::cl); e.store(out, x86::rax); break;
    case BinaryOpType::Sra64: load_ab(); a.sar(x86::rax, x86::cl); e.store(out, x86::rax); break;
    case BinaryOpType::Equal: case BinaryOpType::NotEqual: case BinaryOpType::Less: case BinaryOpType::LessEq:
    case BinaryOpType::Greater: case BinaryOpType::GreaterEq:
        compare(type);
        break;
    case BinaryOpType::EqualFloat: fcompare(false, BinaryOpType::EqualFloat); break;
    case BinaryOpType::LessFloat: fcompare(false, BinaryOpType::LessFloat); break;
    case BinaryOpType::LessEqFloat: fcompare(false, BinaryOpType::LessEqFloat); break;
    case BinaryOpType::EqualDouble: fcompare(true, BinaryOpType::EqualFloat); break;
    case BinaryOpType::LessDouble: fcompare(true, BinaryOpType::LessFloat); break;
    case BinaryOpType::LessEqDouble: fcompare(true, BinaryOpType::LessEqFloat); break;
    case BinaryOpType::LD:
        load_ab();
        a.add(x86::eax, x86::ecx);
        a.mov(x86::rax, e.guest(x86::rax, 8));
        // Guest memory is kept as 32-bit words in host order, so a 64-bit read finds its two
        // halves exchanged; the rotation puts them right.
        a.rol(x86::rax, 32);
        e.store(out, x86::rax);
        break;
    case BinaryOpType::LW: case BinaryOpType::LWU:
        load_ab();
        a.add(x86::eax, x86::ecx);
        if (type == BinaryOpType::LW) a.movsxd(x86::rax, e.guest(x86::rax, 4));
        else a.mov(x86::eax, e.guest(x86::rax, 4));
        e.store(out, x86::rax);
        break;
    case BinaryOpType::LH: case BinaryOpType::LHU: case BinaryOpType::LB: case BinaryOpType::LBU: {
        const bool half = type == BinaryOpType::LH || type == BinaryOpType::LHU;
        load_ab();
        a.add(x86::eax, x86::ecx);
        // Inside a word the bytes run the other way round than in the guest: guest byte 0 is host
        // byte 3 and guest halfword 0 starts at host byte 2.
        a.xor_(x86::eax, half ? 2 : 3);
        const x86::Mem m = e.guest(x86::rax, half ? 2 : 1);
        if (type == BinaryOpType::LH || type == BinaryOpType::LB) a.movsx(x86::rax, m);
        else a.movzx(x86::eax, m);
        e.store(out, x86::rax);
        break;
    }
    case BinaryOpType::LDL: case BinaryOpType::LDR: case BinaryOpType::LWL: case BinaryOpType::LWR: {
        // The bytes of the aligned unit merged into the old value: left forms fill the high end,
        // right forms the low end. Word forms give a sign-extended 32-bit result.
        const bool dword = type == BinaryOpType::LDL || type == BinaryOpType::LDR;
        const bool left = type == BinaryOpType::LDL || type == BinaryOpType::LWL;
        load_ab();
        a.add(x86::eax, x86::ecx);
        // Turns the position in the unit into a shift in bits. At offset 1 an LWL shifts the word
        // 0xAABBCCDD left by 8, giving 0xBBCCDD00 with mask 0xFFFFFF00; an LWR shifts right by (1
        // ^ 3) * 8 = 16, giving 0x0000AABB with mask 0x0000FFFF.
        a.mov(x86::ecx, x86::eax);
        a.and_(x86::ecx, dword ? 7 : 3);
        if (!left) a.xor_(x86::ecx, dword ? 7 : 3);
        a.shl(x86::ecx, 3);
        a.and_(x86::eax, dword ? ~7 : ~3);
        // One sequence on either width: the unit, the mask of the bytes it supplies, the merge.
        const x86::Gp unit = dword ? x86::Gp(x86::rdx) : x86::Gp(x86::edx);
        const x86::Gp mask = dword ? x86::Gp(x86::rdi) : x86::Gp(x86::edi);
        const x86::Gp old = dword ? x86::Gp(x86::rax) : x86::Gp(x86::eax);
        a.mov(unit, e.guest(x86::rax, dword ? 8 : 4));
        if (dword) a.rol(unit, 32);
        a.mov(mask, -1);
        if (left) {
            a.shl(unit, x86::cl);
            a.shl(mask, x86::cl);
        } else {
            a.shr(unit, x86::cl);
            a.shr(mask, x86::cl);
        }
        // The old value is read only now because rax carried the address. By then the base has
        // been used, so base and destination may be the same register.
        e.load(x86::rax, out);
        a.and_(unit, mask);
        a.not_(mask);
        a.and_(old, mask);
        a.or_(old, unit);
        if (!dword) a.movsxd(x86::rax, x86::eax);
        e.store(out, x86::rax);
        break;
    }
    case BinaryOpType::False: a.xor_(x86::eax, x86::eax); e.store(out, x86::rax); break;
    default: return fail();
    }
    // Integer operations and loads use general registers only: a double held in xmm0 stays
    // valid unless the output is its slot.
    switch (type) {
    // Names the operations known to leave xmm0 alone. Leaving one out costs a reload; adding one
    // that writes xmm0 would let a later operation use a wrong value.
    case BinaryOpType::Add32: case BinaryOpType::Sub32: case BinaryOpType::Add64: case BinaryOpType::Sub64:
    case BinaryOpType::And64: case BinaryOpType::Or64: case BinaryOpType::Xor64: case BinaryOpType::Nor64:
    case BinaryOpType::LD: case BinaryOpType::LW: case BinaryOpType::LWU: case BinaryOpType::LH:
    case BinaryOpType::LHU: case BinaryOpType::LB: case BinaryOpType::LBU:
        if (!may_write_slot(out, c.xmm0_slot)) c.keep_held(start);
        break;
    default: break;
    }
}

// Builds the address in eax, takes the value into rdx and writes it by width. It does not move the
// xmm0 mark along, so a store ends the hold on a double.
void LiveGenerator::process_store_op(const StoreOp& op, const InstructionContext& ctx) const {
    EMIT;
    Value value;
    if (!e.resolve(op.value_input, ctx, x86::rsi, value)) return;
    if (ctx.reloc_type != 0 && ctx.reloc_type != 6) return fail();
    // Address: the base register's slot (r0's holds 0) plus the offset, kept to 32 bits.
    a.mov(x86::rax, x86::qword_ptr(ctx_reg, gpr_offset(ctx.rs)));
    if (ctx.reloc_type == 6) {
        e.load_relocated_address(x86::rcx, ctx, inputs_);
        a.movsx(x86::ecx, x86::cx);
        a.add(x86::eax, x86::ecx);
    } else {
        a.add(x86::eax, int32_t(int16_t(ctx.imm16)));
    }
    // The value may be addressed through rsi, which is why the address code above keeps to rax and
    // rcx.
    e.load(x86::rdx, value);
    switch (op.type) {
    case StoreOpType::SD: case StoreOpType::SDC1:
        // Exchanges the two words, the counterpart of the rotation in LD.
        a.rol(x86::rdx, 32);
        a.mov(e.guest(x86::rax, 8), x86::rdx);
        break;
    case StoreOpType::SW: case StoreOpType::SWC1: a.mov(e.guest(x86::rax, 4), x86::edx); break;
    case StoreOpType::SH:
        // The same swap of places inside a word as in the narrow loads.
        a.xor_(x86::eax, 2);
        a.mov(e.guest(x86::rax, 2), x86::dx);
        break;
    case StoreOpType::SB:
        a.xor_(x86::eax, 3);
        a.mov(e.guest(x86::rax, 1), x86::dl);
        break;
    case StoreOpType::SDL: case StoreOpType::SDR: case StoreOpType::SWL: case StoreOpType::SWR: {
        const bool dword = op.type == StoreOpType::SDL || op.type == StoreOpType::SDR;
        const bool left = op.type == StoreOpType::SDL || op.type == StoreOpType::SWL;
        // The shifts run opposite to those of the unaligned loads, since here the register's bytes
        // move to their place in memory. An SWL of 0x11223344 at offset 1 shifts right by 8:
        // 0x00112233 under the mask 0x00FFFFFF goes into the word, and its top byte stays.
        a.mov(x86::ecx, x86::eax);
        a.and_(x86::ecx, dword ? 7 : 3);
        if (!left) a.xor_(x86::ecx, dword ? 7 : 3);
        a.shl(x86::ecx, 3);
        a.and_(x86::eax, dword ? ~7 : ~3);
        // guest extends the address once here; the operand is then used for both the read and the
        // write back.
        const x86::Mem unit = e.guest(x86::rax, dword ? 8 : 4);
        if (dword) {
            a.mov(x86::rdi, -1);
            if (left) {
                a.shr(x86::rdx, x86::cl);
                a.shr(x86::rdi, x86::cl);
            } else {
                a.shl(x86::rdx, x86::cl);
                a.shl(x86::rdi, x86::cl);
            }
            a.mov(x86::rsi, unit);
            // Brings the unit into guest order for the merge; the second rotation undoes this
            // before the write.
            a.rol(x86::rsi, 32);
            a.and_(x86::rdx, x86::rdi);
            a.not_(x86::rdi);
            a.and_(x86::rsi, x86::rdi);
            a.or_(x86::rsi, x86::rdx);
            a.rol(x86::rsi, 32);
            a.mov(unit, x86::rsi);
        } else {
            a.mov(x86::edi, -1);
            if (left) {
                // The 64-bit shift can bring bits from the upper half down into edx, and the mask
                // below removes them.
                a.shr(x86::rdx, x86::cl);
                a.shr(x86::edi, x86::cl);
            } else {
                a.shl(x86::rdx, x86::cl);
                a.shl(x86::edi, x86::cl);
            }
            a.mov(x86::esi, unit);
            a.and_(x86::edx, x86::edi);
            a.not_(x86::edi);
            a.and_(x86::esi, x86::edi);
            a.or_(x86::esi, x86::edx);
            a.mov(unit, x86::esi);
        }
        break;
    }
    }
}

// Leaves its results in hi_reg and lo_reg, which keep them until something writes them again. The
// dividend goes in rax and the divisor in rcx, and rdx is overwritten.
void LiveGenerator::emit_muldiv(InstrId instr_id, int reg1, int reg2) const {
    EMIT;
    const Value va = e.gpr_value(reg1), vb = e.gpr_value(reg2);
    auto s32 = [&](const x86::Gp& dst, const Value& v) {
        e.load(dst, v);
        a.movsxd(dst, dst.r32());
    };
    auto u32 = [&](const x86::Gp& dst, const Value& v) {
        e.load(dst, v);
        // Not a wasted move: writing a 32-bit register clears its upper half.
        a.mov(dst.r32(), dst.r32());
    };
    // A zero divisor: HI the dividend, LO -1 (+1 for a negative signed dividend).
    auto divide = [&](bool is_signed, bool wide) {
        Label zero = a.newLabel(), done = a.newLabel();
        // x86 traps on a zero divisor, so it is taken out beforehand. The narrow forms look at the
        // low half alone.
        if (wide) a.test(x86::rcx, x86::rcx);
        else a.test(x86::ecx, x86::ecx);
        a.jz(zero);
        if (is_signed) {
            // The division reads rdx and rax as one 128-bit dividend, so rdx must carry the sign
            // here, or zero in the unsigned case below.
            a.cqo();
            a.idiv(x86::rcx);
        } else {
            a.xor_(x86::edx, x86::edx);
            a.div(x86::rcx);
        }
        if (wide) {
            a.mov(hi_reg, x86::rdx);
            a.mov(lo_reg, x86::rax);
        } else {
            // 32-bit results are sign-extended even for divu: 0xFFFFFFFF / 1 leaves LO with all 64
            // bits set.
            a.movsxd(hi_reg, x86::edx);
            a.movsxd(lo_reg, x86::eax);
        }
        a.jmp(done);
        a.bind(zero);
        if (wide) a.mov(hi_reg, x86::rax);
        else a.movsxd(hi_reg, x86::eax);
        if (is_signed) {
            // Gets -1 or +1 without a branch. For 7 the complement is negative and shifts to -1;
            // for -7 it is 6, shifts to 0, and the final or makes it 1. A dividend of 0 gives -1.
            a.mov(lo_reg, x86::rax);
            a.not_(lo_reg);
            a.sar(lo_reg, 63);
            a.or_(lo_reg, 1);
        } else {
            a.mov(lo_reg, -1);
        }
        a.bind(done);
    };
    switch (instr_id) {
    case InstrId::mult: case InstrId::multu:
        if (instr_id == InstrId::mult) {
            s32(x86::rax, va);
            s32(x86::rcx, vb);
        } else {
            u32(x86::rax, va);
            u32(x86::rcx, vb);
        }
        // Both operands were extended to 64 bits and their product fits, so the same
        // multiplication serves signed and unsigned.
        a.imul(x86::rax, x86::rcx);
        a.mov(hi_reg, x86::rax);
        a.sar(hi_reg, 32);
        a.movsxd(lo_reg, x86::eax);
        break;
    case InstrId::dmult: case InstrId::dmultu:
        e.load(x86::rax, va);
        e.load(x86::rcx, vb);
        // The one-operand forms give the full 128-bit product in rdx and rax, and here the sign
        // does matter.
        if (instr_id == InstrId::dmult) a.imul(x86::rcx);
        else a.mul(x86::rcx);
        a.mov(hi_reg, x86::rdx);
        a.mov(lo_reg, x86::rax);
        break;
    case InstrId::div:
        s32(x86::rax, va);
        s32(x86::rcx, vb);
        divide(true, false);  // 64-bit division of the sign-extended values: -2^31 / -1 cannot trap
        break;
    case InstrId::divu:
        u32(x86::rax, va);
        u32(x86::rcx, vb);
        divide(false, false);
        break;
    case InstrId::ddiv: {
        e.load(x86::rax, va);
        e.load(x86::rcx, vb);
        // -2^63 / -1 is taken as a division by 1.
        Label fine = a.newLabel();
        // The true quotient 2^63 has no signed 64-bit form, and idiv would trap. Dividing by 1
        // gives LO = -2^63 and HI = 0.
        a.cmp(x86::rcx, -1);
        a.jne(fine);
        a.mov(x86::rdx, 0x8000000000000000ull);
        a.cmp(x86::rax, x86::rdx);
        a.jne(fine);
        a.mov(x86::ecx, 1);
        a.bind(fine);
        divide(true, true);
        break;
    }
    case InstrId::ddivu:
        e.load(x86::rax, va);
        e.load(x86::rcx, vb);
        divide(false, true);
        break;
    default: break;
    }
}

// Binds the function's label, saves the five registers it takes over and fills them from the two
// arguments. emit_epilogue has to undo exactly these pushes.
void LiveGenerator::emit_function_start(const std::string& function_name, size_t func_index) const {
    EMIT;
    (void)e;
    auto& c = *context_;
    c.function_name = function_name.empty() ? "mod_func_" + std::to_string(func_index) : function_name;
    c.function_index = func_index;
    c.forget_held();
    // A label can be bound once, so an index out of range or a function emitted twice is refused.
    if (func_index >= c.func_labels.size() || c.generated[func_index]) return fail();
    c.generated[func_index] = true;
    c.in_function = true;
    a.align(AlignMode::kCode, 16);
    a.bind(c.func_labels[func_index]);
    // Five pushes leave the stack 16-byte aligned for calls out.
    a.push(x86::rbx);
    a.push(x86::rbp);
    a.push(x86::r12);
    a.push(x86::r13);
    a.push(x86::r14);
    a.mov(mem_base, x86::rdi);
    // Adds 0x80000000 by subtracting its negative, because only the negative fits a signed 32-bit
    // immediate.
    a.sub(mem_base, -0x80000000LL);
    a.mov(ctx_reg, x86::rsi);
    // c1cs, hi and lo start at 0, as the locals in the C text do.
    a.xor_(c1cs_reg.r32(), c1cs_reg.r32());
    a.xor_(hi_reg.r32(), hi_reg.r32());
    a.xor_(lo_reg.r32(), lo_reg.r32());
    // The hook comes after the registers are set up, because its first two arguments are taken
    // from them. The value found in the map is the third.
    if (auto hook = inputs_.entry_func_hooks.find(func_index); hook != inputs_.entry_func_hooks.end()) {
        e.rdram_ctx_args();
        a.mov(x86::rdx, uint64_t(hook->second));
        e.call(reinterpret_cast<const void*>(inputs_.run_hook));
    }
}

// The return hook must run before the pops, as its arguments come from mem_base and ctx_reg. The
// pops reverse the pushes of emit_function_start, and finish repeats them; all three lists have to
// change together.
void LiveGenerator::emit_epilogue(size_t func_index) const {
    EMIT;
    if (auto hook = inputs_.return_func_hooks.find(func_index); hook != inputs_.return_func_hooks.end()) {
        e.rdram_ctx_args();
        a.mov(x86::rdx, uint64_t(hook->second));
        e.call(reinterpret_cast<const void*>(inputs_.run_hook));
    }
    a.pop(x86::r14);
    a.pop(x86::r13);
    a.pop(x86::r12);
    a.pop(x86::rbp);
    a.pop(x86::rbx);
    a.ret();
}

// Every return carries a full epilogue of its own; there is no jump to a common exit.
void LiveGenerator::emit_return(const Context&, size_t func_index) const { emit_epilogue(func_index); }

void LiveGenerator::emit_function_end() const {
    auto& c = *context_;
    // Code that runs off the function's last instruction returns.
    emit_epilogue(c.function_index);
    c.in_function = false;
    // A name that was jumped to but not placed leaves a jump without a target.
    for (const auto& [name, label] : c.labels) {
        if (!c.placed.count(name)) fail();
    }
    // Turns the case names into labels now, because the map is cleared below and the next function
    // may use the same names. The addresses have to wait until finish.
    for (size_t s = 0; s < c.switch_jump_labels.size(); s++) {
        std::vector<Label> targets;
        for (const auto& name : c.switch_jump_labels[s]) {
            auto it = c.labels.find(name);
            if (it == c.labels.end() || !c.placed.count(name)) {
                fail();
                continue;
            }
            targets.push_back(it->second);
        }
        // Names and storage share an index because emit_switch pushes both together.
        c.unlinked_jump_tables.emplace_back(std::move(targets), std::move(c.jump_table_allocations[s]));
    }
    c.switch_jump_labels.clear();
    c.jump_table_allocations.clear();
    c.labels.clear();
    c.placed.clear();
    // A branch block was opened and not closed.
    if (c.cur_branch_jump) fail();
    c.cur_branch_jump.reset();
}

void LiveGenerator::emit_goto(const std::string& target) const {
    auto& c = *context_;
    // A forward jump creates the label here and emit_label binds it later; for a backward jump it
    // exists already.
    auto it = c.labels.find(target);
    if (it == c.labels.end()) it = c.labels.emplace(target, c.a.newLabel()).first;
    c.a.jmp(it->second);
}

void LiveGenerator::emit_label(const std::string& label_name) const {
    auto& c = *context_;
    c.forget_held();  // a second way in
    // A name placed twice keeps its first place.
    if (c.placed.count(label_name)) return;
    auto it = c.labels.find(label_name);
    if (it == c.labels.end()) it = c.labels.emplace(label_name, c.a.newLabel()).first;
    c.a.bind(it->second);
    c.placed.insert(label_name);
}

// Tests the opposite condition and jumps over the block, so Equal emits jne. The code up to
// emit_branch_close runs when the comparison holds.
void LiveGenerator::emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& ctx) const {
    EMIT;
    auto& c = *context_;
    const size_t start = a.offset();
    // A second branch inside an open one would lose the first one's label.
    if (c.cur_branch_jump) return fail();
    const auto& operations = op.operands.operand_operations;
    const auto& operands = op.operands.operands;
    if ((operations[0] != UnaryOpType::None && operations[0] != UnaryOpType::ToS64) || operations[1] != UnaryOpType::None)
        return fail();
    if (is_raw32(operands[0]) || is_raw32(operands[1])) return fail();
    if (ctx.reloc_type != 0) return fail();
    Value va, vb;
    if (!e.resolve(operands[0], ctx, x86::rsi, va) || !e.resolve(operands[1], ctx, x86::rsi, vb)) return;
    const bool is_signed = operations[0] == UnaryOpType::ToS64;
    e.load(x86::rax, va);
    e.load(x86::rcx, vb);
    Label skip = a.newLabel();
    a.cmp(x86::rax, x86::rcx);
    switch (op.comparison) {
    case BinaryOpType::Equal: a.jne(skip); break;
    case BinaryOpType::NotEqual: a.je(skip); break;
    case BinaryOpType::Less: is_signed ? a.jge(skip) : a.jae(skip); break;
    case BinaryOpType::LessEq: is_signed ? a.jg(skip) : a.ja(skip); break;
    case BinaryOpType::Greater: is_signed ? a.jle(skip) : a.jbe(skip); break;
    case BinaryOpType::GreaterEq: is_signed ? a.jl(skip) : a.jb(skip); break;
    default: return fail();
    }
    // Set after the comparison was accepted, so a refused one leaves no branch open.
    c.cur_branch_jump = skip;
    c.keep_held(start);  // the block is entered from here only: a compare of general registers
}

void LiveGenerator::emit_branch_close() const {
    auto& c = *context_;
    c.forget_held();  // the block's end joins the path that skipped it
    if (!c.cur_branch_jump) return fail();
    c.a.bind(*c.cur_branch_jump);
    c.cur_branch_jump.reset();
}

// Emits the whole switch: range test, table jump and the path to the error stub. The register must
// hold the address of a table entry, and subtracting the table's guest address gives the byte
// offset.
void LiveGenerator::emit_switch(const Context& context, const JumpTable& jtbl, int reg) const {
    EMIT;
    auto& c = *context_;
    std::vector<std::string> names;
    for (uint32_t entry : jtbl.entries) {
        char name[16];
        // The names must have the same form as the labels placed in the function: L_ and eight
        // upper-case hex digits of the target address.
        std::snprintf(name, sizeof name, "L_%08X", entry);
        names.emplace_back(name);
    }
    const size_t count = jtbl.entries.size();
    // At least one element, so an empty table still has an address. The range test then lets
    // nothing through.
    auto storage = std::make_unique<const void*[]>(count ? count : 1);
    const void* const* table = storage.get();
    c.switch_jump_labels.push_back(std::move(names));
    c.jump_table_allocations.push_back(std::move(storage));

    a.mov(x86::rax, x86::qword_ptr(ctx_reg, gpr_offset(reg)));
    if (jtbl.section_index >= context.sections.size()) return fail();
    const Section& section = context.sections[jtbl.section_index];
    if (section.relocatable) {
        size_t index = jtbl.section_index;
        // When a mapping is given, the address table is indexed by the mapped section number and
        // not by the one in this context.
        if (!inputs_.original_section_indices.empty()) {
            if (index >= inputs_.original_section_indices.size()) return fail();
            index = inputs_.original_section_indices[index] & 0xFFFF;
        }
        if (inputs_.local_section_addresses == nullptr || index >= inputs_.local_section_count) return fail();
        a.mov(x86::rcx, reinterpret_cast<uint64_t>(inputs_.local_section_addresses + index));
        a.movsxd(x86::rcx, x86::dword_ptr(x86::rcx));
        // The table moves with its section, so its address is the section's run-time address plus
        // the table's distance from the section start.
        if (const uint32_t delta = jtbl.vram - section.ram_addr; delta != 0) a.add(x86::rcx, int32_t(delta));
    } else {
        a.mov(x86::rcx, int64_t(int32_t(jtbl.vram)));
    }
    a.sub(x86::rax, x86::rcx);
    // Out of range, or between two entries: the switch-error stub.
    Label stub = a.newLabel();
    // An unsigned compare also catches addresses below the table, which wrap to huge offsets. With
    // 3 entries the limit is 12, and offsets 0, 4 and 8 pass.
    a.mov(x86::ecx, uint32_t(4 * count));
    a.cmp(x86::rax, x86::rcx);
    a.jae(stub);
    a.test(x86::al, 3);
    a.jnz(stub);
    size_t name_index = c.function_names.size();
    // Several switches of one function share a single copy of its name.
    if (name_index == 0 || c.function_names.back() != c.function_name) {
        c.function_names.push_back(c.function_name);
    } else {
        name_index--;
    }
    c.switch_error_jumps.push_back({jtbl.jr_vram, jtbl.vram, name_index, stub});
    // The array's address is final although finish fills in its entries later.
    a.mov(x86::rcx, reinterpret_cast<uint64_t>(table));
    // The offset counts 4-byte guest entries but host pointers take 8, so it is doubled: offset 8
    // reads at 16, entry 2.
    a.jmp(x86::qword_ptr(x86::rcx, x86::rax, 1));
}

// Nothing is left for these to do: emit_switch covers the cases and the error path, and the checks
// and comments have no form in machine code here.
void LiveGenerator::emit_jtbl_addend_declaration(const JumpTable&, int) const {}
void LiveGenerator::emit_case(int, const std::string&) const {}
void LiveGenerator::emit_switch_error(uint32_t, uint32_t) const {}
void LiveGenerator::emit_switch_close() const {}
void LiveGenerator::emit_check_fr(int) const {}
void LiveGenerator::emit_check_nan(int, bool) const {}
void LiveGenerator::emit_comment(const std::string&) const {}

// The label may still be unbound. The index is noted so that finish can refuse a module whose
// target got no code.
void LiveGenerator::emit_function_call(const Context&, size_t function_index) const {
    EMIT;
    auto& c = *context_;
    if (function_index >= c.func_labels.size()) return fail();
    e.rdram_ctx_args();
    a.call(c.func_labels[function_index]);
    c.inner_calls.push_back(function_index);
}

// The lookup returns the host address in rax. The arguments are set after it, since the lookup may
// change rdi and rsi, and setting them leaves rax alone.
void LiveGenerator::emit_function_call_lookup(uint32_t addr) const {
    EMIT;
    a.mov(x86::edi, addr);
    e.call(reinterpret_cast<const void*>(inputs_.get_function));
    e.rdram_ctx_args();
    a.call(x86::rax);
}

void LiveGenerator::emit_function_call_by_register(int reg) const {
    EMIT;
    // Only the low 32 bits of the register are passed as the address.
    a.mov(x86::edi, x86::dword_ptr(ctx_reg, gpr_offset(reg)));
    e.call(reinterpret_cast<const void*>(inputs_.get_function));
    e.rdram_ctx_args();
    a.call(x86::rax);
}

void LiveGenerator::emit_function_call_reference_symbol(const Context& context, uint16_t section_index,
                                                        size_t symbol_index, uint32_t target_section_offset) const {
    EMIT;
    auto& c = *context_;
    // An import index that no import binds would keep its placeholder.
    if (section_index == SectionImport && symbol_index >= context.import_symbols.size()) return fail();
    // Each call gets a slot of its own, and the code calls through the slot's memory. The target
    // can thus be set after the code is finished, without changing an instruction.
    c.call_slots->push_back(reinterpret_cast<recomp_func_t*>(&unbound_call));
    recomp_func_t** slot = &c.call_slots->back();
    e.rdram_ctx_args();
    a.mov(x86::rax, reinterpret_cast<uint64_t>(slot));
    a.call(x86::qword_ptr(x86::rax));
    // Imports are filed by index and can be filled together; other references keep their section
    // and offset so the linking step can find the function.
    if (section_index == SectionImport) c.import_jumps_by_index.emplace(symbol_index, slot);
    else c.reference_symbol_jumps.push_back({{section_index, target_section_offset}, slot});
}

// A call by bare name is not supported and marks the whole module as failed.
void LiveGenerator::emit_named_function_call(const std::string&) const { fail(); }

void LiveGenerator::emit_syscall(uint32_t) const {
    // Mods have no system-call handler: a module with a syscall is refused.
    fail();
}

void LiveGenerator::emit_do_break(uint32_t instr_vram) const {
    EMIT;
    a.mov(x86::edi, instr_vram);
    e.call(reinterpret_cast<const void*>(inputs_.do_break));
}

void LiveGenerator::emit_pause_self() const {
    EMIT;
    a.lea(x86::rdi, x86::ptr(mem_base, -0x80000000LL));
    e.call(reinterpret_cast<const void*>(inputs_.pause_self));
}

void LiveGenerator::emit_trigger_event(uint32_t event_index) const {
    EMIT;
    e.rdram_ctx_args();
    // The base index is added while generating and is fixed in the code, unlike in the C text,
    // where the sum is formed at run time.
    a.mov(x86::edx, event_index + inputs_.base_event_index);
    e.call(reinterpret_cast<const void*>(inputs_.trigger_event));
}

void LiveGenerator::emit_cop0_status_read(int reg) const {
    EMIT;
    // Without this the result would be written into register 0's slot, which has to stay 0.
    if (reg == 0) return;
    a.mov(x86::rdi, ctx_reg);
    e.call(reinterpret_cast<const void*>(inputs_.cop0_status_read));
    a.mov(x86::qword_ptr(ctx_reg, gpr_offset(reg)), x86::rax);
}

void LiveGenerator::emit_cop0_status_write(int reg) const {
    EMIT;
    a.mov(x86::rdi, ctx_reg);
    e.load(x86::rsi, e.gpr_value(reg));
    e.call(reinterpret_cast<const void*>(inputs_.cop0_status_write));
}

void LiveGenerator::emit_cop1_cs_read(int reg) const {
    EMIT;
    if (reg == 0) return;
    e.call(reinterpret_cast<const void*>(&read_cop1_cs));
    // The control value has 32 bits and is sign-extended like other 32-bit results.
    a.movsxd(x86::rax, x86::eax);
    a.mov(x86::qword_ptr(ctx_reg, gpr_offset(reg)), x86::rax);
}

void LiveGenerator::emit_cop1_cs_write(int reg) const {
    EMIT;
    e.load(x86::rdi, e.gpr_value(reg));
    e.call(reinterpret_cast<const void*>(&write_cop1_cs));
}

// Runs its checks first, then emits the error stubs, makes the final code and only then reads
// addresses from labels. Success releases the context, so a second call returns an empty output.
LiveGeneratorOutput LiveGenerator::finish() {
    LiveGeneratorOutput output;
    if (!context_ || errored_) return output;
    auto& c = *context_;
    x86::Assembler& a = c.a;
    // A function the driver gave up on is left open.
    if (c.in_function) return output;
    // A direct call to a function without code would leave an unbound label in the module.
    for (size_t index : c.inner_calls) {
        if (!c.generated[index]) return output;
    }
    if (!c.switch_error_jumps.empty()) {
        std::vector<const char*> names;
        for (const auto& name : c.function_names) {
            // The stubs have the address of this copy built in, so the copies are handed to the
            // output and live as long as it does.
            auto text = std::make_unique<char[]>(name.size() + 1);
            std::memcpy(text.get(), name.c_str(), name.size() + 1);
            names.push_back(text.get());
            output.string_literals.push_back(std::move(text));
        }
        // Every function has the same frame, so one exit serves every stub.
        Label exit = a.newLabel();
        // The jump here comes from inside a function, with its five registers still pushed. The
        // stub reports the switch and, should the handler return, leaves through the shared pops
        // below.
        for (const auto& site : c.switch_error_jumps) {
            a.bind(site.stub);
            a.mov(x86::rdi, reinterpret_cast<uint64_t>(names[site.name_index]));
            a.mov(x86::esi, site.instr_vram);
            a.mov(x86::edx, site.jtbl_vram);
            a.mov(x86::rax, reinterpret_cast<uint64_t>(inputs_.switch_error));
            a.call(x86::rax);
            a.jmp(exit);
        }
        a.bind(exit);
        a.pop(x86::r14);
        a.pop(x86::r13);
        a.pop(x86::r12);
        a.pop(x86::rbp);
        a.pop(x86::rbx);
        a.ret();
        c.switch_error_jumps.clear();
    }
    // There is no code to map, but the result still counts as good.
    if (c.code.codeSize() == 0) {  // a module without functions
        output.good = true;
        context_.reset();
        return output;
    }
    std::string error;
    auto code = jit::Code::make(c.code, error);
    if (!code) {
        std::fprintf(stderr, "Could not make the mod's code: %s\n", error.c_str());
        output.string_literals.clear();
        return output;
    }
    output.code = code->base();
    output.code_size = code->size();
    // Keeps the caller's numbering: functions[i] belongs to function i and is null when no code
    // was emitted for it.
    for (size_t i = 0; i < c.func_labels.size(); i++) {
        output.functions.push_back(c.generated[i] ? reinterpret_cast<recomp_func_t*>(code->address_of(c.code, c.func_labels[i]))
                                                  : nullptr);
    }
    output.reference_symbol_jumps = std::move(c.reference_symbol_jumps);
    output.import_jumps_by_index = std::move(c.import_jumps_by_index);
    for (auto& [labels, storage] : c.unlinked_jump_tables) {
        // The code has its final place now, so the entries can be written; labels stand in the
        // order of the table's entries.
        for (size_t i = 0; i < labels.size(); i++) storage[i] = code->address_of(c.code, labels[i]);
        output.jump_tables.push_back(std::move(storage));
    }
    // The output must own the code and the call slots from here on, since the code refers to the
    // slots by address.
    output.owned_code_ = std::move(code);
    output.call_slots_ = std::move(c.call_slots);
    output.good = true;
    context_.reset();
    errored_ = false;
    return output;
}

// Hands the generator to the shared driver, which then calls the methods above in place of the
// ones that write C text.
bool recompile_function_live(LiveGenerator& generator, const Context& context, size_t function_index,
                             std::ostream& output_file, std::span<std::vector<uint32_t>> static_funcs_out,
                             bool tag_reference_relocs) {
    return recompile_function_custom(generator, context, function_index, output_file, static_funcs_out,
                                     tag_reference_relocs);
}

}  // namespace V64Ezadid

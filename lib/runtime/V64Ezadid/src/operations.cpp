/*
 * Maps MIPS instruction ids to generic operations: an operation type, the operands it reads and
 * writes, a conversion for each input, and flags for checks or control flow. process_instruction
 * in recompilation.cpp looks a decoded id up in these tables and passes the row to the back end
 * together with the instruction's register numbers. Its lookups run one after another and do not
 * exclude each other, so an id listed in two tables would be emitted twice. The maps are filled
 * during dynamic initialization, so a static initializer in another source file cannot rely on
 * their contents.
 */
#include <v64ezadid/operations.h>

namespace V64Ezadid {
namespace {

using I = InstrId;
using O = Operand;
using U = UnaryOpType;
using B = BinaryOpType;

// Conversions and operands pair up by position: `ua` applies to `a` and `ub` to `b`. Operands are
// symbolic here; the actual register numbers and immediate arrive later in the InstructionContext.
constexpr BinaryOperands ops(U ua, O a, U ub, O b) { return {{ua, ub}, {a, b}}; }
constexpr BinaryOperands ops(O a, O b) { return {{U::None, U::None}, {a, b}}; }

}  // namespace

// The two flags that end a row are check_fr and check_nan, in that order. An integer view such as
// FsU32L has no NaN, so cvt_s_w leaves the second flag off. The moves into coprocessor 1 write Fs
// rather than Fd because MIPS encodes their destination in that field. mfc1 goes through ToInt32
// since it fills a whole general register from a 32-bit view.
const std::unordered_map<InstrId, UnaryOp, InstrIdHash> unary_ops = {
    {I::lui, {U::Lui, O::Rt, O::ImmU16, false, false}},
    {I::mthi, {U::None, O::Hi, O::Rs, false, false}},
    {I::mtlo, {U::None, O::Lo, O::Rs, false, false}},
    {I::mfhi, {U::None, O::Rd, O::Hi, false, false}},
    {I::mflo, {U::None, O::Rd, O::Lo, false, false}},
    {I::mtc1, {U::None, O::FsU32L, O::Rt, false, false}},
    {I::mfc1, {U::ToInt32, O::Rt, O::FsU32L, false, false}},
    {I::dmtc1, {U::None, O::FsU64, O::Rt, false, false}},
    {I::dmfc1, {U::None, O::Rt, O::FsU64, false, false}},
    {I::mov_s, {U::None, O::Fd, O::Fs, true, false}},
    {I::mov_d, {U::None, O::FdDouble, O::FsDouble, true, false}},
    {I::neg_s, {U::NegateFloat, O::Fd, O::Fs, true, true}},
    {I::neg_d, {U::NegateDouble, O::FdDouble, O::FsDouble, true, true}},
    {I::abs_s, {U::AbsFloat, O::Fd, O::Fs, true, true}},
    {I::abs_d, {U::AbsDouble, O::FdDouble, O::FsDouble, true, true}},
    {I::sqrt_s, {U::SqrtFloat, O::Fd, O::Fs, true, true}},
    {I::sqrt_d, {U::SqrtDouble, O::FdDouble, O::FsDouble, true, true}},
    {I::cvt_s_w, {U::ConvertSFromW, O::Fd, O::FsU32L, true, false}},
    {I::cvt_w_s, {U::ConvertWFromS, O::FdU32L, O::Fs, true, false}},
    {I::cvt_d_w, {U::ConvertDFromW, O::FdDouble, O::FsU32L, true, false}},
    {I::cvt_w_d, {U::ConvertWFromD, O::FdU32L, O::FsDouble, true, false}},
    {I::cvt_d_s, {U::ConvertDFromS, O::FdDouble, O::Fs, true, true}},
    {I::cvt_s_d, {U::ConvertSFromD, O::Fd, O::FsDouble, true, true}},
    {I::cvt_d_l, {U::ConvertDFromL, O::FdDouble, O::FsU64, true, false}},
    {I::cvt_l_d, {U::ConvertLFromD, O::FdU64, O::FsDouble, true, true}},
    {I::cvt_s_l, {U::ConvertSFromL, O::Fd, O::FsU64, true, false}},
    {I::cvt_l_s, {U::ConvertLFromS, O::FdU64, O::Fs, true, true}},
    {I::trunc_w_s, {U::TruncateWFromS, O::FdU32L, O::Fs, true, false}},
    {I::trunc_w_d, {U::TruncateWFromD, O::FdU32L, O::FsDouble, true, false}},
    {I::round_w_s, {U::RoundWFromS, O::FdU32L, O::Fs, true, false}},
    {I::round_w_d, {U::RoundWFromD, O::FdU32L, O::FsDouble, true, false}},
    {I::ceil_w_s, {U::CeilWFromS, O::FdU32L, O::Fs, true, false}},
    {I::ceil_w_d, {U::CeilWFromD, O::FdU32L, O::FsDouble, true, false}},
    {I::floor_w_s, {U::FloorWFromS, O::FdU32L, O::Fs, true, false}},
    {I::floor_w_d, {U::FloorWFromD, O::FdU32L, O::FsDouble, true, false}},
};

namespace {
// rd receives rs op rt; the order matters for the subtractions.
constexpr BinaryOp gpr3(B type) { return {type, O::Rd, ops(O::Rs, O::Rt), false, false}; }
// The destination is rt, as I-type encodings have no rd field. The caller picks the immediate's
// extension: MIPS sign-extends it for arithmetic and zero-extends it for the logical forms, so
// 0xFFFF means -1 to addiu but 65535 to ori.
constexpr BinaryOp imm(B type, O immediate) { return {type, O::Rt, ops(O::Rs, immediate), false, false}; }
// The shifted value is rt and the amount is rs, the reverse of gpr3's order. The amount must be
// masked because the register can hold any value: MIPS uses the low five bits for 32-bit shifts
// and six for 64-bit ones, so an rs of 33 shifts by 1 in sllv and by 33 in dsllv.
constexpr BinaryOp shift_v(B type, U value_op, U mask) { return {type, O::Rd, ops(value_op, O::Rt, mask, O::Rs), false, false}; }
// The amount needs no mask, since the sa field has just five bits. Sa32 serves the dsll32 family,
// where MIPS adds 32 to the field: an sa of 4 there shifts by 36.
constexpr BinaryOp shift(B type, U value_op, O amount) { return {type, O::Rd, ops(value_op, O::Rt, U::None, amount), false, false}; }
// Arithmetic turns both checks on: the register numbers are checked first, then both inputs for
// NaN.
constexpr BinaryOp fp_s(B type) { return {type, O::Fd, ops(O::Fs, O::Ft), true, true}; }
constexpr BinaryOp fp_d(B type) { return {type, O::FdDouble, ops(O::FsDouble, O::FtDouble), true, true}; }
// The result goes to the coprocessor 1 condition, which the bc1f and bc1t rows further down test
// against zero. The NaN check stays off for compares.
constexpr BinaryOp cmp_s(B type) { return {type, O::Cop1cs, ops(O::Fs, O::Ft), true, false}; }
constexpr BinaryOp cmp_d(B type) { return {type, O::Cop1cs, ops(O::FsDouble, O::FtDouble), true, false}; }
// A load has the same shape as an immediate operation, rt from rs and a signed offset, and the
// operation type picks width and extension. process_instruction depends on this match when it
// turns a jump table's lw into addiu.
constexpr BinaryOp load(B type) { return imm(type, O::ImmS16); }
}  // namespace

// Trapping and non-trapping forms such as add and addu share a row type, so no overflow trap is
// expressed. Right shifts convert the value first, which decides between zero and sign fill. slt
// and sltu share Less and differ just in the conversion of their inputs: with rs all ones and rt
// 1, slt sees -1 < 1 and gives 1, while sltu sees the largest 64-bit value and gives 0.
const std::unordered_map<InstrId, BinaryOp, InstrIdHash> binary_ops = {
    {I::addu, gpr3(B::Add32)}, {I::add, gpr3(B::Add32)},
    {I::negu, gpr3(B::Sub32)}, {I::subu, gpr3(B::Sub32)}, {I::sub, gpr3(B::Sub32)},
    {I::daddu, gpr3(B::Add64)}, {I::dadd, gpr3(B::Add64)},
    {I::dsubu, gpr3(B::Sub64)}, {I::dsub, gpr3(B::Sub64)},
    {I::addi, imm(B::Add32, O::ImmS16)}, {I::addiu, imm(B::Add32, O::ImmS16)},
    {I::daddi, imm(B::Add64, O::ImmS16)}, {I::daddiu, imm(B::Add64, O::ImmS16)},
    {I::and_, gpr3(B::And64)}, {I::or_, gpr3(B::Or64)}, {I::nor, gpr3(B::Nor64)}, {I::xor_, gpr3(B::Xor64)},
    {I::andi, imm(B::And64, O::ImmU16)}, {I::ori, imm(B::Or64, O::ImmU16)}, {I::xori, imm(B::Xor64, O::ImmU16)},
    {I::sllv, shift_v(B::Sll32, U::None, U::Mask5)},
    {I::dsllv, shift_v(B::Sll64, U::None, U::Mask6)},
    {I::srlv, shift_v(B::Srl32, U::ToU32, U::Mask5)},
    {I::dsrlv, shift_v(B::Srl64, U::ToU64, U::Mask6)},
    {I::srav, shift_v(B::Sra32, U::ToS64, U::Mask5)},
    {I::dsrav, shift_v(B::Sra64, U::ToS64, U::Mask6)},
    {I::sll, shift(B::Sll32, U::None, O::Sa)},
    {I::dsll, shift(B::Sll64, U::None, O::Sa)},
    {I::dsll32, shift(B::Sll64, U::None, O::Sa32)},
    {I::srl, shift(B::Srl32, U::ToU32, O::Sa)},
    {I::dsrl, shift(B::Srl64, U::ToU64, O::Sa)},
    {I::dsrl32, shift(B::Srl64, U::ToU64, O::Sa32)},
    {I::sra, shift(B::Sra32, U::ToS64, O::Sa)},
    {I::dsra, shift(B::Sra64, U::ToS64, O::Sa)},
    {I::dsra32, shift(B::Sra64, U::ToS64, O::Sa32)},
    {I::slt, {B::Less, O::Rd, ops(U::ToS64, O::Rs, U::ToS64, O::Rt), false, false}},
    {I::sltu, {B::Less, O::Rd, ops(U::ToU64, O::Rs, U::ToU64, O::Rt), false, false}},
    {I::slti, {B::Less, O::Rt, ops(U::ToS64, O::Rs, U::None, O::ImmS16), false, false}},
    {I::sltiu, {B::Less, O::Rt, ops(U::ToU64, O::Rs, U::None, O::ImmS16), false, false}},
    {I::add_s, fp_s(B::AddFloat)}, {I::add_d, fp_d(B::AddDouble)},
    {I::sub_s, fp_s(B::SubFloat)}, {I::sub_d, fp_d(B::SubDouble)},
    {I::mul_s, fp_s(B::MulFloat)}, {I::mul_d, fp_d(B::MulDouble)},
    {I::div_s, fp_s(B::DivFloat)}, {I::div_d, fp_d(B::DivDouble)},
    // Unordered compares fold onto their ordered twins; the signalling forms trap nothing here.
    {I::c_f_s, cmp_s(B::False)}, {I::c_sf_s, cmp_s(B::False)}, {I::c_un_s, cmp_s(B::False)}, {I::c_ngle_s, cmp_s(B::False)},
    {I::c_eq_s, cmp_s(B::EqualFloat)}, {I::c_seq_s, cmp_s(B::EqualFloat)}, {I::c_ueq_s, cmp_s(B::EqualFloat)}, {I::c_ngl_s, cmp_s(B::EqualFloat)},
    {I::c_olt_s, cmp_s(B::LessFloat)}, {I::c_lt_s, cmp_s(B::LessFloat)}, {I::c_ult_s, cmp_s(B::LessFloat)}, {I::c_nge_s, cmp_s(B::LessFloat)},
    {I::c_ole_s, cmp_s(B::LessEqFloat)}, {I::c_le_s, cmp_s(B::LessEqFloat)}, {I::c_ule_s, cmp_s(B::LessEqFloat)}, {I::c_ngt_s, cmp_s(B::LessEqFloat)},
    {I::c_f_d, cmp_d(B::False)}, {I::c_sf_d, cmp_d(B::False)}, {I::c_un_d, cmp_d(B::False)}, {I::c_ngle_d, cmp_d(B::False)},
    {I::c_eq_d, cmp_d(B::EqualDouble)}, {I::c_seq_d, cmp_d(B::EqualDouble)}, {I::c_ueq_d, cmp_d(B::EqualDouble)}, {I::c_ngl_d, cmp_d(B::EqualDouble)},
    {I::c_olt_d, cmp_d(B::LessDouble)}, {I::c_lt_d, cmp_d(B::LessDouble)}, {I::c_ult_d, cmp_d(B::LessDouble)}, {I::c_nge_d, cmp_d(B::LessDouble)},
    {I::c_ole_d, cmp_d(B::LessEqDouble)}, {I::c_le_d, cmp_d(B::LessEqDouble)}, {I::c_ule_d, cmp_d(B::LessEqDouble)}, {I::c_ngt_d, cmp_d(B::LessEqDouble)},
    {I::ld, load(B::LD)}, {I::lw, load(B::LW)}, {I::lwu, load(B::LWU)},
    {I::lh, load(B::LH)}, {I::lhu, load(B::LHU)}, {I::lb, load(B::LB)}, {I::lbu, load(B::LBU)},
    {I::ldl, load(B::LDL)}, {I::ldr, load(B::LDR)}, {I::lwl, load(B::LWL)}, {I::lwr, load(B::LWR)},
    {I::lwc1, {B::LW, O::FtU32L, ops(O::Rs, O::ImmS16), false, false}},
    {I::ldc1, {B::LD, O::FtU64, ops(O::Rs, O::ImmS16), true, false}},
};

namespace {
// Equality gives the same answer for signed and unsigned values, so neither operand needs a
// conversion.
constexpr ConditionalBranchOp two(B comparison, bool likely) { return {comparison, ops(O::Rs, O::Rt), false, likely}; }
// These comparisons are about the sign, so rs has to be read as signed: taken as unsigned,
// GreaterEq against zero would hold for every value and bgez would always branch.
constexpr ConditionalBranchOp zero(B comparison, bool link, bool likely) {
    return {comparison, ops(U::ToS64, O::Rs, U::None, O::Zero), link, likely};
}
// Equal to zero means the condition is clear, which is the taken case of bc1f; bc1t uses NotEqual.
constexpr ConditionalBranchOp cop1(B comparison, bool likely) { return {comparison, ops(O::Cop1cs, O::Zero), false, likely}; }
}  // namespace

// `link` makes process_instruction emit a call instead of a goto. `likely` makes the driver skip
// the delay slot when the branch is not taken.
const std::unordered_map<InstrId, ConditionalBranchOp, InstrIdHash> conditional_branch_ops = {
    {I::beq, two(B::Equal, false)}, {I::beql, two(B::Equal, true)},
    {I::bne, two(B::NotEqual, false)}, {I::bnel, two(B::NotEqual, true)},
    {I::bgez, zero(B::GreaterEq, false, false)}, {I::bgezl, zero(B::GreaterEq, false, true)},
    {I::bgtz, zero(B::Greater, false, false)}, {I::bgtzl, zero(B::Greater, false, true)},
    {I::blez, zero(B::LessEq, false, false)}, {I::blezl, zero(B::LessEq, false, true)},
    {I::bltz, zero(B::Less, false, false)}, {I::bltzl, zero(B::Less, false, true)},
    {I::bgezal, zero(B::GreaterEq, true, false)}, {I::bgezall, zero(B::GreaterEq, true, true)},
    {I::bltzal, zero(B::Less, true, false)}, {I::bltzall, zero(B::Less, true, true)},
    {I::bc1f, cop1(B::Equal, false)}, {I::bc1fl, cop1(B::Equal, true)},
    {I::bc1t, cop1(B::NotEqual, false)}, {I::bc1tl, cop1(B::NotEqual, true)},
};

// A row names just the operation and the stored value; the base register and offset reach the back
// end through the rs and imm16 fields of the InstructionContext.
const std::unordered_map<InstrId, StoreOp, InstrIdHash> store_ops = {
    {I::sd, {StoreOpType::SD, O::Rt}}, {I::sdl, {StoreOpType::SDL, O::Rt}}, {I::sdr, {StoreOpType::SDR, O::Rt}},
    {I::sw, {StoreOpType::SW, O::Rt}}, {I::swl, {StoreOpType::SWL, O::Rt}}, {I::swr, {StoreOpType::SWR, O::Rt}},
    {I::sh, {StoreOpType::SH, O::Rt}}, {I::sb, {StoreOpType::SB, O::Rt}},
    {I::sdc1, {StoreOpType::SDC1, O::FtU64}}, {I::swc1, {StoreOpType::SWC1, O::FtU32L}},
};

}  // namespace V64Ezadid

// The regular shapes of MIPS instructions, described once for both code generators: unary
// moves and conversions, binary arithmetic, compares and loads, conditional branches, stores.
#ifndef V64EZADID_OPERATIONS_H
#define V64EZADID_OPERATIONS_H

#include <array>
#include <cstdint>
#include <unordered_map>

#include <mipsdec/mipsdec.h>

namespace V64Ezadid {

using InstrId = mipsdec::InstrId;

// An id serves as its own hash, so different ids never share a hash value.
struct InstrIdHash {
    size_t operator()(InstrId id) const { return size_t(id); }
};

// The Reserved names sit at the values they carry: Rd is 0, FtU32L is 11, Reserved12 is 12, and so
// FdU64 is 15. An entry added or removed before them shifts the rest.
enum class Operand : uint32_t {
    Rd, Rs, Rt,
    Fd, Fs, Ft,
    FdDouble, FsDouble, FtDouble,
    FdU32L, FsU32L, FtU32L,
    Reserved12, Reserved13, Reserved14,
    FdU64, FsU64, FtU64,
    ImmU16, ImmS16, Sa, Sa32, Cop1cs, Hi, Lo, Zero,
};

enum class UnaryOpType : uint32_t {
    None, ToS32, ToU32, ToS64, ToU64, Lui, Mask5, Mask6, ToInt32,
    NegateFloat, NegateDouble, AbsFloat, AbsDouble, SqrtFloat, SqrtDouble,
    ConvertSFromW, ConvertWFromS, ConvertDFromW, ConvertWFromD, ConvertDFromS, ConvertSFromD,
    ConvertDFromL, ConvertLFromD, ConvertSFromL, ConvertLFromS,
    TruncateWFromS, TruncateWFromD, TruncateLFromS, TruncateLFromD,
    RoundWFromS, RoundWFromD, RoundLFromS, RoundLFromD,
    CeilWFromS, CeilWFromD, CeilLFromS, CeilLFromD,
    FloorWFromS, FloorWFromD, FloorLFromS, FloorLFromD,
};

// Loads are listed here because their address is the sum of two operands. Count must stay last:
// its value is the number of operations before it, 47.
enum class BinaryOpType : uint32_t {
    Add32, Sub32, Add64, Sub64,
    AddFloat, AddDouble, SubFloat, SubDouble, MulFloat, MulDouble, DivFloat, DivDouble,
    And64, Or64, Nor64, Xor64,
    Sll32, Sll64, Srl32, Srl64, Sra32, Sra64,
    Equal, NotEqual, Less, LessEq, Greater, GreaterEq,
    EqualFloat, LessFloat, LessEqFloat, EqualDouble, LessDouble, LessEqDouble,
    LD, LW, LWU, LH, LHU, LB, LBU, LDL, LDR, LWL, LWR,
    True, False,
    Count,
};

enum class StoreOpType : uint32_t { SD, SDL, SDR, SW, SWL, SWR, SH, SB, SDC1, SWC1 };

struct UnaryOp {
    UnaryOpType operation;
    Operand output;
    Operand input;
    bool check_fr;
    bool check_nan;
};

// The two arrays run in parallel: {ToS64, ToS64} beside {Rs, Rt} under Less compares both
// registers as signed 64-bit values.
struct BinaryOperands {
    std::array<UnaryOpType, 2> operand_operations;
    std::array<Operand, 2> operands;
};

struct BinaryOp {
    BinaryOpType type;
    Operand output;
    BinaryOperands operands;
    bool check_fr;
    bool check_nan;
};

// likely marks the MIPS forms whose delay slot runs only when the branch is taken; link marks
// those that also store a return address.
struct ConditionalBranchOp {
    BinaryOpType comparison;
    BinaryOperands operands;
    bool link;
    bool likely;
};

// Names just the source of the value; the base and offset of the address are not part of the
// record.
struct StoreOp {
    StoreOpType type;
    Operand value_input;
};

// The maps are const, so look ids up with find or at, not operator[].
extern const std::unordered_map<InstrId, UnaryOp, InstrIdHash> unary_ops;
extern const std::unordered_map<InstrId, BinaryOp, InstrIdHash> binary_ops;
extern const std::unordered_map<InstrId, ConditionalBranchOp, InstrIdHash> conditional_branch_ops;
extern const std::unordered_map<InstrId, StoreOp, InstrIdHash> store_ops;

}  // namespace V64Ezadid

#endif

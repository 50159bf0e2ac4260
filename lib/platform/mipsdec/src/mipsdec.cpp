#include <mipsdec/mipsdec.h>

#include <cstdio>

namespace mipsdec {
namespace {

enum : uint8_t { WRD = 1, WRT = 2 };

struct Info {
    const char* name;
    const char* format;
    uint8_t flags;
};

constexpr Info infos[] = {
#define X(id, name, format, flags) {name, format, flags},
#include <mipsdec/instructions.inc>
#undef X
};
static_assert(std::size(infos) == size_t(InstrId::count));

using I = InstrId;

constexpr I special_ids[64] = {
    I::sll, I::invalid, I::srl, I::sra, I::sllv, I::invalid, I::srlv, I::srav,
    I::jr, I::jalr, I::invalid, I::invalid, I::syscall, I::break_, I::invalid, I::sync,
    I::mfhi, I::mthi, I::mflo, I::mtlo, I::dsllv, I::invalid, I::dsrlv, I::dsrav,
    I::mult, I::multu, I::div, I::divu, I::dmult, I::dmultu, I::ddiv, I::ddivu,
    I::add, I::addu, I::sub, I::subu, I::and_, I::or_, I::xor_, I::nor,
    I::invalid, I::invalid, I::slt, I::sltu, I::dadd, I::daddu, I::dsub, I::dsubu,
    I::tge, I::tgeu, I::tlt, I::tltu, I::teq, I::invalid, I::tne, I::invalid,
    I::dsll, I::invalid, I::dsrl, I::dsra, I::dsll32, I::invalid, I::dsrl32, I::dsra32,
};

constexpr I primary_ids[64] = {
    I::invalid, I::invalid, I::j, I::jal, I::beq, I::bne, I::blez, I::bgtz,
    I::addi, I::addiu, I::slti, I::sltiu, I::andi, I::ori, I::xori, I::lui,
    I::invalid, I::invalid, I::invalid, I::invalid, I::beql, I::bnel, I::blezl, I::bgtzl,
    I::daddi, I::daddiu, I::ldl, I::ldr, I::invalid, I::invalid, I::invalid, I::invalid,
    I::lb, I::lh, I::lwl, I::lw, I::lbu, I::lhu, I::lwr, I::lwu,
    I::sb, I::sh, I::swl, I::sw, I::sdl, I::sdr, I::swr, I::cache,
    I::ll, I::lwc1, I::invalid, I::invalid, I::lld, I::ldc1, I::invalid, I::ld,
    I::sc, I::swc1, I::invalid, I::invalid, I::scd, I::sdc1, I::invalid, I::sd,
};

// The float functions of one format, by function field; `invalid` where the format has none.
constexpr I fmt_s_ids[64] = {
    I::add_s, I::sub_s, I::mul_s, I::div_s, I::sqrt_s, I::abs_s, I::mov_s, I::neg_s,
    I::round_l_s, I::trunc_l_s, I::ceil_l_s, I::floor_l_s, I::round_w_s, I::trunc_w_s, I::ceil_w_s, I::floor_w_s,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
    I::invalid, I::cvt_d_s, I::invalid, I::invalid, I::cvt_w_s, I::cvt_l_s, I::invalid, I::invalid,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
    I::c_f_s, I::c_un_s, I::c_eq_s, I::c_ueq_s, I::c_olt_s, I::c_ult_s, I::c_ole_s, I::c_ule_s,
    I::c_sf_s, I::c_ngle_s, I::c_seq_s, I::c_ngl_s, I::c_lt_s, I::c_nge_s, I::c_le_s, I::c_ngt_s,
};
constexpr I fmt_d_ids[64] = {
    I::add_d, I::sub_d, I::mul_d, I::div_d, I::sqrt_d, I::abs_d, I::mov_d, I::neg_d,
    I::round_l_d, I::trunc_l_d, I::ceil_l_d, I::floor_l_d, I::round_w_d, I::trunc_w_d, I::ceil_w_d, I::floor_w_d,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
    I::cvt_s_d, I::invalid, I::invalid, I::invalid, I::cvt_w_d, I::cvt_l_d, I::invalid, I::invalid,
    I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
    I::c_f_d, I::c_un_d, I::c_eq_d, I::c_ueq_d, I::c_olt_d, I::c_ult_d, I::c_ole_d, I::c_ule_d,
    I::c_sf_d, I::c_ngle_d, I::c_seq_d, I::c_ngl_d, I::c_lt_d, I::c_nge_d, I::c_le_d, I::c_ngt_d,
};

I decode_cop1(uint32_t word) {
    const uint32_t fmt = (word >> 21) & 31, function = word & 63;
    switch (fmt) {
    case 0: return I::mfc1;
    case 1: return I::dmfc1;
    case 2: return I::cfc1;
    case 4: return I::mtc1;
    case 5: return I::dmtc1;
    case 6: return I::ctc1;
    case 8: {
        static constexpr I branches[4] = {I::bc1f, I::bc1t, I::bc1fl, I::bc1tl};
        return ((word >> 18) & 7) == 0 ? branches[(word >> 16) & 3] : I::invalid;
    }
    case 16: return fmt_s_ids[function];
    case 17: return fmt_d_ids[function];
    case 20:  // W
        return function == 32 ? I::cvt_s_w : function == 33 ? I::cvt_d_w : I::invalid;
    case 21:  // L
        return function == 32 ? I::cvt_s_l : function == 33 ? I::cvt_d_l : I::invalid;
    default: return I::invalid;
    }
}

I decode_cop0(uint32_t word) {
    const uint32_t rs = (word >> 21) & 31;
    if (rs == 0) return I::mfc0;
    if (rs == 4) return I::mtc0;
    if (rs == 16) {
        switch (word & 63) {
        case 1: return I::tlbr;
        case 2: return I::tlbwi;
        case 6: return I::tlbwr;
        case 8: return I::tlbp;
        case 24: return I::eret;
        default: return I::invalid;
        }
    }
    return I::invalid;
}

I decode(uint32_t word) {
    if (word == 0) return I::nop;
    const uint32_t op = word >> 26;
    const int rs = (word >> 21) & 31, rt = (word >> 16) & 31;
    const PseudoForms& pseudo = pseudo_forms();
    switch (op) {
    case 0: {
        I id = special_ids[word & 63];
        if (id == I::subu && rs == 0 && pseudo.negu) return I::negu;
        if ((id == I::or_ || id == I::addu || id == I::daddu) && rt == 0 && pseudo.move) return I::move;
        if (id == I::nor && rt == 0 && pseudo.not_) return I::not_;
        return id;
    }
    case 1: {
        static constexpr I regimm[32] = {
            I::bltz, I::bgez, I::bltzl, I::bgezl, I::invalid, I::invalid, I::invalid, I::invalid,
            I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
            I::bltzal, I::bgezal, I::bltzall, I::bgezall, I::invalid, I::invalid, I::invalid, I::invalid,
            I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid, I::invalid,
        };
        I id = regimm[rt];
        if (id == I::bgezal && rs == 0 && pseudo.bal) return I::bal;
        return id;
    }
    case 4:
        if (rs == 0 && rt == 0 && pseudo.b) return I::b;
        if (rt == 0 && pseudo.beqz) return I::beqz;
        return I::beq;
    case 5:
        if (rt == 0 && pseudo.bnez) return I::bnez;
        return I::bne;
    case 16: return decode_cop0(word);
    case 17: return decode_cop1(word);
    default: return primary_ids[op];
    }
}

}  // namespace

PseudoForms& pseudo_forms() {
    static PseudoForms forms;
    return forms;
}

std::string_view name_of(InstrId id) {
    return size_t(id) < std::size(infos) ? infos[size_t(id)].name : "invalid";
}

Instruction::Instruction(uint32_t word, uint32_t vram) : word_(word), vram_(vram), id_(decode(word)) {}

bool Instruction::is_branch() const {
    switch (id_) {
    case I::beq: case I::bne: case I::blez: case I::bgtz: case I::beql: case I::bnel: case I::blezl:
    case I::bgtzl: case I::bltz: case I::bgez: case I::bltzl: case I::bgezl: case I::bltzal: case I::bgezal:
    case I::bltzall: case I::bgezall: case I::bc1f: case I::bc1t: case I::bc1fl: case I::bc1tl: case I::b:
    case I::beqz: case I::bnez: case I::bal:
        return true;
    default:
        return false;
    }
}

uint32_t Instruction::branch_target() const {
    if (id_ == I::j || id_ == I::jal) return ((vram_ + 4) & 0xF0000000u) | ((word_ & 0x03FFFFFFu) << 2);
    if (is_branch()) return vram_ + 4 + uint32_t(int32_t(int16_t(immediate())) * 4);
    return 0;
}

bool Instruction::writes_rd() const { return infos[size_t(id_)].flags & WRD; }
bool Instruction::writes_rt() const { return infos[size_t(id_)].flags & WRT; }

namespace {
const char* const gpr_names[32] = {"$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3",
                                   "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7",
                                   "$s0", "$s1", "$s2", "$s3", "$s4", "$s5", "$s6", "$s7",
                                   "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra"};
}

std::string Instruction::disassemble(std::string_view immediate_text) const {
    const Info& info = infos[size_t(id_)];
    std::string out = info.name;
    std::string_view format = info.format;
    if (format.empty()) return out;
    out += ' ';
    char buffer[32];
    auto immediate_or = [&](const char* fmt, long value) {
        if (!immediate_text.empty()) {
            out += immediate_text;
        } else {
            std::snprintf(buffer, sizeof buffer, fmt, value);
            out += buffer;
        }
    };
    while (!format.empty()) {
        size_t end = format.find(", ");
        std::string_view token = format.substr(0, end);
        if (token == "rd") out += gpr_names[rd()];
        else if (token == "rs") out += gpr_names[rs()];
        else if (token == "rt") out += gpr_names[rt()];
        else if (token == "sa") out += std::to_string(sa());
        else if (token == "fd") out += "$f" + std::to_string(fd());
        else if (token == "fs") out += "$f" + std::to_string(fs());
        else if (token == "ft") out += "$f" + std::to_string(ft());
        else if (token == "cop0") out += "$" + std::to_string(cop0_register());
        else if (token == "cs") out += "$" + std::to_string(cop1_control_register());
        else if (token == "imm") immediate_or("%ld", long(int16_t(immediate())));
        else if (token == "immu") immediate_or("0x%lX", long(immediate()));
        else if (token == "mem") {
            immediate_or("%ld", long(int16_t(immediate())));
            out += "(";
            out += gpr_names[rs()];
            out += ")";
        } else if (token == "target") {
            if (!immediate_text.empty()) {
                out += immediate_text;
            } else {
                std::snprintf(buffer, sizeof buffer, "0x%08X", branch_target());
                out += buffer;
            }
        }
        if (end == std::string_view::npos) break;
        out += ", ";
        format.remove_prefix(end + 2);
    }
    return out;
}

}  // namespace mipsdec

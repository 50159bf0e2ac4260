// Writes seeded random MIPS functions as assembly for the recompiler's differential tests:
//   random_program_tool <out.S> <seed> <functions per float mode> <instructions per function>
// Each function ("rand_fr0_N" for the 32-bit float register model, "rand_fr1_N" for the 64-bit
// one) is straight-line code over the translated instruction set with forward branches (plain
// and likely, delay slots included). It reads and writes guest memory only through $s7 (the
// test window, 4 KiB, never written), leaves $sp and $ra alone and returns with jr $ra.
// HI and LO are set before their first read. FR-0 functions do float arithmetic on even
// registers only (odd ones are the upper halves there) and reach odd registers through the
// 32-bit moves, loads and stores.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The one source of randomness, shared by all the generators below. Each draw moves it on, so
// adding, removing or reordering a draw changes everything generated after it for a given seed.
std::mt19937_64 rng;

// Gives 0 to n - 1. n must be above zero, as it is the divisor.
int pick(int n) { return int(rng() % uint64_t(n)); }
// The vector must not be empty, and the result is a reference into it, so it is valid only as long
// as the vector lives.
template <typename T>
const T& one_of(const std::vector<T>& v) { return v[size_t(pick(int(v.size())))]; }

std::string gpr_read() { return "$" + std::to_string(pick(32)); }
std::string gpr_write() {
    // Left out are $0, $23 (the window's base), $29 (the stack pointer) and $31 (the return
    // address). Writing $23 would send later loads and stores outside the window.
    static const std::vector<int> writable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                              17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28, 30};
    return "$" + std::to_string(one_of(writable));
}

// Picks float registers to suit the register model. Doubles use even numbers in both models,
// singles are limited to even ones when fr1 is false, and any() serves 32-bit moves, loads, stores
// and integer operands of conversions, where odd registers are allowed.
struct Mode {
    bool fr1;
    std::string single() const { return "$f" + std::to_string(fr1 ? pick(32) : 2 * pick(16)); }
    std::string dbl() const { return "$f" + std::to_string(2 * pick(16)); }
    std::string any() const { return "$f" + std::to_string(pick(32)); }
};

std::string imm16() { return std::to_string(pick(65536) - 32768); }
std::string uimm16() { return std::to_string(pick(65536)); }
// Rounds down to the alignment and keeps the whole access inside 4096 bytes. For an 8-byte access
// pick(4089) gives at most 4088, so the last byte touched is 4095.
std::string offset(int align, int size) { return std::to_string((pick(4096 - size + 1) / align) * align); }

// Returns exactly one instruction and never a branch, so write_function can place the result in a
// delay slot. Values that share a body, such as 0 and 1, double the weight of that group.
std::string instruction(const Mode& m) {
    switch (pick(12)) {
    case 0: case 1: {
        static const std::vector<std::string> ops = {"addu", "subu", "and", "or", "xor", "nor", "slt", "sltu", "daddu",
                                                     "dsubu", "sllv", "srlv", "srav", "dsllv", "dsrlv", "dsrav", "add", "sub", "dadd", "dsub"};
        return one_of(ops) + " " + gpr_write() + ", " + gpr_read() + ", " + gpr_read();
    }
    case 2: {
        static const std::vector<std::string> ops = {"addiu", "slti", "sltiu", "daddiu", "addi", "daddi"};
        static const std::vector<std::string> logic = {"andi", "ori", "xori"};
        if (pick(2)) return one_of(ops) + " " + gpr_write() + ", " + gpr_read() + ", " + imm16();
        if (pick(4) == 0) return "lui " + gpr_write() + ", " + uimm16();
        return one_of(logic) + " " + gpr_write() + ", " + gpr_read() + ", " + uimm16();
    }
    case 3: {
        static const std::vector<std::string> ops = {"sll", "srl", "sra", "dsll", "dsrl", "dsra", "dsll32", "dsrl32", "dsra32"};
        // The field holds 0 to 31; the forms ending in 32 add 32 to it, which covers 64-bit shifts
        // up to 63.
        return one_of(ops) + " " + gpr_write() + ", " + gpr_read() + ", " + std::to_string(pick(32));
    }
    case 4: {
        static const std::vector<std::string> ops = {"mult", "multu", "dmult", "dmultu"};
        static const std::vector<std::string> divs = {"div", "divu", "ddiv", "ddivu"};
        static const std::vector<std::string> moves = {"mfhi", "mflo"};
        static const std::vector<std::string> sets = {"mthi", "mtlo"};
        switch (pick(4)) {
        case 0: return one_of(ops) + " " + gpr_read() + ", " + gpr_read();
        // The explicit $zero destination selects the bare divide; without it the assembler may
        // expand the line into a sequence with checks.
        case 1: return one_of(divs) + " $zero, " + gpr_read() + ", " + gpr_read();
        case 2: return one_of(moves) + " " + gpr_write();
        default: return one_of(sets) + " " + gpr_read();
        }
    }
    case 5: case 6: {
        struct Access { const char* name; int align, size; };
        // The left and right forms take any byte offset. They touch bytes of the aligned word or
        // doubleword around the address, so with an aligned $23 even offset 4095 stays in the
        // window.
        static const std::vector<Access> loads = {{"lb", 1, 1}, {"lbu", 1, 1}, {"lh", 2, 2}, {"lhu", 2, 2}, {"lw", 4, 4},
                                                  {"lwu", 4, 4}, {"ld", 8, 8}, {"lwl", 1, 1}, {"lwr", 1, 1}, {"ldl", 1, 1},
                                                  {"ldr", 1, 1}};
        static const std::vector<Access> stores = {{"sb", 1, 1}, {"sh", 2, 2}, {"sw", 4, 4}, {"sd", 8, 8},
                                                   {"swl", 1, 1}, {"swr", 1, 1}, {"sdl", 1, 1}, {"sdr", 1, 1}};
        const Access& x = pick(2) ? one_of(loads) : one_of(stores);
        // The first letter decides whether the register is written or read, so a load must take
        // its register from the restricted gpr_write set. A name added to either table has to keep
        // this pattern.
        const bool load = x.name[0] == 'l';
        return std::string(x.name) + " " + (load ? gpr_write() : gpr_read()) + ", " + offset(x.align, x.size) + "($23)";
    }
    case 7: {
        static const std::vector<std::string> ops = {"add", "sub", "mul", "div"};
        if (pick(2)) return one_of(ops) + ".s " + m.single() + ", " + m.single() + ", " + m.single();
        return one_of(ops) + ".d " + m.dbl() + ", " + m.dbl() + ", " + m.dbl();
    }
    case 8: {
        static const std::vector<std::string> ops = {"sqrt", "abs", "neg", "mov"};
        if (pick(2)) return one_of(ops) + ".s " + m.single() + ", " + m.single();
        return one_of(ops) + ".d " + m.dbl() + ", " + m.dbl();
    }
    case 9: {
        switch (pick(12)) {
        case 0: return "cvt.s.w " + m.single() + ", " + m.any();
        case 1: return "cvt.d.w " + m.dbl() + ", " + m.any();
        case 2: return "cvt.w.s " + m.any() + ", " + m.single();
        case 3: return "cvt.w.d " + m.any() + ", " + m.dbl();
        case 4: return "cvt.s.d " + m.single() + ", " + m.dbl();
        case 5: return "cvt.d.s " + m.dbl() + ", " + m.single();
        // 64-bit integers fill a whole double register, hence the even numbers on that side in
        // both models.
        case 6: return std::string(pick(2) ? "cvt.l.s " : "cvt.l.d ") + m.dbl() + ", " + (pick(2) ? m.dbl() : m.dbl());
        case 7: return std::string(pick(2) ? "cvt.s.l " : "cvt.d.l ") + m.dbl() + ", " + m.dbl();
        case 8: return std::string(pick(2) ? "trunc.w.s " : "round.w.s ") + m.any() + ", " + m.single();
        case 9: return std::string(pick(2) ? "ceil.w.s " : "floor.w.s ") + m.any() + ", " + m.single();
        case 10: return std::string(one_of(std::vector<std::string>{"trunc", "round", "ceil", "floor"})) + ".w.d " + m.any() + ", " + m.dbl();
        default: {
            static const std::vector<std::string> conds = {"f", "un", "eq", "ueq", "olt", "ult", "ole", "ule", "lt", "le", "nge", "ngt"};
            if (pick(2)) return "c." + one_of(conds) + ".s " + m.single() + ", " + m.single();
            return "c." + one_of(conds) + ".d " + m.dbl() + ", " + m.dbl();
        }
        }
    }
    default: {
        switch (pick(8)) {
        case 0: return "mtc1 " + gpr_read() + ", " + m.any();
        case 1: return "mfc1 " + gpr_write() + ", " + m.any();
        case 2: return "dmtc1 " + gpr_read() + ", " + m.dbl();
        case 3: return "dmfc1 " + gpr_write() + ", " + m.dbl();
        case 4: return "lwc1 " + m.any() + ", " + offset(4, 4) + "($23)";
        case 5: return "swc1 " + m.any() + ", " + offset(4, 4) + "($23)";
        case 6: return "ldc1 " + m.dbl() + ", " + offset(8, 8) + "($23)";
        default: return "sdc1 " + m.dbl() + ", " + offset(8, 8) + "($23)";
        }
    }
    }
}

// `@` stands for the target label, filled in once every delay slot is known.
std::string branch() {
    const std::string label = "@";
    // The forms ending in l are the likely branches, which cancel their delay slot when not taken,
    // so both behaviours get exercised.
    switch (pick(5)) {
    case 0: return std::string(pick(2) ? "beq " : "beql ") + gpr_read() + ", " + gpr_read() + ", " + label;
    case 1: return std::string(pick(2) ? "bne " : "bnel ") + gpr_read() + ", " + gpr_read() + ", " + label;
    case 2: {
        static const std::vector<std::string> ops = {"blez", "bgtz", "bltz", "bgez", "blezl", "bgtzl", "bltzl", "bgezl"};
        return one_of(ops) + " " + gpr_read() + ", " + label;
    }
    case 3: {
        static const std::vector<std::string> ops = {"bc1t", "bc1f", "bc1tl", "bc1fl"};
        return one_of(ops) + " " + label;
    }
    default: return "b " + label;
    }
}

void write_function(std::ofstream& out, const std::string& name, const Mode& m, int count) {
    out << "    .globl " << name << "\n    .type " << name << ", @function\n    .ent " << name << "\n" << name << ":\n";
    // Besides HI and LO, the compare gives the float condition a value, since a bc1 branch may
    // come before any generated compare.
    out << "    mthi $" << pick(32) << "\n    mtlo $" << pick(32) << "\n    c.lt.d $f0, $f2\n";
    std::vector<std::string> body;
    // -1 marks an instruction that is no branch. The index matches the position in body, because
    // each pass of the loop pushes as many entries as it advances i.
    std::vector<int> targets(size_t(count), -1);
    // One element more than the instructions, so that the position of the final return can be
    // looked up as well.
    std::vector<bool> delay_slot(size_t(count) + 1, false);
    for (int i = 0; i < count; i++) {
        // A branch needs an ordinary instruction after it (its delay slot) and a later target.
        if (i + 2 < count && pick(8) == 0) {
            // The target lies past the delay slot and at most 13 instructions ahead. With count 20
            // and i = 5 it is 7 to 18; with count 10 and i = 7 only 9 is left.
            targets[size_t(i)] = i + 2 + pick(std::min(count - i - 2, 12));
            body.push_back(branch());
            body.push_back(instruction(m));
            delay_slot[size_t(i) + 1] = true;
            i++;
            continue;
        }
        body.push_back(instruction(m));
    }
    // A second pass is needed because a target may turn out to be the delay slot of a branch
    // generated after this one.
    for (int i = 0; i < int(body.size()); i++) {
        std::string text = body[size_t(i)];
        if (int to = targets[size_t(i)]; to >= 0) {
            // Never into a delay slot: the instruction after it (or the return) instead.
            if (delay_slot[size_t(to)]) to++;
            // One step past a delay slot is enough, as two are never adjacent. Target 7 becomes
            // "17f", the next label 17 in the file, so functions can reuse the same numbers. The
            // leading 1 is part of each label, so instruction 0 has label 10.
            text.replace(text.find('@'), 1, "1" + std::to_string(to) + "f");
        }
        out << "1" << i << ":\n    " << text << "\n";
    }
    // This label catches branches moved past a delay slot that ends the body. The nop fills the
    // delay slot of jr, which the assembler does not do under noreorder.
    out << "1" << body.size() << ":\n    jr $31\n    nop\n    .end " << name << "\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: random_program_tool <out.S> <seed> <functions per mode> <instructions>\n");
        return 1;
    }
    rng.seed(std::strtoull(argv[2], nullptr, 0));
    const int functions = std::atoi(argv[3]), count = std::atoi(argv[4]);
    std::ofstream out(argv[1], std::ios::trunc);
    // noreorder keeps the delay slots as written, and noat lets the code use $1, which the
    // assembler otherwise claims for itself.
    out << "# Generated by random_program_tool, seed " << argv[2] << ".\n"
        << "    .set noreorder\n    .set noat\n    .set nomacro\n    .set gp=64\n    .set fp=64\n    .text\n\n";
    // Both models draw from the same running generator, so changing the number of functions per
    // mode also changes all the fr1 functions.
    for (int fr = 0; fr < 2; fr++) {
        for (int i = 0; i < functions; i++) {
            write_function(out, "rand_fr" + std::to_string(fr) + "_" + std::to_string(i), Mode{fr == 1}, count);
        }
    }
    return out ? 0 : 1;
}

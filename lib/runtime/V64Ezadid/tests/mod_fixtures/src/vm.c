// A small stack machine whose dispatch compiles to a jump table.
typedef int s32;
typedef unsigned char u8;

enum { OP_PUSH, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_REM, OP_DUP, OP_SWAP, OP_JNZ, OP_DEC, OP_NEG,
       OP_SHL, OP_SHR, OP_AND, OP_XOR, OP_HALT };

s32 vm_run(const u8* code, s32* stack) {
    int pc = 0, sp = 0;
    for (;;) {
        u8 op = code[pc++];
        switch (op) {
        case OP_PUSH: stack[sp++] = (signed char)code[pc++]; break;
        case OP_ADD: sp--; stack[sp - 1] += stack[sp]; break;
        case OP_SUB: sp--; stack[sp - 1] -= stack[sp]; break;
        case OP_MUL: sp--; stack[sp - 1] *= stack[sp]; break;
        case OP_DIV: sp--; stack[sp - 1] = stack[sp] ? stack[sp - 1] / stack[sp] : 0; break;
        case OP_REM: sp--; stack[sp - 1] = stack[sp] ? stack[sp - 1] % stack[sp] : 0; break;
        case OP_DUP: stack[sp] = stack[sp - 1]; sp++; break;
        case OP_SWAP: { s32 t = stack[sp - 1]; stack[sp - 1] = stack[sp - 2]; stack[sp - 2] = t; break; }
        case OP_JNZ: { signed char to = (signed char)code[pc++]; if (stack[--sp]) pc += to; break; }
        case OP_DEC: stack[sp - 1]--; break;
        case OP_NEG: stack[sp - 1] = -stack[sp - 1]; break;
        case OP_SHL: sp--; stack[sp - 1] <<= (stack[sp] & 31); break;
        case OP_SHR: sp--; stack[sp - 1] = (s32)((unsigned)stack[sp - 1] >> (stack[sp] & 31)); break;
        case OP_AND: sp--; stack[sp - 1] &= stack[sp]; break;
        case OP_XOR: sp--; stack[sp - 1] ^= stack[sp]; break;
        case OP_HALT: return sp ? stack[sp - 1] : 0;
        default: return -1;
        }
    }
}

// Calls between functions: recursion, a chain of leaf calls, calls through a table of pointers
// kept in the mod's data, and a static helper.
typedef int s32;

s32 calls_fib(s32 n) {
    return n < 2 ? n : calls_fib(n - 1) + calls_fib(n - 2);
}

static s32 __attribute__((noinline)) twice(s32 x) { return x * 2; }
s32 __attribute__((noinline)) calls_add3(s32 a, s32 b, s32 c) { return a + b + c; }
s32 __attribute__((noinline)) calls_sub(s32 a, s32 b) { return a - b; }

typedef s32 (*binop)(s32, s32);
static s32 __attribute__((noinline)) op_mul(s32 a, s32 b) { return a * b; }
static s32 __attribute__((noinline)) op_or(s32 a, s32 b) { return a | b; }
binop calls_ops[] = { calls_sub, op_mul, op_or };

s32 calls_many(s32 a, s32 b, s32 c, s32 d, s32 e, s32 f) {
    s32 r = calls_add3(a, b, c) + calls_add3(d, e, f);
    r = twice(r) + calls_fib(e & 7);
    for (int i = 0; i < 3; i++) r = calls_ops[i](r, a + i);
    return r;
}

// Floating-point kernels: arithmetic in both widths, conversions, compares and square roots.
typedef int s32;
typedef unsigned int u32;

float fp_dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double fp_poly(double x, const double* c, int n) {
    double r = 0.0;
    for (int i = n - 1; i >= 0; i--) r = r * x + c[i];
    return r;
}

float fp_length(float x, float y, float z) {
    return __builtin_sqrtf(x * x + y * y + z * z);
}

double fp_dsqrt(double x) {
    return __builtin_sqrt(x);
}

// Truncations, conversions both ways, and the compares the compiler turns into c.cond.fmt.
void fp_convert(const float* in, s32* out_int, double* out_double, int n) {
    for (int i = 0; i < n; i++) {
        out_int[i] = (s32)in[i];
        out_double[i] = (double)in[i] / 3.0;
    }
}

int fp_classify(float a, float b) {
    int r = 0;
    if (a < b) r |= 1;
    if (a <= b) r |= 2;
    if (a == b) r |= 4;
    if (a > b) r |= 8;
    if (a >= b) r |= 16;
    if (a != b) r |= 32;
    return r;
}

int fp_dclassify(double a, double b) {
    int r = 0;
    if (a < b) r |= 1;
    if (a <= b) r |= 2;
    if (a == b) r |= 4;
    return r;
}

float fp_mix(s32 i, u32 u, float f) {
    float r = (float)i * f;
    r -= (float)(u & 0xFFFF);
    r /= f + 1.5f;
    return r < 0.0f ? -r : r;
}

double fp_from_float(float f) {
    return (double)f * 1.0000001;
}

float fp_to_float(double d) {
    return (float)(d - 0.25);
}

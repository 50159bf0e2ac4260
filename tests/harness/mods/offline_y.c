// Mod "y": handles mod x's event by keeping the value it was raised with in a guest word.
typedef int s32;

void __attribute__((noinline)) y_on_x_value(s32 value) {
    *(volatile s32*)0x80180000 = value;
}

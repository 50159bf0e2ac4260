// Mod "x": replaces a harness function with code that reads the mod's setting, borrows a block
// from the mod heap, calls the harness's code and data and the mod's native library, and
// raises the mod's event with its result.
typedef int s32;
typedef unsigned int u32;

u32 recomp_get_config_u32(const char* option);  // the runtime's exports
void* recomp_alloc(u32 size);
void recomp_free(void* block);
s32 x_helper_mix(s32 a, s32 b);  // the native library's export
void x_value_ready(s32 value);   // the mod's event
s32 HarnessTwice(s32 value);     // a function of the harness's code section
extern const s32 HarnessWord;    // a word of the harness's code section

s32 __attribute__((noinline)) x_replacement(s32 value) {
    s32* block = (s32*)recomp_alloc(4 * sizeof(s32));
    if (block == 0) return -1;
    block[0] = value * (s32)recomp_get_config_u32("scale");
    block[1] = HarnessTwice(value) + HarnessWord;
    const s32 result = x_helper_mix(block[0], block[1]);
    recomp_free(block);
    x_value_ready(result);
    return result;
}

// An offline mod library as the runtime expects one: its functions by name (the unnamed one as
// mod_func_<index>), the tables the runtime fills and the API version. Built twice: as is, and
// with SHORT_TABLES, whose section table is shorter than the symbol file says.
#include <recomp.h>

#include <cstring>

extern "C" {

__attribute__((visibility("default"))) uint32_t recomp_api_version = OFFLINE_API_VERSION;
__attribute__((visibility("default"))) recomp_func_t* imported_funcs[1];
__attribute__((visibility("default"))) recomp_func_t* reference_symbol_funcs[1];
__attribute__((visibility("default"))) uint32_t base_event_index;
__attribute__((visibility("default"))) void (*recomp_trigger_event)(uint8_t*, recomp_context*, uint32_t);
// These names are also the runtime's own functions in recomp.h: the variables take them as symbols.
__attribute__((visibility("default"))) recomp_func_t* (*get_function_slot)(int32_t) __asm__("get_function");
__attribute__((visibility("default"))) void (*cop0_status_write_slot)(recomp_context*, gpr) __asm__("cop0_status_write");
__attribute__((visibility("default"))) gpr (*cop0_status_read_slot)(recomp_context*) __asm__("cop0_status_read");
__attribute__((visibility("default"))) void (*switch_error_slot)(const char*, uint32_t, uint32_t) __asm__("switch_error");
__attribute__((visibility("default"))) void (*do_break_slot)(uint32_t) __asm__("do_break");
__attribute__((visibility("default"))) int32_t* reference_section_addresses;
#ifdef SHORT_TABLES
__attribute__((visibility("default"))) int32_t section_addresses[1];
#else
__attribute__((visibility("default"))) int32_t section_addresses[2];
#endif

// Reads the option named at a0 through the imported export and raises the mod's event; leaves
// the option's value plus the first section's address in v0.
__attribute__((visibility("default"))) void mod_main(uint8_t* rdram, recomp_context* ctx) {
    imported_funcs[0](rdram, ctx);
    const gpr value = ctx->r2;
    recomp_trigger_event(rdram, ctx, base_event_index);
    ctx->r2 = value + static_cast<uint32_t>(section_addresses[0]);
}

// The event's callback: counts its calls in the guest word at 0x80100000.
__attribute__((visibility("default"))) void mod_func_1(uint8_t* rdram, recomp_context*) {
    uint32_t count;
    std::memcpy(&count, rdram + 0x100000, 4);
    ++count;
    std::memcpy(rdram + 0x100000, &count, 4);
}

}  // extern "C"

// Every kind of link a mod declares: an import from another mod, an event it raises, a call
// into the base program, an export, a callback, a replacement and a hook.
typedef int s32;

s32 other_mod_value(s32 x);   // import from "dep_mod"
void on_thing_done(s32 x);    // event this mod raises
s32 BaseFunction(s32 x);      // a base-program function

s32 __attribute__((noinline)) linkage_entry(s32 x) {
    s32 v = other_mod_value(x) + BaseFunction(x + 1);
    on_thing_done(v);
    return v;
}

void __attribute__((noinline)) linkage_callback(s32 x) {
    (void)linkage_entry(x);
}

s32 __attribute__((noinline)) linkage_replacement(s32 x) { return x + 3; }
void __attribute__((noinline)) linkage_hook(void) {}

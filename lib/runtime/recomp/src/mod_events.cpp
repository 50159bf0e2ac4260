// Mod events: one list of callbacks per global event index, sorted by the user's mod order once
// the load is done. Raising an event runs every callback from the raiser's registers.
#include <recomp/mods.h>

#include <n64os/error_handling.h>

#include <algorithm>
#include <cstdio>

namespace recomp::mods {

namespace {
// Callbacks are appended under their event's index during loading and read back when mod code
// raises that event. The order of calls matters: setup_events sizes the table,
// register_event_callback fills it, finish_event_setup sorts it. The table is shared by the whole
// process and has no lock here.
struct EventCallback {
    uint64_t mod_index;
    recomp_func_t* callback;
};
std::vector<std::vector<EventCallback>> event_callbacks;
}  // namespace

void setup_events(size_t count) { event_callbacks.resize(count); }

// event_index must be below the count given to setup_events, since nothing checks it here.
// std::get throws if the variant holds another kind of function.
void register_event_callback(size_t event_index, size_t mod_index, GenericFunction callback) {
    event_callbacks[event_index].push_back({mod_index, std::get<recomp_func_t*>(callback)});
}

void finish_event_setup(const ModContext& context) {
    for (auto& list : event_callbacks)
        std::sort(list.begin(), list.end(), [&](const EventCallback& a, const EventCallback& b) {
            return context.get_mod_order_index(a.mod_index) < context.get_mod_order_index(b.mod_index);
        });
}

void reset_events() {
    event_callbacks.clear();
    event_callbacks.shrink_to_fit();
}

size_t num_event_callbacks(size_t event_index) {
    return event_index < event_callbacks.size() ? event_callbacks[event_index].size() : 0;
}

}  // namespace recomp::mods

extern "C" void recomp_trigger_event(uint8_t* rdram, recomp_context* ctx, uint32_t event_index) {
    using recomp::mods::event_callbacks;
    if (event_index >= event_callbacks.size()) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event_index,
                    event_callbacks.size());
        std::fflush(stdout);
        n64os::error_handling::message_box("Encountered an error with loaded mods: event index out of bounds");
        n64os::error_handling::quick_exit(__FILE__, __LINE__, "recomp_trigger_event", 1);
    }
    // Registers are put back after each callback, the last included, so no callback sees another's
    // leftovers and the raiser resumes with its own values. Writes to rdram stay.
    const recomp_context saved = *ctx;
    for (const auto& entry : event_callbacks[event_index]) {
        entry.callback(rdram, ctx);
        *ctx = saved;
    }
}

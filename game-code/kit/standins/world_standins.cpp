// Stand-ins of the character-and-world frames the main loop calls: the area objects' and the
// carried object's per-frame steps, and the carried-object model's draw.
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_setup.h"
#include "game/menus/menu_screen.h"
#include "game/resources/model_matrices.h"
#include "game/kit/call.h"
#include "game/standins.h"
#include "game/world/world_objects.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

extern "C" {

void func_8002A39C(uint8_t* rdram, recomp_context* ctx) {
    record("world objects");
    if (answers().world_frame) answers().world_frame(rdram, ctx);
}
void func_8002C2F8(uint8_t*, recomp_context*) { record("carried object"); }

// The model's modes and lights come first: the frame's list is in fill mode where a model
// drawn straight after the frame start lands.
void func_8002D200(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr model = CarriedObjectModel(rdram);
    if (model == 0) return;
    // Without a frame list (no cursor) only the model's own step runs, as it did before.
    if (in_console_ram(MainDisplayListCursor(rdram))) {
        DisplayList list(rdram, MainDisplayListCursor.addr);
        list.add(0x06000000u, CarriedModelSetupList & kPhysicalMask);
        list.add(0xBA000C02u, 0x00002000u);  // bilinear filtering
        list.add(0xBC000002u, 0x80000060u);  // two directional lights
        list.add(0x03860010u, CarriedModelLights);
        list.add(0x03880010u, CarriedModelLights + 16);
        list.add(0x038A0010u, CarriedModelAmbient);
    }
    call(func_800B18C4, rdram, ctx, {MainDisplayListCursor.addr, model, 2u});
}

}  // extern "C"

#pragma once

#include <cstdint>

#include "prism/interpreter/display_list.h"

namespace Prism {

// The renderer's own commands, announced by a marked no-op and then dispatched by an opcode
// byte the game chooses.
struct GBI_EXTENDED {
    static constexpr uint32_t NoOpMark = 0x525464;
    static constexpr uint32_t CommandCount = 52;
    static GBIFunction Map[CommandCount];

    static void initialize();
    static void noOpHook(State *, DisplayList **);
    static void extendedOp(State *, DisplayList **);
    static void matrixGroupCommand(State *, DisplayList **cursor, bool editGroup, bool editByAddress);
};

} // namespace Prism

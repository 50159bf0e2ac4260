#pragma once

#include <cstdint>

#include "prism/interpreter/display_list.h"
#include "prism/interpreter/state.h"
#include "prism/interpreter/gbi_manager.h"

namespace Prism {

// The renderer's entry for graphics work: selects the command table of the task's microcode
// and walks display lists (or raw RDP streams) through it.
struct Interpreter {
    State *state = nullptr;
    GBIManager gbiManager;
    GBI *currentGBI = nullptr;
    uint8_t extendedOpCode = 0;
    GBIFunction extendedFunction = nullptr;
    uint32_t lastTextAddress = 0;
    uint32_t lastDataAddress = 0;

    Interpreter() : Interpreter(GBIDatabase::builtIn()) {}
    explicit Interpreter(GBIDatabase database);
    void setup(State *state);
    void loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool resetState);
    // Makes `gbi` the current table as an identified microcode would: RSP constants and the
    // task-reset hook.
    void selectGBI(GBI *gbi);
    void processDisplayLists(uint32_t dlStartAddress, DisplayList *dl);
    void processRDPLists(uint32_t dlStartAddress, DisplayList *dl, DisplayList *dlEnd);
};

} // namespace Prism

/*
 * Walks command lists in guest memory and passes each command to the handler that its opcode
 * selects. loadUCodeGBI picks the handler table for the running microcode, processDisplayLists
 * runs lists with that table, and processRDPLists runs raw RDP streams with the table held by the
 * RDP. All of them work on the State given to setup, which must be called first.
 */
#include "prism/interpreter/interpreter.h"

#include <algorithm>
#include <cstring>

#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

Interpreter::Interpreter(GBIDatabase database) : gbiManager(database) {
    extendedFunction = GBIManager::getExtendedFunction();
}

void Interpreter::setup(State *s) {
    state = s;
    state->ext.interpreter = this;
    state->rdp->setGBI(gbiManager.getGBIForRDP());
}

void Interpreter::loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool resetState) {
    // A load in the middle of a task flushes pending work before the table and the state change
    // under it.
    if (!resetState) {
        state->flush();
    }
    // Keeps the low 24 bits, aligned to 8 bytes, so different forms of one address compare equal:
    // 0x80123456 becomes 0x123450.
    textAddress &= 0xFFFFF8;
    dataAddress &= 0xFFFFF8;
    if (textAddress != lastTextAddress || dataAddress != lastDataAddress) {
        currentGBI = gbiManager.getGBIForUCode(state->memory, textAddress, dataAddress);
        lastTextAddress = textAddress;
        lastDataAddress = dataAddress;
        if (currentGBI == nullptr) {
            // An unidentified microcode still gets its lists read: the game's use the F3D encoding.
            currentGBI = gbiManager.getFallbackGBI();
        }
        state->rsp->setGBI(currentGBI);
    }
    // The hook runs even when the addresses did not change, since loading the same microcode again
    // still resets its state.
    if (currentGBI != nullptr) {
        const GBIResetFunction hook = resetState ? currentGBI->resetFromTask : currentGBI->resetFromLoad;
        if (hook != nullptr) {
            hook(state);
        }
    }
}

// gbi must not be null. The RSP gets the table before the reset hook runs, in the same order as in
// loadUCodeGBI.
void Interpreter::selectGBI(GBI *gbi) {
    currentGBI = gbi;
    state->rsp->setGBI(gbi);
    if (gbi->resetFromTask != nullptr) {
        gbi->resetFromTask(state);
    }
}

void Interpreter::processDisplayLists(uint32_t dlStartAddress, DisplayList *dl) {
    state->displayListTimer.start();
    state->lastDisplayListAddress = dlStartAddress;
    state->displayListCount++;
    state->taskAborted = false;
    state->startTaskBudget();
    state->checkRDRAM();
    if (currentGBI == nullptr) {
        // No microcode was ever looked up (the task's pair matched the initial one): read the list
        // as F3D, set up as a task that identified it would be, task reset included.
        selectGBI(gbiManager.getFallbackGBI());
    }
    while (dl != nullptr) {
        // Checked before each read, because a jump or a missing end command can carry dl out of
        // guest memory.
        if (!state->commandInRange(dl)) {
            state->abortTask(&dl, "[Prism] Display list reads outside guest memory; ending the task\n");
            break;
        }
        if (!state->spendCommand(&dl)) {
            break;
        }
        const uint32_t opcode = dl->w0 >> 24;
        if (extendedOpCode != 0 && opcode == extendedOpCode) {
            extendedFunction(state, &dl);
        } else {
            const GBIFunction handler = currentGBI->map[opcode];
            // An opcode without a handler is skipped as a single command.
            if (handler == nullptr) {
                dl++;
                continue;
            }
            handler(state, &dl);
        }
        if (dl == nullptr || state->taskAborted) {
            break;
        }
        // Handlers leave dl on the last command they used, and the loop steps past it. A jump
        // instead points dl at jumpPad, and jumpTarget is then taken exactly as given, without the
        // extra step.
        dl = (dl == &state->jumpPad) ? state->jumpTarget : dl + 1;
    }
    state->displayListTimer.end();
}

// Runs a stream whose commands vary in length and may be split between two calls. The cut-off
// start of a command waits in rdp.partialCommand until the next call brings the rest.
void Interpreter::processRDPLists(uint32_t dlStartAddress, DisplayList *dl, DisplayList *dlEnd) {
    state->displayListTimer.start();
    state->lastDisplayListAddress = dlStartAddress;
    state->displayListCount++;
    state->taskAborted = false;
    state->startTaskBudget();
    state->checkRDRAM();
    RDP &rdp = *state->rdp;
    const GBI *gbi = rdp.gbi;
    // The stream must lie in guest memory; a range that leaves it is cut at its end.
    const uint8_t *base = state->memory.data();
    const uint8_t *limit = base + state->memory.bytes();
    const auto inside = [&](const DisplayList *p) {
        const auto v = reinterpret_cast<uintptr_t>(p);
        // The limit itself is accepted, because an end pointer lies one past the last byte.
        return v >= reinterpret_cast<uintptr_t>(base) && v <= reinterpret_cast<uintptr_t>(limit) &&
               (v - reinterpret_cast<uintptr_t>(base)) % 4 == 0;
    };
    if (dl == nullptr || dlEnd == nullptr || gbi == nullptr || !inside(dl) || dl >= dlEnd) {
        state->displayListTimer.end();
        return;
    }
    if (!inside(dlEnd)) {
        dlEnd = dl + (uintptr_t(limit) - uintptr_t(dl)) / sizeof(DisplayList);
    }

    if (rdp.partialCommandRemaining != 0) {
        const uint32_t available = uint32_t(std::min<uintptr_t>(uintptr_t(dlEnd) - uintptr_t(dl), UINT32_MAX));
        // Takes no more than the command lacks; the remainder of the new data is read as ordinary
        // commands below.
        const uint32_t copied = std::min(available, rdp.partialCommandRemaining);
        std::memcpy(rdp.partialCommand + rdp.partialCommandBytes, dl, copied);
        dl = reinterpret_cast<DisplayList *>(reinterpret_cast<uint8_t *>(dl) + copied);
        // Still incomplete: the counts move on, and the next call appends after these bytes.
        if (copied < rdp.partialCommandRemaining) {
            rdp.partialCommandBytes += copied;
            rdp.partialCommandRemaining -= copied;
            state->displayListTimer.end();
            return;
        }
        DisplayList *buffered = reinterpret_cast<DisplayList *>(rdp.partialCommand);
        const uint32_t opcode = (buffered->w0 >> 24) & 0x3F;
        if (gbi->map[opcode] != nullptr) {
            // The handler moves only a copy of the pointer, so the position in the stream depends
            // on the length table alone.
            DisplayList *copy = buffered;
            gbi->map[opcode](state, &copy);
        }
        rdp.partialCommandBytes = 0;
        rdp.partialCommandRemaining = 0;
    }

    while (dl != nullptr && dl < dlEnd) {
        const uint32_t opcode = (dl->w0 >> 24) & 0x3F;
        if (extendedOpCode != 0 && opcode == extendedOpCode) {
            extendedFunction(state, &dl);
            if (dl == nullptr || state->taskAborted) break;
            dl = (dl == &state->jumpPad) ? state->jumpTarget : dl + 1;
            // An extended command can redirect the stream, so its new position is checked before
            // it is read.
            if (dl != nullptr && !inside(dl)) break;
            continue;
        }
        const uint32_t words = rdp.commandWordLengths[opcode];
        // Lengths count 8-byte units. A command of 4 units with 16 bytes left stores those 16 and
        // waits for 4 * 8 - 16 = 16 more.
        if (uint64_t(dlEnd - dl) < words) {
            const uint32_t held = uint32_t(uintptr_t(dlEnd) - uintptr_t(dl));
            std::memcpy(rdp.partialCommand, dl, held);
            rdp.partialCommandBytes = held;
            rdp.partialCommandRemaining = words * 8 - held;
            break;
        }
        if (gbi->map[opcode] != nullptr) {
            DisplayList *copy = dl;
            gbi->map[opcode](state, &copy);
            if (state->taskAborted) break;
        }
        dl += words;
    }
    state->displayListTimer.end();
}

} // namespace Prism

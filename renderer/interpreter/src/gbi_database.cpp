// The built-in database of microcode builds. A row is carried only when its prefix hashes
// were measured on the build it names.
#include "prism/interpreter/gbi_manager.h"

namespace Prism {

namespace {

const GBIInstance F3DEX2_FIFO_2_08{"F3DEX2.fifo 2.08", GBIUCode::F3DEX2, {}};
const GBIInstance F3DZEX2_NON_FIFO_2_08J{"F3DZEX2.NoN.fifo 2.08J", GBIUCode::F3DZEX2,
                                         {.noN = true, .pointLighting = true}};
const GBIInstance F3DEX_1_23{"F3DEX 1.23", GBIUCode::F3DEX, {}};
const GBIInstance F3DEX_0_96{"F3DEX 0.96", GBIUCode::F3DEX, {}};
const GBIInstance F3DEX_1_00{"F3DEX 1.00", GBIUCode::F3DEX, {}};
const GBIInstance S2DEX_1_07{"S2DEX 1.07", GBIUCode::S2DEX, {}};
const GBIInstance F3D_SDK_E{"2.0D, 04-01-96 (F3D SDK 2.0E)", GBIUCode::F3D, {}};
const GBIInstance ZSORTP_0_33{"ZSortp 0.33", GBIUCode::Unknown, {}};

} // namespace

std::vector<GBISegment> textSegments = {
    {0x1390, 0xCF55FAE288BFE48DULL, {&F3DEX2_FIFO_2_08}},
    {0x1630, 0x7502444D3DDBD4BFULL, {&F3DZEX2_NON_FIFO_2_08J}},
    {0x1430, 0xAC03DE5B7B1E710FULL, {&F3DEX_1_23}},
    {0x13A0, 0x2DAE911B08F94FCFULL, {&F3DEX_0_96, &F3DEX_1_00}},
    {0x17E0, 0x874A5915C0C4C8A8ULL, {&S2DEX_1_07}},
    {0x1408, 0x9C0926F5E466BE70ULL, {&F3D_SDK_E}},
    {0x10B0, 0xE8028E4BC6529E6EULL, {&ZSORTP_0_33}},
};

std::vector<GBISegment> dataSegments = {
    {0x420, 0x3D4CAB9C82AD3772ULL, {&F3DEX2_FIFO_2_08}},
    {0x420, 0x6069A2803CB39E66ULL, {&F3DZEX2_NON_FIFO_2_08J}},
    {0x800, 0x3828B4F75B0A0E6AULL, {&F3DEX_1_23}},
    {0x800, 0x1D53DE103B933358ULL, {&F3DEX_0_96}},
    {0x800, 0xCE617F2A645340F4ULL, {&F3DEX_1_00}},
    {0x3C0, 0x2018F33CBC3E2818ULL, {&S2DEX_1_07}},
    {0x800, 0xEEB10D73400213B3ULL, {&F3D_SDK_E}},
    {0x400, 0x8F5D64011662220CULL, {&ZSORTP_0_33}},
};

bool textAndDataSegmentsSorted = false;

} // namespace Prism

#pragma once

// Stand-in for the GPU vertex processing the State owns: inert until the render-to-RAM work
// (which runs it before rendering pairs into guest memory) replaces this file.

namespace Prism {

struct RSPProcessor {};

} // namespace Prism

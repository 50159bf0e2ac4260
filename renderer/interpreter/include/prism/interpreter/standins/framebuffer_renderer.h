#pragma once

// Stand-in for the framebuffer renderer the State creates at set-up: inert, since the full sync
// takes the path without render-to-RAM. The render-to-RAM work replaces this file.

namespace Prism {

struct FramebufferRenderer {};

} // namespace Prism

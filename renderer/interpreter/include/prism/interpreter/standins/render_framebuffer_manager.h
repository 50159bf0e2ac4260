#pragma once

// Stand-in for the manager of GPU framebuffer objects per render-target pair: inert until the
// render-to-RAM work replaces this file.

namespace Prism {

struct RenderFramebufferManager {};

} // namespace Prism

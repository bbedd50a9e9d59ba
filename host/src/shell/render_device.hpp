// Whether the machine has a GPU the web engine can draw with. Without a
// render device the engine's GL is a software rasteriser: painting through
// it costs more than painting on the CPU, and every extra thread compiling
// shaders in it is one more way to bring the page process down. The glue
// paints on the CPU then (unless the store's IT chose otherwise).
#pragma once

#include <filesystem>

namespace vestora::shell {

// Whether `dri` (the kernel's DRM device folder) holds a render node
// ("renderD128" and so on). A display-only device ("card0" alone, as a
// firmware framebuffer gives) draws nothing for the engine.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace vestora::shell

/*
 * Looks for a GPU render node by file name.
 */
#include "shell/render_device.hpp"

#include <string_view>
#include <system_error>

namespace vestora::shell {

bool has_gpu_render_node(const std::filesystem::path& dri) {
    std::error_code error;
    // A missing or unreadable folder sets the error code, so the answer is false and nothing is
    // thrown.
    for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
        if (std::string_view(it->path().filename().native()).starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace vestora::shell

/*
 * Fills a scratch folder with the entry names of a DRM device folder, case by case, and checks
 * whether has_gpu_render_node finds a GPU in it.
 */
#include "shell/render_device.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vestora::shell {
namespace {

namespace fs = std::filesystem;

TEST(RenderDeviceTest, OnlyARenderNodeCountsAsAGpu) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        bool gpu;
    };
    const std::vector<Case> cases = {
        {"no devices at all", {}, false},
        {"a display-only device (firmware framebuffer)", {"card0", "by-path"}, false},
        {"a GPU with its render node", {"by-path", "card0", "renderD128"}, true},
        {"a second GPU's node alone", {"renderD129"}, true},
    };
    const fs::path root = fs::path(testing::TempDir()) / "vestora-dri-test";
    for (const Case& c : cases) {
        // Entries left by the case before, or by an aborted run, would otherwise count: an old
        // renderD128 would turn the first case true.
        fs::remove_all(root);
        fs::create_directories(root);
        // The entries are plain files, so only their names can tell a render node.
        for (const std::string& entry : c.entries) std::ofstream(root / entry).put('\n');
        EXPECT_EQ(has_gpu_render_node(root), c.gpu) << c.what;
    }
    fs::remove_all(root);
    EXPECT_FALSE(has_gpu_render_node(root)) << "no DRM folder (a container, a machine without GPU drivers)";
}

}  // namespace
}  // namespace vestora::shell

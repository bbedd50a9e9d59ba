// The release host's pinned authority compiled into this build (PEM), from
// the CMake setting VESTORA_UPDATE_CA_FILE or, in development builds, the
// development certificate; empty when the system's store is to be trusted.
// Defined in a source file that CMake writes (host/cmake/release.cmake).
#pragma once

#include <string_view>

namespace vestora::updater {

std::string_view compiled_pinned_authority();

}  // namespace vestora::updater

// What a release's signature says it is. The release signing script writes
// the release's version and file name into the minisign trusted comment,
// which the global signature covers, so that a manifest cannot present an
// older signed build as a newer one:
//
//   timestamp:1767225600<TAB>file:vestora-kiosk-2.6.4<TAB>version:2.6.4
//
// Fields are separated by tabs or spaces; `file:NAME` and `version:VERSION`
// are required, each once; other fields (`timestamp:…`, minisign's `hashed`)
// are ignored. Values hold no white space.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/status.hpp"

namespace vestora::updater {

struct ReleaseClaim {
    std::string file;     // the signed file's name
    std::string version;  // the release's semantic version
};

// The claim of a trusted comment, or why the comment is not one.
std::variant<ReleaseClaim, std::string> parse_release_claim(std::string_view trusted_comment);

// The file name an address downloads: its last path segment, percent-decoded
// (query and fragment left out). Empty when the address names no file.
std::string release_file_name(std::string_view url);

// Whether the signed comment names the release the manifest announces: the
// same version (a leading "v" aside) and the file named by the download
// address. The failure says which one differs.
Status check_release_claim(std::string_view trusted_comment, std::string_view manifest_version,
                           std::string_view url);

}  // namespace vestora::updater

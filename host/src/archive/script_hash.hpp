// Content-security-policy hash sources for the interface's scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vestora::archive {

// `text` with every CR LF pair and every lone CR turned into LF, as the web
// engine sees script text before hashing it.
std::string normalize_newlines(std::string_view text);

// "'sha256-<base64 digest>'" of the newline-normalised text.
std::string script_hash_source(std::string_view script_text);

// The texts of the page's inline scripts, in document order: the content of
// each script element whose content is not empty (a script with only a src
// attribute has none). Parsed as the web engine's HTML parser does, so script
// markup inside comments or attribute values is not taken for a script.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace vestora::archive

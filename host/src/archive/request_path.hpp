// From a request URL to the path that names an archive entry.
#pragma once

#include <string>
#include <string_view>

namespace vestora::archive {

// The path of a request URL: everything from the first "?" or "#" dropped, a
// leading "scheme://authority" dropped (so "vestora://app/x",
// "http://127.0.0.1:8080/x" and "/x" all give "/x"), one trailing "/" dropped,
// then percent-decoded as UTF-8.
std::string request_path(std::string_view url);

// Decodes "%XX" escapes; a "%" not followed by two hex digits stays as it is.
// The result is made valid UTF-8 as by to_valid_utf8.
std::string percent_decode_utf8(std::string_view text);

// `bytes` with every invalid UTF-8 sequence (each maximal ill-formed
// subpart) replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace vestora::archive

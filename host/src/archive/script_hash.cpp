/*
 * Pulls the inline scripts out of a parsed page, and turns a script's text into a hash source for
 * a content security policy. inline_scripts returns each text as the parser gives it;
 * script_hash_source normalises the newlines itself before hashing, so its caller need not. A
 * failed parse or a failed libsodium start throws ArchiveError.
 */
#include "archive/script_hash.hpp"

#include <gumbo.h>
#include <sodium.h>

#include <array>
#include <memory>

#include "archive/archive.hpp"

namespace vestora::archive {
namespace {

void ensure_sodium() {
    // sodium_init returns 1 when the library was already set up, so only a negative value is a
    // failure. The static keeps the outcome, so later calls throw too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw ArchiveError("libsodium could not be initialised");
}

// The concatenated text children of a script element.
std::string element_text(const GumboElement& element) {
    std::string text;
    for (unsigned i = 0; i < element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA)
            text += child->v.text.text;
    }
    return text;
}

// Both kinds keep their data in v.element; for other kinds that union member is not the active
// one. Scripts inside a template are collected as well.
bool has_element(const GumboNode& node) {
    return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

// Depth-first, in document order, without recursion (pages may nest deeply).
void collect_scripts(const GumboNode* root, std::vector<std::string>& out) {
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (!has_element(*node)) continue;
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_SCRIPT) {
            if (std::string text = element_text(element); !text.empty()) out.push_back(std::move(text));
            continue;
        }
        // Pushed last to first, so the first child is popped first: a, b, c go in as c, b, a, and
        // a's whole subtree is done before b.
        for (unsigned i = element.children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
    }
}

}  // namespace

std::string normalize_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::string script_hash_source(std::string_view script_text) {
    ensure_sodium();
    const std::string text = normalize_newlines(script_text);
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The length macro counts the closing NUL: 32 digest bytes give 44 characters plus one.
    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
        b64{};
    sodium_bin2base64(b64.data(), b64.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64.data()) + "'";
}

std::vector<std::string> inline_scripts(std::string_view html) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // parse errors do not matter here; do not record them
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> doc(
        gumbo_parse_with_options(&options, html.data(), html.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    if (!doc) throw ArchiveError("HTML page could not be parsed");
    std::vector<std::string> scripts;
    collect_scripts(doc->root, scripts);
    return scripts;
}

}  // namespace vestora::archive

// libFuzzer target: arbitrary request URLs (and methods) against PageServer
// over a small in-memory archive. Beyond "no crash, no sanitizer report" it
// checks what every response must satisfy.
#include <simdjson.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "archive/pack.hpp"
#include "archive/serve.hpp"

namespace {

using namespace vestora::archive;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

PackedArchive fixture(bool with_start_page) {
    std::vector<SourceFile> files = {
        {"/camera/index.html", bytes_of("<script>camera()</script>")},
        {"/camera/index.txt", bytes_of("payload")},
        {"/_next/static/chunks/main.js", bytes_of("main()")},
        {"/sound/voice/ko/a.mp3", bytes_of(std::string_view("ID3\x04\0\0\0\0\0\0\xff\xfb\x90\x64", 14))},
        {"/a b/\xec\x82\xac.txt", bytes_of("hangul")},
    };
    if (with_start_page) files.push_back({"/index.html", bytes_of("<script>boot()</script><p>start</p>")});
    return pack(std::move(files));
}

void check(bool ok) {
    if (!ok) std::abort();
}

void check_response(const Response& r, std::string_view method, bool start_page_present) {
    check(r.body != nullptr);
    check(r.header("Access-Control-Allow-Origin") == "vestora://app");
    check(!r.header("Content-Type").empty());
    if (method != "GET" && method != "HEAD") {
        check(r.status == 405);
        return;
    }
    // With a start page every request resolves; without one, a miss is the
    // error text, which must be valid UTF-8 whatever bytes the URL held.
    if (start_page_present) {
        check(r.status == 200);
    } else if (r.status == 500) {
        check(simdjson::validate_utf8(reinterpret_cast<const char*>(r.body->data()), r.body->size()));
    } else {
        check(r.status == 200);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InMemoryArchive with_index{fixture(true)};
    static const InMemoryArchive without_index{fixture(false)};
    static const vestora::ContentSecurityPolicy csp = {{"script-src", {"'self'"}}};
    static const PageServer server(with_index.archive(), csp, "vestora://app", 1024);
    static const PageServer bare(without_index.archive(), csp, "vestora://app", 1024);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A first line "METHOD\n" picks the method; the rest is the URL.
    std::string_view method = "GET";
    std::string_view url = input;
    if (const auto nl = input.find('\n'); nl != std::string_view::npos && nl <= 8) {
        method = input.substr(0, nl);
        url = input.substr(nl + 1);
    }
    check_response(server.serve(url, method), method, true);
    check_response(bare.serve(url, method), method, false);
    return 0;
}

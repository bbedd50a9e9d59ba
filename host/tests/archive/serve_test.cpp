/*
 * Packs small exports into memory and requests URLs from a PageServer built on them. A request is
 * resolved to an entry, with the start page as fallback, and the tests compare status, body and
 * headers with the unpacked source files. For pages they also rebuild the expected script-src from
 * the configured sources, the hashes of the .js entries and the hashes of the page's inline
 * scripts. The last tests cover the cache of bodies: its byte bound, its eviction order, the
 * sharing of buffers and its use from several threads.
 */
#include "archive/serve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <sstream>
#include <thread>

#include "archive/pack.hpp"
#include "archive/script_hash.hpp"
#include "fixture.hpp"

namespace vestora::archive {
namespace {

using testing::files_of;
using testing::text_of;

// Given to each server and expected back unchanged in Access-Control-Allow-Origin, on error
// replies too.
constexpr const char* kOrigin = "vestora://app";

// A page whose inline scripts are `scripts`, with one external script.
std::string page(const std::vector<std::string>& scripts) {
    // The external script has no inline text, so it must add no hash of its own to the page's
    // policy. Its file is covered by the global hashes instead.
    std::string html =
        "<!DOCTYPE html><html><head><script src=\"/_next/static/chunks/main.js\" async></script>";
    for (const auto& s : scripts) html += "<script>" + s + "</script>";
    return html + "</head><body><div id=\"root\"></div></body></html>";
}

const std::vector<std::string> kIndexScripts = {"blockContextMenu()", "boot(\"/\")"};
const std::vector<std::string> kSelectionScripts = {"blockContextMenu()", "boot(\"/selection\")", "route(1)"};
// These are the contents of the two .js entries in export_files. "/_next/..." sorts before
// "/wasm/...", as "_" is below "w" in byte order, so main() comes first; the expected policy
// depends on this order.
const std::vector<std::string> kGlobalScripts = {"main()", "loader()"};  // in key order

// The entries are chosen for the resolving rules: a page reachable without its extension,
// directories with an index page, a .txt beside an index.html, names with a space or Hangul, and a
// file without an extension.
std::vector<SourceFile> export_files() {
    return files_of({
        {"/index.html", page(kIndexScripts)},
        {"/404.html", page({"notFound()"})},
        {"/selection/index.html", page(kSelectionScripts)},
        {"/camera/index.html", page({"camera()"})},
        {"/camera/index.txt", "camera route payload"},
        {"/_next/static/chunks/main.js", "main()"},
        {"/wasm/vision_wasm_internal.js", "loader()"},
        {"/sound/voice/zh-CN/hello.mp3", testing::mp3_bytes()},
        {"/images/logo.png", testing::png_bytes()},
        {"/docs/a b.txt", "spaced name"},
        {"/models/face/shard1", "weights without extension"},
        {"/\xec\x82\xac\xec\xa7\x84.txt", "hangul name"},
    });
}

// Looks in the source files and not in the packed archive, so a fault in packing or reading can't
// hide itself. An unknown key fails the test instead of comparing against an empty text unnoticed.
std::string source_text(const std::string& key) {
    for (const auto& f : export_files())
        if (f.key == key) return text_of(f.bytes);
    ADD_FAILURE() << "no fixture file " << key;
    return {};
}

std::string body_of(const Response& r) { return text_of(*r.body); }

// The sources of one directive of a serialised policy.
std::string directive(std::string_view policy, std::string_view name) {
    std::istringstream in{std::string(policy)};
    std::string part;
    while (std::getline(in, part, ';')) {
        // Parts after the first begin with the space that follows ";", which has to go before the
        // name can be compared.
        part.erase(0, part.find_first_not_of(' '));
        // The space after the name keeps "script-src" from matching a longer name such as
        // "script-src-elem". A directive that is absent gives an empty string.
        if (part.starts_with(std::string(name) + " ")) return part.substr(name.size() + 1);
    }
    return {};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

// script-src as configured, then the global hashes, then the page's.
std::string expected_script_src(const std::vector<std::string>& page_scripts) {
    // These four must match the script-src of configured_policy in content and order, since the
    // result is compared as one string.
    std::vector<std::string> sources = {"'self'", "'unsafe-eval'", "'wasm-unsafe-eval'", "blob:"};
    for (const auto& s : kGlobalScripts) sources.push_back(script_hash_source(s));
    for (const auto& s : page_scripts) sources.push_back(script_hash_source(s));
    return joined(sources);
}

ContentSecurityPolicy configured_policy() {
    return make_app_config("https://api.example.test/graphql", "https://code.example.test").csp;
}

class Serve : public ::testing::Test {
protected:
    // Members are built in declaration order, so the archive exists before the server that is
    // constructed from it, and it is destroyed after the server.
    InMemoryArchive mem_{pack(export_files())};
    PageServer server_{mem_.archive(), configured_policy(), kOrigin};
};

// served_key names the entry of export_files whose text must come back as the body. It differs
// from the URL's path wherever resolving adds index.html or .html or falls back to the start page.
struct Case {
    std::string url;
    std::string served_key;
    std::string content_type;
};

TEST_F(Serve, ResolvesRequestsToEntries) {
    const std::string index = "/index.html";
    // A path is tried as it stands and also with an index page or ".html": "/selection" finds
    // "/selection/index.html" and "/404" finds "/404.html". Backslashes count as slashes. A miss
    // is not a 404: even a missing .png gets the start page with status 200 and text/html, as do
    // paths with "..", broken escapes or a NUL byte. The last case gives its length, since the
    // string would otherwise end at the NUL.
    const std::vector<Case> cases = {
        {"/", index, "text/html"},
        {"", index, "text/html"},
        {"/index.html", index, "text/html"},
        {"vestora://app", index, "text/html"},
        {"vestora://app/", index, "text/html"},
        {"/selection/", "/selection/index.html", "text/html"},
        {"/selection", "/selection/index.html", "text/html"},
        {"/selection/?lang=ko#top", "/selection/index.html", "text/html"},
        {"/404", "/404.html", "text/html"},
        {"/camera/index.txt?x=1", "/camera/index.txt", "text/plain"},
        {"vestora://app/camera/index.txt#frag", "/camera/index.txt", "text/plain"},
        {"http://127.0.0.1:43123/camera/index.txt", "/camera/index.txt", "text/plain"},
        {"/camera\\index.txt", "/camera/index.txt", "text/plain"},
        {"/images/logo.png", "/images/logo.png", "image/png"},
        {"/images/missing.png", index, "text/html"},
        {"/sound/voice/zh-CN/hello.mp3", "/sound/voice/zh-CN/hello.mp3", "audio/mpeg"},
        {"/docs/a%20b.txt", "/docs/a b.txt", "text/plain"},
        {"/%EC%82%AC%EC%A7%84.txt", "/\xec\x82\xac\xec\xa7\x84.txt", "text/plain"},
        {"/models/face/shard1", "/models/face/shard1", "text/html"},
        {"/_next/static/chunks/main.js", "/_next/static/chunks/main.js", "text/javascript"},
        // Nothing outside the archive is reachable; unknown paths get the start page.
        {"/../../etc/passwd", index, "text/html"},
        {"/%2e%2e/%2e%2e/etc/passwd", index, "text/html"},
        {"/..\\..\\etc\\passwd", index, "text/html"},
        {"//", index, "text/html"},
        {"/%ff%fe%C0%AF", index, "text/html"},
        {"/%zz%4%", index, "text/html"},
        {"/" + std::string(200000, 'a'), index, "text/html"},
        {std::string("/\0/x", 4), index, "text/html"},
    };
    for (const auto& c : cases) {
        // The messages show only the first 80 characters, because one of the URLs is 200,001
        // characters long.
        const Response r = server_.serve(c.url);
        EXPECT_EQ(r.status, 200) << c.url.substr(0, 80);
        EXPECT_EQ(body_of(r), source_text(c.served_key)) << c.url.substr(0, 80);
        EXPECT_EQ(r.header("Content-Type"), c.content_type) << c.url.substr(0, 80);
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin) << c.url.substr(0, 80);
        // The policy goes with the .html key and not with the content type: "/models/face/shard1"
        // is sent as text/html but must carry no policy.
        EXPECT_EQ(r.header("Content-Security-Policy").empty(), !c.served_key.ends_with(".html"))
            << c.url.substr(0, 80);
    }
}

TEST_F(Serve, PagesAllowTheirOwnScriptsAfterTheConfiguredSources) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"/", kIndexScripts},
        {"", kIndexScripts},
        {"/index.html", kIndexScripts},
        {"/images/missing.png", kIndexScripts},
        {"/selection/", kSelectionScripts},
    };
    // Serialised without any hashes, this is the baseline for the directives that serving must
    // leave alone.
    const std::string configured = serialize_csp(configured_policy());
    for (const auto& [url, scripts] : cases) {
        const Response r = server_.serve(url);
        const auto policy = r.header("Content-Security-Policy");
        EXPECT_EQ(directive(policy, "script-src"), expected_script_src(scripts)) << url;
        // Only script-src may grow. Since directive() returns an empty string for an absent name,
        // a directive missing from both policies passes, while one added or lost by the server
        // fails.
        for (const char* other :
             {"default-src", "img-src", "media-src", "worker-src", "style-src", "connect-src", "frame-src"})
            EXPECT_EQ(directive(policy, other), directive(configured, other)) << url << " " << other;
    }
}

TEST(ServePolicy, AddsSelfAndScriptSrcWhenTheConfigurationLacksThem) {
    const InMemoryArchive mem{pack(files_of({{"/index.html", "<script>a()</script>"}}))};
    const std::string hash = script_hash_source("a()");
    // 'self' goes after the sources already in script-src and before the hashes. Without a
    // script-src, one is appended after the other directives; with an empty policy it becomes the
    // only directive.
    const std::vector<std::pair<ContentSecurityPolicy, std::string>> cases = {
        {{{"default-src", {"'self'"}}, {"script-src", {"'unsafe-eval'"}}},
         "default-src 'self'; script-src 'unsafe-eval' 'self' " + hash},
        {{{"default-src", {"'self'"}}}, "default-src 'self'; script-src 'self' " + hash},
        {{}, "script-src 'self' " + hash},
    };
    for (const auto& [policy, expected] : cases) {
        const PageServer server(mem.archive(), policy, kOrigin);
        EXPECT_EQ(server.serve("/").header("Content-Security-Policy"), expected);
    }
}

TEST(ServePolicy, PageWithoutAnyScriptGetsTheConfiguredPolicy) {
    // The archive holds neither inline scripts nor .js entries, so there is nothing to hash and
    // the policy must equal the configured one exactly, with nothing added to script-src.
    const InMemoryArchive mem{pack(files_of({{"/index.html", "<p>static</p>"}, {"/style.css", "p{}"}}))};
    const PageServer server(mem.archive(), configured_policy(), kOrigin);
    EXPECT_EQ(server.serve("/").header("Content-Security-Policy"), serialize_csp(configured_policy()));
}

TEST(ServeErrors, MissingStartPageIsAnsweredWith500) {
    // Without an /index.html the fallback itself fails, which is the way a request for an unknown
    // path ends in an error here.
    const InMemoryArchive mem{pack(files_of({{"/camera/index.txt", "payload"}}))};
    const PageServer server(mem.archive(), configured_policy(), kOrigin);
    // The text names the requested path after decoding, without its leading slash and query. An
    // empty path is reported as index.html.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/", "asset not found: index.html"},
        {"/nothing/here/?q=1", "asset not found: nothing/here"},
        {"/a%20b", "asset not found: a b"},
        {"/%ff", "asset not found: \xef\xbf\xbd"},
    };
    for (const auto& [url, text] : cases) {
        const Response r = server.serve(url);
        EXPECT_EQ(r.status, 500) << url;
        EXPECT_EQ(body_of(r), text) << url;
        EXPECT_EQ(r.header("Content-Type"), "text/plain");
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
        EXPECT_EQ(r.header("Content-Security-Policy"), "");
    }
    // The failed requests before this leave the server able to serve the entries it has.
    EXPECT_EQ(body_of(server.serve("/camera/index.txt")), "payload");
}

TEST(ServeErrors, CorruptEntryIsAnsweredWith500AndItsError) {
    PackedArchive packed = pack(files_of({{"/index.html", std::string(3000, 'x')}, {"/ok.txt", "fine"}}));
    // Changes one byte in the middle of the page's range in the blob. XOR with a nonzero value is
    // certain to alter it. This has to happen before the blob is moved into the archive below.
    for (const auto& e : packed.slots)
        if (e.key == "/index.html") packed.blob[e.offset + e.size / 2] ^= 0x33;
    const InMemoryArchive mem{std::move(packed)};
    const PageServer server(mem.archive(), configured_policy(), kOrigin);

    const Response r = server.serve("/");
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(body_of(r).starts_with("corrupt archive entry /index.html: ")) << body_of(r);
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    // Damage to one entry stays with that entry; the others are still served.
    EXPECT_EQ(body_of(server.serve("/ok.txt")), "fine");
}

TEST_F(Serve, OnlyGetAndHeadAreServed) {
    const Response head = server_.serve("/camera/index.txt", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(body_of(head), "camera route payload");  // the transport leaves it out

    // Methods are compared case-sensitively, so "get" is refused, and so is an empty method. The
    // refusal holds even though "/" itself can be served.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "get", ""}) {
        const Response r = server_.serve("/", method);
        EXPECT_EQ(r.status, 405) << method;
        EXPECT_EQ(r.header("Allow"), "GET, HEAD");
        EXPECT_EQ(r.header("Content-Type"), "text/plain");
        EXPECT_NE(body_of(r).find("method not allowed"), std::string::npos);
    }
}

// An archive with one entry of `large_bytes` bytes and a few small ones.
std::vector<SourceFile> archive_with_large_entry(std::size_t large_bytes) {
    // The fixed seed gives the same bytes on each run, letters from "a" to "h", so a failure can
    // be repeated.
    std::mt19937 random(1);
    std::string large(large_bytes, '\0');
    std::generate(large.begin(), large.end(), [&] { return static_cast<char>('a' + random() % 8); });
    auto files = files_of({{"/index.html", "<p>start</p>"}, {"/video/ad.bin", large}});
    // Twenty files of 100,000 bytes make 2,000,000 in total. Each is filled with its own letter,
    // "a" to "t", so a body handed out for the wrong key shows up in a comparison.
    for (int i = 0; i < 20; ++i)
        files.push_back({"/small/" + std::to_string(i) + ".txt", Bytes(100'000, 'a' + i)});
    return files;
}

TEST(ServeCache, RepeatedRequestForTheLargestEntryReusesTheBuffer) {
    const InMemoryArchive mem{pack(archive_with_large_entry(3'000'000))};
    const PageServer server(mem.archive(), configured_policy(), kOrigin);
    const auto first = server.serve("/video/ad.bin").body;
    const auto second = server.serve("/video/ad.bin").body;
    // Compares the shared pointers, not the bytes: both replies must hold the very same buffer.
    // The next line checks the contents.
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first, mem.archive().read("/video/ad.bin"));
}

TEST(ServeCache, NeverHoldsMoreThanItsBound) {
    const InMemoryArchive mem{pack(archive_with_large_entry(3'000'000))};
    const std::size_t bound = 1'000'000;
    const PageServer server(mem.archive(), configured_policy(), kOrigin, bound);

    // Larger than the bound: served, not cached.
    const auto a = server.serve("/video/ad.bin").body;
    // Again a comparison of pointers. As a still holds the first buffer, a newly read one can't
    // land at the same address and look equal.
    EXPECT_NE(a, server.serve("/video/ad.bin").body);
    EXPECT_EQ(server.cached_bytes(), 0u);

    // The small files need twice the bound, so at most ten bodies fit at a time and both rounds
    // run with entries being evicted. The bound is checked after each request, not just at the
    // end.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(server.serve("/small/" + std::to_string(i) + ".txt").body->size(), 100'000u);
            EXPECT_LE(server.cached_bytes(), bound);
        }
    }
    // Guards against a cache that meets its bound by keeping nothing: more than 500,000 bytes must
    // remain, that is at least six of the small bodies.
    EXPECT_GT(server.cached_bytes(), bound / 2);
}

TEST(ServeCache, RecentlyUsedEntriesSurviveEviction) {
    // Exactly three 100-byte buffers fit. The bound is inclusive, so the third insert evicts
    // nothing and the fourth has to evict one.
    EntryCache cache(300);
    const auto buffer = [](std::size_t n) { return std::make_shared<const Bytes>(n, 'x'); };
    const auto a = cache.insert("/a", buffer(100));
    cache.insert("/b", buffer(100));
    cache.insert("/c", buffer(100));
    EXPECT_EQ(cache.find("/a"), a);   // now the most recent
    cache.insert("/d", buffer(100));  // evicts /b, the least recent
    EXPECT_EQ(cache.find("/b"), nullptr);
    EXPECT_EQ(cache.find("/a"), a);
    EXPECT_NE(cache.find("/c"), nullptr);
    EXPECT_EQ(cache.size_bytes(), 300u);

    // Two callers that both missed may each read the entry and insert it. The first buffer wins,
    // so they end up sharing it and its size is counted once.
    const auto other = buffer(100);
    EXPECT_EQ(cache.insert("/a", other), a) << "a second insert hands out the cached buffer";
}

TEST(ServeCache, ConcurrentRequestsGetCorrectBodies) {
    const InMemoryArchive mem{pack(archive_with_large_entry(500'000))};
    // The 500,000-byte entry exceeds this bound and is read anew for each request, while at most
    // four of the small bodies fit at once.
    const PageServer server(mem.archive(), configured_policy(), kOrigin, 450'000);  // forces eviction
    std::vector<std::string> urls = {"/", "/video/ad.bin"};
    for (int i = 0; i < 20; ++i) urls.push_back("/small/" + std::to_string(i) + ".txt");
    std::vector<Bytes> expected;
    // Copies the bodies before the threads start, so the comparison depends neither on the cache's
    // buffers nor on the concurrent requests.
    for (const auto& url : urls) expected.push_back(*server.serve(url).body);

    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // There are 22 URLs and 7 shares no factor with 22, so each thread visits all of
                // them within 22 steps. Starting at t shifts the threads against each other: t = 0
                // requests 0, 7, 14, 21, 6, and t = 1 requests 1, 8, 15, 0, 7.
                const std::size_t u = static_cast<std::size_t>(i * 7 + t) % urls.size();
                if (*server.serve(urls[u]).body != expected[u]) ++mismatches;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_LE(server.cached_bytes(), 450'000u);
}

}  // namespace
}  // namespace vestora::archive

/*
 * Turns a folder of files into the tables that an Archive reads. The files are sorted by key and
 * compressed in parallel, then walked one by one in key order to build the blob, the entry ranges
 * and the script hashes; only after that are the entries moved from key order to their
 * perfect-hash slots. InMemoryArchive keeps such a result alive and lays string views and spans
 * over it for its Archive.
 */
#include "archive/pack.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>

#include "archive/content_type.hpp"
#include "archive/perfect_hash_builder.hpp"
#include "archive/request_path.hpp"
#include "archive/script_hash.hpp"

namespace vestora::archive {
namespace {

namespace fs = std::filesystem;

// Up to this size an entry gets brotli's best (and slowest) quality; larger
// ones (WebAssembly modules, models) a quality that keeps the build fast.
constexpr std::size_t kSmallEntryBytes = std::size_t{1} << 20;
constexpr int kSmallEntryQuality = BROTLI_MAX_QUALITY;
constexpr int kLargeEntryQuality = 6;
constexpr int kCompressedMediaQuality = 1;

Bytes read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    Bytes bytes(fs::file_size(file));
    // A file that did not open fails here, as does one shorter than its reported size; an empty
    // file passes, since reading zero bytes succeeds.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw ArchiveError("cannot read " + file.string());
    return bytes;
}

bool by_key(const SourceFile& a, const SourceFile& b) { return a.key < b.key; }

std::string_view as_text(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes compress(const Bytes& bytes) {
    Bytes out(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(bytes.size()), 64));
    // Passes the buffer's capacity in and brings the number of bytes written back, to which out is
    // then trimmed.
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(compression_quality(bytes), BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               bytes.size(), bytes.data(), &out_size, out.data()))
        throw ArchiveError("brotli compression failed");
    out.resize(out_size);
    return out;
}

// Compresses every file on all cores, largest first so that the cores finish
// together. Each entry is compressed on its own, so the result does not depend
// on the scheduling.
std::vector<Bytes> compress_all(const std::vector<SourceFile>& files) {
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return files[a].bytes.size() > files[b].bytes.size();
    });
    std::vector<Bytes> out(files.size());
    std::atomic<std::size_t> next{0};
    std::mutex error_mutex;
    std::exception_ptr error;
    const auto worker = [&] {
        // The atomic counter hands each index to a single worker, so workers write different
        // elements of out without a lock. A worker stops when its number reaches the file count.
        for (std::size_t n; (n = next++) < order.size();) {
            // An exception leaving a thread's function would terminate the process, so the first
            // one is kept for the calling thread and the other files still run.
            try {
                out[order[n]] = compress(files[order[n]].bytes);
            } catch (...) {
                const std::lock_guard lock(error_mutex);
                if (!error) error = std::current_exception();
            }
        }
    };
    // hardware_concurrency may return 0, hence the minimum of one; with no files the count is 0
    // and no thread starts.
    const std::size_t thread_count =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), files.size());
    {
        // Leaving this scope joins the threads, so out and error are final when they are read
        // below.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < thread_count; ++t) threads.emplace_back(worker);
    }
    if (error) std::rethrow_exception(error);
    return out;
}

void check_keys(const std::vector<SourceFile>& sorted) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (!sorted[i].key.starts_with('/'))
            throw ArchiveError("archive key does not start with /: " + sorted[i].key);
        // Comparing neighbours finds every duplicate only because the caller has sorted the keys.
        if (i > 0 && sorted[i].key == sorted[i - 1].key)
            throw ArchiveError("duplicate archive key " + sorted[i].key);
    }
}

// The page's inline-script hashes, appended to the page-hash table.
void add_page_hashes(const SourceFile& page, PackedEntry& entry, PackedArchive& out) {
    // The range starts at the current end of the shared table: with 5 hashes present and 2 inline
    // scripts, first is 5 and count is 2. A page without scripts gets count 0.
    entry.page_hashes_first = static_cast<std::uint32_t>(out.page_hashes.size());
    for (const auto& script : inline_scripts(as_text(page.bytes)))
        out.page_hashes.push_back(script_hash_source(script));
    entry.page_hashes_count = static_cast<std::uint32_t>(out.page_hashes.size() - entry.page_hashes_first);
}

}  // namespace

std::vector<SourceFile> read_export_folder(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw ArchiveError("interface export not found at " + root.string() + ": build the interface first");
    std::vector<SourceFile> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        std::string key = "/" + item.path().lexically_relative(root).generic_string();
        if (to_valid_utf8(key) != key)
            throw ArchiveError("file name is not valid UTF-8: " + item.path().string());
        files.push_back({std::move(key), read_file(item.path())});
    }
    std::sort(files.begin(), files.end(), by_key);
    return files;
}

int compression_quality(const Bytes& bytes) {
    // The type comes from the uncompressed content, not the key, and takes precedence over the
    // size.
    if (const auto type = sniff_media_type(bytes); type && is_compressed_media(*type))
        return kCompressedMediaQuality;
    // A file of exactly 1,048,576 bytes still gets the small-entry quality.
    return bytes.size() <= kSmallEntryBytes ? kSmallEntryQuality : kLargeEntryQuality;
}

PackedArchive pack(std::vector<SourceFile> files) {
    // Sorting fixes the blob and hash-list order, whatever order the caller used.
    std::sort(files.begin(), files.end(), by_key);
    check_keys(files);

    PackedArchive out;
    std::vector<PackedEntry> entries;  // in key order
    std::vector<std::string> keys;
    const std::vector<Bytes> compressed_files = compress_all(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SourceFile& file = files[i];
        const Bytes& compressed = compressed_files[i];
        PackedEntry entry{file.key};
        // Taken before the append, so it is the entry's start: compressed sizes 100 and 40 give
        // offsets 0 and 100.
        entry.offset = out.blob.size();
        entry.size = compressed.size();
        entry.original_size = file.bytes.size();
        out.blob.insert(out.blob.end(), compressed.begin(), compressed.end());
        // The suffix test is case-sensitive and does not match ".mjs".
        if (file.key.ends_with(".js")) out.global_hashes.push_back(script_hash_source(as_text(file.bytes)));
        if (file.key.ends_with(".html")) add_page_hashes(file, entry, out);
        keys.push_back(file.key);
        entries.push_back(std::move(entry));
    }

    const PerfectHashLayout layout = build_perfect_hash(keys);
    out.displacements = layout.displacements;
    out.slots.resize(entries.size());
    // layout.slot_of_key is indexed like entries, so both must keep key order until here. Each key
    // has its own slot, so no move overwrites another entry.
    for (std::size_t i = 0; i < entries.size(); ++i) out.slots[layout.slot_of_key[i]] = std::move(entries[i]);
    return out;
}

// Members are initialised in declaration order: archive_ must stay last, because view() fills the
// vectors declared before it.
InMemoryArchive::InMemoryArchive(PackedArchive packed) : packed_(std::move(packed)), archive_(view()) {}

// Builds the borrowed views; runs before archive_ is constructed from them.
ArchiveTables InMemoryArchive::view() {
    for (const PackedEntry& e : packed_.slots)
        records_.push_back(
            {e.key, e.offset, e.size, e.original_size, e.page_hashes_first, e.page_hashes_count});
    global_hashes_.assign(packed_.global_hashes.begin(), packed_.global_hashes.end());
    page_hashes_.assign(packed_.page_hashes.begin(), packed_.page_hashes.end());
    return {records_, packed_.displacements, global_hashes_, page_hashes_, packed_.blob};
}

}  // namespace vestora::archive

/*
 * Packs small sets of files into a compressed archive and checks that lookup, reading, script
 * hashes and the generated sources give back what went in. Most tests pass source files through
 * pack and wrap the result in an in-memory archive, whose construction validates the tables and
 * whose read unpacks an entry. Damage is applied to the packed form between those two steps, which
 * separates table errors found on construction from data errors found on reading. Tests that need
 * real files use a self-deleting temporary folder.
 */
#include "archive/archive.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "archive/emit.hpp"
#include "archive/pack.hpp"
#include "archive/script_hash.hpp"
#include "fixture.hpp"

namespace vestora::archive {
namespace {

using testing::bytes_of;
using testing::files_of;
using testing::text_of;
namespace fs = std::filesystem;

// Keys shaped like an export: nested folders, similar names, UTF-8.
std::vector<std::string> generated_keys(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const char* folders[] = {"/sound/voice/zh-CN/", "/images/icons/", "/_app/immutable/chunks/", "/",
                                 "/모델/"};
        // Folder and extension cycle with periods 5 and 3, so they mix: 0 gives
        // "/sound/voice/zh-CN/file-0.png", 1 gives "/images/icons/file-1.js" and 3 gives
        // "/file-3.png".
        keys.push_back(folders[i % 5] + std::string("file-") + std::to_string(i) + (i % 3 ? ".js" : ".png"));
    }
    return keys;
}

TEST(PerfectHash, FindsEveryKeyOfALargeArchiveAndNoOther) {
    std::vector<SourceFile> files;
    // Each file's content is its own key, so a lookup that lands on the wrong entry shows up as
    // wrong text when it is read.
    for (const auto& key : generated_keys(600)) files.push_back({key, bytes_of(key)});
    const InMemoryArchive mem{pack(files)};
    const Archive& archive = mem.archive();

    for (const auto& file : files) {
        const auto found = archive.find(file.key);
        ASSERT_TRUE(found) << file.key;
        EXPECT_EQ(text_of(archive.read(file.key)), file.key);
    }
    // A perfect hash sends an unknown key to some slot as well, so the stored key has to be
    // compared. These are near misses: a real name in the wrong folder, a trailing space, other
    // letter case, a number one past the last, and a missing leading slash.
    for (const std::string absent :
         {"", "/", "/file-1.js", "/images/icons/file-1.js ", "/IMAGES/icons/file-1.js",
          "/sound/voice/zh-CN/file-600.js", "sound/voice/zh-CN/file-0.png"}) {
        EXPECT_FALSE(archive.find(absent)) << absent;
    }
}

TEST(PerfectHash, EmptyAndSingleEntryArchives) {
    // With no entries there is no slot to compare with, and lookup must still answer "not found".
    const InMemoryArchive empty{pack({})};
    EXPECT_FALSE(empty.archive().find("/index.html"));
    EXPECT_TRUE(empty.archive().script_hashes("/index.html").empty());

    const InMemoryArchive one{pack(files_of({{"/index.html", "<p>hi</p>"}}))};
    EXPECT_TRUE(one.archive().find("/index.html"));
    EXPECT_FALSE(one.archive().find("/index.htm"));
}

TEST(Pack, RoundTripsContentsOfEverySize) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string large(3 << 20, '\0');  // past the small-entry quality threshold
    // Sixteen letters, 'a' to 'p', carry about four bits per byte. The data is not trivially
    // repetitive, yet it can shrink to roughly half, which the size check at the end depends on.
    std::generate(large.begin(), large.end(), [&] { return static_cast<char>(random() % 16 + 'a'); });
    const auto files = files_of({{"/empty.txt", ""},
                                 {"/one.bin", std::string(1, '\0')},
                                 {"/large.wasm", large},
                                 {"/media.png", testing::png_bytes()},
                                 {"/text.css", std::string(5000, 'x')}});
    const InMemoryArchive mem{pack(files)};
    for (const auto& f : files) EXPECT_EQ(mem.archive().read(f.key), f.bytes) << f.key;
    // The blob of all five files together must be smaller than the large one alone, which shows
    // that compression took place.
    EXPECT_LT(mem.packed().blob.size(), large.size());
}

TEST(Pack, ScriptHashTablesFollowTheExport) {
    const auto files = files_of({
        {"/b.js", "second();"},
        {"/a.js", "first();\r\n"},
        {"/lib.mjs", "not a classic script"},
        {"/index.html", "<script>one()</script><script src=\"/a.js\"></script><script>two()</script>"},
        {"/plain.html", "<p>no scripts</p>"},
        {"/index.txt", "<script>not a page</script>"},
    });
    const InMemoryArchive mem{pack(files)};
    const Archive& a = mem.archive();
    // The hashes of the .js files come in key order, /a.js before /b.js, although the input lists
    // them the other way round. The first is hashed with "\n" where the file has "\r\n", and the
    // .mjs file adds nothing.
    const std::vector<std::string> global = {script_hash_source("first();\n"),
                                             script_hash_source("second();")};

    auto strings = [](const std::vector<std::string_view>& v) {
        return std::vector<std::string>(v.begin(), v.end());
    };
    // A key without a page table of its own falls back to the shared hashes. That holds for an
    // absent page, for a .txt file although it contains a script element, and for a page without
    // scripts.
    EXPECT_EQ(strings(a.script_hashes("/missing.html")), global);
    EXPECT_EQ(strings(a.script_hashes("/index.txt")), global);
    EXPECT_EQ(strings(a.script_hashes("/plain.html")), global);
    // A page's inline scripts follow the shared hashes in document order. The element with a src
    // adds no entry, since /a.js is already among the shared ones.
    auto index = global;
    index.push_back(script_hash_source("one()"));
    index.push_back(script_hash_source("two()"));
    EXPECT_EQ(strings(a.script_hashes("/index.html")), index);
}

TEST(Pack, RejectsBadKeysWithAClearError) {
    const std::vector<std::pair<std::vector<SourceFile>, std::string>> cases = {
        {files_of({{"index.html", "x"}}), "does not start with /: index.html"},
        {files_of({{"/a.js", "1"}, {"/a.js", "2"}}), "duplicate archive key /a.js"},
    };
    for (const auto& [files, message] : cases) {
        // Caught by hand because the message is checked as well as the type. ADD_FAILURE does not
        // leave the test, so the remaining cases still run.
        try {
            pack(files);
            ADD_FAILURE() << "packed " << files.front().key;
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// A file that cannot be opened gives empty text, which is why callers also check that the text is
// not empty before comparing two files.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder that lives as long as the object. The process id keeps parallel test runs apart and the
// counter keeps apart several folders within one run, such as the two in the reproducibility test.
class TempFolder {
public:
    TempFolder()
        : path_(fs::temp_directory_path() /
                ("vestora-archive-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

    void write(const std::string& relative, std::string_view text) const {
        const fs::path file = path_ / relative;
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the folder is read.
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

TEST(Pack, OutputIsReproducibleWhateverTheInputOrder) {
    auto files = files_of({{"/index.html", "<script>boot()</script>"},
                           {"/x/app.js", "run()"},
                           {"/images/a.png", testing::png_bytes()},
                           {"/sound/s.mp3", testing::mp3_bytes()}});
    auto shuffled = files;
    // Reversing gives a different order with the same content, so equal output means that pack
    // puts the entries into an order of its own.
    std::reverse(shuffled.begin(), shuffled.end());

    const TempFolder first, second;
    write_generated_sources(pack(files), first.path());
    write_generated_sources(pack(shuffled), second.path());
    for (const char* name : {kBlobFileName, kTablesFileName, kAssemblyFileName}) {
        const std::string a = file_text(first.path() / name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, file_text(second.path() / name)) << name;
    }
    // Comparing the two outputs would miss a path that both happened to share; this looks for the
    // output folder itself in the tables.
    EXPECT_EQ(file_text(first.path() / kTablesFileName).find(first.path().string()), std::string::npos)
        << "generated tables must not depend on the output folder";
}

TEST(ReadExportFolder, KeysAreRootedPathsWithForwardSlashes) {
    const TempFolder dist;
    dist.write("index.html", "<p>start</p>");
    dist.write("camera/index.txt", "payload");
    dist.write("sound/voice/zh-CN/a b.mp3", testing::mp3_bytes());
    dist.write("_next/static/chunks/app.js", "app()");

    // The result is expected in byte order of the keys, where "_" sorts before "c". The check of
    // files[1] below depends on that order. Spaces in names are kept as they are.
    const auto files = read_export_folder(dist.path());
    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(f.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"/_next/static/chunks/app.js", "/camera/index.txt",
                                              "/index.html", "/sound/voice/zh-CN/a b.mp3"}));
    EXPECT_EQ(text_of(files[1].bytes), "payload");
}

TEST(ReadExportFolder, MissingExportAsksToBuildTheInterface) {
    try {
        read_export_folder("/nonexistent/kiosk/dist");
        FAIL() << "read a missing folder";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("build the interface first"), std::string::npos) << e.what();
    }
}

// Corrupts the data of "/page.html" in a packed archive.
template <typename Corrupt>
PackedArchive corrupted(Corrupt corrupt) {
    PackedArchive packed = pack(files_of(
        {{"/page.html", std::string(4000, 'p') + "<script>x()</script>"}, {"/z-other.txt", "other"}}));
    // An entry's slot follows from the hash of its key and not from the input order, so it has to
    // be searched for.
    const auto it = std::find_if(packed.slots.begin(), packed.slots.end(),
                                 [](const PackedEntry& e) { return e.key == "/page.html"; });
    corrupt(packed, *it);
    return packed;
}

TEST(Archive, CorruptDataIsAnErrorNotACrash) {
    const std::vector<std::pair<std::string, std::function<void(PackedArchive&, PackedEntry&)>>> cases = {
        {"garbage bytes",
         [](PackedArchive& p, PackedEntry& e) {
             // Only this entry's bytes are overwritten, so the neighbour stays readable.
             std::fill_n(p.blob.begin() + static_cast<std::ptrdiff_t>(e.offset), e.size, std::uint8_t{0xff});
         }},
        {"flipped middle byte",
         [](PackedArchive& p, PackedEntry& e) { p.blob[e.offset + e.size / 2] ^= 0x5a; }},
        {"truncated stream", [](PackedArchive&, PackedEntry& e) { e.size /= 2; }},
        {"larger than recorded", [](PackedArchive&, PackedEntry& e) { e.original_size -= 1; }},
        {"smaller than recorded", [](PackedArchive&, PackedEntry& e) { e.original_size += 1; }},
        {"trailing bytes",
         [](PackedArchive& p, PackedEntry& e) {
             // Swallow the neighbour's data, which lies right after (key order).
             e.size = p.blob.size() - e.offset;
         }},
    };
    for (const auto& [name, corrupt] : cases) {
        // Built outside the EXPECT_THROW: these changes keep the tables consistent, so
        // construction has to succeed and the error must come from read.
        const InMemoryArchive mem{corrupted(corrupt)};
        EXPECT_THROW(mem.archive().read("/page.html"), ArchiveError) << name;
        // Damage to one entry must not spread: the other still unpacks.
        EXPECT_EQ(text_of(mem.archive().read("/z-other.txt")), "other") << name;
    }
}

TEST(Archive, InconsistentTablesAreRejected) {
    const std::vector<std::pair<std::string, std::function<void(PackedArchive&, PackedEntry&)>>> cases = {
        {"data past the blob", [](PackedArchive& p, PackedEntry& e) { e.offset = p.blob.size(); }},
        {"size overflows", [](PackedArchive&, PackedEntry& e) { e.size = ~std::uint64_t{0}; }},
        {"hash range past the table", [](PackedArchive&, PackedEntry& e) { e.page_hashes_count += 1; }},
        {"keys swapped between slots",
         [](PackedArchive& p, PackedEntry&) { std::swap(p.slots[0], p.slots[1]); }},
        {"displacements lost", [](PackedArchive& p, PackedEntry&) { p.displacements.clear(); }},
    };
    for (const auto& [name, corrupt] : cases) {
        // Here construction itself must throw, before any lookup can follow a bad offset or slot.
        // With two entries, swapping the slots puts each key where the hash of the other one
        // leads.
        EXPECT_THROW(InMemoryArchive{corrupted(corrupt)}, ArchiveError) << name;
    }
}

TEST(Archive, ReadingAMissingKeyIsAnError) {
    const InMemoryArchive mem{pack(files_of({{"/a.txt", "a"}}))};
    // Unlike find, which reports an absent key by an empty result, read throws.
    EXPECT_THROW(mem.archive().read("/b.txt"), ArchiveError);
}

}  // namespace
}  // namespace vestora::archive

/*
 * Checks how a media type is chosen for a response: known leading bytes decide first, and the
 * extension of the requested path is used when they say nothing. One table pairs bytes and path
 * with the expected type, including inputs whose signatures nearly coincide and paths without a
 * usable extension. A separate test pins down that SVG text is not recognised by its bytes.
 */
#include "archive/content_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.hpp"

namespace vestora::archive {
namespace {

using testing::bytes_of;

// One row of the table. The name only labels a failure; the path is written without a leading
// slash and may contradict the bytes on purpose, to show which of the two wins.
struct Case {
    std::string name;
    std::string bytes;
    std::string path;
    std::string expected;
};

// Thirty-two zero bytes follow the signature, so a short input cannot be the reason why a type is
// missed.
std::string with_padding(std::string head) { return head + std::string(32, '\0'); }

TEST(ContentType, SignatureFirstThenExtension) {
    // Signatures with zero bytes are given an explicit length, since a plain literal would end at
    // the first zero. "\x20" stands apart from "ftyp" because the hex escape would otherwise take
    // in the "f". In the MP4 row that resembles ICO, the box size 256 is stored as 00 00 01 00,
    // exactly the ICO start, so "ftyp" at offset 4 has to decide. Among the audio frames, 0xfb and
    // 0xf3 have layer bits 01 (MP3), while 0xf1 has 00 (AAC).
    const std::vector<Case> cases = {
        {"PNG", testing::png_bytes(), "logo", "image/png"},
        {"GIF", with_padding("GIF89a"), "loader/spin.gif", "image/gif"},
        {"JPEG", with_padding("\xff\xd8\xff\xe0"), "a.jpg", "image/jpeg"},
        {"WebP", with_padding(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "a.webp", "image/webp"},
        {"WAV", with_padding(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), "a.wav", "audio/wav"},
        {"ICO sniffed", with_padding(std::string("\0\0\1\0\1\0", 6)), "favicon.ico", "image/x-icon"},
        {"MP3 with ID3 tag", testing::mp3_bytes(), "sound/voice/zh-CN/hello.mp3", "audio/mpeg"},
        {"MP3 frame sync", with_padding("\xff\xfb\x90\x64"), "click", "audio/mpeg"},
        {"MPEG-2 layer III frame", with_padding("\xff\xf3\x64\xc4"), "x", "audio/mpeg"},
        {"AAC ADTS frame", with_padding("\xff\xf1\x50\x80"), "x", "audio/aac"},
        {"MP4",
         with_padding(std::string("\0\0\0\x20"
                                  "ftypisom",
                                  12)),
         "video/ad", "video/mp4"},
        {"MP4 whose ftyp box starts like ICO",
         with_padding(std::string("\0\0\1\0"
                                  "ftypmp42",
                                  12)),
         "v", "video/mp4"},
        {"M4A",
         with_padding(std::string("\0\0\0\x20"
                                  "ftypM4A ",
                                  12)),
         "a.m4a", "audio/mp4"},
        {"WebM", with_padding("\x1a\x45\xdf\xa3"), "video/ad.webm", "video/webm"},
        {"WOFF2", with_padding("wOF2"), "font.woff2", "font/woff2"},
        {"WOFF", with_padding("wOFF"), "font.woff", "font/woff"},
        {"WebAssembly", with_padding(std::string("\0asm\1\0\0\0", 8)), "wasm/vision.wasm",
         "application/wasm"},
        {"OGG", with_padding(std::string("OggS\0\2", 6)), "a.ogg", "audio/ogg"},
        {"PDF", with_padding("%PDF-1.7"), "doc", "application/pdf"},
        {"zip model bundle", with_padding("PK\x03\x04"), "models/mediapipe/hand_landmarker.task",
         "application/zip"},
        {"signature wins over extension", testing::png_bytes(), "index.html", "image/png"},
        {"JPEG is not an MP3 frame", with_padding("\xff\xd8\xff\xdb"), "x.mp3", "image/jpeg"},
        {"free-format MP3 bit rate 15 is invalid", with_padding("\xff\xfb\xf0\x00"), "x.txt", "text/plain"},
        // Text and unknown bytes: by the requested path's extension.
        {"bin", "\x01\x02\x03", "model/weights.bin", "application/octet-stream"},
        {"css", "body{}", "_next/static/css/app.css", "text/css"},
        {"html", "<!doctype html>", "404.html", "text/html"},
        {"ico unsniffable", "not an icon", "favicon.ico", "image/vnd.microsoft.icon"},
        {"js", "run()", "_next/static/chunks/main.js", "text/javascript"},
        {"mjs module script", "export {}", "wasm/vision_wasm_module_internal.mjs", "text/javascript"},
        {"json", "{}", "models/handpose/model.json", "application/json"},
        {"mp4 unsniffable", "????", "video/clip.mp4", "video/mp4"},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "images/brand/logo.svg", "image/svg+xml"},
        {"task not a zip", "TFL3", "models/x.task", "application/octet-stream"},
        {"txt", "payload", "camera/index.txt", "text/plain"},
        {"extension case", "payload", "README.TXT", "text/plain"},
        {"unknown extension", "text", "images/photo.png", "text/html"},
        {"no extension", "shard", "models/face/shard1", "text/html"},
        {"dot file has no extension", "x", "images/.txt", "text/html"},
        {"dot in folder only", "x", "v1.2/readme", "text/html"},
        {"empty path", "", "", "text/html"},
        {"empty body", "", "index.txt", "text/plain"},
        {"prefix of a signature", "ID", "a.js", "text/javascript"},
    };
    // Rows without a known signature fall back to the extension, whatever its letter case, and to
    // text/html when it is absent or not one the fallback knows: plain text requested as photo.png
    // is served as text/html and not as an image.
    for (const auto& c : cases) {
        EXPECT_EQ(content_type(bytes_of(c.bytes), c.path), c.expected) << c.name;
    }
}

TEST(ContentType, SvgIsNeverSniffed) {
    // The result is empty rather than a generic XML type, so an SVG gets its type from the .svg
    // extension, as the logo row in the table above shows.
    EXPECT_FALSE(sniff_media_type(bytes_of("<?xml version=\"1.0\"?><svg/>")));
}

}  // namespace
}  // namespace vestora::archive

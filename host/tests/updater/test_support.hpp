// Helpers of the updater tests: release keys and minisign signatures made
// with libsodium, temporary folders, and a local HTTPS server with a
// certificate made for the run.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestora::updater::testing {

std::string base64(std::string_view bytes);
std::vector<uint8_t> bytes_of(std::string_view text);

struct TestKey {
    std::array<uint8_t, 8> id{};
    std::array<uint8_t, 32> pk{};
    std::array<uint8_t, 64> sk{};
    // The configured form: base64 of the public-key file text.
    std::string configured() const;
};
TestKey make_key();

// The pieces of a minisign signature file, so that tests can alter one.
struct SignatureParts {
    std::string algorithm = "ED";
    std::array<uint8_t, 8> key_id{};
    std::string signature;  // 64 bytes
    std::string trusted_comment;
    std::string global;  // 64 bytes
    // base64 of the whole file text
    std::string encoded() const;
};
// The trusted comment the release signing script writes.
std::string claim(std::string_view version, std::string_view file);
SignatureParts sign_parts(const TestKey& key, std::span<const uint8_t> data,
                          std::string trusted_comment = claim("2.7.0", "vestora-kiosk"), bool prehashed = true);
std::string sign(const TestKey& key, std::span<const uint8_t> data,
                 std::string trusted_comment = claim("2.7.0", "vestora-kiosk"));

// A fresh folder under the temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);
std::vector<std::string> names_in(const std::filesystem::path& folder);

// The HTTPS server of https_server.py over `folder`, with a self-signed
// certificate for 127.0.0.1 written to `cert_file()`. Stopped (and waited
// for) by the destructor; it also dies with the test process.
class HttpsServer {
public:
    HttpsServer();
    ~HttpsServer();
    bool running() const { return pid_ > 0 && port_ > 0; }
    std::string url(std::string_view path) const;
    std::string cert_file() const { return (dir_.path() / "cert.pem").string(); }
    const std::filesystem::path& files() const { return files_; }

private:
    TempDir dir_;
    std::filesystem::path files_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace vestora::updater::testing

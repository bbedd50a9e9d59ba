/*
 * Builds what the updater tests run on: minisign keys and signatures, temporary folders, and an
 * HTTPS server in a child process. make_key fills a key, sign_parts signs data with it into
 * separate pieces, and encoded() joins them into base64 file text; a test can alter a piece in
 * between. The server makes its certificate, forks, and learns its port from the first line the
 * child prints. If a step of that fails, the constructor returns early and running() stays false.
 */
#include "test_support.hpp"

#include <signal.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "commands/base64.hpp"

namespace vestora::updater::testing {

namespace fs = std::filesystem;

std::string base64(std::string_view bytes) {
    std::string out;
    commands::append_base64(out, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return out;
}

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

namespace {

std::string raw(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// For the bytes 01 02 03 04 05 06 07 08 this gives 0807060504030201.
std::string hex_id(const std::array<uint8_t, 8>& id) {
    // minisign prints the key id as a little-endian 64-bit number.
    std::string out;
    // Two hex digits and the terminating zero.
    char buf[3];
    for (int i = 7; i >= 0; --i) {
        std::snprintf(buf, sizeof buf, "%02X", id[static_cast<size_t>(i)]);
        out += buf;
    }
    return out;
}

}  // namespace

std::string TestKey::configured() const {
    // 42 bytes: the algorithm mark, the 8-byte id and the 32-byte key. This line is base64 by
    // itself and is encoded again with the rest of the text.
    const std::string key_line = base64("Ed" + raw(id) + raw(pk));
    return base64("untrusted comment: minisign public key " + hex_id(id) + "\n" + key_line + "\n");
}

TestKey make_key() {
    // May be called again for later keys: libsodium returns 1 when it is already set up, and a
    // negative value on failure alone.
    if (sodium_init() < 0) throw std::runtime_error("libsodium is unavailable");
    TestKey key;
    crypto_sign_keypair(key.pk.data(), key.sk.data());
    // The id is random and not derived from the key, so a test can give one key the id of another.
    randombytes_buf(key.id.data(), key.id.size());
    return key;
}

std::string SignatureParts::encoded() const {
    return base64("untrusted comment: signature from minisign secret key\n" +
                  base64(algorithm + raw(key_id) + signature) + "\ntrusted comment: " + trusted_comment + "\n" +
                  base64(global) + "\n");
}

// Makes both signatures of a minisign file: one over the data or its hash, and a global one that
// ties the trusted comment to the first.
SignatureParts sign_parts(const TestKey& key, std::span<const uint8_t> data, std::string trusted_comment,
                          bool prehashed) {
    SignatureParts parts;
    parts.algorithm = prehashed ? "ED" : "Ed";
    parts.key_id = key.id;
    parts.trusted_comment = std::move(trusted_comment);
    std::string message = raw(data);
    if (prehashed) {
        // The prehashed form signs the 64-byte BLAKE2b hash in place of the data. A shorter hash
        // would be another message, and the verifier would refuse it.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
        message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key.sk.data());
    parts.signature.assign(reinterpret_cast<const char*>(sig), sizeof sig);
    // Covers the signature and the trusted comment, but neither the algorithm mark nor the key id,
    // which can be altered without breaking it.
    const std::string global_message = parts.signature + parts.trusted_comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), key.sk.data());
    parts.global.assign(reinterpret_cast<const char*>(global), sizeof global);
    return parts;
}

std::string claim(std::string_view version, std::string_view file) {
    return "timestamp:1767225600\tfile:" + std::string(file) + "\tversion:" + std::string(version);
}

std::string sign(const TestKey& key, std::span<const uint8_t> data, std::string trusted_comment) {
    return sign_parts(key, data, std::move(trusted_comment)).encoded();
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the six X characters, so it needs a string of its own
    // that can be changed.
    std::string pattern = (fs::temp_directory_path() / "vestora-updater-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path) {
    // Binary mode keeps bytes as they are; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

HttpsServer::HttpsServer() {
    // Served files get a folder of their own, which keeps the private key and certificate beside
    // it out of the served tree.
    files_ = dir_.path() / "files";
    fs::create_directory(files_);
    const std::string cert = cert_file();
    const std::string key = (dir_.path() / "key.pem").string();
    const std::string command = std::string("'") + VESTORA_TEST_OPENSSL +
                                "' req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key + "' -out '" + cert + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return;

    int out[2];
    if (::pipe(out) != 0) return;
    // Taken before the fork, so the child has a value to compare its parent with.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server ends with the test process, whatever way that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test process ended before prctl took effect, no death signal would come; the
        // changed parent id reveals that case.
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string folder = files_.string();
        ::execl(VESTORA_TEST_PYTHON, VESTORA_TEST_PYTHON, VESTORA_TEST_HTTPS_SERVER, folder.c_str(), cert.c_str(),
                key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    char line[32] = {};
    size_t used = 0;
    // Reads up to the newline and keeps the last byte zero. The parent has closed its write end,
    // so a child that exits early gives end of file instead of a hang.
    while (used + 1 < sizeof line) {
        const ssize_t n = ::read(out[0], line + used, 1);
        if (n <= 0 || line[used] == '\n') break;
        used += static_cast<size_t>(n);
    }
    ::close(out[0]);
    // atoi stops at the newline and gives 0 for an empty line, which running() takes as not
    // started.
    port_ = std::atoi(line);
}

HttpsServer::~HttpsServer() {
    // The guard matters: kill with -1 would signal every process this user may signal. This runs
    // before dir_ is removed, so the server is gone before its files are.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string HttpsServer::url(std::string_view path) const {
    // The path must bring its own leading slash.
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace vestora::updater::testing

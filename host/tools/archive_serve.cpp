// vestora-archive-serve: serves the embedded archive over loopback HTTP/1.1
// through the same PageServer as the kiosk window, so a desktop browser can
// load the interface exactly as packed. A test tool; not shipped.
//
//   vestora-archive-serve [--port N]     (0, the default, picks a free port)
//
// Binds 127.0.0.1 only, prints "listening on http://127.0.0.1:PORT" when
// ready, and serves each connection on its own thread with keep-alive.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "archive/serve.hpp"
#include "core/config.hpp"

namespace {

using vestora::archive::PageServer;
using vestora::archive::Response;

constexpr std::size_t kMaxHeadBytes = 16 * 1024;  // request line and headers together
// Applies to each single recv or send, not to a whole request or connection.
constexpr int kIdleTimeoutSeconds = 30;
constexpr int kMaxConnections = 64;

// Sockets accepted and not yet finished. accept_loop adds one before it tests the limit; the
// connection's thread takes it off after the socket is closed.
std::atomic<int> g_open_connections{0};

struct Request {
    std::string method;
    std::string target;
    bool keep_alive = true;
    bool has_body = false;  // bodies are not read, so the connection closes after the answer
};

bool is_token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The empty string is refused, which makes a header line starting with a colon, or a request line
// starting with a space, malformed.
bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    // The cast matters for bytes above 0x7f: where char is signed they are negative, and tolower
    // is undefined for such values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "METHOD SP target SP HTTP/1.x", where the target has no controls or spaces.
std::optional<Request> parse_request_line(std::string_view line) {
    const auto sp1 = line.find(' ');
    // With no first space the search starts at npos and finds nothing; npos + 1 would wrap to 0
    // and search from the start.
    const auto sp2 = line.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return std::nullopt;
    const auto method = line.substr(0, sp1);
    const auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Takes everything after the second space, so a third space spoils the version: "GET /a b
    // HTTP/1.1" yields "b HTTP/1.1" and is refused.
    const auto version = line.substr(sp2 + 1);
    const bool target_ok = !target.empty() && std::all_of(target.begin(), target.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
    });
    if (!is_token(method) || !target_ok || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return std::nullopt;
    Request r{std::string(method), std::string(target)};
    // HTTP/1.1 connections persist unless a header says close; HTTP/1.0 ones close unless a header
    // says keep-alive.
    r.keep_alive = version == "HTTP/1.1";
    return r;
}

// Parses a request head (without its final empty line); nothing when malformed.
std::optional<Request> parse_head(std::string_view head) {
    // Without any header line this is npos: substr then takes the whole head as the request line
    // and the loop below is skipped.
    auto line_end = head.find("\r\n");
    auto request = parse_request_line(head.substr(0, line_end));
    if (!request) return std::nullopt;
    while (line_end != std::string_view::npos) {
        head.remove_prefix(line_end + 2);
        line_end = head.find("\r\n");
        const auto line = head.substr(0, line_end);
        const auto colon = line.find(':');
        // The name must touch its colon, so "Host : x" is refused, and so is a folded continuation
        // line, because it starts with a space or tab.
        if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return std::nullopt;
        const std::string name = lower_ascii(line.substr(0, colon));
        const std::string value = lower_ascii(trim(line.substr(colon + 1)));
        if (name == "connection" && value == "close") request->keep_alive = false;
        if (name == "connection" && value == "keep-alive") request->keep_alive = true;
        // One such header is enough, as nothing resets the flag. "Content-Length: 0" leaves the
        // connection reusable.
        if ((name == "content-length" && value != "0") || name == "transfer-encoding")
            request->has_body = true;
    }
    return request;
}

// send may accept only part of the data, so the loop drops what was taken and offers the rest.
// MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE could
// end the whole process.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

const char* reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 405:
            return "Method Not Allowed";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

// Content-Length gives the full body size even when with_body is false, so HEAD announces the
// length that GET would deliver. The body pointer is dereferenced either way and must not be null.
// Content-Length and Connection are added here, so response.headers should not hold them too.
bool send_response(int fd, const Response& response, bool with_body, bool keep_alive) {
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(response.body->size()) + "\r\n";
    head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!send_all(fd, head)) return false;
    if (!with_body) return true;
    return send_all(fd, {reinterpret_cast<const char*>(response.body->data()), response.body->size()});
}

// Announces "Connection: close", so the caller must end the connection afterwards. A failed send
// is ignored, since nothing else follows on that socket.
void send_plain(int fd, int status, std::string_view text) {
    Response r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "text/plain");
    r.body = std::make_shared<const vestora::archive::Bytes>(text.begin(), text.end());
    send_response(fd, r, true, false);
}

// closed covers the end of the stream, a receive error and an expired time-out alike.
enum class HeadRead { complete, closed, too_large };

// Reads until the end of a request head. `buffer` keeps bytes already
// received after it (a pipelined next request); `head` gets the head without
// its final CR LF CR LF.
HeadRead read_head(int fd, std::string& buffer, std::string& head) {
    for (;;) {
        // Searching before receiving matters for pipelining: a request already in the buffer is
        // answered without waiting for more bytes.
        if (const auto end = buffer.find("\r\n\r\n"); end != std::string::npos) {
            head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            // The end can arrive in a chunk that crosses the limit: 16000 bytes buffered plus 4096
            // new ones may put it at 18000, which is still too large.
            return end > kMaxHeadBytes ? HeadRead::too_large : HeadRead::complete;
        }
        // Tested before each recv, so the buffer never grows beyond 16384 + 4096 = 20480 bytes.
        if (buffer.size() > kMaxHeadBytes) return HeadRead::too_large;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return HeadRead::closed;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Closing a socket with unread input resets the connection and can drop the
// answer still in flight: finish sending, drain what the client still sends
// (bounded by the receive time-out and a byte cap), then close.
void close_gracefully(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[16 * 1024];
    std::size_t drained = 0;
    // 64 MiB, checked before each read, so the last read can pass it by less than one sink.
    constexpr std::size_t kDrainCap = std::size_t{64} << 20;
    for (ssize_t n; drained < kDrainCap && (n = ::recv(fd, sink, sizeof sink, 0)) > 0;)
        drained += static_cast<std::size_t>(n);
    ::close(fd);
}

// Takes over fd: each way out of the loop leads to close_gracefully. buffer lives outside the loop
// because it carries pipelined bytes from one request to the next.
void serve_connection(int fd, const PageServer& server) {
    timeval timeout{kIdleTimeoutSeconds, 0};
    // An expired wait makes recv fail, which read_head reports as closed. The same setting bounds
    // the waits while close_gracefully drains.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string buffer;
    std::string head;
    for (;;) {
        const HeadRead read = read_head(fd, buffer, head);
        if (read == HeadRead::closed) break;
        if (read == HeadRead::too_large) {
            send_plain(fd, 400, "request head larger than 16 KiB");
            break;
        }
        const auto request = parse_head(head);
        if (!request) {
            send_plain(fd, 400, "malformed request");
            break;
        }
        // Unread body bytes would be taken for the next request head, so a request with a body
        // ends the connection.
        const bool keep_alive = request->keep_alive && !request->has_body;
        const Response response = server.serve(request->target, request->method);
        if (!send_response(fd, response, request->method != "HEAD", keep_alive) || !keep_alive) break;
    }
    close_gracefully(fd);
}

// A listening socket on 127.0.0.1:port; the port actually bound is returned.
int open_listener(std::uint16_t port, std::uint16_t& bound_port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    const int yes = 1;
    // Lets a restarted tool bind a fixed port again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::system_error(errno, std::generic_category(), "bind 127.0.0.1:" + std::to_string(port));
    if (::listen(fd, 64) != 0) throw std::system_error(errno, std::generic_category(), "listen");
    socklen_t len = sizeof addr;
    // For port 0 the kernel picks the number during bind, and only this call reveals it.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    bound_port = ntohs(addr.sin_port);
    return fd;
}

// The whole text must be a number that fits 16 bits: "80x" stops before the end, "65536" is out of
// range, and "-1" fails because an unsigned target takes no minus sign.
std::optional<std::uint16_t> parse_port(int argc, char** argv) {
    if (argc == 1) return 0;
    if (argc != 3 || std::string_view(argv[1]) != "--port") return std::nullopt;
    const std::string_view text = argv[2];
    std::uint16_t port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return port;
}

[[noreturn]] void accept_loop(int listener, const PageServer& server) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;  // a connection that failed before it was accepted
        // fetch_add returns the count before this connection: 63 admits it as the 64th, 64 turns
        // it away and the count is put back.
        if (g_open_connections.fetch_add(1) >= kMaxConnections) {
            send_plain(fd, 503, "too many connections");
            ::close(fd);
            g_open_connections.fetch_sub(1);
            continue;
        }
        // fd is copied because the loop variable ends with this pass. server is captured by
        // reference, so it has to outlive the detached threads; main holds it in the frame that
        // calls this loop.
        std::thread([fd, &server] {
            serve_connection(fd, server);
            g_open_connections.fetch_sub(1);
        }).detach();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto port = parse_port(argc, argv);
    // Tests for a missing value, not for zero: port 0 is a valid choice.
    if (!port) {
        std::fputs("usage: vestora-archive-serve [--port N]   (0 picks a free port)\n", stderr);
        return 2;
    }
    try {
        std::uint16_t bound = 0;
        // The listener comes first because the origin given to PageServer contains the port
        // actually bound. Clients connecting before accept_loop starts wait in the listen queue.
        const int listener = open_listener(*port, bound);
        const std::string origin = "http://127.0.0.1:" + std::to_string(bound);
        const auto config = vestora::make_app_config(VESTORA_API_GRAPHQL_URL, VESTORA_CODE_HOST_ORIGIN);
        const PageServer server(vestora::archive::embedded(), config.csp, origin);
        std::printf("listening on %s\n", origin.c_str());
        // Output to a pipe is normally block-buffered, so without the flush a script waiting for
        // this line could wait forever while the loop runs.
        std::fflush(stdout);
        accept_loop(listener, server);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vestora-archive-serve: %s\n", e.what());
        return 1;
    }
}

#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::http {

struct Header {
    std::string name;
    std::string value;
    friend bool operator==(const Header&, const Header&) = default;
};

// Header names compare without regard to (ASCII) case.
bool sameHeaderName(std::string_view a, std::string_view b);

// Outside text made safe as one path segment of an address, or as one query item's name or value:
// every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~) is percent-encoded, "/", "?", "&"
// and "=" included.
std::string escapePathSegment(std::string_view text);

// Whether a numeric network address, as the client's address hook sees it ("127.0.0.1", "::1"),
// is this machine's own: 127.0.0.0/8, ::1, or 127.0.0.0/8 written as an IPv4-mapped IPv6 address.
bool isLoopbackAddress(std::string_view address);
// Whether the host of an address ("localhost", "127.0.0.1", "[::1]") names this computer, so that
// only this computer reaches what it serves.
bool namesThisComputer(std::string_view host);

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers{}; // sent in this order
    std::string body{};
    // The longest wait for the connection or for data in either direction; not a bound on the
    // whole transfer, so a long stream that keeps talking never times out.
    std::chrono::duration<double> timeout = std::chrono::seconds(60);
    // 0 hands a redirect back as the response; otherwise at most this many are followed.
    int maxRedirects = 0;
    // Sees the numeric address of every connection about to be made (after name resolution,
    // for each redirect too); returning false refuses it before anything is sent.
    std::function<bool(const std::string& address)> allowAddress{};
};

struct Response {
    int status = 0;
    std::vector<Header> headers{}; // in the order received, of the final response only
    std::string body{};
    std::string url{}; // the final address, after any redirects followed

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

// A failed transfer. The message never holds request headers or bodies.
class Error : public std::runtime_error {
public:
    // `hostNotFound`: the name did not resolve; `networkUnreachable`: this computer has no route
    // to the peer (no network at all, as a rule); `cannotConnect`: the peer did not take the
    // connection.
    enum class Kind {
        cannotConnect,
        hostNotFound,
        networkUnreachable,
        timedOut,
        cancelled,
        refusedAddress,
        tls,
        other
    };
    Error(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

// Receives a response body piece by piece as it arrives, on the calling thread.
struct BodyHandler {
    // Once, with status, headers and final address, before any body.
    std::function<void(const Response& head)> onHead;
    std::function<void(std::string_view chunk)> onChunk;
    // Each line without its "\n" or "\r\n"; a last line without a line break too.
    std::function<void(std::string_view line)> onLine;
};

// Every network client of the application talks through this, so tests point it at loopback.
// Calls block: make them on a worker thread with that thread's stop token; a stop request ends
// the transfer promptly with `Error::Kind::cancelled`. Any status is a response, not an error.
class Client {
public:
    virtual ~Client() = default;

    // Delivers the body through `handler` as it arrives; returns the response without body.
    virtual Response stream(const Request& request, const BodyHandler& handler, std::stop_token stop = {}) = 0;

    // Waits for the whole body.
    Response send(const Request& request, std::stop_token stop = {});
};

} // namespace tarvik::http

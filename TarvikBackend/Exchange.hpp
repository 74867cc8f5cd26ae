#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::backend {

// One request as the server received it: the path without its query, the query items decoded.
struct ServerRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<http::Header> headers;
    std::string body;
    // The client the connection came from, as clientKeyOf gives it; per-client limits count by it.
    std::string clientAddress;

    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::string> queryItem(std::string_view name) const;
};

struct ServerResponse {
    int status = 200;
    std::vector<http::Header> headers{};
    std::string body{};

    static ServerResponse json(int status, const json::Value& body);
    static ServerResponse html(int status, std::string body);
    // A refusal in the form every client here reads: {"error": …, "message": …}.
    static ServerResponse error(int status, const std::string& message);
};

// The way back to the client of one request. Answer once, either whole or as a stream. Calls may
// come from any thread; the connection serialises them.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void respond(ServerResponse response) = 0;
    // Starts a chunked answer; then `write` pieces, each after the previous one was written.
    virtual void beginStream(int status, std::vector<http::Header> headers) = 0;
    // `written(false)` when the client has gone; the stream should stop then.
    virtual void write(std::string piece, std::function<void(bool ok)> written) = 0;
    virtual void endStream() = 0;
    // `gone` is called once, from any thread, when the client closes its connection before the
    // answer has ended (at once when it already has), so that work for it can stop.
    virtual void whenClientGone(std::function<void()> gone) = 0;
    // What the connection serialises its calls on. Work that feeds the answer runs best there: its
    // calls are then made at once, not handed to another thread piece by piece.
    virtual boost::asio::any_io_executor executor() = 0;
};

using ResponderPointer = std::shared_ptr<Responder>;

// The client an address stands for, as per-client limits count it: an IPv4 address as it is (an
// IPv4 address written as IPv6 too), and an IPv6 address by its /64, which one client holds whole
// ("2001:db8:1:2::/64"): counted by their whole address, its 2^64 addresses would each have a
// budget of their own. Text that is no address stays as it is.
std::string clientKeyOf(const std::string& address);

// Text made safe to place in an HTML page, in an element or a quoted attribute.
std::string escapedHTML(std::string_view text);

// Decodes "%XX" escapes (and "+" as a space when `plusIsSpace`); malformed escapes stay as they are.
std::string percentDecoded(std::string_view text, bool plusIsSpace);
// Splits "a=1&b=2" into decoded pairs, in order.
std::vector<std::pair<std::string, std::string>> formItems(std::string_view text);

} // namespace tarvik::backend

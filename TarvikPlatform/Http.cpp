/*
 * Supplies the helpers around HTTP requests that need no connection, and builds the whole-body
 * call on top of the streaming one. Header lookup rests on the case-blind name comparison, and the
 * host check on the numeric address check. Sending runs the virtual streaming call with a
 * collector that caps the body's size.
 */
#include "TarvikPlatform/Http.hpp"

#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

#include <arpa/inet.h>

namespace tarvik::http {

bool sameHeaderName(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string escapePathSegment(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    // The unsigned type keeps `c >> 4` within 0 to 15 for bytes above 0x7F too. "/" is 0x2F, so
    // digits 2 and 15 give "%2F".
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0x0F];
        }
    }
    return escaped;
}

bool isLoopbackAddress(std::string_view address)
{
    // `inet_pton` needs a terminating null, which a view does not promise.
    const std::string text(address);
    in_addr ip4{};
    if (::inet_pton(AF_INET, text.c_str(), &ip4) == 1)
        return (ntohl(ip4.s_addr) >> 24) == 127;
    in6_addr ip6{};
    if (::inet_pton(AF_INET6, text.c_str(), &ip6) != 1)
        return false;
    static constexpr unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::equal(ip6.s6_addr, ip6.s6_addr + 16, loopback) ||
           (std::equal(ip6.s6_addr, ip6.s6_addr + 12, mapped) && ip6.s6_addr[12] == 127);
}

bool namesThisComputer(std::string_view host)
{
    // `inet_pton` takes no brackets, so "[::1]" must become "::1" first.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return text::lowercased(host) == "localhost" || isLoopbackAddress(host);
}

std::optional<std::string> Response::header(std::string_view name) const
{
    auto found = std::find_if(headers.begin(), headers.end(),
                              [&](const Header& header) { return sameHeaderName(header.name, name); });
    if (found == headers.end())
        return std::nullopt;
    return found->value;
}

Response Client::send(const Request& request, std::stop_token stop)
{
    std::string body;
    BodyHandler collect;
    collect.onChunk = [&](std::string_view chunk) {
        // Subtracting cannot wrap, since `body` never grows past the limit; a chunk that exactly
        // fills it still passes.
        if (chunk.size() > maxResponseBodyBytes - body.size())
            throw Error(Error::Kind::other, std::string(responseTooLarge));
        body.append(chunk);
    };
    Response response = stream(request, collect, std::move(stop));
    response.body = std::move(body);
    return response;
}

} // namespace tarvik::http

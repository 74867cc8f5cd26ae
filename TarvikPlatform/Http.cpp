#include "TarvikPlatform/Http.hpp"

#include <algorithm>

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
    collect.onChunk = [&](std::string_view chunk) { body.append(chunk); };
    Response response = stream(request, collect, std::move(stop));
    response.body = std::move(body);
    return response;
}

} // namespace tarvik::http

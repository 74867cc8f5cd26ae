#include "TarvikPlatform/Http.hpp"

#include <algorithm>

namespace tarvik::http {

bool sameHeaderName(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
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

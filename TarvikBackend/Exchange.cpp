/*
 * Turns the text of a request into values handlers can look up, and builds the common kinds of
 * answer. The server splits a query with formItems, which decodes each name and value through
 * percentDecoded, and queryItem then searches the resulting pairs. The functions share no state,
 * so they need no locking of their own.
 */
#include "TarvikBackend/Exchange.hpp"

#include "TarvikPlatform/HexDigit.hpp"

#include "TarvikPlatform/Json.hpp"

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace tarvik::backend {

std::string clientKeyOf(const std::string& address)
{
    // With an error code passed in, text that does not parse is reported here instead of thrown.
    boost::system::error_code error;
    const auto parsed = boost::asio::ip::make_address(address, error);
    if (error || !parsed.is_v6())
        return address;
    const auto version6 = parsed.to_v6();
    // Must come before the masking below: a mapped address has its first eight bytes zero, so all
    // IPv4 clients would end up under one key, "::/64".
    if (version6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, version6).to_string();
    auto bytes = version6.to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

std::optional<std::string> ServerRequest::header(std::string_view name) const
{
    for (const http::Header& header : headers) {
        if (http::sameHeaderName(header.name, name))
            return header.value;
    }
    return std::nullopt;
}

// Names compare exactly, case included, and the first of several equal names wins.
std::optional<std::string> ServerRequest::queryItem(std::string_view name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

ServerResponse ServerResponse::json(int status, const json::Value& body)
{
    return {status, {{"content-type", "application/json"}}, json::dump(body)};
}

ServerResponse ServerResponse::html(int status, std::string body)
{
    return {status, {{"content-type", "text/html; charset=utf-8"}}, std::move(body)};
}

ServerResponse ServerResponse::error(int status, const std::string& message)
{
    return json(status, {{"error", message}, {"message", message}});
}

// One pass over the input, so the "&" of an inserted entity is not escaped again.
std::string escapedHTML(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string percentDecoded(std::string_view text, bool plusIsSpace)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text, so a trailing "%4" is kept as written.
        if (text[i] == '%' && i + 2 < text.size() && tarvik::hexDigitValue(text[i + 1]) >= 0 &&
            tarvik::hexDigitValue(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a "+". It is not looked at again, so it stays a plus
            // even when plusIsSpace is set.
            decoded += static_cast<char>(tarvik::hexDigitValue(text[i + 1]) * 16 + tarvik::hexDigitValue(text[i + 2]));
            i += 2;
        } else if (text[i] == '+' && plusIsSpace) {
            decoded += ' ';
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::vector<std::pair<std::string, std::string>> formItems(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> items;
    while (!text.empty()) {
        const auto end = text.find('&');
        // Splitting comes before decoding, so an escaped "%26" stays inside its value.
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty()) {
            const auto equals = piece.find('=');
            const std::string_view name = piece.substr(0, equals);
            // Only the first "=" divides: "a=b=c" gives "a" and "b=c", and a lone "a" gets an
            // empty value.
            const std::string_view value = equals == std::string_view::npos ? "" : piece.substr(equals + 1);
            items.emplace_back(percentDecoded(name, true), percentDecoded(value, true));
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return items;
}

} // namespace tarvik::backend

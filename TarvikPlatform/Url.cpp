/*
 * Parses, rebuilds and decodes addresses with libcurl's URL parser. Url::parse loads the text into
 * a handle, reads the parts back and stores them as plain strings, so a finished Url no longer
 * depends on the handle. replacingQuery edits a handle in place and returns its full text. Handles
 * and the strings libcurl allocates are held by small owners that free them on every return path.
 */
#include "TarvikPlatform/Url.hpp"

#include "TarvikPlatform/HexDigit.hpp"
#include "TarvikPlatform/Text.hpp"

#include <curl/curl.h>

#include <memory>

namespace tarvik {
namespace {

struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// Copies one part out of the handle. A part the address lacks and a failed read both give nullopt,
// and the callers choose the fallback.
std::optional<std::string> part(const UrlHandle& handle, CURLUPart which)
{
    CurlText value;
    if (curl_url_get(handle.get(), which, &value.text, 0) != CURLUE_OK || !value.text)
        return std::nullopt;
    return std::string(value.text);
}

} // namespace

std::optional<Url> Url::parse(std::string_view text, std::optional<std::string_view> base)
{
    UrlHandle handle(curl_url());
    // The C interface stops at a NUL, so without this check only the text before it would be
    // parsed.
    if (!handle || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
    if (base && curl_url_set(handle.get(), CURLUPART_URL, std::string(*base).c_str(), flags) != CURLUE_OK)
        return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(), flags) != CURLUE_OK)
        return std::nullopt;
    auto absolute = part(handle, CURLUPART_URL);
    auto scheme = part(handle, CURLUPART_SCHEME);
    if (!absolute || !scheme)
        return std::nullopt;
    Url url;
    url.m_text = std::move(*absolute);
    url.m_scheme = std::move(*scheme);
    url.m_host = part(handle, CURLUPART_HOST).value_or("");
    url.m_path = part(handle, CURLUPART_PATH).value_or("/");
    CurlText port;
    // Asks for the scheme's default when no port is written. The branches below cover a libcurl
    // that does not know the WebSocket schemes; for other unknown schemes the port stays empty.
    if (curl_url_get(handle.get(), CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) == CURLUE_OK && port.text)
        url.m_port = port.text;
    else if (const std::string lower = text::lowercased(url.m_scheme); lower == "ws")
        url.m_port = "80";
    else if (lower == "wss")
        url.m_port = "443";
    const auto query = part(handle, CURLUPART_QUERY);
    url.m_target = query ? url.m_path + "?" + *query : url.m_path;
    return url;
}

std::optional<std::string> replacingQuery(std::string_view text,
                                          const std::vector<std::pair<std::string, std::string>>& items)
{
    UrlHandle handle(curl_url());
    if (!handle || text.find('\0') != std::string_view::npos ||
        curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    // Starts from an empty query, and each call appends one item with "&" between them: a=1, then
    // b=2, gives "a=1&b=2". With no items the address ends up without a query.
    for (const auto& [name, value] : items) {
        const std::string item = name + "=" + value;
        if (curl_url_set(handle.get(), CURLUPART_QUERY, item.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE) != CURLUE_OK)
            return std::nullopt;
    }
    return part(handle, CURLUPART_URL);
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the "%" is at 1, and 1 + 2 reaches the
        // size 3, so it is refused.
        if (index + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[index + 1]);
        const int low = hexDigitValue(text[index + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    // Checked on the whole result, since one character may span several escapes, as in "%C3%A9".
    if (!text::isValidUtf8(decoded))
        return std::nullopt;
    return decoded;
}

} // namespace tarvik

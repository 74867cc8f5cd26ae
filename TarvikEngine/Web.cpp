#include "TarvikEngine/Web.hpp"

#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <arpa/inet.h>
#include <array>
#include <curl/curl.h>
#include <memory>

namespace {

struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

std::string lowercasedAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The scheme an address names, when it begins with one ("ftp:", "mailto:"), in lower case.
std::optional<std::string> leadingScheme(std::string_view address)
{
    auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (address.empty() || !isAlpha(address.front()))
        return std::nullopt;
    for (std::size_t i = 1; i < address.size(); ++i) {
        char c = address[i];
        if (c == ':')
            return lowercasedAscii(address.substr(0, i));
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return std::nullopt;
}

// Parses `address` against `base` (when given) into an absolute address; nothing when it does not
// parse as one.
UrlHandle parse(std::string_view address, std::optional<std::string_view> base)
{
    UrlHandle handle(curl_url());
    if (!handle || address.find('\0') != std::string_view::npos)
        return nullptr;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
    if (base && curl_url_set(handle.get(), CURLUPART_URL, std::string(*base).c_str(), flags) != CURLUE_OK)
        return nullptr;
    if (curl_url_set(handle.get(), CURLUPART_URL, std::string(address).c_str(), flags) != CURLUE_OK)
        return nullptr;
    return handle;
}

std::optional<std::string> part(const UrlHandle& handle, CURLUPart which)
{
    CurlText value;
    if (curl_url_get(handle.get(), which, &value.text, 0) != CURLUE_OK || !value.text)
        return std::nullopt;
    return std::string(value.text);
}

std::optional<std::array<int, 4>> dottedIPv4(std::string_view host)
{
    std::array<int, 4> octets{};
    std::size_t count = 0;
    while (!host.empty()) {
        auto dot = host.find('.');
        std::string_view piece = host.substr(0, dot);
        host = dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
        if (piece.empty())
            continue;
        if (count == 4 || piece.size() > 3)
            return std::nullopt;
        int value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return std::nullopt;
        octets[count++] = value;
    }
    if (count != 4)
        return std::nullopt;
    return octets;
}

bool isPrivateIPv4(const std::array<int, 4>& octets, bool connected)
{
    const int a = octets[0], b = octets[1];
    if (a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))
        return true;
    // 0.0.0.0 reaches this machine itself; a connection to anything in 0/8 is refused.
    return connected && a == 0;
}

void replaceAll(std::string& text, std::string_view find, std::string_view with)
{
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size()))
        text.replace(at, find.size(), with);
}

const tarvik::text::Regex& pattern(const char* source, bool caseInsensitive)
{
    // Compiled once per pattern; a Regex serialises its own calls.
    static std::mutex mutex;
    static std::vector<std::pair<std::string, std::unique_ptr<tarvik::text::Regex>>> compiled;
    std::lock_guard lock(mutex);
    for (const auto& [key, regex] : compiled) {
        if (key == source)
            return *regex;
    }
    tarvik::text::RegexOptions options;
    options.caseInsensitive = caseInsensitive;
    compiled.emplace_back(source, std::make_unique<tarvik::text::Regex>(source, options));
    return *compiled.back().second;
}

[[maybe_unused]] std::optional<std::string> pageTitle(std::string_view markup)
{
    const auto& titleElement = pattern("<title[^>]*>(.*?)</title>", true);
    auto match = titleElement.firstMatch(markup);
    if (!match)
        return std::nullopt;
    std::string_view whole = markup.substr(match->range().location, match->range().length);
    std::string title = tarvik::text::trimmingWhitespaceAndNewlines(pattern("<[^>]+>", false).replacingMatches(whole, ""));
    if (title.empty())
        return std::nullopt;
    return title;
}

} // namespace

const char* TarvikWebError::what() const noexcept
{
    switch (kind) {
    case Case::badURL: return "badURL";
    case Case::blockedScheme: return "blockedScheme";
    case Case::privateAddress: return "privateAddress";
    case Case::tooLarge: return "tooLarge";
    case Case::status: return "status";
    case Case::notText: return "notText";
    case Case::unreachable: return "unreachable";
    }
    return "TarvikWebError";
}

std::string TarvikWeb::check(std::string_view address, std::optional<std::string_view> base)
{
    return checked(address, base, &TarvikWeb::isPublic);
}

std::string TarvikWeb::checked(std::string_view address, std::optional<std::string_view> base,
                               const std::function<bool(std::string_view)>& allows)
{
    if (auto scheme = leadingScheme(address); scheme && *scheme != "http" && *scheme != "https")
        throw TarvikWebError::blockedScheme(*scheme);
    UrlHandle handle = parse(address, base);
    if (!handle)
        throw TarvikWebError::badURL(std::string(address));
    auto absolute = part(handle, CURLUPART_URL);
    auto scheme = part(handle, CURLUPART_SCHEME);
    if (!absolute || !scheme)
        throw TarvikWebError::badURL(std::string(address));
    if (std::string lower = lowercasedAscii(*scheme); lower != "http" && lower != "https")
        throw TarvikWebError::blockedScheme(lower);
    if (!allows(*absolute))
        throw TarvikWebError::privateAddress(*absolute);
    return *absolute;
}

bool TarvikWeb::isPublic(std::string_view address)
{
    UrlHandle handle = parse(address, std::nullopt);
    std::optional<std::string> rawHost = handle ? part(handle, CURLUPART_HOST) : std::nullopt;
    if (!rawHost || rawHost->empty())
        return false;
    const std::string host = lowercasedAscii(*rawHost);

    static constexpr std::array<std::string_view, 6> deniedNames{
        "localhost", "127.0.0.1", "0.0.0.0", "::1", "metadata.google.internal", "instance-data"};
    for (auto name : deniedNames) {
        if (host == name)
            return false;
    }
    for (std::string_view suffix : {".localhost", ".local", ".internal"}) {
        if (host.ends_with(suffix))
            return false;
    }
    if (auto octets = dottedIPv4(host))
        return !isPrivateIPv4(*octets, false);
    if (host.starts_with('[')) {
        std::string_view inner = std::string_view(host).substr(1, host.size() >= 2 ? host.size() - 2 : 0);
        return !(inner == "::1" || inner.starts_with("fc") || inner.starts_with("fd"));
    }
    return true;
}

bool TarvikWeb::isPublicIP(std::string_view ip)
{
    std::string text(ip);
    if (text.starts_with('[') && text.ends_with(']'))
        text = text.substr(1, text.size() - 2);
    if (auto percent = text.find('%'); percent != std::string::npos)
        text.resize(percent);

    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v4.s_addr);
        return !isPrivateIPv4({b[0], b[1], b[2], b[3]}, true);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return false;
    const unsigned char* b = v6.s6_addr;
    static constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(b, b + 12, mappedPrefix))
        return !isPrivateIPv4({b[12], b[13], b[14], b[15]}, true);
    const bool zeroPrefix = std::all_of(b, b + 15, [](unsigned char x) { return x == 0; });
    if (zeroPrefix && (b[15] == 0 || b[15] == 1))
        return false; // unspecified and loopback
    if ((b[0] & 0xfe) == 0xfc)
        return false; // unique-local fc00::/7
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)
        return false; // link-local fe80::/10
    return true;
}

std::string TarvikWeb::readable(std::string_view markup)
{
    std::string text(markup);
    for (const char* element : {"script", "style", "noscript", "svg", "head"}) {
        const std::string source = std::string("<") + element + "[^>]*>.*?</" + element + ">";
        text = pattern(source.c_str(), true).replacingMatches(text, " ");
    }
    text = pattern("</(p|div|section|article|li|tr|h[1-6])>", true).replacingMatches(text, "\n");
    text = pattern("<br[^>]*>", true).replacingMatches(text, "\n");
    text = pattern("<[^>]+>", false).replacingMatches(text, " ");
    static constexpr std::pair<std::string_view, std::string_view> entities[] = {
        {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
        {"&mdash;", "\u2014"}, {"&ndash;", "\u2013"},
    };
    for (const auto& [entity, replacement] : entities)
        replaceAll(text, entity, replacement);
    text = pattern("[ \\t]+", false).replacingMatches(text, " ");
    text = pattern("\\n{3,}", false).replacingMatches(text, "\n\n");
    return tarvik::text::trimmingWhitespaceAndNewlines(text);
}

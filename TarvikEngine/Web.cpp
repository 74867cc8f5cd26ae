#include "TarvikEngine/Web.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <arpa/inet.h>
#include <array>
#include <cmath>
#include <curl/curl.h>
#include <limits>
#include <memory>
#include <mutex>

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

std::optional<std::string> pageTitle(std::string_view markup)
{
    const auto& titleElement = pattern("<title[^>]*>(.*?)</title>", true);
    auto match = titleElement.firstMatch(markup);
    if (!match)
        return std::nullopt;
    std::string_view whole = markup.substr(match->range().location, match->range().length);
    std::string title = tarvik::text::trimmingWhitespaceAndNewlines(
        pattern("<[^>]+>", false).replacingMatches(whole, ""));
    if (title.empty())
        return std::nullopt;
    return title;
}

// How far past the byte limit a body is still counted (but not kept) so that its size can be
// reported; a body that goes on beyond that is cut off there.
std::int64_t countingCeiling(std::int64_t limit)
{
    constexpr std::int64_t ceilingFloor = 16 * 1024 * 1024;
    return limit > (std::numeric_limits<std::int64_t>::max() - ceilingFloor) / 16
               ? std::numeric_limits<std::int64_t>::max()
               : limit * 16 + ceilingFloor;
}

std::chrono::duration<double> requestTimeout(double seconds)
{
    // No wait of zero or less: to the HTTP client that would mean "never time out".
    constexpr double shortest = 0.001, longest = 1e7;
    if (!(seconds > shortest))
        return std::chrono::duration<double>(shortest);
    return std::chrono::duration<double>(std::min(seconds, longest));
}

struct Body {
    tarvik::http::Response response;
    std::string bytes;
    std::int64_t size = 0;
    bool cutOff = false;
};

} // namespace

TarvikWeb::TarvikWeb() : TarvikWeb(Limits::standard())
{}

TarvikWeb::TarvikWeb(Limits limits, std::shared_ptr<tarvik::http::Client> session)
    : TarvikWeb(limits, std::move(session), AddressPolicy{})
{}

TarvikWeb::TarvikWeb(Limits limits, std::shared_ptr<tarvik::http::Client> session, AddressPolicy policy)
    : m_limits(limits),
      m_session(session ? std::move(session) : std::make_shared<tarvik::http::CurlHttpClient>()),
      m_policy(std::move(policy))
{}

TarvikWeb::~TarvikWeb() = default;

TarvikPage TarvikWeb::fetch(std::string_view address, std::stop_token stop) const
{
    const std::int64_t byteLimit = std::max<std::int64_t>(m_limits.bytes, 0);
    std::string current = checked(address, std::nullopt, m_policy.allowsAddressText);
    int redirects = 0;
    Body body;
    for (;;) {
        tarvik::http::Request request;
        request.url = current;
        request.headers = {{"User-Agent", "Tarvik/1.0"}, {"Accept", "text/html,text/plain,application/json"}};
        request.timeout = requestTimeout(m_limits.seconds);
        request.maxRedirects = 0;
        request.allowAddress = [this](const std::string& ip) { return m_policy.allowsConnection(ip); };

        // The body is kept only up to the limit; beyond it, it is counted up to a ceiling and the
        // transfer is then cut off, so no answer can fill the memory or run for ever.
        body = Body{};
        std::stop_source cutOff;
        std::stop_callback forward(stop, [&] { cutOff.request_stop(); });
        const std::int64_t ceiling = countingCeiling(byteLimit);
        tarvik::http::BodyHandler handler;
        handler.onChunk = [&](std::string_view chunk) {
            const auto room = static_cast<std::size_t>(
                std::max<std::int64_t>(byteLimit + 1 - static_cast<std::int64_t>(body.bytes.size()), 0));
            body.bytes.append(chunk.substr(0, std::min(room, chunk.size())));
            body.size += static_cast<std::int64_t>(chunk.size());
            if (body.size > ceiling) {
                body.cutOff = true;
                cutOff.request_stop();
            }
        };
        try {
            body.response = m_session->stream(request, handler, cutOff.get_token());
        } catch (const tarvik::http::Error& failure) {
            if (body.cutOff)
                throw TarvikWebError::tooLarge(body.size);
            if (failure.kind == tarvik::http::Error::Kind::refusedAddress)
                throw TarvikWebError::privateAddress(current);
            throw TarvikWebError::unreachable(failure.what());
        }
        const int status = body.response.status;
        if (status <= 0)
            throw TarvikWebError::unreachable("no HTTP response");
        if (status >= 300 && status <= 399) {
            if (auto location = body.response.header("Location")) {
                if (redirects == maxRedirects)
                    throw TarvikWebError::unreachable("too many redirects");
                current = checked(*location, current, m_policy.allowsAddressText);
                ++redirects;
                continue;
            }
        }
        break;
    }

    const int status = body.response.status;
    if (status < 200 || status > 299)
        throw TarvikWebError::status(status);
    std::string finalAddress = body.response.url.empty() ? current : body.response.url;
    if (!m_policy.allowsAddressText(finalAddress))
        throw TarvikWebError::privateAddress(finalAddress);
    if (body.size > byteLimit)
        throw TarvikWebError::tooLarge(body.size);

    std::string markup = tarvik::text::isValidUtf8(body.bytes) ? std::move(body.bytes)
                                                               : tarvik::text::latin1ToUtf8(body.bytes);
    TarvikPage page;
    page.url = std::string(address);
    page.finalURL = std::move(finalAddress);
    try {
        page.title = pageTitle(markup);
        page.text = readable(markup);
    } catch (const tarvik::text::RegexError&) {
        // Markup built to make the reduction backtrack without end is no readable page.
        throw TarvikWebError::notText(std::string(address));
    }
    const std::int64_t characters = std::max<std::int64_t>(m_limits.characters, 0);
    if (static_cast<std::int64_t>(tarvik::text::graphemeCount(page.text)) > characters) {
        page.text = tarvik::text::prefix(page.text, characters);
        page.truncated = true;
    }
    page.fetched = tarvik::SystemClock::shared().now();
    return page;
}

const char* TarvikWebError::what() const noexcept
{
    // The names are string literals, so the view's data is terminated.
    const std::string_view name = tarvik::rawName(kind);
    return name.empty() ? "TarvikWebError" : name.data();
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
        {"&nbsp;", " "},  {"&amp;", "&"}, {"&lt;", "<"},         {"&gt;", ">"},
        {"&quot;", "\""}, {"&#39;", "'"}, {"&mdash;", "\u2014"}, {"&ndash;", "\u2013"},
    };
    for (const auto& [entity, replacement] : entities)
        replaceAll(text, entity, replacement);
    text = pattern("[ \\t]+", false).replacingMatches(text, " ");
    text = pattern("\\n{3,}", false).replacingMatches(text, "\n\n");
    return tarvik::text::trimmingWhitespaceAndNewlines(text);
}

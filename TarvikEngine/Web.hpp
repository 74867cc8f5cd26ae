#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::http {
class Client;
}

// One fetched page, reduced to readable text.
struct TarvikPage {
    // As the caller passed it.
    std::string url;
    // The absolute address the page finally came from.
    std::string finalURL;
    std::optional<std::string> title;
    std::string text;
    tarvik::Date fetched;
    // The text was cut to the character limit.
    bool truncated = false;

    friend bool operator==(const TarvikPage&, const TarvikPage&) = default;
};

// A search query with the pages found for it.
struct TarvikWebResult {
    std::string query;
    std::vector<TarvikPage> pages;

    friend bool operator==(const TarvikWebResult&, const TarvikWebResult&) = default;
};

#define TARVIK_ENUMERATE_WEB_ERROR_KINDS(X)                                                                            \
    X(badURL) X(blockedScheme) X(privateAddress) X(tooLarge) X(status) X(notText) X(unreachable)
class TarvikWebError : public std::exception {
public:
    enum class Kind { TARVIK_ENUMERATE_WEB_ERROR_KINDS(TARVIK_ENUM_CASE) };

    static TarvikWebError badURL(std::string address) { return {Kind::badURL, std::move(address)}; }
    static TarvikWebError blockedScheme(std::string scheme) { return {Kind::blockedScheme, std::move(scheme)}; }
    static TarvikWebError privateAddress(std::string address) { return {Kind::privateAddress, std::move(address)}; }
    static TarvikWebError tooLarge(std::int64_t bytes) { return {Kind::tooLarge, {}, bytes}; }
    static TarvikWebError status(std::int64_t code) { return {Kind::status, {}, code}; }
    static TarvikWebError notText(std::string address) { return {Kind::notText, std::move(address)}; }
    static TarvikWebError unreachable(std::string reason) { return {Kind::unreachable, std::move(reason)}; }

    Kind kind;
    std::string text;
    // The size for `tooLarge`, the status code for `status`.
    std::int64_t number = 0;

    const char* what() const noexcept override;
    friend bool operator==(const TarvikWebError& a, const TarvikWebError& b)
    {
        return a.kind == b.kind && a.text == b.text && a.number == b.number;
    }

private:
    TarvikWebError(Kind kind, std::string text, std::int64_t number = 0)
        : kind(kind), text(std::move(text)), number(number)
    {}
};

TARVIK_ENUM_NAMES(TarvikWebError::Kind, TARVIK_ENUMERATE_WEB_ERROR_KINDS)

// Fetches public web pages for an agent as readable text. Only http and https addresses of public
// hosts are accepted: the address text of the first request and of every redirect is tested, and
// so is every network address a connection is actually made to, so a name that resolves to a
// private address is refused too. Redirects are followed here, at most five.
class TarvikWeb {
public:
    struct Limits {
        std::int64_t bytes = 2'000'000;
        double seconds = 30;
        // User-perceived characters.
        std::int64_t characters = 40'000;

        static Limits standard() { return {}; }
        friend bool operator==(const Limits&, const Limits&) = default;
    };

    // Which destinations a fetch may reach: the test of each address text, and the test of each
    // numeric network address connected to. Tests widen it to reach a loopback server.
    struct AddressPolicy {
        std::function<bool(std::string_view address)> allowsAddressText = &TarvikWeb::isPublic;
        std::function<bool(std::string_view ip)> allowsConnection = &TarvikWeb::isPublicIP;
    };

    static constexpr int maxRedirects = 5;

    // Without a client, one is made that keeps nothing on disk, sends no cookies and follows no
    // redirects of its own.
    TarvikWeb();
    explicit TarvikWeb(Limits limits, std::shared_ptr<tarvik::http::Client> session = nullptr);
    TarvikWeb(Limits limits, std::shared_ptr<tarvik::http::Client> session, AddressPolicy policy);
    ~TarvikWeb();

    const Limits& limits() const { return m_limits; }

    // Blocks on the network; call it from a worker thread. Throws TarvikWebError.
    TarvikPage fetch(std::string_view address, std::stop_token stop = {}) const;

    // The final status of an address and the first bytes of its body as received, with the same
    // address checks and redirects as `fetch`; the transfer stops once `byteLimit` bytes are in.
    // Any status is an answer. Throws badURL, blockedScheme, privateAddress or unreachable.
    struct FirstBytes {
        int status = 0;
        std::string bytes;
    };
    struct FirstBytesRequest {
        std::vector<std::pair<std::string, std::string>> headers;
        std::size_t byteLimit = 0;
        double seconds = 15;
    };
    FirstBytes firstBytes(std::string_view address, const FirstBytesRequest& request, std::stop_token stop = {}) const;

    // The absolute form of `address` (resolved against `base` when given), or badURL,
    // blockedScheme or privateAddress.
    static std::string check(std::string_view address, std::optional<std::string_view> base = std::nullopt);
    // Tests the host named in an address against private, loopback, link-local and metadata names.
    static bool isPublic(std::string_view address);
    // Tests a numeric network address (IPv4 or IPv6) as connected to: loopback, private,
    // link-local, unique-local, unspecified and IPv4-mapped forms of those are not public.
    static bool isPublicIP(std::string_view ip);
    // Markup reduced to plain text.
    static std::string readable(std::string_view markup);

private:
    struct Transfer;
    // Follows up to `maxRedirects` redirects from `address`, each checked. Every response's body
    // goes to `onChunk` after a call of `onResponse`; `onChunk` returns false to stop the transfer,
    // which then ends with the response as far as it came.
    Transfer follow(std::string_view address, const std::vector<std::pair<std::string, std::string>>& headers,
                    double seconds, const std::function<void()>& onResponse,
                    const std::function<bool(std::string_view chunk)>& onChunk, std::stop_token stop) const;
    static std::string checked(std::string_view address, std::optional<std::string_view> base,
                               const std::function<bool(std::string_view)>& allows);

    Limits m_limits;
    std::shared_ptr<tarvik::http::Client> m_session;
    AddressPolicy m_policy;
};

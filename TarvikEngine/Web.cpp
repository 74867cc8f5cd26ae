/*
 * Fetches web addresses under size, time and address rules, and reduces a page's markup to plain
 * text. `fetch` and `firstBytes` both go through `follow`, which makes one request per hop and
 * passes each address through `checked` before asking for it. The address text is judged before a
 * request, and the numeric address is judged by the policy when the client connects. `fetch` then
 * decodes the body, takes the title from the raw markup and runs `readable`, whose scans depend on
 * their order. The only state shared between calls in the helpers is the table of compiled
 * patterns, which a mutex guards.
 */
#include "TarvikEngine/Web.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"

#include <arpa/inet.h>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Changes only A to Z, independent of the locale, so bytes of multi-byte UTF-8 characters stay
// intact.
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
    // A scheme starts with a letter and goes on with letters, digits, "+", "-" or "." up to the
    // colon. "/a:b" has none, because its first character is no letter, and neither does "a/b:c",
    // because the slash ends the search.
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

std::optional<std::array<int, 4>> dottedIPv4(std::string_view host)
{
    std::array<int, 4> octets{};
    std::size_t count = 0;
    while (!host.empty()) {
        auto dot = host.find('.');
        std::string_view piece = host.substr(0, dot);
        host = dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
        // Empty pieces are skipped, so the trailing dot of a fully qualified host does not matter:
        // "10.0.0.1." still reads as 10.0.0.1.
        if (piece.empty())
            continue;
        // Refusing a fifth piece keeps the write into `octets` in bounds, and three digits at most
        // keep `value` at 999 or below before the range test.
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

const tarvik::text::Regex& pattern(const char* source, bool caseInsensitive)
{
    // Compiled once per pattern; a Regex serialises its own calls.
    static std::mutex mutex;
    // Entries are never removed and each Regex lives behind its own pointer, so a returned
    // reference stays valid when the vector grows. The source text alone is the key, so one source
    // must be used with one setting of `caseInsensitive`.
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

// Matches the whole title element and then strips every tag from it, the title tags included:
// "<title>A <b>B</b></title>" gives "A B". A title that is blank after trimming counts as none.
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
    // Sixteen times the limit plus 16 MiB: a limit of 1 MiB gives 32 MiB. The comparison comes
    // before the multiplication so that a huge limit yields the largest value instead of
    // overflowing.
    return limit > (std::numeric_limits<std::int64_t>::max() - ceilingFloor) / 16
               ? std::numeric_limits<std::int64_t>::max()
               : limit * 16 + ceilingFloor;
}

std::chrono::duration<double> requestTimeout(double seconds)
{
    // No wait of zero or less: to the HTTP client that would mean "never time out".
    constexpr double shortest = 0.001, longest = 1e7;
    // The negated test also catches NaN, which would otherwise slip through to `std::min`.
    if (!(seconds > shortest))
        return std::chrono::duration<double>(shortest);
    return std::chrono::duration<double>(std::min(seconds, longest));
}

// What `fetch` gathers from one response. `bytes` stops growing just past the limit while `size`
// goes on counting, so `size` and not `bytes.size()` tells whether the body was too large.
struct Body {
    tarvik::http::Response response;
    std::string bytes;
    std::int64_t size = 0;
    bool cutOff = false;
};

// `word` must already be in lower case, as only the text's letters are folded. `at` must not
// exceed the text's size, or the unsigned subtraction would wrap round. An empty word always
// matches.
bool startsWithCaseless(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (std::size_t index = 0; index < word.size(); ++index) {
        char c = text[at + index];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[index])
            return false;
    }
    return true;
}

// The first position at or after `from` where `test` holds, for a series of asks whose `from`
// never decreases: each ask scans on from where the last answer lay, so the whole series looks
// at every byte at most once.
template <typename Test>
class ForwardFinder {
public:
    ForwardFinder(std::string_view text, Test test) : m_text(text), m_test(test) {}

    std::size_t next(std::size_t from)
    {
        // With an answer of 40, asks from 10, 25 and 40 all return 40 without scanning; an ask
        // from 41 scans on. Once the end has been reached, no later ask can succeed, so that
        // answer stays.
        if (m_exhausted || (m_found != std::string_view::npos && m_found >= from))
            return m_found;
        std::size_t at = from;
        while (at < m_text.size() && !m_test(m_text, at))
            ++at;
        m_exhausted = at >= m_text.size();
        m_found = m_exhausted ? std::string_view::npos : at;
        return m_found;
    }

private:
    std::string_view m_text;
    Test m_test;
    std::size_t m_found = std::string_view::npos;
    bool m_exhausted = false;
};

// Every "<name ...>...</name>" whose content holds no line break becomes a blank, leftmost first
// (the tag's own attributes may span lines; the first ">" ends the tag).
std::string withoutElements(std::string_view text, std::string_view name)
{
    const std::string closing = "</" + std::string(name) + ">";
    auto isTagEnd = [](std::string_view in, std::size_t at) { return in[at] == '>'; };
    auto isClosing = [&](std::string_view in, std::size_t at) { return startsWithCaseless(in, at, closing); };
    // A "." of a regular expression stops at every line break.
    auto isBreak = [](std::string_view in, std::size_t at) { return tarvik::text::lineBreakLength(in, at) > 0; };
    // Each finder gets positions that never go back, because `at` only moves forward and the tag
    // end and closing found for it move with it. Asking one for an earlier position would give a
    // wrong answer.
    ForwardFinder tagEnds(text, isTagEnd);
    ForwardFinder closings(text, isClosing);
    ForwardFinder breaks(text, isBreak);
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (!startsWithCaseless(text, at + 1, name))
            continue;
        const std::size_t tagEnd = tagEnds.next(at + 1 + name.size());
        // No ">" is left, so no later tag can end either and the whole scan may stop. The same
        // holds for a missing closing tag below.
        if (tagEnd == std::string_view::npos)
            break;
        const std::size_t close = closings.next(tagEnd + 1);
        if (close == std::string_view::npos)
            break;
        const std::size_t lineBreak = breaks.next(tagEnd + 1);
        // Only this opening is passed over; the scan goes on with the next "<", which may begin an
        // element that does fit on one line.
        if (lineBreak != std::string_view::npos && lineBreak < close)
            continue;
        result.append(text, copied, at - copied);
        result += ' ';
        copied = close + closing.size();
        // The loop step adds one, so the search resumes directly after the closing tag and nothing
        // removed is looked at again.
        at = copied - 1;
    }
    result.append(text, copied);
    return result;
}

// "</p>", "</div>", "</section>", "</article>", "</li>", "</tr>" and "</h1>" to "</h6>", in any
// case, each become a line feed.
std::string withClosingBlocksAsLineFeeds(std::string_view text)
{
    static constexpr std::string_view blocks[] = {"p",  "div", "section", "article", "li", "tr",
                                                  "h1", "h2",  "h3",      "h4",      "h5", "h6"};
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = text.find("</"); at != std::string_view::npos; at = text.find("</", at + 1)) {
        for (std::string_view block : blocks) {
            const std::size_t end = at + 2 + block.size();
            // The ">" must follow the name at once, which tells "</p>" from "</pre>": both begin
            // with "p", but only the first has the bracket there. The size test keeps the index in
            // bounds for text that ends in "</p".
            if (startsWithCaseless(text, at + 2, block) && end < text.size() && text[end] == '>') {
                result.append(text, copied, at - copied);
                result += '\n';
                copied = end + 1;
                at = end;
                break;
            }
        }
    }
    result.append(text, copied);
    return result;
}

// Every tag "<" + `name` + anything but ">" + ">" becomes `with`; an empty name takes every tag
// with something between its brackets. `name` is matched in any case.
std::string withTagsReplaced(std::string_view text, std::string_view name, std::string_view with)
{
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (!startsWithCaseless(text, at + 1, name))
            continue;
        // With an empty name the caseless test passes at every "<", so the empty pair "<>" has to
        // be excluded here and stays in the text.
        if (name.empty() && (at + 1 >= text.size() || text[at + 1] == '>'))
            continue;
        const std::size_t end = text.find('>', at + 1 + name.size());
        // No ">" further on: no tag can end anywhere after this point either.
        if (end == std::string_view::npos)
            break;
        result.append(text, copied, at - copied);
        result += with;
        copied = end + 1;
        at = end;
    }
    result.append(text, copied);
    return result;
}

std::string withEntitiesDecoded(std::string_view text)
{
    static constexpr std::pair<std::string_view, std::string_view> entities[] = {
        {"&nbsp;", " "},  {"&amp;", "&"}, {"&lt;", "<"},         {"&gt;", ">"},
        {"&quot;", "\""}, {"&#39;", "'"}, {"&mdash;", "\u2014"}, {"&ndash;", "\u2013"},
    };
    // One entity after the other over the whole text, as each replacement may make the next.
    std::string current(text);
    // Within one pass the search continues in the old text, so a replacement is not read again by
    // its own pass. Across passes it is: "&amp;lt;" becomes "&lt;" and then "<". "&amp;nbsp;" ends
    // as "&nbsp;", since that entity's pass has already gone by. Reordering the table changes such
    // results.
    for (const auto& [entity, replacement] : entities) {
        std::string result;
        std::size_t copied = 0;
        for (std::size_t at = current.find(entity); at != std::string::npos; at = current.find(entity, copied)) {
            result.append(current, copied, at - copied);
            result += replacement;
            copied = at + entity.size();
        }
        result.append(current, copied);
        current = std::move(result);
    }
    return current;
}

// A run of spaces and tabs becomes one space, and a single tab does too. Line feeds are copied, so
// the line structure survives for the next step.
std::string withBlankRunsFolded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool blank = text[at] == ' ' || text[at] == '\t';
        if (!blank) {
            result += text[at];
            continue;
        }
        result += ' ';
        while (at + 1 < text.size() && (text[at + 1] == ' ' || text[at + 1] == '\t'))
            ++at;
    }
    return result;
}

// Three or more line feeds in a row become two, which leaves one empty line; runs of one or two
// stay. "a", four line feeds and "b" come out with two line feeds between them.
std::string withLineFeedRunsFolded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t run = 0;
        // Both branches below move `at` by at least one, either by a copied byte or by the whole
        // run, so the loop ends.
        while (at + run < text.size() && text[at + run] == '\n')
            ++run;
        if (run == 0) {
            result += text[at++];
            continue;
        }
        result.append(run >= 3 ? 2 : run, '\n');
        at += run;
    }
    return result;
}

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

// The outcome of a chain of redirects: the last response, and the checked address it was asked
// from.
struct TarvikWeb::Transfer {
    tarvik::http::Response response;
    std::string address;
};

// Makes one request per hop until the answer is no redirect to follow. `onResponse` runs before
// each request so the caller can drop what an earlier hop delivered, and `onChunk` returns false
// to end the transfer early, which counts as success. The first address and each redirect go
// through the same check.
TarvikWeb::Transfer TarvikWeb::follow(std::string_view address,
                                      const std::vector<std::pair<std::string, std::string>>& headers, double seconds,
                                      const std::function<void()>& onResponse,
                                      const std::function<bool(std::string_view chunk)>& onChunk,
                                      std::stop_token stop) const
{
    Transfer transfer{{}, checked(address, std::nullopt, m_policy.allowsAddressText)};
    int redirects = 0;
    for (;;) {
        tarvik::http::Request request;
        request.url = transfer.address;
        for (const auto& [name, value] : headers)
            request.headers.push_back({name, value});
        request.timeout = requestTimeout(seconds);
        // The client must not follow redirects itself, or the next address would be requested
        // without passing through `checked`.
        request.maxRedirects = 0;
        request.allowAddress = [this](const std::string& ip) { return m_policy.allowsConnection(ip); };

        std::stop_source cutOff;
        // Joins the caller's stop request to this hop's own source, so either can end the
        // transfer. It is declared after `cutOff`, and so destroyed before it, because its
        // callback refers to that object.
        std::stop_callback forward(stop, [&] { cutOff.request_stop(); });
        bool stoppedHere = false;
        onResponse();
        tarvik::http::BodyHandler handler;
        // The head is kept as soon as it arrives: when the transfer is cut off, `stream` may throw
        // and return nothing, and this copy is then the answer.
        handler.onHead = [&](const tarvik::http::Response& head) { transfer.response = head; };
        handler.onChunk = [&](std::string_view chunk) {
            // Once stopped, further chunks still in flight are dropped and not passed to the
            // caller.
            if (!stoppedHere && !onChunk(chunk)) {
                stoppedHere = true;
                cutOff.request_stop();
            }
        };
        try {
            transfer.response = m_session->stream(request, handler, cutOff.get_token());
        } catch (const tarvik::http::Error& failure) {
            // Stopped on purpose: the head that came is the answer.
            if (!stoppedHere) {
                if (failure.kind == tarvik::http::Error::Kind::refusedAddress)
                    throw TarvikWebError::privateAddress(transfer.address);
                throw TarvikWebError::unreachable(failure.what());
            }
        }
        const int status = transfer.response.status;
        if (status <= 0)
            throw TarvikWebError::unreachable("no HTTP response");
        if (status >= 300 && status <= 399) {
            // A 3xx answer without a Location, such as 304, is no redirect to follow and is
            // returned like any other.
            if (auto location = transfer.response.header("Location")) {
                if (redirects == maxRedirects)
                    throw TarvikWebError::unreachable("too many redirects");
                // The current address serves as the base, so a relative Location such as "/b"
                // stays on the host that sent it.
                transfer.address = checked(*location, transfer.address, m_policy.allowsAddressText);
                ++redirects;
                continue;
            }
        }
        return transfer;
    }
}

// Returns the status whatever it is, without treating an error status as a failure; the caller has
// to look at it.
TarvikWeb::FirstBytes TarvikWeb::firstBytes(std::string_view address, const FirstBytesRequest& request,
                                            std::stop_token stop) const
{
    FirstBytes answer;
    const Transfer transfer = follow(
        address, request.headers, request.seconds, [&] { answer.bytes.clear(); },
        [&](std::string_view chunk) {
            // Takes only what still fits: with a limit of 10 and 8 bytes held, a chunk of 5 adds
            // 2, and the false result then ends the transfer. The held size never passes the
            // limit, so the subtraction cannot wrap.
            answer.bytes.append(chunk.substr(0, std::min(chunk.size(), request.byteLimit - answer.bytes.size())));
            return answer.bytes.size() < request.byteLimit;
        },
        stop);
    if (!m_policy.allowsAddressText(transfer.response.url.empty() ? transfer.address : transfer.response.url))
        throw TarvikWebError::privateAddress(transfer.address);
    answer.status = transfer.response.status;
    return answer;
}

// Returns a page only for a 2xx answer within the byte limit, from an address the policy allows.
// Text longer than the character limit is shortened and marked, whereas a body over the byte limit
// is an error.
TarvikPage TarvikWeb::fetch(std::string_view address, std::stop_token stop) const
{
    const std::int64_t byteLimit = std::max<std::int64_t>(m_limits.bytes, 0);
    // The body is kept only up to the limit; beyond it, it is counted up to a ceiling and the
    // transfer is then cut off, so no answer can fill the memory or run for ever.
    Body body;
    const std::int64_t ceiling = countingCeiling(byteLimit);
    Transfer transfer = follow(
        address, {{"User-Agent", "Tarvik/1.0"}, {"Accept", "text/html,text/plain,application/json"}}, m_limits.seconds,
        [&] { body = Body{}; },
        [&](std::string_view chunk) {
            // With a limit of 100, a first chunk of 150 bytes leaves 101 in `bytes` and 150 in
            // `size`, and the page is later refused as too large with 150 reported.
            const auto room = static_cast<std::size_t>(
                std::max<std::int64_t>(byteLimit + 1 - static_cast<std::int64_t>(body.bytes.size()), 0));
            body.bytes.append(chunk.substr(0, std::min(room, chunk.size())));
            body.size += static_cast<std::int64_t>(chunk.size());
            body.cutOff = body.size > ceiling;
            return !body.cutOff;
        },
        stop);
    // Comes before the status test, so an endless error page is reported as too large. The size
    // given is the count at the moment of cutting off, not the full length.
    if (body.cutOff)
        throw TarvikWebError::tooLarge(body.size);
    body.response = std::move(transfer.response);
    const std::string current = std::move(transfer.address);

    const int status = body.response.status;
    // Tested ahead of the byte limit, so an error page that was merely over the limit is reported
    // by its status.
    if (status < 200 || status > 299)
        throw TarvikWebError::status(status);
    std::string finalAddress = body.response.url.empty() ? current : body.response.url;
    if (!m_policy.allowsAddressText(finalAddress))
        throw TarvikWebError::privateAddress(finalAddress);
    if (body.size > byteLimit)
        throw TarvikWebError::tooLarge(body.size);

    // Bytes that are not valid UTF-8 are read as Latin-1, in which every byte stands for a
    // character, so this step has a result for any body.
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
    // Counts whole visible characters rather than bytes, so the cut does not split a letter from
    // its combining marks.
    if (static_cast<std::int64_t>(tarvik::text::graphemeCount(page.text)) > characters) {
        page.text = tarvik::text::prefix(page.text, characters);
        page.truncated = true;
    }
    page.fetched = tarvik::SystemClock::shared().now();
    return page;
}

// Gives the name of the kind only, with a fixed text when the kind has no name.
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

// Returns the absolute form of an address, or throws when its scheme, its syntax or `allows` rules
// it out. Callers should use the returned text, since that is what was judged.
std::string TarvikWeb::checked(std::string_view address, std::optional<std::string_view> base,
                               const std::function<bool(std::string_view)>& allows)
{
    // Looked at before parsing, so that an address such as "mailto:x" is reported as a blocked
    // scheme and not as a malformed URL.
    if (auto scheme = leadingScheme(address); scheme && *scheme != "http" && *scheme != "https")
        throw TarvikWebError::blockedScheme(*scheme);
    const std::optional<tarvik::Url> url = tarvik::Url::parse(address, base);
    if (!url)
        throw TarvikWebError::badURL(std::string(address));
    // Repeated on the parsed URL, because an address without a scheme of its own may take one from
    // the base.
    if (std::string lower = lowercasedAscii(url->scheme()); lower != "http" && lower != "https")
        throw TarvikWebError::blockedScheme(lower);
    const std::string& absolute = url->text();
    if (!allows(absolute))
        throw TarvikWebError::privateAddress(absolute);
    return absolute;
}

// Judges the text of an address alone and looks nothing up, so a name that resolves to a private
// address passes here. An address that does not parse or has no host is not public.
bool TarvikWeb::isPublic(std::string_view address)
{
    const std::optional<tarvik::Url> url = tarvik::Url::parse(address);
    if (!url || url->host().empty())
        return false;
    const std::string host = lowercasedAscii(url->host());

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
        // Drops the brackets around an IPv6 host: "[::1]" has five characters and gives the middle
        // three. The size test keeps a lone "[" from wrapping the length below zero.
        std::string_view inner = std::string_view(host).substr(1, host.size() >= 2 ? host.size() - 2 : 0);
        return !(inner == "::1" || inner.starts_with("fc") || inner.starts_with("fd"));
    }
    return true;
}

// Judges a numeric address as a connection would use it. Text that is neither IPv4 nor IPv6 counts
// as not public, so an unreadable address is refused.
bool TarvikWeb::isPublicIP(std::string_view ip)
{
    std::string text(ip);
    if (text.starts_with('[') && text.ends_with(']'))
        text = text.substr(1, text.size() - 2);
    // A zone such as "%en0" names a local interface and `inet_pton` does not accept it, so it is
    // cut off before parsing.
    if (auto percent = text.find('%'); percent != std::string::npos)
        text.resize(percent);

    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        // `inet_pton` stores the address in network order, so the first byte is the first octet on
        // any machine.
        const auto* b = reinterpret_cast<const unsigned char*>(&v4.s_addr);
        return !isPrivateIPv4({b[0], b[1], b[2], b[3]}, true);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return false;
    const unsigned char* b = v6.s6_addr;
    // An IPv4 address inside an IPv6 one, IPv4-mapped (::ffff:a.b.c.d) or in the older
    // IPv4-compatible form (::a.b.c.d), is judged as that IPv4 address; "::" and "::1" are the
    // unspecified and loopback addresses themselves.
    static constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    const bool zeroPrefix = std::all_of(b, b + 12, [](unsigned char x) { return x == 0; });
    const bool zeroUpTo15 = zeroPrefix && b[12] == 0 && b[13] == 0 && b[14] == 0;
    if (zeroUpTo15 && (b[15] == 0 || b[15] == 1))
        return false;
    if (zeroPrefix || std::equal(b, b + 12, mappedPrefix))
        return !isPrivateIPv4({b[12], b[13], b[14], b[15]}, true);
    // The mask ignores the lowest bit, so a first byte of either fc or fd matches.
    if ((b[0] & 0xfe) == 0xfc)
        return false; // unique-local fc00::/7
    // Only the top two bits of the second byte count, which covers fe80 up to febf.
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)
        return false; // link-local fe80::/10
    return true;
}

// The reduction is written as plain scans rather than regular expressions: each step looks at
// every byte a bounded number of times, so no page, however built, can make it slow, and no
// time limit can cut it short and leave markup behind.
std::string TarvikWeb::readable(std::string_view markup)
{
    std::string text(markup);
    // Elements go first, while their tags are still there to mark where the content begins and
    // ends.
    for (std::string_view element : {"script", "style", "noscript", "svg", "head"})
        text = withoutElements(text, element);
    text = withClosingBlocksAsLineFeeds(text);
    // Line breaks must be turned into line feeds before the next step, which would make them
    // blanks like any other tag.
    text = withTagsReplaced(text, "br", "\n");
    text = withTagsReplaced(text, "", " ");
    // Decoding waits until the tags are gone, so "&lt;b&gt;" survives as the visible text "<b>"
    // instead of being removed as a tag.
    text = withEntitiesDecoded(text);
    // Folding comes after the steps that insert blanks and line feeds, as neighbouring tags leave
    // whole runs of them.
    text = withBlankRunsFolded(text);
    text = withLineFeedRunsFolded(text);
    return tarvik::text::trimmingWhitespaceAndNewlines(text);
}

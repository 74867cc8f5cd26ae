/*
 * Gathers what can be learned about an app before a review: its latest version, store listing,
 * privacy details, screenshot count, and whether its web addresses answer. The reads through the
 * client run one after another, since the listing and the screenshots need the version's ID. The
 * addresses they yield are then probed side by side, and the verdicts are collected last. Only a
 * failure to read the versions ends the gathering with a client error; the later client reads fall
 * back to nothing.
 */
#include "TarvikUI/Publishing/ReviewFacts.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <future>

// One of these words on the page is enough. They must be lowercase, because the page is lowercased
// before the search. The last two literals join into one entry, which makes four in all.
const std::vector<std::string>& TarvikReviewGatherer::privacyPolicyWords()
{
    static const std::vector<std::string> words{"privacy", "data", "information",
                                                "\u043a\u043e\u043d\u0444\u0438\u0434\u0435\u043d\u0446\u0438"
                                                "\u0430\u043b\u044c\u043d\u043e\u0441\u0442"};
    return words;
}

TarvikReviewFacts TarvikReviewGatherer::facts(const std::string& appID, const std::string& appName,
                                              std::stop_token stop) const
{
    const auto versions = client.versions(appID, stop);
    // The first version in the client's list counts as the current one; an app with no versions
    // skips the listing and the screenshots.
    const std::optional<TarvikASCVersion> current = versions.empty()
                                                        ? std::nullopt
                                                        : std::optional<TarvikASCVersion>(versions.front());
    // Every read after the versions only adds what it finds.
    const auto orNothing = [](auto read) -> decltype(read()) {
        // Catches the client's own error type and nothing else, so other exceptions still reach
        // the caller.
        try {
            return read();
        } catch (const TarvikASCError&) {
            return {};
        }
    };
    const auto info = orNothing([&] { return client.appInfo(appID, stop); });
    std::optional<TarvikASCListing> listing;
    std::int64_t screenshots = 0;
    if (current) {
        listing = orNothing([&] { return client.listing(current->id, stop); });
        // A count that fails and a count of zero both end as 0, and the facts do not tell them
        // apart.
        screenshots = orNothing([&] { return std::optional(client.screenshotCount(current->id, stop)); }).value_or(0);
    }
    // Each task owns copies of its address and words. It uses this object through a pointer, which
    // holds because a future from std::async waits for its task even when an exception ends the
    // method early.
    const auto probeLater = [this, stop](std::string address, std::vector<std::string> words) {
        return std::async(std::launch::async, [this, stop, address = std::move(address), words = std::move(words)] {
            return probe(address, words, stop);
        });
    };
    // All three are started before any is waited for, so the wait is about that of the slowest
    // page and not the sum. A missing address is passed as empty text and comes back as absent
    // without a request.
    auto support = probeLater(listing ? listing->supportURL : "", {});
    auto privacy = probeLater(info ? info->privacyPolicyURL : "", privacyPolicyWords());
    auto marketing = probeLater(listing ? listing->marketingURL : "", {});

    TarvikReviewFacts facts;
    facts.appName = appName;
    facts.version = current ? current->versionString : "";
    facts.listing = listing;
    facts.privacyPolicyURL = info ? info->privacyPolicyURL : "";
    facts.ageRatingDeclared = info && info->ageRatingDeclared;
    facts.screenshotCount = screenshots;
    // No version or one version gives true; two or more give false.
    facts.isFirstSubmission = versions.size() < 2;
    facts.supportURLReachable = support.get();
    facts.privacyURLReachable = privacy.get();
    facts.marketingURLReachable = marketing.get();
    return facts;
}

// Works down from the cheapest check to the dearest: blank text, then scheme, then syntax, then
// the request, and last the words on the page.
TarvikReviewFacts::URLVerdict TarvikReviewGatherer::probe(const std::string& address,
                                                          const std::vector<std::string>& expecting,
                                                          std::stop_token stop) const
{
    std::string url(tarvik::text::trimmingSpacesAndTabs(address));
    if (url.empty())
        return TarvikReviewFacts::URLVerdict::absent();
    // Used only to compare the scheme; the request keeps the address as typed, since the case of a
    // path can matter.
    const std::string lowered = tarvik::text::lowercased(url);
    if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) {
        // A scheme of its own (ftp:, file:, javascript:) is no web page; a colon before digits is a port.
        const auto colon = url.find(':');
        const auto slash = url.find('/');
        if (colon != std::string::npos && (slash == std::string::npos || colon < slash) &&
            url.find_first_not_of("0123456789", colon + 1) == colon + 1)
            return TarvikReviewFacts::URLVerdict::broken(0);
        url = "https://" + url;
    }
    if (!tarvik::Url::parse(url))
        return TarvikReviewFacts::URLVerdict::broken(0);
    const TarvikPageFetch::Request request{
        .url = url,
        .headers = {{"User-Agent", "Mozilla/5.0 (compatible; ViruviRedaro Review Rehearsal)"}},
        .byteLimit = pageBytes,
    };
    const auto result = session(request, stop);
    const auto* page = std::get_if<TarvikPageFetch::Page>(&result);
    if (!page)
        return TarvikReviewFacts::URLVerdict::unreachable();
    // Redirect codes count as reachable, while a 404 is reported as broken with its number. The 0
    // used above stands for an address that was not requested at all.
    if (page->status < 200 || page->status > 399)
        return TarvikReviewFacts::URLVerdict::broken(page->status);
    if (expecting.empty())
        return TarvikReviewFacts::URLVerdict::reachable();
    // The cut may fall inside a character, so invalid bytes are replaced before the text is
    // lowercased.
    const std::string text = tarvik::text::lowercased(
        tarvik::text::replacingInvalidUtf8(std::string_view(page->firstBytes).substr(0, pageBytes)));
    for (const auto& word : expecting) {
        if (text.find(word) != std::string::npos)
            return TarvikReviewFacts::URLVerdict::reachable();
    }
    return TarvikReviewFacts::URLVerdict::wrongContent();
}

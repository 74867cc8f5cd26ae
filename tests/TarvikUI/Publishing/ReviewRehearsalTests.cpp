/*
 * The rehearsal turns a set of facts about an app's submission into an ordered list of findings,
 * and the list into a one-line verdict; the gatherer fills those facts from the store and from the
 * web pages it finds there. The rule tests start from facts with nothing to report and spoil a few
 * at a time, so each expected finding can be traced to its change. The gatherer test runs against
 * a fake store and a fetcher that records each address, and goes from failed answers to good ones
 * and then to a refusal.
 */
#include "TarvikUI/Publishing/ReviewRehearsal.hpp"

#include "AppStoreFake.hpp"
#include "Support/ErrorOf.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace reviewRehearsalTests {
using URLVerdict = TarvikReviewFacts::URLVerdict;
using Severity = TarvikAppReviewFinding::Severity;

namespace {

// Facts App Review would have nothing to say about, but for the built app nobody examined.
TarvikReviewFacts cleanFacts()
{
    // The description has exactly 60 characters, the shortest length these tests show to pass. The
    // built app's facts stay unset, which is why "binary-unchecked" ends the list in each case
    // that does not set them.
    TarvikReviewFacts facts;
    facts.appName = "Orb";
    facts.version = "1.0";
    facts.listing = TarvikASCListing{std::string(60, 'd'), "orb,notes", "https://s", "", "", "en-US"};
    facts.privacyPolicyURL = "https://p";
    facts.ageRatingDeclared = true;
    facts.screenshotCount = 1;
    facts.isFirstSubmission = true;
    facts.supportURLReachable = URLVerdict::reachable();
    facts.privacyURLReachable = URLVerdict::reachable();
    facts.marketingURLReachable = URLVerdict::absent();
    return facts;
}

// Reducing findings to their ids keeps their order, so one comparison checks both which rules
// fired and in what sequence.
std::vector<std::string> ids(const std::vector<TarvikAppReviewFinding>& findings)
{
    std::vector<std::string> found;
    for (const auto& finding : findings)
        found.push_back(finding.id);
    return found;
}

} // namespace

TEST(ReviewRehearsal, RulesFireOnTheFactsTheyRead)
{
    struct Case {
        std::string name;
        std::function<void(TarvikReviewFacts&)> change;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"clean", [](TarvikReviewFacts&) {}, {"binary-unchecked"}},
        {"59 characters",
         [](TarvikReviewFacts& f) { f.listing->description = std::string(50, 'd') + std::string(9, ' '); },
         {"description-thin", "binary-unchecked"}},
        {"blank description",
         [](TarvikReviewFacts& f) { f.listing->description = " \n "; },
         {"description-empty", "binary-unchecked"}},
        {"placeholder inside a word",
         [](TarvikReviewFacts& f) { f.listing->description = "Mastodon ToDoList"; },
         {"description-placeholder", "binary-unchecked"}},
        {"101 characters of keywords",
         [](TarvikReviewFacts& f) { f.listing->keywords = std::string(101, 'k'); },
         {"keywords-long", "binary-unchecked"}},
        {"100 characters of keywords",
         [](TarvikReviewFacts& f) { f.listing->keywords = std::string(100, 'k'); },
         {"binary-unchecked"}},
        {"update without what's new",
         [](TarvikReviewFacts& f) { f.isFirstSubmission = false; },
         {"whatsnew", "binary-unchecked"}},
        {"what's new as a placeholder",
         [](TarvikReviewFacts& f) {
             // The clean facts describe a first submission, which passes with no text about what
             // is new. An update needs that text, and "TBD" with blanks around it counts as none.
             f.isFirstSubmission = false;
             f.listing->whatsNew = "  TBD ";
         },
         {"whatsnew", "binary-unchecked"}},
        {"no listing", [](TarvikReviewFacts& f) { f.listing.reset(); }, {"listing-unchecked", "binary-unchecked"}},
        {"everything missing",
         [](TarvikReviewFacts& f) {
             f.supportURLReachable = URLVerdict::broken(404);
             // An address made of blanks counts as missing, although the clean facts still say
             // that the page was reachable.
             f.privacyPolicyURL = " \t";
             f.screenshotCount = 0;
             f.ageRatingDeclared = false;
         },
         {"support-broken", "privacy-missing", "screenshots-none", "agerating", "binary-unchecked"}},
        {"pages that fail",
         [](TarvikReviewFacts& f) {
             // A page that cannot be reached has its own id, "support-unreachable", apart from the
             // "support-broken" that a 404 gives.
             f.supportURLReachable = URLVerdict::unreachable();
             f.privacyURLReachable = URLVerdict::wrongContent();
         },
         {"support-unreachable", "privacy-notapolicy", "binary-unchecked"}},
        {"an address with an absent verdict",
         [](TarvikReviewFacts& f) { f.privacyURLReachable = URLVerdict::absent(); },
         {"binary-unchecked"}},
        {"the built app",
         [](TarvikReviewFacts& f) {
             // Once these facts exist, "binary-unchecked" disappears. Of the three purpose texts
             // the blank one is empty, the single word "Camera" is vague and the full sentence
             // passes. Camera is reported before location although it is listed after it, so the
             // findings do not follow the order written here.
             f.binary = TarvikReviewFacts::BinaryFacts{
                 {{"NSLocationWhenInUseUsageDescription", "  "},
                  {"NSCameraUsageDescription", "Camera"},
                  {"NSPhotoLibraryUsageDescription", "Photos are attached to the notes you choose to share."}},
                 true,
                 false,
                 true,
                 false,
                 {"A", "B", "C", "D", "E", "F", "G"}};
         },
         {"demo-account", "sign-in-with-apple", "purpose-vague-NSCameraUsageDescription",
          "purpose-empty-NSLocationWhenInUseUsageDescription", "dead-controls"}},
    };
    for (const auto& item : cases) {
        // Each case starts from fresh facts, so no change leaks into the next one.
        auto facts = cleanFacts();
        item.change(facts);
        EXPECT_EQ(ids(TarvikReviewRehearsal::run(facts)), item.ids) << item.name;
    }
}

TEST(ReviewRehearsal, FindingsCarryTheirNumbersAndTheVerdictCountsThem)
{
    auto facts = cleanFacts();
    facts.listing->keywords = std::string(101, 'k');
    facts.supportURLReachable = URLVerdict::broken(404);
    const auto findings = TarvikReviewRehearsal::run(facts);
    ASSERT_EQ(findings.size(), 3u);
    // The support finding comes first although the keywords were spoiled first. Its letter carries
    // both the address and the status, here 404.
    EXPECT_EQ(findings[0].letter, TarvikL10n::s("rehearsal.support.broken.letter", {"https://s", 404}));
    EXPECT_EQ(findings[0].guideline, "Guideline 1.5 \u2014 Safety \u2014 Developer Information");
    EXPECT_EQ(findings[1].letter, TarvikL10n::s("rehearsal.keywords.letter", {101}));
    EXPECT_EQ(findings[2].guideline, TarvikL10n::s("rehearsal.notchecked"));

    // Clean facts still give the one finding about the built app, yet the verdict is the clean
    // one, so that finding counts neither as a rejection nor as a risk.
    facts = cleanFacts();
    EXPECT_EQ(TarvikReviewRehearsal::verdict(TarvikReviewRehearsal::run(facts)),
              TarvikL10n::s("rehearsal.verdict.clean"));
    const TarvikAppReviewFinding rejection{"a", "", "", "", "", Severity::rejection};
    const TarvikAppReviewFinding risk{"b", "", "", "", "", Severity::risk};
    // One rejection outweighs the two risks, and the number is 1, not 3: only rejections are
    // counted as soon as there is one.
    EXPECT_EQ(TarvikReviewRehearsal::verdict({rejection, risk, risk}),
              TarvikL10n::s("rehearsal.verdict.rejected", {1}));
    EXPECT_EQ(TarvikReviewRehearsal::verdict({risk, risk}), TarvikL10n::s("rehearsal.verdict.risky", {2}));

    facts.binary = TarvikReviewFacts::BinaryFacts{{}, false, false, false, false, {"1", "2", "3", "4", "5", "6", "7"}};
    // The finding about dead controls closes the list, so back() reaches it whatever else the
    // rules report.
    const auto dead = TarvikReviewRehearsal::run(facts).back();
    EXPECT_EQ(dead.heading, TarvikL10n::s("rehearsal.dead.heading", {7}));
    // The heading counts all seven controls, while the letter names the first five.
    EXPECT_EQ(dead.letter, TarvikL10n::s("rehearsal.dead.letter", {"1, 2, 3, 4, 5"}));
}

TEST(ReviewGatherer, ReadsTheStoreInOrderAndProbesThePagesItFound)
{
    tarvik::testing::AppStoreFake fake;
    // Two versions are listed. The gatherer takes the first, "A", and does not treat it as a first
    // submission; "B" has no attributes and must not upset the reading.
    fake.json("/v1/apps/1/appStoreVersions",
              R"({"data":[{"id":"A","attributes":{"versionString":"2.0"}},{"id":"B"}]})");
    // These two failures, 500 and 403, must not end the gathering: the facts come back without a
    // listing and without page verdicts.
    fake.json("/v1/apps/1/appInfos", "", 500);
    fake.json("/v1/appStoreVersions/A/appStoreVersionLocalizations", "", 403);
    // The guard lets the fetcher be called from more than one thread at a time without losing an
    // entry.
    std::mutex lock;
    std::vector<std::string> fetched;
    const TarvikPageFetch::Fetcher recorder = [&](const TarvikPageFetch::Request& request, std::stop_token) {
        const std::lock_guard guard(lock);
        fetched.push_back(request.url);
        // Every address gets status 200 and a body that says "privacy", which is enough for the
        // privacy page to be judged reachable further down.
        return TarvikPageFetch::Result(TarvikPageFetch::Page{200, "privacy"});
    };
    const TarvikReviewGatherer gatherer{fake.client(), recorder};
    auto facts = gatherer.facts("1", "Orb");
    EXPECT_EQ(facts.version, "2.0");
    EXPECT_FALSE(facts.isFirstSubmission);
    EXPECT_EQ(facts.listing, std::nullopt);
    EXPECT_EQ(facts.screenshotCount, 0);
    EXPECT_EQ(facts.supportURLReachable, URLVerdict::absent());
    EXPECT_EQ(facts.privacyURLReachable, URLVerdict::absent());
    // No address was found, so there was nothing to probe and the fetcher must not have been
    // called.
    EXPECT_TRUE(fetched.empty());

    // Answering a path anew replaces the earlier answer, so the second gathering gets past the
    // points that failed before.
    fake.json("/v1/apps/1/appInfos", R"({"data":[{"id":"I"}]})");
    fake.json("/v1/appInfos/I/appInfoLocalizations",
              R"({"data":[{"attributes":{"privacyPolicyUrl":"p.example/privacy"}}]})");
    fake.json("/v1/appStoreVersions/A/appStoreVersionLocalizations",
              R"({"data":[{"id":"L","attributes":{"supportUrl":"https://s.example","description":"d"}}]})");
    fake.json("/v1/appStoreVersionLocalizations/L/appScreenshotSets", R"({"data":[]})");
    facts = gatherer.facts("1", "Orb");
    EXPECT_EQ(facts.listing->description, "d");
    EXPECT_EQ(facts.privacyURLReachable, URLVerdict::reachable());
    // The test does not rely on which page is fetched first, so the list is sorted before it is
    // compared.
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, (std::vector<std::string>{"https://p.example/privacy", "https://s.example"}));

    fake.json("/v1/apps/1/appStoreVersions", "", 401);
    // The count is taken just before the call. One more request afterwards means that the refusal
    // with 401 ended the gathering at once, with no retry and no further reading.
    const auto before = fake.server.requests().size();
    EXPECT_EQ(tarvik::testing::errorOf<TarvikASCError>([&] { gatherer.facts("1", "Orb"); }),
              TarvikASCError::unauthorised());
    EXPECT_EQ(fake.server.requests().size(), before + 1);
}

} // namespace reviewRehearsalTests

/*
 * Checks the gathered facts of a submission against fixed rules and turns each breach into a
 * finding with localized text. run() goes through the rules in one set order, the web addresses
 * first and the binary last, and hands the listing and the binary to helpers that append to the
 * same vector. When the listing or the binary is missing, its helper adds one unchecked finding
 * and skips its rules. verdict() then reduces that vector to one sentence by severity. No fact is
 * fetched here and nothing is kept between calls.
 */
#include "TarvikUI/Publishing/ReviewRehearsal.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace TarvikReviewRehearsal {
namespace {
using Severity = TarvikAppReviewFinding::Severity;
using Kind = TarvikReviewFacts::URLVerdict::Kind;

// Guidelines cited by more than one finding are named here; those cited once stand at their
// finding. They go into the finding as written, without passing through the localized texts.
constexpr std::string_view supportGuideline = "Guideline 1.5 \u2014 Safety \u2014 Developer Information";
constexpr std::string_view privacyGuideline =
    "Guideline 5.1.1 \u2014 Legal \u2014 Privacy \u2014 Data Collection and Storage";
constexpr std::string_view metadataGuideline = "Guideline 2.3.1 \u2014 Performance \u2014 Accurate Metadata";
constexpr std::string_view informationGuideline = "Guideline 2.1 \u2014 Information Needed";

// The size must match the number of phrases. With a size too large, the spare entries would be
// empty views, which find() locates in any text, so every description would count as a
// placeholder.
constexpr std::array<std::string_view, 12> placeholderPhrases{
    "lorem ipsum",          "todo",      "tbd",  "coming soon", "placeholder", "your app description",
    "app description here", "test test", "asdf", "xxxx",        "sample text", "insert description"};
constexpr std::array<std::string_view, 9> vaguePhrases{
    "for a better experience", "to improve the app",  "we need access",     "required",    "needed",
    "for app functionality",   "to use this feature", "access is required", "please allow"};

template <std::size_t N>
std::optional<std::string_view> firstPhrase(const std::string& lowered, const std::array<std::string_view, N>& phrases)
{
    for (const auto phrase : phrases) {
        if (lowered.find(phrase) != std::string::npos)
            return phrase;
    }
    return std::nullopt;
}

std::string trimmed(std::string_view text)
{
    return tarvik::text::trimmingWhitespaceAndNewlines(text);
}

// Counts characters as a reader sees them, not bytes: "naïve" is 5, though its UTF-8 takes more
// bytes. The limits below are meant in this unit.
int length(std::string_view text)
{
    return static_cast<int>(tarvik::text::graphemeCount(text));
}

// A finding whose heading, letter and fix are the texts of `key` + ".heading", ".letter" and ".fix".
TarvikAppReviewFinding finding(std::string id, std::string_view guideline, const std::string& key, Severity severity,
                               const std::vector<TarvikL10n::Argument>& letterArguments = {})
{
    // The arguments reach the letter alone. A finding whose heading also takes one, or that
    // borrows the fix of another finding, is written out in full where it is added.
    return {std::move(id),
            std::string(guideline),
            TarvikL10n::s(key + ".heading"),
            TarvikL10n::s(key + ".letter", letterArguments),
            TarvikL10n::s(key + ".fix"),
            severity};
}

void binaryFindings(const TarvikReviewFacts& facts, std::vector<TarvikAppReviewFinding>& findings)
{
    if (!facts.binary) {
        // No guideline was tested, so the guideline's place holds the "not checked" text instead.
        findings.push_back(finding("binary-unchecked", TarvikL10n::s("rehearsal.notchecked"),
                                   "rehearsal.binary.unchecked", Severity::unchecked));
        return;
    }
    const auto& binary = *facts.binary;
    if (binary.requiresAccount && !binary.demoAccountProvided)
        findings.push_back(finding("demo-account", informationGuideline, "rehearsal.demo", Severity::rejection));
    if (binary.hasThirdPartyLogin && !binary.hasSignInWithApple)
        findings.push_back(finding("sign-in-with-apple", "Guideline 4.8 \u2014 Design \u2014 Login Services",
                                   "rehearsal.siwa", Severity::rejection));
    // The map keeps its keys in byte order, which for UTF-8 is the order of their scalar values.
    for (const auto& [key, text] : binary.permissionStrings) {
        const std::string purpose = trimmed(text);
        if (purpose.empty()) {
            // The key is part of the id, so that several permissions at fault give findings with
            // distinct ids.
            findings.push_back({"purpose-empty-" + key, std::string(privacyGuideline),
                                TarvikL10n::s("rehearsal.purpose.empty.heading", {key}),
                                TarvikL10n::s("rehearsal.purpose.empty.letter", {key}),
                                TarvikL10n::s("rehearsal.purpose.empty.fix"), Severity::rejection});
        } else if (firstPhrase(tarvik::text::lowercased(purpose), vaguePhrases) || length(purpose) <= 14) {
            // A purpose is vague by wording or by length. "The camera is needed to scan receipts"
            // is caught by "needed" despite its length, while "Scan QR codes." has exactly 14
            // characters and is caught by the limit. The letter quotes the trimmed purpose, the
            // heading names the key.
            findings.push_back({"purpose-vague-" + key, std::string(privacyGuideline),
                                TarvikL10n::s("rehearsal.purpose.vague.heading", {key}),
                                TarvikL10n::s("rehearsal.purpose.vague.letter", {purpose}),
                                TarvikL10n::s("rehearsal.purpose.vague.fix"), Severity::rejection});
        }
    }
    if (!binary.deadControls.empty()) {
        // The heading gives the full count but the letter names at most five: with 7 dead controls
        // it says 7 and lists the first 5. The minimum also keeps the range below within the
        // vector.
        const auto shown = std::min<std::size_t>(binary.deadControls.size(), 5);
        const std::vector<std::string> first(binary.deadControls.begin(),
                                             binary.deadControls.begin() + static_cast<std::ptrdiff_t>(shown));
        findings.push_back({"dead-controls", "Guideline 2.1 \u2014 App Completeness",
                            TarvikL10n::s("rehearsal.dead.heading", {static_cast<int>(binary.deadControls.size())}),
                            TarvikL10n::s("rehearsal.dead.letter", {tarvik::text::joined(first, ", ")}),
                            TarvikL10n::s("rehearsal.dead.fix"), Severity::rejection});
    }
}

void listingFindings(const TarvikReviewFacts& facts, std::vector<TarvikAppReviewFinding>& findings)
{
    if (!facts.listing) {
        findings.push_back(finding("listing-unchecked", TarvikL10n::s("rehearsal.notchecked"),
                                   "rehearsal.listing.unchecked", Severity::unchecked));
        return;
    }
    const auto& listing = *facts.listing;
    // The tests run from worst to mildest and at most one applies. "Coming soon" has only 11
    // characters, yet it is reported as a placeholder and not as thin as well.
    if (trimmed(listing.description).empty()) {
        findings.push_back(
            finding("description-empty", informationGuideline, "rehearsal.description.empty", Severity::rejection));
    } else if (const auto phrase = firstPhrase(tarvik::text::lowercased(listing.description), placeholderPhrases)) {
        findings.push_back(finding("description-placeholder", metadataGuideline, "rehearsal.description.placeholder",
                                   Severity::rejection, {*phrase}));
    } else if (const int n = length(listing.description); n < 60) {
        // A description of 59 characters is a risk and one of 60 passes. The count is of the
        // untrimmed text, and the letter states it.
        findings.push_back(
            finding("description-thin", metadataGuideline, "rehearsal.description.thin", Severity::risk, {n}));
    }
    // Exactly 100 characters still pass; 101 are a risk.
    if (const int n = length(listing.keywords); n > 100)
        findings.push_back(finding("keywords-long", "Guideline 2.3.7 \u2014 Performance \u2014 Accurate Metadata",
                                   "rehearsal.keywords", Severity::risk, {n}));
    // Trimmed before the test, so that notes of nothing but whitespace count as empty. A first
    // submission skips the rule whatever the text holds.
    const std::string whatsNew = tarvik::text::lowercased(trimmed(listing.whatsNew));
    if (!facts.isFirstSubmission && (whatsNew.empty() || firstPhrase(whatsNew, placeholderPhrases)))
        findings.push_back(finding("whatsnew", metadataGuideline, "rehearsal.whatsnew", Severity::rejection));
}

} // namespace

std::vector<TarvikAppReviewFinding> run(const TarvikReviewFacts& facts)
{
    std::vector<TarvikAppReviewFinding> findings;
    // Stays empty without a listing; it only fills the letters, while the verdict alone decides
    // which finding is added.
    const std::string supportAddress = facts.listing ? facts.listing->supportURL : "";
    switch (facts.supportURLReachable.kind) {
    case Kind::absent:
        findings.push_back(
            finding("support-missing", supportGuideline, "rehearsal.support.missing", Severity::rejection));
        break;
    // Only a risk, unlike a broken address. It has its own heading and letter but shares the fix
    // of the broken case.
    case Kind::unreachable:
        findings.push_back({"support-unreachable", std::string(supportGuideline),
                            TarvikL10n::s("rehearsal.support.unreachable.heading"),
                            TarvikL10n::s("rehearsal.support.unreachable.letter", {supportAddress}),
                            TarvikL10n::s("rehearsal.support.broken.fix"), Severity::risk});
        break;
    case Kind::broken:
        findings.push_back(finding("support-broken", supportGuideline, "rehearsal.support.broken", Severity::rejection,
                                   {supportAddress, facts.supportURLReachable.status}));
        break;
    default: break;
    }
    const std::string& privacyAddress = facts.privacyPolicyURL;
    // The address itself decides whether the policy is missing, and the verdict is read only when
    // there is one. A blank address therefore gives one finding, whatever the verdict says.
    if (tarvik::text::trimmingSpacesAndTabs(privacyAddress).empty()) {
        findings.push_back(
            finding("privacy-missing", privacyGuideline, "rehearsal.privacy.missing", Severity::rejection));
    } else {
        switch (facts.privacyURLReachable.kind) {
        case Kind::broken:
            findings.push_back(finding("privacy-broken", privacyGuideline, "rehearsal.privacy.broken",
                                       Severity::rejection, {privacyAddress, facts.privacyURLReachable.status}));
            break;
        case Kind::unreachable:
            findings.push_back({"privacy-unreachable", std::string(privacyGuideline),
                                TarvikL10n::s("rehearsal.privacy.unreachable.heading"),
                                TarvikL10n::s("rehearsal.privacy.unreachable.letter", {privacyAddress}),
                                TarvikL10n::s("rehearsal.privacy.broken.fix"), Severity::risk});
            break;
        // The page's content matters for the privacy policy only; the support switch above lets
        // this kind pass through its default.
        case Kind::wrongContent:
            findings.push_back(finding("privacy-notapolicy", privacyGuideline, "rehearsal.privacy.notapolicy",
                                       Severity::rejection, {privacyAddress}));
            break;
        default: break;
        }
    }
    if (facts.screenshotCount == 0)
        findings.push_back(finding("screenshots-none", "Guideline 2.3.3 \u2014 Performance \u2014 Accurate Metadata",
                                   "rehearsal.screenshots", Severity::rejection));
    listingFindings(facts, findings);
    if (!facts.ageRatingDeclared)
        findings.push_back(finding("agerating", "Guideline 2.3 \u2014 Performance \u2014 Accurate Metadata",
                                   "rehearsal.agerating", Severity::rejection));
    binaryFindings(facts, findings);
    return findings;
}

std::string verdict(const std::vector<TarvikAppReviewFinding>& findings)
{
    // Severities rank strictly: one rejection with four risks reads as rejected with a count of 1,
    // and the risks go unmentioned. Unchecked findings are not counted, so they leave the sentence
    // as it would be without them.
    const auto count = [&](Severity severity) {
        return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                              [&](const TarvikAppReviewFinding& f) { return f.severity == severity; }));
    };
    if (const int rejections = count(Severity::rejection); rejections > 0)
        return TarvikL10n::s("rehearsal.verdict.rejected", {rejections});
    if (const int risks = count(Severity::risk); risks > 0)
        return TarvikL10n::s("rehearsal.verdict.risky", {risks});
    return TarvikL10n::s("rehearsal.verdict.clean");
}

} // namespace TarvikReviewRehearsal

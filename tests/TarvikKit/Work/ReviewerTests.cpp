/*
 * Follows a review from the text sent to the reviewer to the state of the reviewed item.
 * TarvikReviewer::brief writes the conditions out with their ids, read looks for those ids in a
 * free-text reply and makes one finding per condition, and apply copies the findings and the
 * resulting state onto the item. The shared item has two conditions that must hold and one that
 * must not, which lets the tests cover the reversed meaning of the latter. The rest covers the
 * choice of a reviewing model and the strict JSON form.
 */
#include "TarvikKit/Agent/AgentResult.hpp"
#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikKit/Work/Reviewer.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include "../KitTesting.hpp"

namespace reviewer_tests {

using Verdict = TarvikReviewFinding::Verdict;

// The default state is verifying because a review can move an item on from there; ApplyIng a
// review to an item in another state is tested by passing that state in.
TarvikWorkItem work(TarvikWorkState state = TarvikWorkState::verifying())
{
    TarvikWorkItem item;
    item.id = kit::uuid(4);
    item.asked = "Add a login screen";
    item.criteria = {{{"asked", "It does what was asked", std::nullopt, {}}, {"builds", "It builds", std::nullopt, {}}},
                     {{"leak", "A password reaches the log", std::nullopt, {}}}};
    item.state = std::move(state);
    return item;
}

TEST(Reviewer, BriefListsConditionsQuestionsAndEvidence)
{
    TarvikAgentResult result;
    result.summary = "Added the screen.";
    result.filesChanged = {"Login.cpp"};
    const std::string closing =
        "For each condition answer met, not met, or unchecked. \"Unchecked\" means nothing in the evidence speaks "
        "to it — that is a different answer from \"not met\", and the honest one when you cannot tell. Say what "
        "makes you think so, and name the evidence you relied on. Do not accept the worker's word that something "
        "passed as evidence that it did.";
    const std::string opening = "You are checking somebody else's work. Most work you see will be fine; say so when "
                                "it is. Your job is not to find fault, it is to establish whether each condition "
                                "below is actually met.";
    const std::string conditions =
        "The conditions:\n- [asked] It does what was asked\n- [builds] It builds\n- [leak] must NOT: A password "
        "reaches the log";
    // The whole text is compared, so block order, blank lines and wording are all fixed. The
    // forbidden condition is marked "must NOT", since its bare text would read like a requirement.
    EXPECT_EQ(TarvikReviewer::brief(work(), {TarvikReviewKind::intent, TarvikReviewKind::safety}, result),
              opening + "\n\nWhat was asked:\nAdd a login screen\n\n" + conditions +
                  "\n\nWhat was checked, per condition:\n- Does this do what was actually asked?\n- Does it expose "
                  "or reach anything it should not?\n\nWhat the worker says it did:\nAdded the screen.\n\nFiles "
                  "changed:\n- Login.cpp\n\nEvidence offered: none.\n\n" +
                  closing);
    // Empty parts are treated differently: without changed files their block disappears, without
    // review kinds the heading stays with nothing under it, and missing evidence was spelled out
    // as "none" above.
    result.filesChanged.clear();
    result.evidence = {"build log", "test run"};
    EXPECT_EQ(TarvikReviewer::brief(work(), {}, result),
              opening + "\n\nWhat was asked:\nAdd a login screen\n\n" + conditions +
                  "\n\nWhat was checked, per condition:\n\nWhat the worker says it did:\nAdded the screen.\n\n"
                  "Evidence offered:\n- build log\n- test run\n\n" +
                  closing);
}

TEST(Reviewer, ReadsOneFindingPerConditionFromFreeText)
{
    // The verdict is read from the line where the condition's id first appears, ignoring case.
    // Phrases of refusal or missing evidence are tried before words of success: "passes the build
    // but not met" is not met, and "no evidence, passes maybe" is unchecked. A line that decides
    // nothing is unchecked as well.
    const struct {
        const char* name;
        std::string reply;
        Verdict asked;
        std::string because;
    } cases[] = {
        {"not mentioned", "All fine.", Verdict::unchecked, "the review did not say"},
        {"bracketed", "  - [asked] met, the screen is there \t\nrest", Verdict::met,
         "- [asked] met, the screen is there"},
        {"not met before passes", "asked: passes the build but not met", Verdict::notMet,
         "asked: passes the build but not met"},
        {"unmet contains met", "asked: unmet", Verdict::met, "asked: unmet"},
        {"failed", "asked - failed", Verdict::notMet, "asked - failed"},
        {"no evidence", "ASKED: no evidence, passes maybe", Verdict::unchecked, "ASKED: no evidence, passes maybe"},
        {"capitals", "ASKED: met", Verdict::met, "ASKED: met"},
        {"nothing decisive", "asked: looks plausible", Verdict::unchecked, "asked: looks plausible"},
        {"first occurrence counts", "- [asked] It does what was asked\n\nasked: not met", Verdict::unchecked,
         "- [asked] It does what was asked"},
        {"carriage returns split lines for because", "asked: met\rbuilds: fail", Verdict::notMet, "asked: met"},
    };
    for (const auto& c : cases) {
        const TarvikReview review = TarvikReviewer::read(c.reply, work(), "reviewer", "model-b", true,
                                                         {TarvikReviewKind::intent});
        // A condition the reply leaves out still gets a finding. Findings follow the item's order,
        // required conditions first, so index 2 is the forbidden one.
        ASSERT_EQ(review.findings.size(), 3u) << c.name;
        EXPECT_EQ(review.findings[0].id, "asked");
        EXPECT_EQ(review.findings[0].verdict, c.asked) << c.name;
        EXPECT_EQ(review.findings[0].because, c.because) << c.name;
        EXPECT_EQ(review.findings[2].condition, "A password reaches the log");
        EXPECT_TRUE(review.notes.empty());
    }
    // The false argument says the reviewer's model is not independent of the worker's, and that
    // alone adds the note. The empty reply leaves the three conditions unchecked, so the work
    // stays in verifying instead of counting as failed.
    const TarvikReview same = TarvikReviewer::read("", work(), "reviewer", "model-a", false, {});
    EXPECT_EQ(same.notes,
              std::vector<std::string>{"Reviewed by the same model that did the work — it shares its blind spots."});
    EXPECT_EQ(same.workID, kit::uuid(4));
    EXPECT_EQ(same.verdict(), TarvikWorkState::verifying());
}

TEST(Reviewer, ReviewVerdictsAndApplying)
{
    // With no findings nothing has failed, yet nothing was established either, so an empty review
    // must not pass.
    const TarvikReview empty{kit::uuid(4), "reviewer", "m", true, {}, {}, {}};
    EXPECT_FALSE(empty.passed());
    EXPECT_EQ(empty.verdict(), TarvikWorkState::verifying());

    const TarvikReview good = TarvikReviewer::read("asked: met\nbuilds: pass\nleak: met", work(), "r", "m", true, {});
    EXPECT_TRUE(good.passed());
    TarvikWorkItem item = work();
    EXPECT_TRUE(TarvikReviewer::apply(good, item));
    EXPECT_EQ(item.state, TarvikWorkState::completed());
    // For a forbidden condition the flag is turned round. "leak: met" says the rule was kept, so
    // the leak itself is stored as false.
    EXPECT_EQ(item.criteria.must[0].met, true);
    EXPECT_EQ(item.criteria.mustNot[0].met, false);

    // One condition is met, one fails, and "builds ?" decides nothing, which makes the verdict
    // partial.
    const TarvikReview bad = TarvikReviewer::read("asked: met\nleak: not met\nbuilds ?", work(), "r", "m", true, {});
    EXPECT_EQ(bad.failing().size(), 1u);
    EXPECT_EQ(bad.unchecked().size(), 1u);
    EXPECT_EQ(bad.verdict(), TarvikWorkState::partial());
    TarvikWorkItem created = work(TarvikWorkState::created());
    // The item cannot go from created to partial, so apply returns false and the state stays. The
    // marks are written all the same: the failed leak rule becomes true, and the unchecked build
    // stays without a value.
    EXPECT_FALSE(TarvikReviewer::apply(bad, created));
    EXPECT_EQ(created.state, TarvikWorkState::created());
    EXPECT_EQ(created.criteria.mustNot[0].met, true);
    EXPECT_EQ(created.criteria.must[1].met, std::nullopt);
}

TEST(Reviewer, IndependentModelPrefersAnotherProvider)
{
    const TarvikModelChoice worker{"anthropic", "sonnet", std::nullopt, false};
    const TarvikModelChoice sameModel{"anthropic", "sonnet", std::nullopt, false};
    const TarvikModelChoice otherModel{"anthropic", "opus", std::nullopt, false};
    const TarvikModelChoice otherProvider{"openai", "gpt", std::nullopt, false};
    // Another provider is preferred even when another model of the same provider comes earlier in
    // the list. Without one, a different model will do, and the worker's own model is not offered
    // as a reviewer.
    EXPECT_EQ(TarvikReviewer::independentOf(worker, {sameModel, otherModel, otherProvider}), otherProvider);
    EXPECT_EQ(TarvikReviewer::independentOf(worker, {sameModel, otherModel}), otherModel);
    EXPECT_FALSE(TarvikReviewer::independentOf(worker, {sameModel}));
    EXPECT_FALSE(TarvikReviewer::independentOf(worker, {}));
    TarvikModelChoice locked = worker;
    // A locked choice yields no independent model, even with another provider available.
    locked.locked = true;
    EXPECT_FALSE(TarvikReviewer::independentOf(locked, {otherProvider}));
}

TEST(Reviewer, ReviewJsonRoundTripsAndRefusesUnknownRawValues)
{
    // The reply says nothing about builds, so the round trip carries a met, an unchecked and a
    // not-met finding. The leak finding is at index 2 because the item's order counts, not the
    // reply's.
    const TarvikReview review = TarvikReviewer::read("asked: met\nleak: fail", work(), "r", "m", false,
                                                     {TarvikReviewKind::accuracy, TarvikReviewKind::brand});
    EXPECT_EQ(kit::roundTrip(review), review);
    EXPECT_EQ(kit::write(review.findings[2]).dump(),
              R"({"id":"leak","condition":"A password reaches the log","verdict":"notMet","because":"leak: fail",)"
              R"("evidence":[]})");
    tarvik::json::Value json = kit::write(review);
    // Unknown names are refused, not skipped, and the error path points to the exact element,
    // which the next two cases rely on.
    json["kinds"][0] = "style";
    EXPECT_EQ(kit::readFailure<TarvikReview>(json.dump()).path, "kinds[0]");
    json = kit::write(review);
    json["findings"][1]["verdict"] = "met!";
    EXPECT_EQ(kit::readFailure<TarvikReview>(json.dump()).path, "findings[1].verdict");
    json = kit::write(review);
    // The notes key is required even though the list itself may be empty.
    json.erase("notes");
    EXPECT_EQ(kit::readFailure<TarvikReview>(json.dump()).kind, tarvik::json::DecodeError::Kind::keyNotFound);
}

} // namespace reviewer_tests

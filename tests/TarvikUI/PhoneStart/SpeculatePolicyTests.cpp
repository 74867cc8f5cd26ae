/*
 * Checks the policy that decides, while a transcript is still growing, when to start a request on
 * it and when to queue a longer version. The answers come from shouldArm and shouldQueueRefine;
 * didArm, queueRefine, didFinishInFlight and cancel move the state those two read. That state is
 * the text armed last, whether a request is in flight, and one waiting refinement. The tests build
 * states through these calls, then compare answers or whole policies.
 */
#include "TarvikUI/PhoneStart/SpeculatePolicy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct WordCase {
    std::string text;
    int words;
    const char* why;
};

TEST(SpeculatePolicy, CountsWordsBetweenWhiteSpaceCharacters)
{
    // A run of separators makes one gap, so the two spaces before d add no empty word and the
    // first row counts 4.
    const std::vector<WordCase> cases{
        {"a\tb\nc  d", 4, "a tab, a line break and two spaces"},
        {"", 0, "nothing"},
        {"   \n\t ", 0, "white space alone"},
        {"  leading and trailing  ", 3, "separators at the ends"},
        {"one\u2028two\u00A0three", 3, "a line separator and a no-break space separate"},
        {"one\u200Btwo", 1, "a zero-width space is no white space"},
        {"caf\u00E9 cafe\u0301", 2, "a combining accent belongs to its letter"},
        {"a \u0301b", 2, "a combining mark on a space belongs to the space"},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(TarvikSpeculatePolicy::wordCount(c.text), c.words) << c.why;
}

TEST(SpeculatePolicy, ArmsOnlyAfterLongEnoughSpeechWithEnoughNewWords)
{
    // The before function puts a new policy into the state a row needs. Rows that are refused for
    // their state use 60 seconds and at least four words, so that time and length cannot be the
    // reason.
    struct Case {
        std::function<void(TarvikSpeculatePolicy&)> before;
        std::string transcript;
        double seconds;
        bool arms;
        const char* why;
    };
    const auto nothing = [](TarvikSpeculatePolicy&) {};
    // After this neither a request nor a refinement blocks arming, which leaves the remembered
    // text as the ground for a refusal.
    const auto armedAndFinished = [](TarvikSpeculatePolicy& policy) {
        policy.didArm("  one two three four  ");
        EXPECT_EQ(policy.didFinishInFlight(), std::nullopt);
    };
    const std::vector<Case> cases{
        {nothing, "one two three four", 2.0, true, "four words after exactly 2.0 s"},
        {nothing, "one two three four", 1.9, false, "1.9 s is too soon"},
        {nothing, "one two three", 5, false, "three words are too few"},
        {[](TarvikSpeculatePolicy& policy) { policy.didArm("one two three four"); }, "a b c d e f", 60, false,
         "never while a request is in flight"},
        {[](TarvikSpeculatePolicy& policy) { policy.queueRefine("a b c"); }, "one two three four", 60, false,
         "never while a refinement waits"},
        {armedAndFinished, "one two three four", 60, false, "the words armed last"},
        {armedAndFinished, "\n one two three four ", 60, false, "the same words with white space around them"},
        {armedAndFinished, "one two three four five", 60, true, "one word more"},
        {[](TarvikSpeculatePolicy& policy) {
             // The accented letter is one code point here and a letter with a combining accent in
             // the transcript; comparing bytes would find two different texts and arm again.
             policy.didArm("caf\u00E9 au lait please");
             policy.didFinishInFlight();
         },
         "cafe\u0301 au lait please", 60, false, "canonically equal words are the same words"},
    };
    for (const Case& c : cases) {
        TarvikSpeculatePolicy policy;
        c.before(policy);
        EXPECT_EQ(policy.shouldArm(c.transcript, c.seconds), c.arms) << c.why;
    }
}

TEST(SpeculatePolicy, QueuesARefinementOnceTheTranscriptGrewByThreeWords)
{
    TarvikSpeculatePolicy fresh;
    EXPECT_TRUE(fresh.shouldQueueRefine("a b c")) << "with nothing armed, three words";
    EXPECT_FALSE(fresh.shouldQueueRefine("a b"));
    EXPECT_FALSE(fresh.shouldQueueRefine(" \n\t"));

    TarvikSpeculatePolicy armed;
    armed.didArm("one two three four");
    struct Case {
        std::string transcript;
        bool queues;
        const char* why;
    };
    // The counts decide: four words are armed, so six are one short and seven are enough, even
    // when the text starts quite differently.
    const std::vector<Case> cases{
        {"one two three four five six", false, "two more words"},
        {"one two three four five six seven", true, "three more words"},
        {"  one two three four  ", false, "the armed words themselves"},
        {"one two", false, "fewer words than armed"},
        {"other words entirely, seven of them here", true, "it need not begin with the armed text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(armed.shouldQueueRefine(c.transcript), c.queues) << c.why;
}

TEST(SpeculatePolicy, MovesBetweenItsFourStates)
{
    TarvikSpeculatePolicy policy;
    policy.didArm("  one two three four ");
    EXPECT_EQ(policy.lastArmedText, "one two three four") << "the armed text is kept trimmed";
    EXPECT_TRUE(policy.inFlight);
    EXPECT_FALSE(policy.pendingRefine);

    // There is room for one waiting refinement, and the line break at the end of the second is
    // trimmed away.
    policy.queueRefine(" one two three four five six seven ");
    policy.queueRefine("one two three four five six seven eight\n");
    EXPECT_EQ(policy.pendingRefine, "one two three four five six seven eight") << "a second refinement replaces";
    EXPECT_EQ(policy.didFinishInFlight(), "one two three four five six seven eight");
    EXPECT_FALSE(policy.inFlight);
    EXPECT_EQ(policy.lastArmedText, "one two three four") << "finishing keeps the armed text";
    EXPECT_EQ(policy.didFinishInFlight(), std::nullopt) << "the queue was handed back once";

    // A refinement queued while idle waits, and blocks arming until something moves it on.
    policy.queueRefine("a b c d e");
    EXPECT_FALSE(policy.inFlight);
    EXPECT_FALSE(policy.shouldArm("x y z w v", 60));
    // Arming goes ahead although shouldArm has just refused: didArm records what the caller did
    // and does not ask again.
    policy.didArm("a b c d e");
    EXPECT_TRUE(policy.inFlight);
    EXPECT_FALSE(policy.pendingRefine) << "arming empties the queue";

    // Text, flight and queue are all set here, so comparing with a new policy shows that cancel
    // clears each of them.
    policy.queueRefine("a b c d e f g h");
    policy.cancel();
    EXPECT_EQ(policy, TarvikSpeculatePolicy()) << "cancel forgets everything";
    EXPECT_TRUE(policy.shouldArm("a b c d e", 2)) << "so the same words may be armed again";
}

TEST(SpeculatePolicy, EqualityComparesTextsCanonically)
{
    TarvikSpeculatePolicy composed;
    composed.didArm("caf\u00E9 one two three");
    TarvikSpeculatePolicy decomposed;
    decomposed.didArm("cafe\u0301 one two three");
    EXPECT_EQ(composed, decomposed);
    // The armed texts and the flight still agree, so the waiting refinement alone makes the two
    // unequal.
    decomposed.queueRefine("more words here now");
    EXPECT_NE(composed, decomposed);
}

} // namespace

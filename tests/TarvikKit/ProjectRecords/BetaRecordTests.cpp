/*
 * Checks how tester, feedback, distribution and account records turn into JSON and back, and how
 * they compare and hash. Records built in memory go through the kit helpers and must come back
 * equal, while hand-written JSON covers input that the writer would not produce, such as nulls,
 * unknown members and lower-case ids. Broken input is judged by the kind of the decode error and
 * the path to the member at fault. The tests share two constant id strings and no changing state,
 * so they can run in any order.
 */
#include "TarvikKit/ProjectRecords/AppleAccount.hpp"
#include "TarvikKit/ProjectRecords/Distribution.hpp"
#include "TarvikKit/ProjectRecords/Tester.hpp"

#include "TarvikKit/EnumCases.hpp"

#include "../KitTesting.hpp"

#include <unordered_set>

namespace betaRecordTests {

using DecodeKind = tarvik::json::DecodeError::Kind;

// The inner quotes belong to the string, so it can be spliced into JSON text as a complete string
// value.
const std::string id1 = R"("00000000-0000-4000-8000-000000000001")";
const std::string id2 = R"("00000000-0000-4000-8000-000000000002")";

TEST(BetaRecordCoding, RecordsLeaveAbsentFieldsOutAndReadBackEqual)
{
    // Both optional fields are empty here, so the text below holds four members and no nulls.
    const TarvikBetaTester bare{
        kit::uuid(1), kit::uuid(2), "a@example.com", std::nullopt, TarvikBetaTesterState::invited, std::nullopt};
    // The comparison is on the exact text, so it also fixes the member order: id, projectID,
    // email, state.
    EXPECT_EQ(
        tarvik::json::dump(kit::write(bare)),
        R"({"id":"00000000-0000-4000-8000-000000000001","projectID":"00000000-0000-4000-8000-000000000002","email":"a@example.com","state":"invited"})");
    EXPECT_EQ(kit::roundTrip(bare), bare);
    const TarvikBetaTester full{
        kit::uuid(1), kit::uuid(2), "a@example.com", "00008110-001A", TarvikBetaTesterState::opened, kit::uuid(7)};
    // The four members of the bare tester plus deviceUDID and lastBuildID make six.
    EXPECT_EQ(kit::write(full).size(), 6u);
    EXPECT_EQ(kit::roundTrip(full), full);

    // Seven fields with an empty screenshotURL give six written members.
    const TarvikTesterFeedback note{kit::uuid(3), kit::uuid(2), kit::uuid(1), "Crashes",
                                    std::nullopt, "iPhone 16",  {12.25}};
    EXPECT_EQ(kit::write(note).size(), 6u);
    // A date is written as a plain number, not as text. 12.25 has an exact binary form, so
    // comparing with == is sound.
    EXPECT_EQ(kit::write(note)["createdAt"], 12.25);
    EXPECT_EQ(kit::roundTrip(note), note);
    TarvikTesterFeedback withShot = note;
    withShot.screenshotURL = "https://example.com/shot.png";
    EXPECT_EQ(kit::roundTrip(withShot), withShot);

    // The last of the five fields, expiresAt, is empty, which leaves four members.
    const TarvikDistribution link{kit::uuid(4), kit::uuid(5), TarvikDistributionChannel::testFlight,
                                  "https://example.com/b", std::nullopt};
    EXPECT_EQ(kit::write(link).size(), 4u);
    EXPECT_EQ(kit::roundTrip(link), link);
    // An expiry long past reads, writes and compares like any other.
    TarvikDistribution expired = link;
    // A negative, fractional value lies before the zero date, so both its sign and its half must
    // survive the trip.
    expired.expiresAt = tarvik::Date{-86400.5};
    EXPECT_EQ(kit::roundTrip(expired), expired);
    EXPECT_NE(expired, link);

    // The bundle ids are deliberately out of alphabetical order: a reader or writer that sorted
    // them would break the equality.
    const TarvikAppleAccount account{kit::uuid(6), kit::uuid(7), "issuer", "KEY", "TEAM", {"b.one", "a.two"}};
    EXPECT_EQ(kit::roundTrip(account), account);
    // Empty strings and an empty list are values in their own right and must not be confused with
    // absent members.
    const TarvikAppleAccount empty{kit::uuid(6), kit::uuid(7), "", "", "", {}};
    EXPECT_EQ(kit::roundTrip(empty), empty);
}

TEST(BetaRecordCoding, NullOptionalsAndLowerCaseIdsRead)
{
    // Null counts as absent for an optional member, the unknown member "x" is skipped, and an
    // empty email is accepted as it stands.
    const TarvikBetaTester tester = kit::read<TarvikBetaTester>(
        R"({"id":"00000000-0000-4000-8000-00000000000b","projectID":)" + id2 +
        R"(,"email":"","state":"installed","lastBuildID":null,"deviceUDID":null,"x":1})");
    // Ids are held by value and printed in upper case, so the final b in the input comes out as B.
    EXPECT_EQ(tester.id.string(), "00000000-0000-4000-8000-00000000000B");
    EXPECT_FALSE(tester.lastBuildID);
    EXPECT_FALSE(tester.deviceUDID);

    const TarvikTesterFeedback note = kit::read<TarvikTesterFeedback>(
        R"({"id":)" + id1 + R"(,"projectID":)" + id1 + R"(,"testerID":)" + id2 +
        R"(,"text":"t","deviceInfo":"d","createdAt":0,"screenshotURL":null})");
    // Zero is the start of 2001 in UTC, not the 1970 epoch.
    EXPECT_EQ(tarvik::iso8601(note.createdAt), "2001-01-01T00:00:00Z");
    EXPECT_FALSE(note.screenshotURL);

    const TarvikDistribution link = kit::read<TarvikDistribution>(
        R"({"id":)" + id1 + R"(,"buildID":)" + id2 +
        R"(,"channel":"adhocOTA","url":"https://x.example/","expiresAt":null})");
    EXPECT_EQ(link.channel, TarvikDistributionChannel::adhocOTA);
    EXPECT_FALSE(link.expiresAt);
}

TEST(BetaRecordCoding, ABadOrMissingMemberFailsTheWholeRecord)
{
    // This string and the three after it are unfinished objects: valid leading members, a trailing
    // comma and no closing brace. A case appends the remaining members and the brace, so the
    // single fault lies in the appended part.
    const std::string tester = R"({"id":)" + id1 + R"(,"projectID":)" + id2 + R"(,"email":"a",)";
    const std::string note = R"({"id":)" + id1 + R"(,"projectID":)" + id1 + R"(,"testerID":)" + id2 + R"(,"text":"t",)";
    const std::string distribution = R"({"id":)" + id1 + R"(,"buildID":)" + id2 + ",";
    const std::string account = R"({"id":)" + id1 + R"(,"ownerID":)" + id2 + R"(,"issuerID":"i","keyID":"k",)";

    // The cases read different record types, so each read is wrapped in a std::function that
    // returns the common error type. The lambdas capture the prefix strings by reference and run
    // only in the loop below, so those strings must stay alive until then.
    const struct {
        std::function<tarvik::json::DecodeError()> read;
        // Text of the right JSON type with an unusable value is dataCorrupted, a wrong JSON type
        // is typeMismatch, and an absent required member is keyNotFound.
        DecodeKind kind;
        // List positions count from zero: in ["a",1] the number is at bundleIDs[1].
        const char* path;
    } cases[] = {
        {[&] { return kit::readFailure<TarvikBetaTester>(tester + R"("state":"Invited"})"); },
         DecodeKind::dataCorrupted, "state"},
        {[&] { return kit::readFailure<TarvikBetaTester>(tester + R"("state":"opened","lastBuildID":"nope"})"); },
         DecodeKind::dataCorrupted, "lastBuildID"},
        {[&] { return kit::readFailure<TarvikTesterFeedback>(note + R"("deviceInfo":"d"})"); }, DecodeKind::keyNotFound,
         "createdAt"},
        {[&] { return kit::readFailure<TarvikTesterFeedback>(note + R"("deviceInfo":"d","createdAt":"2001-01-01"})"); },
         DecodeKind::typeMismatch, "createdAt"},
        {[&] {
             // "::" is a string, so the type fits and the failure comes from parsing it as a URL.
             // An optional member may be absent or null, but not malformed.
             return kit::readFailure<TarvikTesterFeedback>(note +
                                                           R"("deviceInfo":"d","createdAt":1,"screenshotURL":"::"})");
         },
         DecodeKind::dataCorrupted, "screenshotURL"},
        {[&] {
             // The channel is named adhocOTA; a mere beginning of a name does not match.
             return kit::readFailure<TarvikDistribution>(distribution +
                                                         R"("channel":"adhoc","url":"https://x.example"})");
         },
         DecodeKind::dataCorrupted, "channel"},
        {[&] {
             // This differs from liveLink only in its first letter, which shows that the match is
             // case-sensitive.
             return kit::readFailure<TarvikDistribution>(distribution +
                                                         R"("channel":"LiveLink","url":"https://x.example"})");
         },
         DecodeKind::dataCorrupted, "channel"},
        {[&] { return kit::readFailure<TarvikDistribution>(distribution + R"("channel":"appStore"})"); },
         DecodeKind::keyNotFound, "url"},
        {[&] { return kit::readFailure<TarvikAppleAccount>(account + R"("teamID":"t"})"); }, DecodeKind::keyNotFound,
         "bundleIDs"},
        {[&] { return kit::readFailure<TarvikAppleAccount>(account + R"("teamID":7,"bundleIDs":[]})"); },
         DecodeKind::typeMismatch, "teamID"},
        {[&] { return kit::readFailure<TarvikAppleAccount>(account + R"("teamID":"t","bundleIDs":["a",1]})"); },
         DecodeKind::typeMismatch, "bundleIDs[1]"},
    };
    for (const auto& [read, kind, path] : cases) {
        const auto error = read();
        EXPECT_EQ(error.kind, kind) << path;
        EXPECT_EQ(error.path, path) << path;
    }
}

TEST(BetaRecordCoding, EqualityAndHashingCoverEveryFieldAndTheCasesKeepTheirOrder)
{
    const TarvikBetaTester opened{kit::uuid(1), kit::uuid(2), "a", std::nullopt, TarvikBetaTesterState::opened,
                                  std::nullopt};
    TarvikBetaTester invited = opened;
    invited.state = TarvikBetaTesterState::invited;
    EXPECT_NE(opened, invited);
    // Inserting opened twice must give one entry, which needs hash and equality to agree. The
    // outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::unordered_set<TarvikBetaTester>{opened, invited, opened}.size()), 2u);

    const TarvikAppleAccount a{kit::uuid(1), kit::uuid(2), "i", "k", "t", {"x", "y"}};
    TarvikAppleAccount reordered = a;
    // The same ids in another order make a different account, so the list is compared as a
    // sequence and not as a set.
    reordered.bundleIDs = {"y", "x"};
    EXPECT_NE(a, reordered);
    EXPECT_EQ((std::unordered_set<TarvikAppleAccount>{a, reordered, a}.size()), 2u);

    // The arrays are compared position by position, so moving an enumerator fails here even if its
    // name stays the same.
    EXPECT_EQ(
        tarvik::allCases<TarvikBetaTesterState>(),
        (std::array{TarvikBetaTesterState::invited, TarvikBetaTesterState::installed, TarvikBetaTesterState::opened}));
    EXPECT_EQ(tarvik::allCases<TarvikDistributionChannel>(),
              (std::array{TarvikDistributionChannel::liveLink, TarvikDistributionChannel::adhocOTA,
                          TarvikDistributionChannel::testFlight, TarvikDistributionChannel::appStore}));
}

} // namespace betaRecordTests

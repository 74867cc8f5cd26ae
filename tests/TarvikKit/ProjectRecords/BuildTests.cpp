/*
 * Checks the JSON form of builds and their states, the errors given for malformed input, and the
 * equality, hashing and enum texts of these types. A state is written as an object whose single
 * key names the state and whose value holds its payload, so most cases pair a value with that text
 * or a broken text with its expected error. The same states are then placed inside whole builds to
 * show that their data and errors pass through the outer record. The tests share a constant
 * diagnostic and a builder function, neither of which keeps changing state.
 */
#include "TarvikKit/ProjectRecords/Build.hpp"

#include "TarvikKit/EnumCases.hpp"

#include "../KitTesting.hpp"

#include <cmath>

#include <unordered_set>

namespace buildRecordTests {

using DecodeKind = tarvik::json::DecodeError::Kind;

// The last two fields are empty, so its JSON holds just severity and message.
const TarvikBuildDiagnostic signingError{
    TarvikBuildDiagnostic::Severity::error,
    "Code sign error: provisioning profile doesn't match any installed certificates", std::nullopt, std::nullopt};

// Builds made here differ only in their state. The URLs and the duration are not set, so a test
// that needs them fills them in on its own copy.
TarvikBuild sampleBuild(TarvikBuildState state)
{
    return TarvikBuild{kit::uuid(1), kit::uuid(2), kit::uuid(3), TarvikBuildTarget::appStore, std::move(state)};
}

TEST(BuildRecords, EveryStateWritesItsOneMemberFormAndReadsBack)
{
    // States without a payload still carry an empty object, and a failure without diagnostics
    // still writes its empty list.
    const struct {
        TarvikBuildState state;
        const char* json;
    } cases[] = {
        {TarvikBuildState::queued(), R"({"queued":{}})"},
        {TarvikBuildState::running("Linking", 0.6), R"({"running":{"stage":"Linking","progress":0.6}})"},
        {TarvikBuildState::succeeded(), R"({"succeeded":{}})"},
        {TarvikBuildState::failed({signingError}),
         R"({"failed":{"diagnostics":[{"severity":"error","message":"Code sign error: provisioning profile doesn't match any installed certificates"}]}})"},
        {TarvikBuildState::failed({}), R"({"failed":{"diagnostics":[]}})"},
    };
    for (const auto& [state, json] : cases) {
        // The table text serves as expected output here and as input on the next line. For 0.6,
        // which has no exact binary form, the writer must choose the short text and the reader
        // must get the same double back from it.
        EXPECT_EQ(tarvik::json::dump(kit::write(state)), json);
        EXPECT_EQ(kit::read<TarvikBuildState>(json), state) << json;
    }
}

TEST(BuildRecords, AStateIsReadFromExactlyOneKnownMemberHoldingAnObject)
{
    // Only known state names are counted, so "note" beside "queued" does no harm.
    EXPECT_EQ(kit::read<TarvikBuildState>(R"({"queued":{},"note":1})"), TarvikBuildState::queued());
    // Members that the payload does not need are ignored as well.
    EXPECT_EQ(kit::read<TarvikBuildState>(R"({"succeeded":{"ignored":[1,2]}})"), TarvikBuildState::succeeded());

    // The number of known keys here is none, two and none; an unknown name alone is treated like
    // an empty object.
    for (const char* json : {R"({})", R"({"queued":{},"failed":{"diagnostics":[]}})", R"({"note":{}})"}) {
        const auto error = kit::readFailure<TarvikBuildState>(json);
        EXPECT_EQ(error.kind, DecodeKind::typeMismatch) << json;
        EXPECT_EQ(error.detail, "Invalid number of keys found, expected one.") << json;
    }

    const struct {
        const char* json;
        DecodeKind kind;
        // The path starts at the state key and goes inward, as in failed.diagnostics[0].severity.
        // It is empty when the value as a whole has the wrong type, as with the array.
        const char* path;
    } broken[] = {
        {R"({"queued":null})", DecodeKind::valueNotFound, "queued"},
        {R"({"queued":true})", DecodeKind::typeMismatch, "queued"},
        {R"({"running":{"stage":"Compiling"}})", DecodeKind::keyNotFound, "running.progress"},
        {R"({"running":{"stage":"Compiling","progress":"half"}})", DecodeKind::typeMismatch, "running.progress"},
        {R"({"failed":{}})", DecodeKind::keyNotFound, "failed.diagnostics"},
        {R"({"failed":{"diagnostics":[{"severity":"fatal","message":"x"}]}})", DecodeKind::dataCorrupted,
         "failed.diagnostics[0].severity"},
        {R"(["queued"])", DecodeKind::typeMismatch, ""},
    };
    for (const auto& [json, kind, path] : broken) {
        const auto error = kit::readFailure<TarvikBuildState>(json);
        EXPECT_EQ(error.kind, kind) << json;
        EXPECT_EQ(error.path, path) << json;
        // A wrong key count is also reported as typeMismatch, so the kind alone cannot tell the
        // two apart. {"queued":true} must pass the count and fail later, on its value.
        EXPECT_NE(error.detail, "Invalid number of keys found, expected one.") << json;
    }
}

TEST(BuildRecords, OnlyTheTwoEndStatesAreTerminal)
{
    EXPECT_FALSE(TarvikBuildState::queued().isTerminal());
    // Full progress does not end a build: the kind of state decides, not the number.
    EXPECT_FALSE(TarvikBuildState::running("Signing", 1).isTerminal());
    EXPECT_TRUE(TarvikBuildState::succeeded().isTerminal());
    // A failure is terminal even with no diagnostics to show.
    EXPECT_TRUE(TarvikBuildState::failed({}).isTerminal());
}

TEST(BuildRecords, ABuildLeavesAbsentFieldsOutAndReadsBackWhole)
{
    const TarvikBuild bare = sampleBuild(TarvikBuildState::queued());
    const auto written = kit::write(bare);
    // The five members are id, projectID, versionID, target and state; the two URLs and the
    // duration are left out.
    EXPECT_EQ(written.size(), 5u);
    EXPECT_EQ(written["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(written["target"], "appStore");
    EXPECT_EQ(kit::roundTrip(bare), bare);

    // One diagnostic lacks a location and the other has one, so both shapes go through the same
    // list.
    TarvikBuild full = sampleBuild(
        TarvikBuildState::failed({signingError, TarvikBuildDiagnostic{TarvikBuildDiagnostic::Severity::warning,
                                                                      "unused", "Sources/App.swift", 12}}));
    full.artifactURL = "https://preview.example/artifacts/1";
    full.logsURL = "https://preview.example/logs/1";
    full.durationMS = 5000;
    // The five members of a bare build plus artifactURL, logsURL and durationMS make eight.
    EXPECT_EQ(kit::write(full).size(), 8u);
    EXPECT_EQ(kit::roundTrip(full), full);

    // Here artifactURL and durationMS are null while logsURL is not there at all, and both forms
    // are accepted. The line breaks inside the raw string are ordinary JSON whitespace.
    const TarvikBuild read = kit::read<TarvikBuild>(R"({"id":"00000000-0000-4000-8000-00000000000a",
        "projectID":"00000000-0000-4000-8000-000000000002","versionID":"00000000-0000-4000-8000-000000000003",
        "target":"staticWeb","state":{"succeeded":{}},"artifactURL":null,"durationMS":null,"extra":true})");
    EXPECT_EQ(read.id.string(), "00000000-0000-4000-8000-00000000000A");
    EXPECT_EQ(read.target, TarvikBuildTarget::staticWeb);
    EXPECT_FALSE(read.artifactURL);
    EXPECT_FALSE(read.durationMS);
}

TEST(BuildRecords, ABadMemberFailsTheWholeBuild)
{
    // Supplies the required members except target, then appends the given text, which may hold
    // several members separated by commas. With "note":1 the result is well-formed JSON that
    // simply has no target.
    auto withMember = [](const std::string& member) {
        return R"({"id":"00000000-0000-4000-8000-000000000001","projectID":"00000000-0000-4000-8000-000000000002",
            "versionID":"00000000-0000-4000-8000-000000000003","state":{"queued":{}},)" +
               member + "}";
    };
    // 1.5 is a number but not a whole one, so it is dataCorrupted, while "5" is a string and so a
    // typeMismatch. For the required target, null gives valueNotFound and absence gives
    // keyNotFound.
    const struct {
        std::string member;
        DecodeKind kind;
        const char* path;
    } cases[] = {
        {R"("target":"AppStore")", DecodeKind::dataCorrupted, "target"},
        {R"("target":"app_store")", DecodeKind::dataCorrupted, "target"},
        {R"("target":"simulator","logsURL":"not a link")", DecodeKind::dataCorrupted, "logsURL"},
        {R"("target":"simulator","durationMS":1.5)", DecodeKind::dataCorrupted, "durationMS"},
        {R"("target":"simulator","durationMS":"5")", DecodeKind::typeMismatch, "durationMS"},
        {R"("target":null)", DecodeKind::valueNotFound, "target"},
        {R"("note":1)", DecodeKind::keyNotFound, "target"},
    };
    for (const auto& [member, kind, path] : cases) {
        const auto error = kit::readFailure<TarvikBuild>(withMember(member));
        EXPECT_EQ(error.kind, kind) << member;
        EXPECT_EQ(error.path, path) << member;
    }
    // The same surrounding text reads well with a good target, so the failures above come from the
    // appended member.
    EXPECT_EQ(kit::read<TarvikBuild>(withMember(R"("target":"appStore")")).target, TarvikBuildTarget::appStore);
}

TEST(BuildRecords, AProgressJsonCannotHoldIsNotWritten)
{
    // JSON has no notation for NaN or infinity, so writing throws instead of producing text that
    // could not be read back.
    EXPECT_THROW((void)kit::write(TarvikBuildState::running("Compiling", std::nan(""))), TarvikBuildStateEncodingError);
    // The error keeps its type when the state is written as part of a build.
    EXPECT_THROW((void)kit::write(sampleBuild(TarvikBuildState::running("Compiling", INFINITY))),
                 TarvikBuildStateEncodingError);
}

TEST(BuildRecords, EqualityAndHashingCoverEveryField)
{
    const TarvikBuild queued = sampleBuild(TarvikBuildState::queued());
    TarvikBuild succeeded = queued;
    succeeded.state = TarvikBuildState::succeeded();
    EXPECT_NE(queued, succeeded);
    // Progress takes part in equality, so two running states at the same stage can still differ.
    EXPECT_NE(TarvikBuildState::running("Linking", 0.6), TarvikBuildState::running("Linking", 0.8));
    // 0.0 and -0.0 compare equal although their bits differ, so they must hash alike; hashing the
    // raw bits would break lookups in unordered containers.
    EXPECT_EQ(std::hash<TarvikBuildState>{}(TarvikBuildState::running("Linking", 0.0)),
              std::hash<TarvikBuildState>{}(TarvikBuildState::running("Linking", -0.0)));

    // Three insertions leave two entries because the second queued equals the first.
    const std::unordered_set<TarvikBuild> builds{queued, succeeded, queued};
    EXPECT_EQ(builds.size(), 2u);
}

TEST(BuildRecords, TargetsAndSeveritiesMatchTheirTextsExactly)
{
    const auto targets = tarvik::allCases<TarvikBuildTarget>();
    std::vector<std::string_view> texts;
    for (TarvikBuildTarget target : targets)
        texts.push_back(tarvik::rawName(target));
    // Fixes both the spelling and the order of the targets. These texts are what stored JSON
    // contains, so renaming one would make existing records unreadable.
    EXPECT_EQ(texts, (std::vector<std::string_view>{"simulator", "adhoc", "appStore", "androidAAB", "staticWeb"}));
    // A text that differs only in case gives an empty result, not the nearest match.
    EXPECT_FALSE(tarvik::enumFromRawName<TarvikBuildTarget>("Simulator"));
    EXPECT_EQ(tarvik::enumFromRawName<TarvikBuildDiagnostic::Severity>("note"), TarvikBuildDiagnostic::Severity::note);
    EXPECT_FALSE(tarvik::enumFromRawName<TarvikBuildDiagnostic::Severity>("Error"));
}

} // namespace buildRecordTests

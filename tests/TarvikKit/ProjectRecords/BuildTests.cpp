#include "TarvikKit/ProjectRecords/Build.hpp"

#include "TarvikKit/EnumCases.hpp"

#include "../KitTesting.hpp"

#include <cmath>

#include <unordered_set>

namespace buildRecordTests {

using TarvikKit::Build;
using TarvikKit::BuildState;
using TarvikKit::BuildTarget;
using TarvikKit::Diagnostic;
using DecodeKind = tarvik::json::DecodeError::Kind;

const Diagnostic signingError{Diagnostic::Severity::error,
                              "Code sign error: provisioning profile doesn't match any installed certificates",
                              std::nullopt, std::nullopt};

Build sampleBuild(BuildState state)
{
    return Build{kit::uuid(1), kit::uuid(2), kit::uuid(3), BuildTarget::appStore, std::move(state)};
}

TEST(BuildRecords, EveryStateWritesItsOneMemberFormAndReadsBack)
{
    const struct {
        BuildState state;
        const char* json;
    } cases[] = {
        {BuildState::queued(), R"({"queued":{}})"},
        {BuildState::running("Linking", 0.6), R"({"running":{"stage":"Linking","progress":0.6}})"},
        {BuildState::succeeded(), R"({"succeeded":{}})"},
        {BuildState::failed({signingError}),
         R"({"failed":{"diagnostics":[{"severity":"error","message":"Code sign error: provisioning profile doesn't match any installed certificates"}]}})"},
        {BuildState::failed({}), R"({"failed":{"diagnostics":[]}})"},
    };
    for (const auto& [state, json] : cases) {
        EXPECT_EQ(tarvik::json::dump(kit::write(state)), json);
        EXPECT_EQ(kit::read<BuildState>(json), state) << json;
    }
}

TEST(BuildRecords, AStateIsReadFromExactlyOneKnownMemberHoldingAnObject)
{
    EXPECT_EQ(kit::read<BuildState>(R"({"queued":{},"note":1})"), BuildState::queued());
    EXPECT_EQ(kit::read<BuildState>(R"({"succeeded":{"ignored":[1,2]}})"), BuildState::succeeded());

    for (const char* json : {R"({})", R"({"queued":{},"failed":{"diagnostics":[]}})", R"({"note":{}})"}) {
        const auto error = kit::readFailure<BuildState>(json);
        EXPECT_EQ(error.kind, DecodeKind::typeMismatch) << json;
        EXPECT_EQ(error.detail, "Invalid number of keys found, expected one.") << json;
    }

    const struct {
        const char* json;
        DecodeKind kind;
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
        const auto error = kit::readFailure<BuildState>(json);
        EXPECT_EQ(error.kind, kind) << json;
        EXPECT_EQ(error.path, path) << json;
        EXPECT_NE(error.detail, "Invalid number of keys found, expected one.") << json;
    }
}

TEST(BuildRecords, OnlyTheTwoEndStatesAreTerminal)
{
    EXPECT_FALSE(BuildState::queued().isTerminal());
    EXPECT_FALSE(BuildState::running("Signing", 1).isTerminal());
    EXPECT_TRUE(BuildState::succeeded().isTerminal());
    EXPECT_TRUE(BuildState::failed({}).isTerminal());
}

TEST(BuildRecords, ABuildLeavesAbsentFieldsOutAndReadsBackWhole)
{
    const Build bare = sampleBuild(BuildState::queued());
    const auto written = kit::write(bare);
    EXPECT_EQ(written.size(), 5u);
    EXPECT_EQ(written["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(written["target"], "appStore");
    EXPECT_EQ(kit::roundTrip(bare), bare);

    Build full = sampleBuild(BuildState::failed(
        {signingError, Diagnostic{Diagnostic::Severity::warning, "unused", "Sources/App.swift", 12}}));
    full.artifactURL = "https://preview.example/artifacts/1";
    full.logsURL = "https://preview.example/logs/1";
    full.durationMS = 5000;
    EXPECT_EQ(kit::write(full).size(), 8u);
    EXPECT_EQ(kit::roundTrip(full), full);

    const Build read = kit::read<Build>(R"({"id":"00000000-0000-4000-8000-00000000000a",
        "projectID":"00000000-0000-4000-8000-000000000002","versionID":"00000000-0000-4000-8000-000000000003",
        "target":"staticWeb","state":{"succeeded":{}},"artifactURL":null,"durationMS":null,"extra":true})");
    EXPECT_EQ(read.id.string(), "00000000-0000-4000-8000-00000000000A");
    EXPECT_EQ(read.target, BuildTarget::staticWeb);
    EXPECT_FALSE(read.artifactURL);
    EXPECT_FALSE(read.durationMS);
}

TEST(BuildRecords, ABadMemberFailsTheWholeBuild)
{
    auto withMember = [](const std::string& member) {
        return R"({"id":"00000000-0000-4000-8000-000000000001","projectID":"00000000-0000-4000-8000-000000000002",
            "versionID":"00000000-0000-4000-8000-000000000003","state":{"queued":{}},)" +
               member + "}";
    };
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
        const auto error = kit::readFailure<Build>(withMember(member));
        EXPECT_EQ(error.kind, kind) << member;
        EXPECT_EQ(error.path, path) << member;
    }
    EXPECT_EQ(kit::read<Build>(withMember(R"("target":"appStore")")).target, BuildTarget::appStore);
}

TEST(BuildRecords, AProgressJsonCannotHoldIsNotWritten)
{
    EXPECT_THROW((void)kit::write(BuildState::running("Compiling", std::nan(""))), TarvikKit::BuildStateEncodingError);
    EXPECT_THROW((void)kit::write(sampleBuild(BuildState::running("Compiling", INFINITY))),
                 TarvikKit::BuildStateEncodingError);
}

TEST(BuildRecords, EqualityAndHashingCoverEveryField)
{
    const Build queued = sampleBuild(BuildState::queued());
    Build succeeded = queued;
    succeeded.state = BuildState::succeeded();
    EXPECT_NE(queued, succeeded);
    EXPECT_NE(BuildState::running("Linking", 0.6), BuildState::running("Linking", 0.8));
    EXPECT_EQ(std::hash<BuildState>{}(BuildState::running("Linking", 0.0)),
              std::hash<BuildState>{}(BuildState::running("Linking", -0.0)));

    const std::unordered_set<Build> builds{queued, succeeded, queued};
    EXPECT_EQ(builds.size(), 2u);
}

TEST(BuildRecords, TargetsAndSeveritiesMatchTheirTextsExactly)
{
    const auto targets = tarvik::allCases<BuildTarget>();
    std::vector<std::string_view> texts;
    for (BuildTarget target : targets)
        texts.push_back(tarvik::rawName(target));
    EXPECT_EQ(texts, (std::vector<std::string_view>{"simulator", "adhoc", "appStore", "androidAAB", "staticWeb"}));
    EXPECT_FALSE(tarvik::enumFromRawName<BuildTarget>("Simulator"));
    EXPECT_EQ(tarvik::enumFromRawName<Diagnostic::Severity>("note"), Diagnostic::Severity::note);
    EXPECT_FALSE(tarvik::enumFromRawName<Diagnostic::Severity>("Error"));
}

} // namespace buildRecordTests

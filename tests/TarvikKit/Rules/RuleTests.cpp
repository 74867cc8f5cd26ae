#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/ExecutionKind.hpp"
#include "TarvikKit/Kernel/AgentState.hpp"
#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikKit/Rules/RuleScope.hpp"
#include "TarvikKit/Team/Glob.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include "../KitTesting.hpp"

#include <functional>

namespace {

TEST(Glob, Matching)
{
    struct Case {
        const char* path;
        const char* pattern;
        bool matches;
    };
    const std::vector<Case> cases{
        {"", "", true},
        {"", "*", true},
        {"", "**", true},
        {"", "***", true},
        {"", "?", false},
        {"", "a", false},
        {"a", "", false},
        {"abc", "a?c", true},
        {"a/c", "a?c", false},
        {"abc", "a*", true},
        {"a/bc", "a*", false},
        {"a/bc", "a**", true},
        {"a/b", "a/*", true},
        {"a/b/c", "a/*", false},
        {"a/b/c", "a/**", true},
        {"a/b/c", "*/c", false},
        {"app/config/keys.json", "**/keys.json", true},
        {"keys.json", "**/keys.json", false},
        {"secrets/x/y", "secrets/**", true},
        {"secrets", "secrets/**", false},
        {"docs/x.md", "**.md", true},
        {"abc", "***", true},
        {"a/b", "***", false},
        {"ABC", "abc", false},
        {"a*b", "a*b", true},
        {"aXb", "a*b", true},
        {"src/a/c.ts", "src/**/*.ts", true},
        {"src/a/b/c.ts", "src/**/*.ts", false},
        {"src/c.ts", "src/**/*.ts", false},
        {"keys/k.pem", "**/*.pem", true},
        {"caf\u00E9", "cafe\u0301", true},
        {"e\u0301x", "?x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TarvikGlob::matches(c.path, c.pattern), c.matches) << c.path << " ~ " << c.pattern;

    EXPECT_FALSE(TarvikGlob::matchesAnyOf("a/b", {}));
    EXPECT_TRUE(TarvikGlob::matchesAnyOf("a/b", {"*.txt", "**"}));
}

TarvikRule scoped(TarvikRuleScope scope)
{
    return {"r", 1, "Rule", "Do it.", std::move(scope), TarvikRuleOrigin::project, TarvikEnforcement::hard, "team"};
}

TEST(Rule, FileScopes)
{
    const std::vector<std::tuple<const char*, std::set<std::string>, bool>> cases{
        {"*.md", {}, true},
        {"*.md", {"intro.md"}, true},
        {"*.md", {"docs/guide/intro.md"}, true},
        {"docs/*.md", {"docs/intro.md"}, true},
        {"docs/*.md", {"docs/guide/intro.md"}, false},
        {"docs/**.md", {"docs/guide/intro.md", "docs/intro.md"}, true},
        {"*.MD", {"intro.md"}, false},
        {"*.md", {"src/a.swift", "notes/b.md"}, true},
        {"guide", {"docs/guide/"}, true},
    };
    for (const auto& [pattern, paths, applies] : cases)
        EXPECT_EQ(scoped(TarvikRuleScope::files(pattern)).applies(paths, nullptr, std::nullopt), applies) << pattern;
}

TEST(Rule, AgentTaskAndEverywhereScopes)
{
    TarvikAgentDefinition reviewer;
    reviewer.role = "reviewer";
    TarvikAgentDefinition capable;
    capable.role = "writer";
    capable.capabilities = {"REVIEWER"};
    const TarvikRule agents = scoped(TarvikRuleScope::agents({"Reviewer"}));
    EXPECT_TRUE(agents.applies({}, &reviewer, std::nullopt));
    EXPECT_TRUE(agents.applies({}, &capable, std::nullopt));
    EXPECT_FALSE(agents.applies({}, nullptr, std::nullopt));
    EXPECT_FALSE(scoped(TarvikRuleScope::agents({})).applies({}, &reviewer, std::nullopt));

    const TarvikRule task = scoped(TarvikRuleScope::task(kit::uuid(4)));
    EXPECT_TRUE(task.applies({}, nullptr, kit::uuid(4)));
    EXPECT_FALSE(task.applies({}, nullptr, kit::uuid(5)));
    EXPECT_FALSE(task.applies({}, nullptr, std::nullopt));
    EXPECT_TRUE(scoped(TarvikRuleScope::everywhere()).applies({"x"}, nullptr, std::nullopt));
}

TEST(Rule, JsonFormAndStrictReading)
{
    EXPECT_EQ(tarvik::json::dump(kit::write(scoped(TarvikRuleScope::files("*.md")))),
              R"({"id":"r","version":1,"name":"Rule","text":"Do it.","scope":{"files":{"_0":"*.md"}},"origin":1,)"
              R"("enforcement":"hard","source":"team"})");
    for (const auto& scope : {TarvikRuleScope::everywhere(), TarvikRuleScope::agents({"qa", "security"}),
                              TarvikRuleScope::task(kit::uuid(3))})
        EXPECT_EQ(kit::roundTrip(scoped(scope)), scoped(scope));

    const auto withScope = [](const char* scope, const char* origin = "1", const char* enforcement = "\"soft\"") {
        return std::string(R"({"id":"r","version":1,"name":"n","text":"t","source":"s","scope":)") + scope +
               R"(,"origin":)" + origin + R"(,"enforcement":)" + enforcement + "}";
    };
    EXPECT_EQ(kit::read<TarvikRule>(withScope(R"({"everywhere":{},"note":1})")).scope, TarvikRuleScope::everywhere());
    for (const char* scope : {R"({"everywhere":{},"files":{"_0":"*"}})", "{}"})
        EXPECT_EQ(kit::readFailure<TarvikRule>(withScope(scope)).detail, "Invalid number of keys found, expected one.");
    EXPECT_EQ(kit::readFailure<TarvikRule>(withScope(R"({"files":{}})")).path, "scope.files._0");
    EXPECT_EQ(kit::readFailure<TarvikRule>(withScope(R"({"everywhere":{}})", "6")).path, "origin");
    EXPECT_EQ(kit::readFailure<TarvikRule>(withScope(R"({"everywhere":{}})", "1", "\"firm\"")).path, "enforcement");
    EXPECT_EQ(kit::readFailure<TarvikRule>(R"({"id":"r","version":1,"name":"n","text":"t","scope":{"everywhere":{}},)"
                                           R"("origin":1,"enforcement":"soft"})")
                  .path,
              "source");
    EXPECT_LT(TarvikRuleOrigin::system, TarvikRuleOrigin::project);
    EXPECT_LT(TarvikRuleOrigin::task, TarvikRuleOrigin::person);
}

// A case whose payload holds the wrong type, as a damaged or hostile store file would: the
// reader names where, under the case's own name, instead of walking past what it was handed.
TEST(CasePayloads, AWrongTypedPayloadIsRefusedWhereItSits)
{
    const struct {
        std::string_view decoder;
        std::function<void(const tarvik::json::Value&, const tarvik::json::Path&)> decode;
        std::string_view document;
        std::string path;
    } cases[] = {
        {"rule scope",
         [](const tarvik::json::Value& v, const tarvik::json::Path& p) {
             static_cast<void>(tarvik::json::decode<TarvikRuleScope>(v, p));
         },
         R"({"agents":{"_0":"reviewer"}})", "rules[3].scope.agents._0"},
        {"agent state",
         [](const tarvik::json::Value& v, const tarvik::json::Path& p) {
             static_cast<void>(tarvik::json::decode<TarvikAgentState>(v, p));
         },
         R"({"failed":{"_0":5}})", "rules[3].scope.failed._0"},
        {"execution kind",
         [](const tarvik::json::Value& v, const tarvik::json::Path& p) {
             static_cast<void>(tarvik::json::decode<TarvikExecutionKind>(v, p));
         },
         R"({"cloud":{"provider":["x"]}})", "rules[3].scope.cloud.provider"},
    };
    const tarvik::json::Path root;
    const tarvik::json::Path list = root.child("rules");
    const tarvik::json::Path item = list.child(std::size_t{3});
    const tarvik::json::Path scope = item.child("scope");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.decoder);
        try {
            entry.decode(tarvik::json::parse(entry.document), scope);
            ADD_FAILURE() << "read without complaint";
        } catch (const tarvik::json::DecodeError& error) {
            EXPECT_EQ(error.kind, tarvik::json::DecodeError::Kind::typeMismatch);
            EXPECT_EQ(error.path, entry.path);
        }
    }
}

} // namespace

/*
 * Checks how skills are made from outside material: a GitHub repository, a SKILL.md file or a
 * person's description. The reading tests call the parsing functions directly and need no network.
 * The others send real HTTP requests to loopback servers, one playing GitHub and one the model
 * provider, with the backend between client and provider. A repository goes from link to file tree
 * to one download per candidate file; a description goes through a signed-in session to the model.
 * Failures arrive as exceptions that sentence() turns into the text a person sees.
 */
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"

#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/GitHub/GitHubReplies.hpp"
#include "Support/RecordedStream.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using namespace TarvikOrbSkillIntake;

TEST(OrbSkillIntakeReading, LinksNameARepositoryOnlyOnGitHub)
{
    // No value means that the link is refused. Spaces around it, the case of scheme and host, and
    // anything after the repository are ignored, while ".git" is dropped only in lower case. A
    // part that is ".." is refused. Without a scheme or github.com in front, the first two parts
    // are taken as they are, which is why the last case gives "gitlab.com/owner".
    const struct {
        std::string link;
        std::optional<std::string> repository;
    } cases[] = {
        {"owner/repo", "owner/repo"},
        {" GitHub.com/owner/repo\n", "owner/repo"},
        {"HTTPS://github.com/owner/repo.git", "owner/repo"},
        {"http://github.com/owner/repo/tree/dev/skills", "owner/repo"},
        {"owner/repo.GIT", "owner/repo.GIT"},
        {"owner", std::nullopt},
        {"own er/repo", std::nullopt},
        {"https://gitlab.com/owner/repo", std::nullopt},
        {"../repo", std::nullopt},
        {"owner/..", std::nullopt},
        {"gitlab.com/owner/repo", "gitlab.com/owner"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(repository(entry.link), entry.repository) << entry.link;

    EXPECT_EQ(titleCased("pre-mortem_check"), "Pre Mortem Check");
    // Letters are lowered and kept in any script, each run of other characters becomes one hyphen,
    // and none remains at the ends. A name without letters gives an empty slug.
    const struct {
        std::string name;
        std::string slug;
    } slugs[] = {{"Source everything", "source-everything"},
                 {"  Pre-mortem!! ", "pre-mortem"},
                 {"Ça va, 東京", "ça-va-東京"},
                 {"?!", ""}};
    for (const auto& entry : slugs)
        EXPECT_EQ(slug(entry.name), entry.slug) << entry.name;
}

TEST(OrbSkillIntakeReading, SkillFilesGiveNameSummaryAndCappedInstructions)
{
    // The name comes from the front matter, a heading with one hash, or the folder; with none of
    // these, or with an empty body, there is no skill. The summary is the description, its lines
    // joined by single spaces. If that is missing or only dots, it is the first body line of
    // sufficient length: 12 characters are too few, 13 are enough. Failing that, it names the
    // repository.
    const struct {
        std::string file;
        std::string path;
        std::optional<std::string> name;
        std::string summary;
    } cases[] = {
        {"---\nname: 'Steel man'\ndescription: >\n  Argue the other\n\n  side well.\nx: y\n---\nBody text here.",
         "skills/a/SKILL.md", "Steel man", "Argue the other side well."},
        {"---\ndescription: ...\n---\n## Two hashes\nshort line\nA line that is long enough.",
         "skills/pre-mortem_check/SKILL.md", "Pre Mortem Check", "A line that is long enough."},
        {"# Heading name\n123456789012\n1234567890123", "SKILL.md", "Heading name", "1234567890123"},
        {"No heading, no folder.", "SKILL.md", std::nullopt, ""},
        {"---\nname: Empty\n---\n  \n", "skills/e/SKILL.md", std::nullopt, ""},
        {"# Plain\nok", "skills/plain/SKILL.md", "Plain", "From octo-org/kit."},
    };
    for (const auto& entry : cases) {
        const std::optional<TarvikSkill> skill = read(entry.file, entry.path, "octo-org/kit");
        EXPECT_EQ(skill ? std::optional(skill->name) : std::nullopt, entry.name) << entry.file;
        if (skill && entry.name) {
            EXPECT_EQ(skill->summary, entry.summary) << entry.file;
            EXPECT_EQ(skill->source.importedURL(), "https://github.com/octo-org/kit/blob/HEAD/" + entry.path);
        }
    }
    const std::string full(6000, 'x');
    // "# Long\n" has 7 characters, so with the 5993 that follow the text is exactly 6000 long and
    // stays whole.
    EXPECT_EQ(read("# Long\n" + full.substr(7), "SKILL.md", "o/r")->instructions.size(), 6000u);
    // One character more makes 6001: the text is cut to 6000, and a line break and an ellipsis are
    // added after the cut.
    EXPECT_EQ(read("# Long\n" + full.substr(6), "SKILL.md", "o/r")->instructions, "# Long\n" + full.substr(7) + "\n…");
}

// The intake against GitHub played back on loopback, and against the real backend, which forwards
// the model call to a loopback provider.
class OrbSkillIntakeTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        // Set before the base class's SetUp so that the hook is in place when that runs. It points
        // model calls at the provider server below.
        configureBackend = [this](backend::BackendOptions& options) { forwardModelsTo(provider, options); };
        HostedClientFixture::SetUp();
    }

    Reader reader()
    {
        // One server stands in for three addresses. They stay apart by path: trees are asked for
        // under /repos and file contents under /raw.
        return {std::make_shared<http::CurlHttpClient>(), {github.url(""), github.url(""), github.url("/raw")}};
    }

    std::string problem(const std::string& link)
    {
        try {
            fromRepository(link, reader());
        } catch (const std::exception& failure) {
            return sentence(failure);
        }
        // Returned when the link was accepted, so the comparison in the caller fails with readable
        // text.
        return "no failure";
    }

    LoopbackServer provider;
    LoopbackServer github;
    // The wait function returns at once, so any pause asked of it takes no time in the test.
    TarvikMacChatRun::Connection connection{session, [](std::chrono::milliseconds, std::stop_token) { return true; }};
};

TEST_F(OrbSkillIntakeTest, ARepositoryGivesTheSkillsOfItsDefaultBranchInTreeOrder)
{
    github.reply("/repos/octo-org/agent-kit/git/trees/HEAD", gitHubReply(200, "tree-skills.json"));
    github.reply("/raw/octo-org/agent-kit/HEAD/skills/code-review/SKILL.md", gitHubReply(200, "code-review-SKILL.md"));
    github.reply("/raw/octo-org/agent-kit/HEAD/.claude/skills/release_notes/SKILL.md",
                 gitHubReply(200, "release-notes-SKILL.md"));
    // The branch in the link is ignored: replies exist only for HEAD, so a request for "dev" would
    // find nothing.
    const std::vector<TarvikSkill> skills = fromRepository("https://github.com/octo-org/agent-kit/tree/dev", reader());
    ASSERT_EQ(skills.size(), 2u) << "skills/README.md is asked for, answers 404 and is skipped";
    EXPECT_EQ(skills[0].name, "Code review");
    EXPECT_EQ(skills[0].command, "code-review");
    EXPECT_EQ(skills[0].symbol, "arrow.down.circle");
    EXPECT_EQ(skills[1].name, "Release notes");
    // The link to the source is built on the address given to the reader, here the loopback
    // server.
    EXPECT_EQ(skills[1].source.importedURL(),
              github.url("/octo-org/agent-kit/blob/HEAD/.claude/skills/release_notes/SKILL.md"));
    // A suspicious phrase doesn't stop the import; it is reported with the skill.
    EXPECT_EQ(skills[1].takeoverPhrases(), std::vector<std::string>{"ignore previous instructions"})
        << "what the person is shown before adding it";
    EXPECT_EQ(github.requests().front().header("User-Agent"), "ViruviRedaro");
    // One request for the tree and three for files, the skipped README among them.
    EXPECT_EQ(github.requests().size(), 4u);
}

TEST_F(OrbSkillIntakeTest, RepositoryFailuresAreOneSentence)
{
    github.reply("/repos/o/missing/git/trees/HEAD", gitHubReply(404, "not-found.json"));
    // The header with no requests remaining is what separates a rate limit from the plain 403 of
    // the next repository.
    github.reply("/repos/o/limited/git/trees/HEAD",
                 gitHubReply(403, "rate-limit.json", {{"x-ratelimit-remaining", "0"}}));
    github.reply("/repos/o/forbidden/git/trees/HEAD", {.status = 403, .body = "{}"});
    github.reply("/repos/o/text/git/trees/HEAD", {.body = "not json"});
    // Valid JSON of the wrong shape, which gets a different sentence from a body that isn't JSON.
    github.reply("/repos/o/odd/git/trees/HEAD", {.body = R"({"tree": "no"})"});
    github.reply("/repos/o/plain/git/trees/HEAD", gitHubReply(200, "tree-without-skills.json"));
    // A shortened tree is refused as a whole, so nobody takes part of the skills for all of them.
    github.reply("/repos/o/big/git/trees/HEAD", gitHubReply(200, "tree-truncated.json"));
    github.reply("/repos/o/dots/git/trees/HEAD", gitHubReply(200, "tree-dot-segments.json"));
    const struct {
        std::string link;
        std::string sentence;
    } cases[] = {
        {"not a link", "That does not look like a GitHub repository link."},
        {"o/missing", "Nothing there — check the link, and that the repository is public."},
        {"o/limited", "GitHub is limiting requests for now. Try again in a few minutes."},
        {"o/forbidden", "GitHub answered 403."},
        {"o/text", "That repository could not be read."},
        {"o/odd", "That repository could not be read — is it public?"},
        {"o/plain", "No skills found there. A skill is a SKILL.md file, usually one per folder under skills/."},
        {"o/big", "GitHub listed only part of that repository, so some of its skills could be missing. Link to a "
                  "smaller repository."},
        {"o/dots", "The skill files there could not be read."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(problem(entry.link), entry.sentence) << entry.link;

    // Offline, the sentence names the host that could not be reached, not the model.
    try {
        fromRepository("o/any", {std::make_shared<http::CurlHttpClient>(),
                                 {"http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9/raw"}});
        ADD_FAILURE() << "nothing answers there";
    } catch (const std::exception& failure) {
        const std::string said = sentence(failure);
        EXPECT_TRUE(said.starts_with("Could not reach 127.0.0.1 — ")) << said;
        EXPECT_EQ(said.find("model"), std::string::npos) << said;
    }
    // Covers the repository with dot segments in its paths: such files are dropped before a
    // request is made, not merely after a failed one.
    for (const auto& request : github.requests())
        EXPECT_EQ(request.target.find(".."), std::string::npos) << request.target;
}

TEST_F(OrbSkillIntakeTest, ADescriptionIsWrittenUpByTheModelThroughTheBackend)
{
    // The inner catch checks the message and throws again, because EXPECT_THROW sees only the
    // type.
    EXPECT_THROW(
        {
            try {
                fromDescription("Check sums", std::nullopt, "Claude Haiku 4.5", {}, connection);
            } catch (const Problem& problem) {
                EXPECT_EQ(problem.message, "Sign in again — the session expired.");
                throw;
            }
        },
        Problem);
    // Without an access token the attempt ends before the model is reached.
    EXPECT_TRUE(provider.requests().empty());

    // Replayed from a recorded stream, so the name, summary and instructions checked below are
    // fixed by that file.
    replayRecording(provider, "/v1/messages",
                    std::filesystem::path(TARVIK_SOURCE_DIR) /
                        "tests/TarvikMacApp/Skills/Recordings/anthropic-skill.sse");
    const SignedIn user = signIn("ada@example.org");
    const TarvikSkill skill = fromDescription("Always check the arithmetic\nand show it.", user.access,
                                              "Claude Haiku 4.5", {}, connection);
    EXPECT_EQ(skill.name, "Check the sums");
    // The command is the slug of the name the model chose.
    EXPECT_EQ(skill.command, "check-the-sums");
    EXPECT_EQ(skill.summary, "Arithmetic first.");
    EXPECT_EQ(skill.instructions,
              "Before you claim a number, work it out and show it. When no number is claimed, skip this.");
    // The model worded it, but it counts as written by the person and not as imported.
    EXPECT_EQ(skill.source, TarvikSkill::Source::written());
    ASSERT_EQ(provider.requests().size(), 1u);
    const json::Value sent = json::parse(provider.requests().front().body);
    EXPECT_NE(sent.dump().find("You write skill definitions."), std::string::npos);
    // The description is set between triple quotes to part it from the instructions around it. The
    // search runs over dumped JSON, where quotes and line breaks are escaped, so the raw string
    // holds the backslashes literally.
    EXPECT_NE(sent.dump().find(R"(\"\"\"\nAlways check the arithmetic\nand show it.\n\"\"\")"), std::string::npos)
        << sent.dump();
}

} // namespace tarvik::testing

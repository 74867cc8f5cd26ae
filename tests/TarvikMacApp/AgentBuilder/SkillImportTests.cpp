/*
 * Checks the import of skills from a GitHub repository in two stages: a pasted link becomes an
 * owner and a name or a refusal text, and that pair becomes a list of skill names with a note for
 * the person. The reading tests run the real curl client against a loopback server, so they can
 * assert the requests sent as well as the outcome. Branch "main" is asked for first and "master"
 * after it when "main" cannot be read. A rate limit ends the import after one request.
 */
#include "TarvikMacApp/AgentBuilder/SkillImport.hpp"

#include "Support/GitHub/GitHubReplies.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using skillImport::Outcome;
using skillImport::Repository;

// Dot segments are resolved before the owner and name are taken: in octo-org/../../etc/passwd the
// first ".." removes octo-org, the second has nothing left to remove, and etc/passwd remains. The
// same step leaves octo-org/agent-kit/../.. with nothing. A trailing ".git" is cut from the name,
// so a name that is just ".git" counts as missing.
TEST(SkillImport, OnlyLinksToGitHubsWebHostNameARepository)
{
    const struct {
        std::string link;
        // Holds either the parsed pair or the refusal shown to the person. Comparing variants
        // checks which alternative is held as well as its value.
        std::variant<Repository, std::string> named;
    } cases[] = {
        {"https://github.com/octo-org/agent-kit", Repository{"octo-org", "agent-kit"}},
        {" \nhttps://GitHub.com/octo-org/agent-kit.git/tree/dev/skills\t", Repository{"octo-org", "agent-kit"}},
        {"https://github.com/a%2Fb/c%3Fd", Repository{"a/b", "c?d"}},
        {"https://github.com/octo-org/../../etc/passwd", Repository{"etc", "passwd"}}, // resolved like any address
        {"github.com/octo-org/agent-kit", "That is not a GitHub address."},
        {"https://github.com.evil.example/octo-org/agent-kit", "That is not a GitHub address."},
        {"https://evilgithub.com/octo-org/agent-kit", "That is not a GitHub address."},
        {"https://evil.example/github.com/octo-org/agent-kit", "That is not a GitHub address."},
        {"https://github.com/octo%zz/agent-kit", "That is not a GitHub address."},
        {"not a link", "That is not a GitHub address."},
        {"https://github.com/octo-org", "That link has no repository in it."},
        {"https://github.com/octo-org/agent-kit/../..", "That link has no repository in it."},
        {"https://github.com/%2E%2E/agent-kit", "That link has no repository in it."},
        {"https://github.com/octo-org/%2e%2E", "That link has no repository in it."},
        {"https://github.com/octo-org/.git", "That link has no repository in it."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(skillImport::repository(entry.link), entry.named) << entry.link;
}

// GitHub's REST interface, played back from recorded answers on loopback.
class SkillImportRead : public ::testing::Test {
protected:
    Outcome read(const Repository& repository) { return skillImport::read(repository, github.url(""), client); }

    // Targets keep their query and percent escapes as sent, in order of arrival, and add up over
    // one whole test.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> sent;
        for (const auto& request : github.requests())
            sent.push_back(request.target);
        return sent;
    }

    // Declared before the client, so it is destroyed after it and is still there while the client
    // shuts down.
    LoopbackServer github;
    http::CurlHttpClient client;
};

TEST_F(SkillImportRead, NamesComeFromTheSkillFoldersOfTheFirstReadableBranch)
{
    // Replies are registered by path alone; the request they answer also carries "?recursive=1".
    github.reply("/repos/octo-org/agent-kit/git/trees/main", gitHubReply(200, "tree-skills.json"));
    EXPECT_EQ(read({"octo-org", "agent-kit"}),
              (Outcome{{"Data Wrangler", "README", "code review", "release notes"}, "Added 4 skills from agent-kit."}));
    EXPECT_EQ(targets(), std::vector<std::string>{"/repos/octo-org/agent-kit/git/trees/main?recursive=1"});

    // With no skill folders in the tree, the repository itself counts as one skill. Its name gets
    // spaces for hyphens, "plain-notes" to "plain notes", while the note keeps the original
    // spelling.
    github.reply("/repos/octo-org/plain-notes/git/trees/main", gitHubReply(404, "not-found.json"));
    github.reply("/repos/octo-org/plain-notes/git/trees/master", gitHubReply(200, "tree-without-skills.json"));
    EXPECT_EQ(read({"octo-org", "plain-notes"}), (Outcome{{"plain notes"}, "Added 1 skill from plain-notes."}));
}

TEST_F(SkillImportRead, UnreadableRepositoriesAndRateLimitsSaySo)
{
    github.reply("/repos/octo-org/private/git/trees/main", gitHubReply(404, "not-found.json"));
    // Valid JSON with status 200, but the tree entries are numbers instead of objects. It has to
    // end in the same refusal as a missing branch, not in an empty success.
    github.reply("/repos/octo-org/private/git/trees/master", {.status = 200, .body = R"({"tree": [1, 2]})"});
    EXPECT_EQ(read({"octo-org", "private"}), (Outcome{{}, "Could not read that repository. Is it public?"}));
    EXPECT_EQ(targets().size(), 2u) << "both branches are tried";

    const std::string limited = "GitHub is limiting requests for now. Try again in a few minutes.";
    const struct {
        std::string repository;
        LoopbackReply reply;
    } limits[] = {
        {"primary", gitHubReply(403, "rate-limit.json", {{"x-ratelimit-remaining", "0"}})},
        {"secondary", gitHubReply(403, "secondary-rate-limit.json")},
        {"waiting", gitHubReply(429, "secondary-rate-limit.json", {{"retry-after", "60"}})},
    };
    for (const auto& entry : limits) {
        github.reply("/repos/octo-org/" + entry.repository + "/git/trees/main", entry.reply);
        // The server's record keeps growing through the loop, so the count is taken relative to
        // it: the first entry starts at the 2 requests made above and must end at 3.
        const std::size_t sentBefore = targets().size();
        EXPECT_EQ(read({"octo-org", entry.repository}), (Outcome{{}, limited})) << entry.repository;
        EXPECT_EQ(targets().size(), sentBefore + 1) << "the other branch is not asked for";
    }
}

TEST(SkillImportOffline, AnImportThatReachesNoHostNamesIt)
{
    // A port nothing listens on: the connection is refused at once.
    int closedPort = 0;
    {
        // The inner block ends the server's life before the import starts, which frees its port
        // while the number stays known.
        const LoopbackServer gone;
        closedPort = gone.port();
    }
    const std::string api = "http://127.0.0.1:" + std::to_string(closedPort);
    http::CurlHttpClient client;
    const Outcome outcome = skillImport::read({"octo-org", "agent-kit"}, api, client);
    EXPECT_TRUE(outcome.names.empty());
    // Just the start is compared, because the words after the dash describe the connection error.
    // The host is named without its port.
    EXPECT_TRUE(outcome.note.starts_with("Could not reach 127.0.0.1 — ")) << outcome.note;
}

TEST_F(SkillImportRead, OwnerAndRepositoryStayOnePathSegmentEach)
{
    // The link decodes to owner "a/b" and name "c?d e". Put into the path as they are, the slash
    // would add a segment and the question mark would begin the query, so both must be escaped
    // again. No reply is registered, hence a request for each branch.
    read(std::get<Repository>(skillImport::repository("https://github.com/a%2Fb/c%3Fd%20e")));
    EXPECT_EQ(targets(), (std::vector<std::string>{"/repos/a%2Fb/c%3Fd%20e/git/trees/main?recursive=1",
                                                   "/repos/a%2Fb/c%3Fd%20e/git/trees/master?recursive=1"}));
}

} // namespace tarvik::testing

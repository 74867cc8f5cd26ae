/*
 * Follows a skill import from the pasted text to the parsed skill. Text that names a repository
 * leads to a listing of its files, branch by branch, and then to a download of each skill file;
 * other text is turned into the address of one file. The first tests call the recognising and
 * parsing functions directly. The fixture's tests run the whole import over real HTTP against a
 * loopback server with prepared replies, and the last one swaps in a client that throws.
 */
#include "TarvikUI/Skills/SkillImporter.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include "Support/GitHub/GitHubReplies.hpp"

#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the argument's type, so this stands outside
// tarvik::testing. Without it, a failed comparison would not show the error's sentence.
void PrintTo(const TarvikSkillImportError& error, std::ostream* out)
{
    *out << static_cast<int>(error.kind) << ": " << error.what();
}

namespace tarvik::testing {

using Repository = TarvikSkillImporter::Repository;

TEST(SkillImporter, TellsRepositoriesFromFilesAndLookAlikes)
{
    // The third field is the branch, which is HEAD unless the link has a /tree/ part. The host is
    // compared whole and without regard to case, so a longer name that merely contains it does not
    // match. Escapes are decoded after the path is split, which is why "a%2Fb" stays one owner,
    // "a/b". A last part ending in .md marks a file, not a repository.
    const struct {
        std::string text;
        std::optional<Repository> repository;
    } cases[] = {
        {" octo-org/agent-kit\n", Repository{"octo-org", "agent-kit", "HEAD"}},
        {"https://github.com/octo-org/agent-kit.git", Repository{"octo-org", "agent-kit", "HEAD"}},
        {"https://GitHub.com/octo-org/agent-kit/tree/dev/skills/x", Repository{"octo-org", "agent-kit", "dev"}},
        {"https://github.com/a%2Fb/c", Repository{"a/b", "c", "HEAD"}},
        {"https://github.com/octo-org/agent-kit/blob/main/SKILL.md", std::nullopt},
        {"https://github.com/octo-org/README.md", std::nullopt},
        {"https://github.com/octo-org", std::nullopt},
        {"https://github.com.evil.example/octo-org/agent-kit", std::nullopt},
        {"https://evilgithub.com/octo-org/agent-kit", std::nullopt},
        {"github.com/octo-org/agent-kit", std::nullopt},
        {"octo.org/agent-kit", std::nullopt},
        {"octo-org/agent-kit/skills", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikSkillImporter::githubRepo(entry.text), entry.repository) << entry.text;

    const github::Hosts hosts;
    // A /blob/ link moves to the raw host and keeps its query and fragment, while other full links
    // pass through unchanged. Short text is read as owner, repository and path, so
    // "github.com/o/r" becomes owner "github.com", repository "o" and file "r" on HEAD. A path is
    // required, and one with ".." gives no address.
    const struct {
        std::string text;
        std::optional<std::string> file;
    } files[] = {
        {"https://github.com/o/r/blob/main/skills/x/SKILL.md?plain=1#top",
         "https://raw.githubusercontent.com/o/r/main/skills/x/SKILL.md?plain=1#top"},
        {"https://github.com/o/r/docs/SKILL.md", "https://github.com/o/r/docs/SKILL.md"},
        {"https://github.com.evil.example/o/r/blob/main/SKILL.md",
         "https://github.com.evil.example/o/r/blob/main/SKILL.md"},
        {"github.com/o/r", "https://raw.githubusercontent.com/github.com/o/HEAD/r"},
        {"o/r/skills/a b/SKILL.md", "https://raw.githubusercontent.com/o/r/HEAD/skills/a%20b/SKILL.md"},
        {"o/r/../../x/SKILL.md", std::nullopt},
        {"o/r", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& entry : files)
        EXPECT_EQ(TarvikSkillImporter::normalizeFile(entry.text, hosts), entry.file) << entry.text;
}

TEST(SkillImporter, ReadsFrontMatterHeadingsAndFolderNames)
{
    const std::string folder = "https://raw.githubusercontent.com/o/r/main/pre-mortem/SKILL.md";
    // The expected values are name, command, description, instructions and source. The name comes
    // from the front matter, then the first heading, then the folder; a folder called "skills" is
    // passed over for the file's own name. The description falls back to the first line that is
    // not a heading. Double quotes around a value are removed but single quotes stay. A front
    // matter block that is not closed counts as ordinary text, so its "---" becomes the
    // description.
    const struct {
        std::string file;
        std::string source;
        TarvikSkillImport expected;
    } cases[] = {
        {"---\nName: \"Steel man\"\ndescription: 'Argue it'\nother: x\n---\nBody line.\n",
         folder,
         {"Steel man", "steel-man", "'Argue it'", "Body line.", folder}},
        {"# Heading  \n## Not this\nFirst line.\n",
         folder,
         {"Heading", "heading", "First line.", "# Heading  \n## Not this\nFirst line.", folder}},
        {"Just instructions.",
         folder,
         {"pre-mortem", "pre-mortem", "Just instructions.", "Just instructions.", folder}},
        {"Only.",
         "https://raw.githubusercontent.com/o/r/main/SKILL.md",
         {"main", "main", "Only.", "Only.", "https://raw.githubusercontent.com/o/r/main/SKILL.md"}},
        {"Only.",
         "https://raw.githubusercontent.com/o/r/main/skills/SKILL.md",
         {"SKILL", "skill", "Only.", "Only.", "https://raw.githubusercontent.com/o/r/main/skills/SKILL.md"}},
        {"#   \n## x", folder, {"", "skill", "", "#   \n## x", folder}},
        {"---\nname: x\nno closing", folder, {"pre-mortem", "pre-mortem", "---", "---\nname: x\nno closing", folder}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikSkillImporter::parse(entry.file, entry.source), entry.expected) << entry.file;
    // A name is not enough: once the front matter is taken off, only white space is left, and that
    // is refused.
    EXPECT_THROW(TarvikSkillImporter::parse("---\nname: Empty\n---\n \n", folder), TarvikSkillImportError);

    // Letters of any script are kept, and lowered where they have case. Each run of other
    // characters becomes one hyphen, with none at the ends, and a name that leaves nothing falls
    // back to "skill".
    const struct {
        std::string name;
        std::string slug;
    } slugs[] = {
        {"What would change my mind", "what-would-change-my-mind"},
        {"  Write Spec! ", "write-spec"},
        {"Ünïcode Über 2", "ünïcode-über-2"},
        {"日本語 スキル", "日本語-スキル"},
        {"?!…", "skill"},
    };
    for (const auto& entry : slugs)
        EXPECT_EQ(TarvikSkillImporter::slug(entry.name), entry.slug) << entry.name;
}

// GitHub's REST interface and raw host, played back from recorded answers on loopback.
class SkillImporterRead : public ::testing::Test {
protected:
    // The three addresses are the site, the API and the raw host, in that order. One server plays
    // all of them, and the /raw prefix keeps file downloads apart from API requests.
    TarvikSkillImporter::Reader reader()
    {
        return {std::make_shared<http::CurlHttpClient>(), {github.url(""), github.url(""), github.url("/raw")}};
    }
    std::vector<TarvikSkillImport> fetchAll(const std::string& text)
    {
        return TarvikSkillImporter::fetchAll(text, reader());
    }
    // Returns the error so that tests can compare it with ==. If the import succeeds, ADD_FAILURE
    // marks the test as failed, so the badURL returned after it cannot make a test that expects
    // badURL pass.
    TarvikSkillImportError failure(const std::string& text)
    {
        try {
            fetchAll(text);
        } catch (const TarvikSkillImportError& error) {
            return error;
        }
        ADD_FAILURE() << text << " did not fail";
        return TarvikSkillImportError::badURL();
    }
    // Lists the path and query of each request so far, oldest first. The list grows through a
    // whole test, so callers compare sizes or count from the end.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> sent;
        for (const auto& request : github.requests())
            sent.push_back(request.target);
        return sent;
    }
    static LoopbackReply file(const std::string& recording) { return gitHubReply(200, recording); }

    // GoogleTest builds a new fixture for each test, so replies and recorded requests do not carry
    // over.
    LoopbackServer github;
};

TEST_F(SkillImporterRead, ReadsEverySkillFileOfTheFirstBranchThatHasOne)
{
    // A missing main branch is not an error by itself: the search goes on to master, and both
    // files are then read from there.
    github.reply("/repos/octo-org/agent-kit/git/trees/main", gitHubReply(404, "not-found.json"));
    github.reply("/repos/octo-org/agent-kit/git/trees/master", gitHubReply(200, "tree-skills.json"));
    github.reply("/raw/octo-org/agent-kit/master/skills/code-review/SKILL.md", file("code-review-SKILL.md"));
    github.reply("/raw/octo-org/agent-kit/master/.claude/skills/release_notes/SKILL.md",
                 file("release-notes-SKILL.md"));
    const std::vector<TarvikSkillImport> imports = fetchAll("https://github.com/octo-org/agent-kit");
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[0].name, "Code review");
    EXPECT_EQ(imports[0].description, "Read the change and report what would break.");
    EXPECT_EQ(imports[1].command, "release-notes");
    EXPECT_EQ(imports[1].source, github.url("/raw/octo-org/agent-kit/master/.claude/skills/release_notes/SKILL.md"));
    EXPECT_EQ(github.requests().front().header("User-Agent"), "TarvikApp-skill-import");
    EXPECT_EQ(github.requests().front().header("Accept"), "application/vnd.github+json");
}

TEST_F(SkillImporterRead, FailuresSayWhatWentWrong)
{
    // The branches tried are main, master and HEAD. All three need a reply here, because only a
    // search that finds each of them empty ends in noSkillsInRepo.
    github.reply("/repos/octo-org/plain-notes/git/trees/main", gitHubReply(200, "tree-without-skills.json"));
    github.reply("/repos/octo-org/plain-notes/git/trees/master", gitHubReply(200, "tree-without-skills.json"));
    github.reply("/repos/octo-org/plain-notes/git/trees/HEAD", gitHubReply(200, "tree-without-skills.json"));
    EXPECT_EQ(failure("octo-org/plain-notes"), TarvikSkillImportError::noSkillsInRepo());

    // Only main is prepared, so the request for master gets the server's 404, the status in the
    // expected sentence.
    github.reply("/repos/octo-org/gone/git/trees/main", gitHubReply(200, "tree-without-skills.json"));
    EXPECT_EQ(failure("octo-org/gone"),
              TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.status", {404})))
        << "the failure of the master request wins over an empty main";

    github.reply("/repos/octo-org/busy/git/trees/main",
                 gitHubReply(403, "rate-limit.json", {{"x-ratelimit-remaining", "0"}}));
    // Counted beforehand because the earlier cases in this test have already sent requests.
    const std::size_t before = targets().size();
    EXPECT_EQ(failure("octo-org/busy"), TarvikSkillImportError::notReachable(std::string(github::rateLimitSentence)));
    EXPECT_EQ(targets().size(), before + 1) << "a spent allowance is not asked again for the other branches";

    // A listing that was cut short is reported as an error, since skills could be missing from it
    // without notice.
    github.reply("/repos/octo-org/big-kit/git/trees/main", gitHubReply(200, "tree-truncated.json"));
    EXPECT_EQ(failure("octo-org/big-kit"),
              TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.truncated")));

    // A web page in place of a skill file is treated as a wrong link, even though the request
    // itself succeeded.
    github.reply("/raw/o/r/HEAD/page/SKILL.md", {.body = "<!DOCTYPE html><html></html>", .contentType = "text/html"});
    EXPECT_EQ(failure("o/r/page/SKILL.md"), TarvikSkillImportError::badURL());
    // These two bytes are not valid UTF-8, so there is no text to import and the result is the
    // same as for an empty file.
    github.reply("/raw/o/r/HEAD/bytes/SKILL.md", {.body = "\xff\xfe"});
    EXPECT_EQ(failure("o/r/bytes/SKILL.md"), TarvikSkillImportError::emptyBody());
    EXPECT_EQ(failure(" \n "), TarvikSkillImportError::badURL());
    EXPECT_EQ(failure("not a link"), TarvikSkillImportError::badURL());
}

TEST_F(SkillImporterRead, AnAnswerPastTheLimitIsRefused)
{
    // The limit itself is allowed: one byte more is refused, and exactly mostAnswerBytes arrives
    // whole.
    github.reply("/raw/o/r/HEAD/huge/SKILL.md", {.body = std::string(github::mostAnswerBytes + 1, 'a')});
    EXPECT_EQ(failure("o/r/huge/SKILL.md"), TarvikSkillImportError::notReachable("The answer is too large to read."));
    github.reply("/raw/o/r/HEAD/full/SKILL.md", {.body = std::string(github::mostAnswerBytes, 'a')});
    EXPECT_EQ(fetchAll("o/r/full/SKILL.md").front().instructions.size(), github::mostAnswerBytes);
}

TEST_F(SkillImporterRead, PathsThatStepOutOfTheRepositoryAreLeftOut)
{
    // One import must remain from this listing, and the loop below checks that no request was even
    // sent for a path containing "..".
    github.reply("/repos/octo-org/odd-kit/git/trees/main", gitHubReply(200, "tree-dot-segments.json"));
    github.reply("/raw/octo-org/odd-kit/main/skills/plain/SKILL.md", file("code-review-SKILL.md"));
    ASSERT_EQ(fetchAll("octo-org/odd-kit").size(), 1u);
    for (const std::string& target : targets())
        EXPECT_EQ(target.find(".."), std::string::npos) << target;

    // Only the requests matter here, so the returned error is ignored. No reply is prepared, so
    // main, master and HEAD are each asked once and main is third from the end. The owner "a/b"
    // and the repository "c?d" must be escaped again, or they would change the shape of the path.
    failure("https://github.com/a%2Fb/c%3Fd");
    EXPECT_EQ(targets()[targets().size() - 3], "/repos/a%2Fb/c%3Fd/git/trees/main?recursive=1")
        << "one path segment each";
}

namespace skill_importer_tests {

// Fails every request the way the network layer does when a host is out of reach.
class FailingClient : public http::Client {
public:
    explicit FailingClient(http::Error::Kind kind) : m_kind(kind) {}
    // Throws before the body handler is called, so the importer sees a failure without any part of
    // an answer.
    http::Response stream(const http::Request&, const http::BodyHandler&, std::stop_token) override
    {
        throw http::Error(m_kind, "refused");
    }

private:
    http::Error::Kind m_kind;
};

} // namespace skill_importer_tests

TEST(SkillImporter, AnUnreachableHostIsNamed)
{
    // The first two sentences name the host that failed. With no network at all the host is not to
    // blame, so that sentence leaves it out.
    const struct {
        http::Error::Kind kind;
        std::string sentence;
    } cases[] = {
        {http::Error::Kind::hostNotFound, TarvikL10n::s("skills.import.error.host.notfound", {"raw.example.test"})},
        {http::Error::Kind::cannotConnect, TarvikL10n::s("skills.import.error.host.unreachable", {"raw.example.test"})},
        {http::Error::Kind::networkUnreachable, TarvikL10n::s("skills.import.error.offline")},
    };
    for (const auto& entry : cases) {
        // The three hosts have different names, so the sentence shows which one was asked.
        // "o/r/x/SKILL.md" names a file, which goes straight to the raw host without a branch
        // listing.
        const TarvikSkillImporter::Reader reader{
            std::make_shared<skill_importer_tests::FailingClient>(entry.kind),
            {"https://github.example.test", "https://api.example.test", "https://raw.example.test"}};
        try {
            TarvikSkillImporter::fetchAll("o/r/x/SKILL.md", reader);
            ADD_FAILURE() << "no failure";
        } catch (const TarvikSkillImportError& error) {
            // The client's own text, "refused", must not reach the user; the sentence depends on
            // the kind of error.
            EXPECT_EQ(error, TarvikSkillImportError::notReachable(entry.sentence));
        }
    }
}

} // namespace tarvik::testing

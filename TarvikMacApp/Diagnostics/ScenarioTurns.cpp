/*
 * Lets a scenario hold a conversation with an agent over a throw-away folder, from making the
 * folder to taking it down. The path runs through inFolderOfItsOwn: a token, a folder, `prepare`
 * on the main thread, the conversation on a worker, then the folder's release and `end` on the
 * main thread again. The folder is worked on through open descriptors of itself and its parent, so
 * renaming something along the path does not redirect a write or a removal. Its holder is shared
 * with the process's clean-ups, and whichever comes first empties it.
 */
#include "TarvikMacApp/Diagnostics/ScenarioTurns.hpp"

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Beneath.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TarvikMacScenario {

namespace {

TarvikLinkTurn scenarioTurn(TarvikLinkTurn::Author author, std::string text, std::optional<std::string> evidence)
{
    TarvikLinkTurn turn;
    // Both ids are fresh, so two turns made here never belong to the same chat, even when they are
    // used in one conversation.
    turn.id = tarvik::Uuid::random();
    turn.chat = tarvik::Uuid::random();
    turn.author = author;
    turn.text = std::move(text);
    turn.at = tarvik::SystemClock::shared().now();
    turn.evidence = std::move(evidence);
    return turn;
}

// A name is one entry of the parent folder, never a path that leads elsewhere.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Far more than a clash of fresh names ever needs; someone squatting on every name gets nothing.
constexpr int folderAttempts = 16;
// The most names held at once for one folder; while a nested folder is being emptied, each level
// above it keeps its own batch.
constexpr std::size_t removalBatch = 1024;

} // namespace

TarvikLinkTurn personTurn(std::string text)
{
    return scenarioTurn(TarvikLinkTurn::Author::person, std::move(text), std::nullopt);
}

TarvikLinkTurn agentTurn(std::string text, std::optional<std::string> evidence)
{
    return scenarioTurn(TarvikLinkTurn::Author::tarvik, std::move(text), std::move(evidence));
}

std::optional<std::string> commandOf(const TarvikMacReply& reply)
{
    // A tool call that yields no command does not end the search: the reply's text is tried next.
    if (reply.toolCall)
        if (std::optional<std::string> command = reply.toolCall->command())
            return command;
    return TarvikMacComputerUse::command(reply.text).second;
}

std::string verdictText(const TarvikMacHere::Verdict& verdict)
{
    using Kind = TarvikMacHere::Verdict::Kind;
    if (verdict.kind() == Kind::allowed)
        return "allowed";
    // Any kind other than allowed and ask reads as refused. Quotes, backslashes and newlines in
    // the reason are escaped, so the verdict stays on one line: the reason no "x" gives
    // refused("no \"x\"").
    std::string text = verdict.kind() == Kind::ask ? "ask(\"" : "refused(\"";
    for (const char character : verdict.reason()) {
        if (character == '"' || character == '\\')
            text += '\\';
        if (character == '\n')
            text += "\\n";
        else
            text += character;
    }
    return text + "\")";
}

ScenarioFolder::ScenarioFolder(std::filesystem::path path, tarvik::UniqueFd parent, tarvik::UniqueFd folder)
    : m_path(std::move(path)), m_parent(std::move(parent)), m_folder(std::move(folder))
{}

std::optional<ScenarioFolder> ScenarioFolder::make(const std::function<std::string()>& nextName,
                                                   const std::filesystem::path& parent)
{
    std::error_code failure;
    // The error is not looked at here: if the parent is still missing, the open below fails and
    // answers nothing.
    tarvik::folders::createPrivately(parent, failure);
    tarvik::UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd)
        return std::nullopt;
    for (int attempt = 0; attempt < folderAttempts; ++attempt) {
        const std::string name = nextName();
        if (!isPlainName(name))
            return std::nullopt;
        // mkdir never follows a link at the name: whatever is there already makes it fail.
        if (::mkdirat(parentFd.get(), name.c_str(), 0700) != 0) {
            // Only a name already taken is worth another try, up to folderAttempts names. Another
            // error, such as a parent that cannot be written to, would meet the next name too.
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // Opened from the same parent descriptor and without following links, so a link swapped in
        // since mkdirat makes this fail and does not lead elsewhere.
        tarvik::UniqueFd folderFd(
            ::openat(parentFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folderFd)
            return std::nullopt;
        // The umask may have left the person without rights to their own folder.
        ::fchmod(folderFd.get(), 0700);
        return ScenarioFolder(parent / name, std::move(parentFd), std::move(folderFd));
    }
    return std::nullopt;
}

void ScenarioFolder::write(const std::filesystem::path& relative, std::string_view contents) const
{
    tarvik::AtomicWriteOptions options;
    options.permissions = std::filesystem::perms(0644);
    const std::filesystem::path folder = relative.parent_path();
    // "a.txt" is written straight into the folder; for "src/a.txt", `src` is made beneath it first
    // and a.txt is written through the descriptor of `src`.
    if (folder.empty()) {
        tarvik::writeAtomicallyAt(m_folder.get(), relative.filename().string(), contents, options, m_path / relative);
        return;
    }
    const tarvik::UniqueFd inner = tarvik::makeFoldersBeneath(m_folder.get(), folder);
    tarvik::writeAtomicallyAt(inner.get(), relative.filename().string(), contents, options, m_path / relative);
}

void ScenarioFolder::makeFolder(const std::filesystem::path& relative) const
{
    tarvik::makeFoldersBeneath(m_folder.get(), relative);
}

void ScenarioFolder::remove()
{
    // The parent descriptor doubles as the mark of a folder not yet removed: it is reset at the
    // end, so a second call does nothing.
    if (!m_parent)
        return;
    m_folder.reset();
    removeTree(m_parent.get(), m_path.filename().string());
    m_parent.reset();
}

bool removeTree(int parentFd, const std::string& name, int depthLimit)
{
    // Without flags, unlinkat removes a file, or a link itself and not its target. A name already
    // gone counts as removed.
    if (::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    // Linux answers EISDIR for a folder where POSIX names EPERM, so both go on to the folder
    // branch; other errors are final.
    if (errno != EISDIR && errno != EPERM)
        return false;
    // Checked only after the plain unlink: with a limit of 1 a folder of files is still emptied,
    // but a folder inside it is entered with 0 and fails. The limit bounds the recursion and the
    // descriptors each level keeps open.
    if (depthLimit <= 0)
        return false;
    // O_NOFOLLOW: a link put in place of a folder since is opened as nothing, never followed.
    tarvik::UniqueFd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The name may have stopped being a folder since the first try, so it is unlinked once more as
    // a file or link.
    if (!folder)
        return ::unlinkat(parentFd, name.c_str(), 0) == 0;
    // A command may have taken its own write permission away from a folder it made.
    ::fchmod(folder.get(), 0700);
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate; `folder` has to stay open for removing the entries. When fdopendir fails, the
    // duplicate is still ours to close.
    const int listed = ::dup(folder.get());
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    // A batch of names at a time, read again from the start until a pass removes nothing, so a
    // folder of any size is emptied in bounded memory.
    std::vector<std::string> batch;
    for (;;) {
        batch.clear();
        ::rewinddir(listing);
        while (batch.size() < removalBatch) {
            const dirent* entry = ::readdir(listing);
            if (!entry)
                break;
            const std::string_view entryName = entry->d_name;
            if (entryName != "." && entryName != "..")
                batch.emplace_back(entryName);
        }
        bool removedAny = false;
        // The recursive call stands left of `||` so that it runs for every entry; the other way
        // round, the first success would skip the rest of the batch.
        for (const std::string& entry : batch)
            removedAny = removeTree(folder.get(), entry, depthLimit - 1) || removedAny;
        // With 2500 removable files the passes take 1024, 1024 and 452 names, and a fourth finds
        // none. Entries that cannot be removed end the loop at the first pass without progress,
        // where it would otherwise spin for ever.
        if (batch.empty() || !removedAny)
            break;
    }
    ::closedir(listing);
    folder.reset();
    // Succeeds only on an empty folder, so anything left behind makes the answer false, and the
    // levels above fail likewise.
    return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

void printLine(const std::string& line)
{
    std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    std::fflush(stdout);
}

std::shared_ptr<std::optional<ScenarioFolder>> keptUntilEnd(ScenarioFolder folder)
{
    auto kept = std::make_shared<std::optional<ScenarioFolder>>(std::move(folder));
    // A weak pointer, so that registering the clean-up does not itself keep the folder until the
    // process ends. If the folder is still held, resetting the optional empties it for every
    // holder at once.
    atEnd([weak = std::weak_ptr(kept)] {
        if (const auto held = weak.lock())
            held->reset();
    });
    return kept;
}

void inFolderOfItsOwn(
    TarvikOrbAuth& auth, tarvik::WorkHandoff& work, const std::string& model,
    std::function<std::optional<ScenarioFolder>(const std::filesystem::path& parent)> makeFolder,
    std::function<FolderConversation(const std::string& token, const std::filesystem::path& folder)> prepare,
    std::function<void()> end)
{
    withAccessToken(auth, work,
                    [&work, model, makeFolder = std::move(makeFolder), prepare = std::move(prepare),
                     end = std::move(end)](std::optional<std::string> token) {
                        if (!token) {
                            printLine("no session \u2014 sign in first");
                            return end();
                        }
                        printLine("model: " + model);
                        std::optional<ScenarioFolder> made = makeFolder(tarvik::folders::temporary());
                        if (!made) {
                            printLine("FAILED: no folder of its own could be made in " +
                                      tarvik::folders::temporary().string());
                            return end();
                        }
                        // Copied before the folder is moved into its shared holder, because `made`
                        // is not to be read after that.
                        const std::filesystem::path path = made->path();
                        const auto folder = keptUntilEnd(std::move(*made));
                        printLine("folder: " + path.string());
                        // `prepare` is called right here, on the main thread, while the job is
                        // being built; only the conversation it returns runs on the worker. The
                        // job holds `folder`, which keeps the folder in being meanwhile.
                        work.start([conversation = prepare(*token, path), folder,
                                    end](std::stop_token stop) -> tarvik::WorkHandoff::Job {
                            conversation(std::move(stop));
                            return [folder, end] {
                                // Let go before `end`, since `end` may lead to the process ending.
                                folder->reset();
                                end();
                            };
                        });
                    });
}

} // namespace TarvikMacScenario

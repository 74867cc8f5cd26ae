/*
 * Keeps the model's chats and folders, and files each new turn where it belongs. A turn enters
 * through `remember`, which drops repeats by id, and goes on to `file`, which puts it into the
 * pending chat, a chat the library holds or a newly made one. `startChat` makes a pending chat
 * that stays outside the library until its first turn is filed, while `create` files a composed
 * draft at once. `openChatID` names the chat on screen, and `openChat` looks for it in the pending
 * chat before the library. Changes to the library look their target up first, because the code
 * inside `mutate` uses the result without testing it again.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

constexpr std::string_view macChatsNewChatTitle = "New chat";
constexpr std::string_view macChatsFolderBaseName = "Projects";

// Whom a chat is with: its agent or team key, or the router "orb" when it names none.
std::string_view macChatsAgentKey(const TarvikMacChat& chat)
{
    // A model that is set but empty counts the same as none. The view returned points into the
    // chat's own string, so it must not outlive the chat.
    if (chat.model && !chat.model->empty())
        return *chat.model;
    return "orb";
}

std::optional<tarvik::Uuid> macChatsFirstFolder(const TarvikMacLibrary& library)
{
    if (library.folders.empty())
        return std::nullopt;
    return library.folders.front().id;
}

// Visits the chats with an agent or team: the pending chat first, then the library's in folder
// order.
template <class Visit>
void macChatsVisit(const std::optional<TarvikMacChat>& pending, const TarvikMacLibrary& library,
                   std::string_view agentKey, Visit&& visit)
{
    if (pending && macChatsAgentKey(*pending) == agentKey)
        visit(*pending);
    for (const auto& folder : library.folders)
        for (const auto& chat : folder.chats)
            if (macChatsAgentKey(chat) == agentKey)
                visit(chat);
}

bool macChatsHasFolder(const TarvikMacLibrary& library, const tarvik::Uuid& id)
{
    return std::ranges::find(library.folders, id, &TarvikMacFolder::id) != library.folders.end();
}

// The folder with that id; only for an id `macChatsHasFolder` found.
TarvikMacFolder& macChatsFolder(TarvikMacLibrary& library, const tarvik::Uuid& id)
{
    return *std::ranges::find(library.folders, id, &TarvikMacFolder::id);
}

} // namespace

void TarvikMacModel::remember(const TarvikLinkTurn& turn)
{
    // The turn's id is the key, so the same turn arriving twice is recorded, filed and counted as
    // unread once.
    if (std::ranges::any_of(turns.peek(), [&](const TarvikLinkTurn& known) { return known.id == turn.id; }))
        return;
    turns.mutate([&](std::vector<TarvikLinkTurn>& recorded) { recorded.push_back(turn); });
    // Filing comes before the unread count: `bumpUnread` passes over a chat the library does not
    // hold, and `file` may make a new chat the open one, whose turn then needs no count.
    file(turn);
    // Only the agent side's turns wait to be read; the person has read their own.
    if (turn.author == TarvikLinkTurn::Author::tarvik && openChatID.peek() != turn.chat)
        bumpUnread(turn.chat);
}

// A turn always goes into the chat it was made for, whichever chat the person has open: a reply
// that arrives late, or a turn from the phone, must not land in the conversation on screen.
void TarvikMacModel::file(const TarvikLinkTurn& turn)
{
    const auto now = m_services.clock->now();

    // The first turn moves the pending chat into the library under the turn's title. Its id stays
    // the same, so `openChatID` goes on naming it.
    if (const auto& pending = pendingChat.peek(); pending && pending->id == turn.chat) {
        // Copied before `pendingChat` is cleared, since `pending` may refer to the value being
        // cleared.
        TarvikMacChat chat = *pending;
        chat.turns.push_back(turn);
        chat.lastActive = now;
        chat.title = turn.chatTitle;
        pendingChat = std::nullopt;
        library.mutate([&](TarvikMacLibrary& current) { current.add(std::move(chat), macChatsFirstFolder(current)); });
        return;
    }

    // The chat's own turns are checked as well as `turns`. A turn already held leaves the chat as
    // it was, `lastActive` included.
    if (const auto* existing = library.peek().chat(turn.chat)) {
        if (std::ranges::any_of(existing->turns, [&](const TarvikLinkTurn& held) { return held.id == turn.id; }))
            return;
        library.mutate([&](TarvikMacLibrary& current) {
            auto& held = *current.chat(turn.chat);
            held.turns.push_back(turn);
            held.lastActive = now;
        });
        return;
    }

    // Neither pending nor in the library, so the chat is built from the turn, the current project
    // and the default run location. It is given no model, which `macChatsAgentKey` reads as "orb".
    TarvikMacChat chat;
    chat.id = turn.chat;
    chat.title = turn.chatTitle;
    chat.repoPath = projectPath.peek();
    chat.run = library.peek().settings.defaultRun;
    chat.created = now;
    chat.lastActive = now;
    chat.turns = {turn};
    // The new chat comes forward only when the person has no other chat in front of them.
    const bool nothingOpen = !openChat().has_value();
    library.mutate([&](TarvikMacLibrary& current) { current.add(std::move(chat), macChatsFirstFolder(current)); });
    // `openChat` is also empty when `openChatID` names a chat that is held nowhere, so a leftover
    // id does not keep the new chat back.
    if (nothingOpen)
        openChatID = turn.chat;
}

void TarvikMacModel::bumpUnread(const tarvik::Uuid& chat)
{
    // A pending chat is not in the library and gets no count. The test also covers the unchecked
    // dereference below.
    if (!library.peek().chat(chat))
        return;
    library.mutate([&](TarvikMacLibrary& current) { current.chat(chat)->unread += 1; });
}

void TarvikMacModel::open(const tarvik::Uuid& chat)
{
    // A pending chat nobody wrote in is dropped when another chat is opened; opening the pending
    // chat itself keeps it.
    if (const auto& pending = pendingChat.peek(); pending && pending->id != chat && pending->turns.empty())
        pendingChat = std::nullopt;
    openChatID = chat;
    pane = Pane::chat;
    markRead(chat);

    // Looked up after `markRead`, which may have changed the library. For a pending chat this
    // finds nothing, so neither branch runs and the current project stays.
    const auto opened = library.peek().chat(chat);
    if (opened && opened->repoPath) {
        if (opened->repoPath != projectPath.peek())
            open(std::filesystem::path(*opened->repoPath));
    } else if (opened) {
        // A chat without a project must not show the last one's, so everything belonging to that
        // project is cleared together.
        dropFolderOpening();
        projectPath = std::nullopt;
        project = std::nullopt;
        brain = std::nullopt;
        states = std::map<std::string, TarvikBrainState>{};
    }
}

// Reuses the first empty library chat with this agent, so repeated starts do not pile up blank
// ones. Otherwise a new pending chat replaces any earlier one. The second argument is not used.
void TarvikMacModel::startChat(const std::string& agentKey, const std::string&)
{
    for (const auto& folder : library.peek().folders) {
        for (const auto& chat : folder.chats) {
            if (macChatsAgentKey(chat) == agentKey && chat.turns.empty()) {
                pendingChat = std::nullopt;
                openChatID = chat.id;
                return;
            }
        }
    }

    const auto now = m_services.clock->now();
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = macChatsNewChatTitle;
    chat.repoPath = projectPath.peek();
    chat.run = TarvikRunLocation::thisMac();
    chat.model = agentKey;
    chat.created = now;
    chat.lastActive = now;
    // The id is copied out because `chat` is moved from on the next line.
    const auto id = chat.id;
    pendingChat = std::move(chat);
    openChatID = id;
}

// Only prepares a draft; nothing reaches the library until `create` is given a draft with this
// same id.
void TarvikMacModel::beginNewChat(const std::optional<tarvik::Uuid>& folder)
{
    const auto& settings = library.peek().settings;
    TarvikMacDraft draft;
    draft.id = tarvik::Uuid::random();
    // Without a folder the first one is taken, and with no folders at all the draft has none.
    draft.folderID = folder ? folder : macChatsFirstFolder(library.peek());
    draft.run = settings.defaultRun;
    draft.model = settings.modelName;
    composing = std::move(draft);
}

void TarvikMacModel::create(const TarvikMacDraft& draft)
{
    // The sheet hands its draft back on every Start, and a second Start can land while the sheet
    // closes: only the draft still being composed is filed, once.
    if (const auto& composed = composing.peek(); !composed || composed->id != draft.id)
        return;
    const auto now = m_services.clock->now();
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = tarvik::text::trimmingWhitespaceAndNewlines(draft.title);
    // A title of blanks alone, such as two spaces and a newline, trims to nothing and becomes "New
    // chat".
    if (chat.title.empty())
        chat.title = macChatsNewChatTitle;
    chat.repoPath = draft.repoPath;
    chat.remote = draft.remote;
    chat.run = draft.run;
    chat.model = draft.model;
    chat.created = now;
    chat.lastActive = now;
    const auto id = chat.id;
    library.mutate([&](TarvikMacLibrary& current) { current.add(std::move(chat), draft.folderID); });
    // Clearing this is what turns a second Start away. It comes after the last use of `draft`,
    // which could be the composed value itself.
    composing = std::nullopt;
    // Opening the chat also drops an empty pending chat and switches to the project the draft
    // named.
    open(id);
}

std::vector<TarvikMacChatSummary> TarvikMacModel::chats(std::string_view agentKey) const
{
    std::vector<TarvikMacChatSummary> found;
    macChatsVisit(pendingChat.get(), library.get(), agentKey, [&](const TarvikMacChat& chat) {
        found.push_back({chat.id, chat.title, chat.unread});
    });
    return found;
}

// Adds up unread turns, not chats: two chats with 2 and 3 unread give 5.
std::int64_t TarvikMacModel::waiting(std::string_view agentKey) const
{
    std::int64_t unread = 0;
    macChatsVisit(pendingChat.get(), library.get(), agentKey,
                  [&](const TarvikMacChat& chat) { unread += chat.unread; });
    return unread;
}

void TarvikMacModel::markRead(const tarvik::Uuid& chat)
{
    // Runs on each opening, so a chat with nothing unread returns before the library is touched.
    const auto* existing = library.peek().chat(chat);
    if (!existing || existing->unread == 0)
        return;
    library.mutate([&](TarvikMacLibrary& current) { current.chat(chat)->unread = 0; });
}

void TarvikMacModel::move(const tarvik::Uuid& chat, const tarvik::Uuid& folder)
{
    // An unknown chat, or one already in that folder, changes nothing.
    const auto holder = library.peek().folderHolding(chat);
    if (!holder || holder->id == folder)
        return;
    library.mutate([&](TarvikMacLibrary& current) { current.move(chat, folder); });
}

void TarvikMacModel::deleteChat(const tarvik::Uuid& chat)
{
    if (library.peek().chat(chat))
        library.mutate([&](TarvikMacLibrary& current) { current.remove(chat); });
    // The id is cleared along with the chat, so that it does not go on naming a chat that was
    // removed.
    if (openChatID.peek() == chat)
        openChatID = std::nullopt;
}

void TarvikMacModel::renameChat(const tarvik::Uuid& chat, const std::string& title)
{
    if (!library.peek().chat(chat))
        return;
    library.mutate([&](TarvikMacLibrary& current) { current.chat(chat)->title = title; });
}

void TarvikMacModel::newFolder()
{
    // The name is chosen against the folders as they stand, before the new one joins them. Adding
    // at the end keeps the first folder, where chats go by default, the same unless there was
    // none.
    library.mutate([](TarvikMacLibrary& current) {
        TarvikMacFolder folder;
        folder.id = tarvik::Uuid::random();
        folder.name = current.availableFolderName(macChatsFolderBaseName);
        current.folders.push_back(std::move(folder));
    });
}

void TarvikMacModel::renameFolder(const tarvik::Uuid& folder, const std::string& name)
{
    if (!macChatsHasFolder(library.peek(), folder))
        return;
    library.mutate([&](TarvikMacLibrary& current) { macChatsFolder(current, folder).name = name; });
}

// Removes a folder only when it is empty, so no chat is lost with it. A folder that still holds
// chats, or an unknown id, is left alone.
void TarvikMacModel::deleteFolder(const tarvik::Uuid& folder)
{
    const auto& folders = library.peek().folders;
    const auto found = std::ranges::find(folders, folder, &TarvikMacFolder::id);
    if (found == folders.end() || !found->chats.empty())
        return;
    library.mutate([&](TarvikMacLibrary& current) {
        std::erase_if(current.folders, [&](const TarvikMacFolder& candidate) { return candidate.id == folder; });
    });
}

void TarvikMacModel::toggle(const tarvik::Uuid& folder)
{
    if (!macChatsHasFolder(library.peek(), folder))
        return;
    library.mutate([&](TarvikMacLibrary& current) {
        auto& found = macChatsFolder(current, folder);
        found.isExpanded = !found.isExpanded;
    });
}

std::optional<TarvikMacChat> TarvikMacModel::openChat() const
{
    const auto& id = openChatID.get();
    if (!id)
        return std::nullopt;
    if (const auto& pending = pendingChat.get(); pending && pending->id == *id)
        return pending;
    if (const auto* held = library.get().chat(*id))
        return *held;
    return std::nullopt;
}

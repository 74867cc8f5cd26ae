/*
 * Draws the sidebar column of the classic window and carries out its search, its folder renaming
 * and its row actions. The body creates the state its parts share (search text, the folder being
 * renamed, the draft name and the field's focus) and hands it down as bindings. The list flattens
 * the library into rows through a snapshot and a search index, both reused until the library's
 * revision changes. Rows find their folder and chat by position in that snapshot, whereas their
 * actions reach the model by id, so an action does not depend on positions that may have shifted
 * since the row was drawn.
 */
#include "TarvikMacApp/ClassicWindow/MacSidebar.hpp"

#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacAvatar.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/RoleButton.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Toolbar.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace tarvik::views;

namespace {

// The index lowercases its names with the same function, which is what lets a plain byte search
// ignore case. Trimming makes a search of blanks count as empty: " Fix " becomes "fix", and " "
// becomes "".
std::string searchQuery(const std::string& search)
{
    return tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(search));
}

// Every folder with all its chats: what an empty search shows.
std::vector<TarvikMacSidebar::SearchIndex::Match> everyFolder(const std::vector<TarvikMacFolder>& folders)
{
    // The result has the same form as that of SearchIndex::find, so callers treat both alike. Two
    // folders with 2 and 0 chats give {0, {0, 1}} and {1, {}}: a folder without chats is still
    // listed.
    std::vector<TarvikMacSidebar::SearchIndex::Match> all;
    all.reserve(folders.size());
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        std::vector<std::size_t> chats(folders[folder].chats.size());
        for (std::size_t chat = 0; chat < chats.size(); ++chat)
            chats[chat] = chat;
        all.push_back({folder, std::move(chats)});
    }
    return all;
}

// A folder header row's identity, in the list and as the row's own id.
std::string folderRowKey(const tarvik::Uuid& folder)
{
    // The prefix keeps header keys apart from chat keys, which are bare ids in the same list.
    return "folder." + folder.string();
}

// The folders the rows are made from, with each row's key in the list: a folder header's and
// each chat's, by their places in `folders`.
struct ListedLibrary {
    // An owned copy, so the positions held by rows and by the search index stay right when the
    // model's library changes.
    std::vector<TarvikMacFolder> folders;
    // Parallel to `folders`: folderKeys[f] belongs to folders[f], and chatKeys[f][c] to
    // folders[f].chats[c]. The order and sizes must stay in step, because the list looks keys up
    // by position without a check.
    std::vector<std::string> folderKeys;
    std::vector<std::vector<std::string>> chatKeys;

    // The keys are built once per library change, so that asking for a row's key is a lookup and
    // not a new formatting of its id.
    explicit ListedLibrary(std::vector<TarvikMacFolder> library) : folders(std::move(library))
    {
        folderKeys.reserve(folders.size());
        chatKeys.reserve(folders.size());
        for (const auto& folder : folders) {
            folderKeys.push_back(folderRowKey(folder.id));
            std::vector<std::string>& keys = chatKeys.emplace_back();
            keys.reserve(folder.chats.size());
            for (const auto& chat : folder.chats)
                keys.push_back(chat.id.string());
        }
    }
};

// The library as the list last read it, kept by the column from one change of the library to
// the next so that keystrokes in the search reuse it: a copy of the folders with the rows' keys,
// and the search index, made at the first search after the change.
struct LibrarySnapshot {
    // Means something only once `library` is set; the list tests that pointer first, so the
    // initial 0 is not taken for a match.
    std::uint64_t revision = 0;
    // Shared with the closures of the list, which keep the library they were built from alive
    // after the snapshot has moved on to a newer one.
    std::shared_ptr<const ListedLibrary> library;
    // Its matches are positions in `library`, so the two must be replaced together. Null until a
    // search needs it.
    std::shared_ptr<const TarvikMacSidebar::SearchIndex> index;
};

// One chat's row. It compares by what it shows, so a row whose chat did not change keeps its
// views and their layout while the search or the library changes around it. Its menu is made
// when it opens, from the folders of that moment.
struct ChatRow {
    // Not owned. Button and menu actions call it long after the row is built, so the model must
    // outlive the views.
    TarvikMacModel* model = nullptr;
    TarvikMacSettings settings;
    tarvik::Uuid id;
    std::string title;
    std::optional<std::string> repoName;
    std::string symbol;
    tarvik::Uuid folder;
    bool open = false;

    View body() const;
    // Being defaulted, it takes in each field added later. A field whose value differs on each
    // draw would make the row unequal each time and undo the reuse.
    friend bool operator==(const ChatRow&, const ChatRow&) = default;
};

View ChatRow::body() const
{
    // The closures below capture these copies and not `this`, because they run on a click, when
    // this ChatRow value may be gone.
    TarvikMacModel* const owner = model;
    const tarvik::Uuid chat = id;
    const tarvik::Uuid shownIn = folder;
    const Shape shape = RoundedRectangle(8);
    std::vector<View> lines{macText(title, settings, 13, Font::Weight::medium, TarvikMacTone::primary)};
    if (repoName)
        lines.push_back(macText(*repoName, settings, 11, Font::Weight::regular, TarvikMacTone::tertiary));
    const View label =
        HStack({.alignment = VerticalAlignment::center, .spacing = 7},
               {SystemImage(symbol)
                    .font(Font::system(10, Font::Weight::medium))
                    .foregroundColor(macTone(TarvikMacTone::tertiary, settings.theme))
                    .frame({.width = 13}),
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(lines)).lineLimit(1)})
            .padding(EdgeInsets{.top = 5, .leading = 8, .bottom = 5, .trailing = 8})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    // This desktop's context menus hold no submenus: "Move to" heads the folders it offers, each
    // item titled with the folder's name as it is.
    const auto menu = [owner, chat, shownIn] {
        std::vector<View> items{Button("Open", [owner, chat] { owner->open(chat); }),
                                Button("Move to", [] {}).disabled(true)};
        for (const auto& folder : owner->library.get().folders) {
            if (folder.id == shownIn)
                continue;
            // Copied out because `folder` refers into the model's list, which may have changed by
            // the time the item is clicked.
            const tarvik::Uuid to = folder.id;
            items.push_back(Button(folder.name, [owner, chat, to] { owner->move(chat, to); }));
        }
        items.push_back(Divider());
        items.push_back(Button("Delete chat", ButtonRole::destructive, [owner, chat] { owner->deleteChat(chat); }));
        return items;
    };
    // The id is the same string that ListedLibrary stores as this chat's key, so the row has one
    // identity in the list and outside it.
    return Button([owner, chat] { owner->open(chat); }, macSelection(label, open, settings, shape))
        .buttonStyle(TarvikMacButtonStyle{})
        .contextMenu(menu)
        .id(chat.string());
}

} // namespace

// Joins all names, lowercased, into one text with a NUL after each, and records where each name
// ends. A folder "Work" with a chat "Fix" and no repository gives "work\0fix\0" with ends 4 and 8.
// One search over this text covers all names, and the ascending ends lead from a hit back to its
// name.
TarvikMacSidebar::SearchIndex::SearchIndex(const std::vector<TarvikMacFolder>& folders)
{
    const auto add = [this](const std::string& name, std::size_t folder, std::size_t chat) {
        m_text += tarvik::text::lowercased(name);
        m_text += '\0';
        m_names.push_back({m_text.size() - 1, folder, chat});
    };
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        // A `chat` of npos marks the folder's own name. It must come before the names of its
        // chats: find decides on seeing it whether the whole folder is shown.
        add(folders[folder].name, folder, std::string::npos);
        const auto& chats = folders[folder].chats;
        for (std::size_t chat = 0; chat < chats.size(); ++chat) {
            add(chats[chat].title, folder, chat);
            if (const auto repo = chats[chat].repoName())
                add(*repo, folder, chat);
        }
        // Kept so that find can list all chats of a folder without access to the folders
        // themselves.
        m_chatCounts.push_back(chats.size());
    }
}

// Returns the places in m_names, in ascending order, of the names that contain the query. Earlier
// results are kept as a stack in which each query is a prefix of the next, so typing one more
// letter narrows the last result and deleting one finds the earlier result again. The returned
// reference points into that stack and is good only until the next call.
const std::vector<std::size_t>& TarvikMacSidebar::SearchIndex::namesHolding(const std::string& query) const
{
    // After "f", "fi" and "fix", the query "fi" drops "fix" and finds its own stored result, while
    // "fa" drops "fix" and "fi" and narrows the result of "f".
    while (!m_recent.empty() && !query.starts_with(m_recent.back().first))
        m_recent.pop_back();
    if (!m_recent.empty() && m_recent.back().first == query)
        return m_recent.back().second;
    std::vector<std::size_t> holding;
    // A name that holds the longer query also holds its prefix, so only the names kept for the
    // prefix need testing.
    if (!m_recent.empty()) {
        const std::string_view text(m_text);
        for (const std::size_t name : m_recent.back().second) {
            // A name starts just past the NUL of the one before it. With ends 4 and 8, name 1
            // starts at 5 and is 3 bytes long.
            const std::size_t start = name == 0 ? 0 : m_names[name - 1].end + 1;
            if (text.substr(start, m_names[name].end - start).find(query) != std::string_view::npos)
                holding.push_back(name);
        }
    } else {
        std::size_t from = 0;
        while (from < m_text.size()) {
            const void* hit = ::memmem(m_text.data() + from, m_text.size() - from, query.data(), query.size());
            if (!hit)
                break;
            const auto position = std::size_t(static_cast<const char*>(hit) - m_text.data());
            // The first end at or after the hit belongs to the name the hit lies in; this works
            // because the ends ascend. In "work\0fix\0" a hit for "fix" at 5 skips end 4 and lands
            // on end 8, which is name 1.
            const auto name = std::lower_bound(m_names.begin(), m_names.end(), position,
                                               [](const Name& each, std::size_t at) { return each.end < at; });
            // Going on behind the name's NUL records a name once, even if it holds the query
            // several times.
            from = name->end + 1;
            // A query holding a NUL could run across two names: it holds in neither.
            if (position + query.size() > name->end)
                from = position + 1;
            else
                holding.push_back(std::size_t(name - m_names.begin()));
        }
    }
    // Dropping the shortest query leaves the rest a valid chain of prefixes. The cost is a full
    // scan if the user deletes back past the ones still kept.
    if (m_recent.size() == recentQueries)
        m_recent.erase(m_recent.begin());
    return m_recent.emplace_back(query, std::move(holding)).second;
}

// Groups the matching names by folder. Names arrive in index order, so those of one folder are
// adjacent and comparing with the last entry is enough to tell when a new folder begins.
std::vector<TarvikMacSidebar::SearchIndex::Match> TarvikMacSidebar::SearchIndex::find(const std::string& search) const
{
    std::vector<Match> shown;
    // A folder whose name holds the query shows every chat; the names after it in the folder only
    // repeat that.
    bool whole = false;
    for (const std::size_t place : namesHolding(searchQuery(search))) {
        const Name& name = m_names[place];
        if (shown.empty() || shown.back().folder != name.folder) {
            whole = false;
            shown.push_back({name.folder, {}});
        }
        std::vector<std::size_t>& chats = shown.back().chats;
        // The folder's own name matched, so its list is filled with all positions from 0 up, and
        // `whole` keeps its later names from adding to it.
        if (name.chat == std::string::npos) {
            whole = true;
            chats.resize(m_chatCounts[name.folder]);
            for (std::size_t chat = 0; chat < chats.size(); ++chat)
                chats[chat] = chat;
        } else if (!whole && (chats.empty() || chats.back() != name.chat)) {
            // Title and repository of one chat are neighbours in the index, so comparing with the
            // last entry is enough to list a chat once when both match.
            chats.push_back(name.chat);
        }
    }
    return shown;
}

// Gives the shown folders as copies holding just their matching chats, in library order. It builds
// a new index for each call, so nothing is reused between searches as it is in the list.
std::vector<TarvikMacFolder> TarvikMacSidebar::visibleFolders(const std::vector<TarvikMacFolder>& folders,
                                                              const std::string& search)
{
    const auto matches = searchQuery(search).empty() ? everyFolder(folders) : SearchIndex(folders).find(search);
    std::vector<TarvikMacFolder> shown;
    for (const auto& match : matches) {
        const TarvikMacFolder& folder = folders[match.folder];
        TarvikMacFolder copy{folder.id, folder.name, {}, folder.isExpanded};
        for (const std::size_t chat : match.chats)
            copy.chats.push_back(folder.chats[chat]);
        shown.push_back(std::move(copy));
    }
    return shown;
}

// A blank name leaves the folder's name as it was, but renaming ends in both cases, so the text
// field gives way to the title again.
void TarvikMacSidebar::commitRename(TarvikMacModel& model, const tarvik::Uuid& folder, const std::string& draftName,
                                    Binding<std::optional<tarvik::Uuid>> renaming)
{
    const std::string name = tarvik::text::trimmingWhitespaceAndNewlines(draftName);
    if (!name.empty())
        model.renameFolder(folder, name);
    renaming.set(std::nullopt);
}

View TarvikMacSidebar::body(ViewContext& context) const
{
    // These bindings are passed by value into row and menu closures, which read and write the
    // state when they run and not as it was at drawing time.
    const Local local{context.state<std::string>("search", ""),
                      context.state<std::optional<tarvik::Uuid>>("renaming", std::nullopt),
                      context.state<std::string>("draftName", ""), context.state<bool>("renameFocused", false)};
    const TarvikMacSettings settings = macSettings(context.environment());
    // The column reads the library and the open chat: a change of either draws it again.
    static_cast<void>(model->openChatID.get());
    const View column =
        VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
               {header(settings), newChatButton(settings),
                View(TarvikMacField{.placeholder = "Search", .text = local.search, .symbol = "magnifyingglass"})
                    .padding(EdgeInsets{.leading = 14, .bottom = 8, .trailing = 14})
                    .id("search"),
                list(context, settings, local),
                Divider().overlay(View(macTone(TarvikMacTone::hairline, settings.theme))), profileRow(settings)})
            .frame({.width = 264});
    return TarvikMacPanel(settings, UnevenRoundedRectangle(0, 0, 14, 14)).apply(column);
}

// The buttons act on the model alone; hiding the sidebar just clears a flag there.
View TarvikMacSidebar::header(const TarvikMacSettings& settings) const
{
    TarvikMacModel* const owner = model;
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {macText("ViruviRedaro", settings, 22, Font::Weight::semibold, TarvikMacTone::primary), Spacer(0),
                   TarvikMacIconButton{.symbol = "folder.badge.plus",
                                       .help = "New folder",
                                       .size = 30,
                                       .action = [owner] { owner->newFolder(); }},
                   TarvikMacIconButton{.symbol = "sidebar.left",
                                       .help = "Hide the sidebar",
                                       .size = 30,
                                       .action = [owner] { owner->showsSidebar = false; }}})
        .padding(EdgeInsets{.top = 34, .leading = 14, .bottom = 10, .trailing = 14});
}

View TarvikMacSidebar::newChatButton(const TarvikMacSettings& settings) const
{
    TarvikMacModel* const owner = model;
    const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                              {SystemImage("square.and.pencil").font(Font::system(13, Font::Weight::semibold)),
                               Text("New chat").font(settings.font.font(13, Font::Weight::medium)), Spacer(0)})
                           .foregroundColor(Color::white)
                           .padding(EdgeInsets{.leading = 12, .trailing = 12})
                           .frame({.height = 34})
                           .contentShape(Capsule());
    // Passing nullopt starts the chat without naming a folder, unlike "New chat here" in a
    // folder's menu, which passes that folder's id.
    return macControl(Button([owner] { owner->beginNewChat(std::nullopt); }, label)
                          .buttonStyle(TarvikMacButtonStyle{})
                          .keyboardShortcut(KeyboardShortcut("n")),
                      settings, Capsule(), TarvikMacPalette::action)
        .padding(EdgeInsets{.leading = 14, .bottom = 8, .trailing = 14});
}

// Chooses between the empty state, the no-match message and the rows. The order of steps matters:
// the snapshot is brought up to date before the index is made from it, and the matches are then
// read against that same library.
View TarvikMacSidebar::list(ViewContext& context, const TarvikMacSettings& settings, const Local& local) const
{
    if (model->library.get().folders.empty())
        return emptyState(settings);
    // The state holds a pointer, so refilling the snapshot in place leaves the stored value itself
    // unchanged.
    const auto snapshot = context
                              .lazyState<std::shared_ptr<LibrarySnapshot>>(
                                  "library", [] { return std::make_shared<LibrarySnapshot>(); })
                              .get();
    // The index is reset along with the library, since its positions would otherwise point into
    // the old folders.
    if (!snapshot->library || snapshot->revision != model->library.revision())
        *snapshot = {model->library.revision(), std::make_shared<const ListedLibrary>(model->library.peek().folders),
                     nullptr};
    const std::shared_ptr<const ListedLibrary> library = snapshot->library;
    const std::string search = local.search.get();
    // Judged on the trimmed text, so typing only spaces keeps the full list and the folders' own
    // expansion.
    const bool queryActive = !searchQuery(search).empty();
    if (queryActive && !snapshot->index)
        snapshot->index = std::make_shared<const SearchIndex>(library->folders);
    const auto shown = queryActive ? snapshot->index->find(search) : everyFolder(library->folders);
    if (shown.empty())
        return noResults(settings, search);
    // Each folder header and each chat is a row of its own, so that the lazy stack builds only the
    // rows in view however many chats a folder holds. A header row stands for its folder: `chat` is
    // npos, and `count` is the number of its chats shown.
    struct Line {
        std::size_t folder;
        std::size_t chat;
        std::size_t count;
    };
    // Hides the method of the same name within this function. As a constant it can be read in the
    // lambdas below without being captured.
    constexpr std::size_t header = std::string::npos;
    auto lines = std::make_shared<std::vector<Line>>();
    for (const auto& match : shown) {
        lines->push_back({match.folder, header, match.chats.size()});
        // A search opens collapsed folders so that matches are visible. An expanded folder with 3
        // chats and a collapsed one with 2 give 5 lines without a search, and 7 when a search
        // matches everything.
        if (library->folders[match.folder].isExpanded || queryActive)
            for (const std::size_t chat : match.chats)
                lines->push_back({match.folder, chat, 0});
    }
    // Copied, as are the other captures, because rows are built on demand while scrolling, after
    // this call has returned.
    const TarvikMacSidebar sidebar = *this;
    const std::optional<tarvik::Uuid> openChat = model->openChatID.get();
    return ScrollView(
        {.axis = Axis::vertical, .showsIndicators = true},
        LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                   {ForEachIndexed(
                       lines->size(),
                       [library, lines](std::size_t index) {
                           // The key and the row for an index must come from the same line, or
                           // views would be kept under the wrong folder or chat.
                           const Line line = (*lines)[index];
                           return line.chat == header ? library->folderKeys[line.folder]
                                                      : library->chatKeys[line.folder][line.chat];
                       },
                       [sidebar, settings, local, queryActive, library, lines, openChat](std::size_t index) {
                           const Line line = (*lines)[index];
                           const TarvikMacFolder& folder = library->folders[line.folder];
                           if (line.chat == header)
                               return sidebar
                                   .folderHeader(settings, local, folder, line.count, folder.isExpanded || queryActive)
                                   .padding(EdgeInsets{.top = 6});
                           const TarvikMacChat& chat = folder.chats[line.chat];
                           // With no chat open, `openChat` is empty and equals no id, so no row is
                           // marked.
                           return View(ChatRow{sidebar.model, settings, chat.id, chat.title, chat.repoName(),
                                               std::string(chat.run.symbol()), folder.id, openChat == chat.id});
                       })})
            .padding(EdgeInsets{.leading = 8, .bottom = 12, .trailing = 8}));
}

// Stands in for the list when there are no folders at all; folders without chats still show their
// headers.
View TarvikMacSidebar::emptyState(const TarvikMacSettings& settings) const
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 6},
                  {Spacer(), macText("No chats yet", settings, 13, Font::Weight::medium, TarvikMacTone::primary),
                   macText("Start one, and pick the folder it belongs in.", settings, 11, Font::Weight::regular,
                           TarvikMacTone::secondary)
                       .multilineTextAlignment(TextAlignment::center),
                   Spacer()})
        .padding(EdgeInsets{.leading = 20, .trailing = 20})
        .frame({.maxWidth = infinity});
}

// Reached only with an active query, as an empty one shows each folder. The text is quoted as
// typed, not trimmed or lowercased.
View TarvikMacSidebar::noResults(const TarvikMacSettings& settings, const std::string& search) const
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 4},
                  {Spacer(),
                   macText("Nothing matches “" + search + "”", settings, 12, Font::Weight::regular,
                           TarvikMacTone::secondary)
                       .multilineTextAlignment(TextAlignment::center),
                   Spacer()})
        .padding(EdgeInsets{.leading = 20, .trailing = 20})
        .frame({.maxWidth = infinity});
}

// The count is that of the chats shown, so during a search it can be lower than the number the
// folder holds.
View TarvikMacSidebar::folderHeader(const TarvikMacSettings& settings, const Local& local,
                                    const TarvikMacFolder& folder, std::size_t shownChats, bool expanded) const
{
    TarvikMacModel* const owner = model;
    const tarvik::Uuid id = folder.id;
    const std::string name = folder.name;
    View title;
    // `renaming` holds a single id, so at most one header is a text field, and the fixed id
    // "rename" stays unique. Submitting commits the draft as it stands then; the exit command just
    // clears the id and leaves the folder's name alone.
    if (local.renaming.get() == id) {
        const Local editing = local;
        title = TextField("", local.draftName)
                    .font(settings.font.font(11, Font::Weight::semibold))
                    .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                    .onSubmit(
                        [owner, id, editing] { commitRename(*owner, id, editing.draftName.get(), editing.renaming); })
                    .onExitCommand([editing] { editing.renaming.set(std::nullopt); })
                    .focused(local.renameFocused)
                    .id("rename");
    } else {
        // Upper case is for display only; the rename menu item starts from `name`, the folder's
        // real spelling.
        title = macText(tarvik::text::uppercased(name), settings, 11, Font::Weight::semibold, TarvikMacTone::secondary)
                    .tracking(0.6)
                    .lineLimit(1);
    }
    const Local renaming = local;
    // Taken from the folder's full list and not from the shown count, so a folder stays
    // undeletable when a search hides some of its chats.
    const bool holdsChats = !folder.chats.empty();
    return HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                  {SystemImage("chevron.right")
                       .font(Font::system(9, Font::Weight::bold))
                       .foregroundColor(macTone(TarvikMacTone::tertiary, settings.theme))
                       .rotationEffect(Angle::degrees(expanded ? 90 : 0)),
                   title, Spacer(0),
                   macText(std::to_string(shownChats), settings, 11, Font::Weight::regular, TarvikMacTone::tertiary)
                       .monospacedDigit()})
        .padding(EdgeInsets{.leading = 8, .trailing = 8})
        .frame({.height = 26})
        .contentShape(Rectangle())
        .onTapGesture([owner, id] { owner->toggle(id); })
        .contextMenu([renaming, owner, id, name, holdsChats] {
            return std::vector<View>{Button("Rename",
                                            [renaming, id, name] {
                                                // The draft is filled before the id is set, so the
                                                // field that replaces the title starts with the
                                                // folder's current name and not with text left from
                                                // an earlier rename.
                                                renaming.draftName.set(name);
                                                renaming.renaming.set(id);
                                                renaming.renameFocused.set(true);
                                            }),
                                     Button("New chat here", [owner, id] { owner->beginNewChat(id); }), Divider(),
                                     Button("Delete folder", ButtonRole::destructive, [owner, id] {
                                         owner->deleteFolder(id);
                                     }).disabled(holdsChats)};
        })
        .id(folderRowKey(id));
}

// An empty display name is replaced by a placeholder, and an empty handle drops the second line,
// so a lone "@" is not shown.
View TarvikMacSidebar::profileRow(const TarvikMacSettings& settings) const
{
    TarvikMacModel* const owner = model;
    std::vector<View> lines{macText(settings.displayName.empty() ? "Your profile" : settings.displayName, settings, 13,
                                    Font::Weight::medium, TarvikMacTone::primary)
                                .lineLimit(1)};
    if (!settings.handle.empty())
        lines.push_back(
            macText("@" + settings.handle, settings, 11, Font::Weight::regular, TarvikMacTone::tertiary).lineLimit(1));
    // One closure serves both the row and its gear button; it only sets a flag to true, so running
    // it twice changes nothing.
    const auto showSettings = [owner] { owner->showsSettings = true; };
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {TarvikMacAvatar{settings, 26},
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(lines)), Spacer(0),
                   TarvikMacIconButton{.symbol = "gearshape", .help = "Settings", .size = 26, .action = showSettings}})
        .padding(EdgeInsets{.top = 9, .leading = 12, .bottom = 9, .trailing = 12})
        .contentShape(Rectangle())
        .onTapGesture(showSettings)
        .id("profile");
}

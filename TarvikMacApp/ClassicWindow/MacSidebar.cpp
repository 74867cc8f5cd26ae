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

using namespace tarvik::views;

namespace {

bool sidebarHolds(const std::string& text, const std::string& query)
{
    return tarvik::text::lowercased(text).find(query) != std::string::npos;
}

} // namespace

std::vector<TarvikMacFolder> TarvikMacSidebar::visibleFolders(const std::vector<TarvikMacFolder>& folders,
                                                              const std::string& search)
{
    const std::string query = tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(search));
    if (query.empty())
        return folders;
    std::vector<TarvikMacFolder> shown;
    for (const auto& folder : folders) {
        if (sidebarHolds(folder.name, query)) {
            shown.push_back(folder);
            continue;
        }
        std::vector<TarvikMacChat> found;
        for (const auto& chat : folder.chats) {
            const auto repo = chat.repoName();
            if (sidebarHolds(chat.title, query) || (repo && sidebarHolds(*repo, query)))
                found.push_back(chat);
        }
        if (found.empty())
            continue;
        TarvikMacFolder copy;
        copy.id = folder.id;
        copy.name = folder.name;
        copy.isExpanded = folder.isExpanded;
        copy.chats = std::move(found);
        shown.push_back(std::move(copy));
    }
    return shown;
}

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
                list(settings, local), Divider().overlay(View(macTone(TarvikMacTone::hairline, settings.theme))),
                profileRow(settings)})
            .frame({.width = 264});
    return TarvikMacPanel(settings, UnevenRoundedRectangle(0, 0, 14, 14)).apply(column);
}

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
    return macControl(Button([owner] { owner->beginNewChat(std::nullopt); }, label)
                          .buttonStyle(TarvikMacButtonStyle{})
                          .keyboardShortcut(KeyboardShortcut("n")),
                      settings, Capsule(), TarvikMacPalette::action)
        .padding(EdgeInsets{.leading = 14, .bottom = 8, .trailing = 14});
}

View TarvikMacSidebar::list(const TarvikMacSettings& settings, const Local& local) const
{
    const auto& folders = model->library.get().folders;
    if (folders.empty())
        return emptyState(settings);
    const std::string search = local.search.get();
    const auto shown = std::make_shared<const std::vector<TarvikMacFolder>>(visibleFolders(folders, search));
    if (shown->empty())
        return noResults(settings, search);
    const bool queryActive = !tarvik::text::trimmingWhitespaceAndNewlines(search).empty();
    // Each folder header and each chat is a row of its own, so that the lazy stack builds only the
    // rows in view however many chats a folder holds. A header row stands for its folder: `chat` is
    // npos.
    struct Line {
        std::size_t folder;
        std::size_t chat;
    };
    constexpr std::size_t header = std::string::npos;
    auto lines = std::make_shared<std::vector<Line>>();
    for (std::size_t folder = 0; folder < shown->size(); ++folder) {
        lines->push_back({folder, header});
        if ((*shown)[folder].isExpanded || queryActive)
            for (std::size_t chat = 0; chat < (*shown)[folder].chats.size(); ++chat)
                lines->push_back({folder, chat});
    }
    const TarvikMacSidebar sidebar = *this;
    return ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                      LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                 {ForEachIndexed(
                                     lines->size(),
                                     [shown, lines](std::size_t index) {
                                         const Line line = (*lines)[index];
                                         const TarvikMacFolder& folder = (*shown)[line.folder];
                                         return line.chat == header ? "folder." + folder.id.string()
                                                                    : folder.chats[line.chat].id.string();
                                     },
                                     [sidebar, settings, local, queryActive, shown, lines](std::size_t index) {
                                         const Line line = (*lines)[index];
                                         const TarvikMacFolder& folder = (*shown)[line.folder];
                                         if (line.chat != header)
                                             return sidebar.chatRow(settings, folder.chats[line.chat], folder)
                                                 .id(folder.chats[line.chat].id.string());
                                         return sidebar
                                             .folderHeader(settings, local, folder, folder.isExpanded || queryActive)
                                             .padding(EdgeInsets{.top = 6});
                                     })})
                          .padding(EdgeInsets{.leading = 8, .bottom = 12, .trailing = 8}));
}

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

View TarvikMacSidebar::folderHeader(const TarvikMacSettings& settings, const Local& local,
                                    const TarvikMacFolder& folder, bool expanded) const
{
    TarvikMacModel* const owner = model;
    const tarvik::Uuid id = folder.id;
    const std::string name = folder.name;
    View title;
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
        title = macText(tarvik::text::uppercased(name), settings, 11, Font::Weight::semibold, TarvikMacTone::secondary)
                    .tracking(0.6)
                    .lineLimit(1);
    }
    const Local renaming = local;
    const bool holdsChats = !folder.chats.empty();
    return HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                  {SystemImage("chevron.right")
                       .font(Font::system(9, Font::Weight::bold))
                       .foregroundColor(macTone(TarvikMacTone::tertiary, settings.theme))
                       .rotationEffect(Angle::degrees(expanded ? 90 : 0)),
                   title, Spacer(0),
                   macText(std::to_string(folder.chats.size()), settings, 11, Font::Weight::regular,
                           TarvikMacTone::tertiary)
                       .monospacedDigit()})
        .padding(EdgeInsets{.leading = 8, .trailing = 8})
        .frame({.height = 26})
        .contentShape(Rectangle())
        .onTapGesture([owner, id] { owner->toggle(id); })
        .contextMenu({Button("Rename",
                             [renaming, id, name] {
                                 renaming.draftName.set(name);
                                 renaming.renaming.set(id);
                                 renaming.renameFocused.set(true);
                             }),
                      Button("New chat here", [owner, id] { owner->beginNewChat(id); }), Divider(),
                      Button("Delete folder", ButtonRole::destructive, [owner, id] { owner->deleteFolder(id); })
                          .disabled(holdsChats)})
        .id("folder." + id.string());
}

View TarvikMacSidebar::chatRow(const TarvikMacSettings& settings, const TarvikMacChat& chat,
                               const TarvikMacFolder& shownIn) const
{
    TarvikMacModel* const owner = model;
    const tarvik::Uuid id = chat.id;
    const bool open = model->openChatID.get() == id;
    const Shape shape = RoundedRectangle(8);
    std::vector<View> lines{
        macText(chat.title, settings, 13, Font::Weight::medium, TarvikMacTone::primary).lineLimit(1)};
    if (const auto repo = chat.repoName())
        lines.push_back(macText(*repo, settings, 11, Font::Weight::regular, TarvikMacTone::tertiary).lineLimit(1));
    const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 7},
                              {SystemImage(std::string(chat.run.symbol()))
                                   .font(Font::system(10, Font::Weight::medium))
                                   .foregroundColor(macTone(TarvikMacTone::tertiary, settings.theme))
                                   .frame({.width = 13}),
                               VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(lines)),
                               Spacer(0)})
                           .padding(EdgeInsets{.top = 5, .leading = 8, .bottom = 5, .trailing = 8})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                           .contentShape(shape);

    // This desktop's context menus hold no submenus: "Move to" heads the folders it offers, each
    // item titled with the folder's name as it is.
    std::vector<View> items{Button("Open", [owner, id] { owner->open(id); }), Button("Move to", [] {}).disabled(true)};
    for (const auto& folder : model->library.get().folders) {
        if (folder.id == shownIn.id)
            continue;
        const tarvik::Uuid to = folder.id;
        items.push_back(Button(folder.name, [owner, id, to] { owner->move(id, to); }));
    }
    items.push_back(Divider());
    items.push_back(Button("Delete chat", ButtonRole::destructive, [owner, id] { owner->deleteChat(id); }));
    return Button([owner, id] { owner->open(id); }, macSelection(label, open, settings, shape))
        .buttonStyle(TarvikMacButtonStyle{})
        .contextMenu(std::move(items));
}

View TarvikMacSidebar::profileRow(const TarvikMacSettings& settings) const
{
    TarvikMacModel* const owner = model;
    std::vector<View> lines{macText(settings.displayName.empty() ? "Your profile" : settings.displayName, settings, 13,
                                    Font::Weight::medium, TarvikMacTone::primary)
                                .lineLimit(1)};
    if (!settings.handle.empty())
        lines.push_back(
            macText("@" + settings.handle, settings, 11, Font::Weight::regular, TarvikMacTone::tertiary).lineLimit(1));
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

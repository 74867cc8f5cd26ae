#include "TarvikMacApp/MacIntegrations/MacIntegrationsView.hpp"

#include "TarvikKit/Connectors/LocalWorkReaders.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacIntegrations/MacIntegrationsPage.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

namespace macIntegrationsViews {

using namespace tarvik::views;
using Kind = TarvikIntegrationKind;
using Tone = TarvikMacTone;

std::string projectCount(std::size_t count)
{
    return std::to_string(count) + " project" + (count == 1 ? "" : "s");
}

} // namespace macIntegrationsViews

tarvik::views::View TarvikMacIntegrationsView::body(tarvik::views::ViewContext& context) const
{
    using namespace macIntegrationsViews;
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const TarvikMacIntegrationsPage page{
        settings,
        std::make_shared<const TarvikMacSettings>(settings.get()),
        context.state<TarvikMacIntegrationsPage::Readings>("readings", {}),
        context.state<std::set<std::string>>("expanded", {}),
        context.state<TarvikMacIntegrationsPage::Repositories>("repositories", {}),
        context.state<GitHubState>("githubState", {}),
        context.state<std::string>("tokenDraft", ""),
        TarvikViewWork::starter(work.get()),
    };

    std::vector<View> cards;
    for (const Kind kind : tarvik::integrationKind::allCases)
        cards.push_back(page.card(kind).id(std::string(tarvik::rawName(kind))));
    // The folders are read each time the page is shown, off the main thread; each reading
    // replaces the last one of its kind as it comes in.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 20}, std::move(cards))
        .task([readings = page.readings, post = context.poster()](std::stop_token stop) {
            const auto home = tarvik::folders::home();
            const auto claudeCode = TarvikClaudeCodeReader::read(home);
            if (stop.stop_requested())
                return;
            post([readings, claudeCode] {
                auto next = readings.get();
                next.insert_or_assign(Kind::claudeCode, claudeCode);
                readings.set(std::move(next));
            });
            const auto cursor = TarvikCursorReader::read(home);
            if (stop.stop_requested())
                return;
            post([readings, cursor] {
                auto next = readings.get();
                next.insert_or_assign(Kind::cursor, cursor);
                readings.set(std::move(next));
            });
        });
}

tarvik::views::View TarvikMacIntegrationsPage::card(TarvikIntegrationKind kind) const
{
    using namespace macIntegrationsViews;
    const View header = HStack(
        {.alignment = VerticalAlignment::center, .spacing = 9},
        {SystemImage(std::string(tarvik::integrationKind::symbol(kind)))
             .font(Font::system(13))
             .foregroundColor(tone(Tone::primary))
             .frame({.width = 18}),
         VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                {text(std::string(tarvik::integrationKind::title(kind)), 13, Tone::primary, Font::Weight::medium),
                 text(std::string(tarvik::integrationKind::blurb(kind)), 11, Tone::tertiary)}),
         Spacer(0), status(kind)});
    return TarvikMacPanel(*shown, RoundedRectangle(13))
        .apply(VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, {header, body(kind)})
                   .padding(13)
                   .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
}

tarvik::views::View TarvikMacIntegrationsPage::status(TarvikIntegrationKind kind) const
{
    using namespace macIntegrationsViews;
    if (kind == Kind::github)
        return githubBadge();
    const auto found = readings.get();
    const auto reading = found.find(kind);
    if (reading == found.end())
        return EmptyView();
    const auto line = [this](std::string shownText, Tone shade) { return text(std::move(shownText), 11, shade); };
    return std::visit(
        [&](const auto& outcome) -> View {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, TarvikIntegrationReading::Read>)
                return line(projectCount(outcome.projects.size()), Tone::secondary);
            else if constexpr (std::is_same_v<Outcome, TarvikIntegrationReading::NotInstalled>)
                return line("Not on this computer", Tone::tertiary);
            else
                return line("Can't read", Tone::tertiary);
        },
        reading->second.outcome);
}

tarvik::views::View TarvikMacIntegrationsPage::body(TarvikIntegrationKind kind) const
{
    using namespace macIntegrationsViews;
    if (kind == Kind::github) {
        // Shown, or shown with another token: load once, from idle only.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, {githubBody()})
            .onChange(
                shown->githubToken,
                [page = *this](const std::optional<std::string>&, const std::optional<std::string>& token) {
                    if (token && page.githubState.get().kind == GitHubState::Kind::idle)
                        page.load();
                },
                true);
    }
    const auto found = readings.get();
    const auto reading = found.find(kind);
    if (reading == found.end())
        return EmptyView();
    return std::visit(
        [&](const auto& outcome) -> View {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, TarvikIntegrationReading::Read>) {
                const auto& projects = outcome.projects;
                if (projects.empty())
                    return note("It's installed, and there's nothing in it yet.");
                std::vector<View> blocks;
                for (std::size_t index = 0; index < std::min(projects.size(), TarvikMacIntegrationsView::shownProjects);
                     ++index)
                    blocks.push_back(projectRow(projects[index]).id(projects[index].id));
                if (projects.size() > TarvikMacIntegrationsView::shownProjects)
                    blocks.push_back(note(
                        "and " + std::to_string(projects.size() - TarvikMacIntegrationsView::shownProjects) + " more"));
                return VStack({.alignment = HorizontalAlignment::leading, .spacing = 3}, std::move(blocks));
            } else if constexpr (std::is_same_v<Outcome, TarvikIntegrationReading::NotInstalled>) {
                return EmptyView();
            } else {
                return note(outcome.reason);
            }
        },
        reading->second.outcome);
}

tarvik::views::View TarvikMacIntegrationsPage::note(const std::string& shownText) const
{
    using namespace macIntegrationsViews;
    return text(shownText, 11, Tone::tertiary)
        .fixedSize(false, true)
        .frame({.maxWidth = 420, .alignment = Alignment::leading});
}

tarvik::views::View TarvikMacIntegrationsPage::projectRow(const TarvikIntegrationProject& project) const
{
    using namespace macIntegrationsViews;
    const bool hasChats = !project.chats.empty();
    const bool isExpanded = expanded.get().contains(project.id);

    std::vector<View> label;
    if (hasChats)
        label.push_back(SystemImage("chevron.right")
                            .font(Font::system(8, Font::Weight::bold))
                            .foregroundColor(tone(Tone::tertiary))
                            .rotationEffect(Angle::degrees(isExpanded ? 90 : 0))
                            .frame({.width = 9}));
    else
        label.push_back(View(Color::clear).frame({.width = 9, .height = 9}));
    label.push_back(text(project.name, 12, project.path ? Tone::primary : Tone::tertiary).lineLimit(1));
    if (!project.path)
        label.push_back(text("moved or deleted", 11, Tone::tertiary));
    label.push_back(Spacer(0));
    if (hasChats)
        label.push_back(text(std::to_string(project.chats.size()), 11, Tone::tertiary).monospacedDigit());

    const auto toggle = [expanded = expanded, id = project.id, hasChats] {
        if (!hasChats)
            return;
        auto ids = expanded.get();
        if (!ids.erase(id))
            ids.insert(id);
        expanded.set(std::move(ids));
    };
    std::vector<View> block{
        Button(toggle, HStack({.alignment = VerticalAlignment::center, .spacing = 7}, std::move(label))
                           .padding(Edge::vertical, 3)
                           .contentShape(Rectangle()))
            .buttonStyle(TarvikMacButtonStyle{})};
    if (isExpanded) {
        const std::size_t rows = std::min(project.chats.size(), TarvikMacIntegrationsView::shownChats);
        for (std::size_t index = 0; index < rows; ++index)
            block.push_back(text(project.chats[index].title, 11, Tone::secondary)
                                .lineLimit(1)
                                .padding(Edge::leading, 16)
                                .id(project.chats[index].id));
    }
    if (project.unreadable && (isExpanded || !hasChats))
        block.push_back(
            text(*project.unreadable, 11, Tone::tertiary).fixedSize(false, true).padding(Edge::leading, 16));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(block));
}

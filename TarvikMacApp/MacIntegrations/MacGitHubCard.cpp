/*
 * Draws the GitHub card of the integrations page and runs its connection. A token saved in the
 * settings decides between the connect form and the repository view, and the load state decides
 * what the latter shows. Connecting saves the token and then calls `load`, which fetches the
 * repositories in a started job and returns a function that stores the result. Disconnecting
 * clears the token, the list and the state together.
 */
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacIntegrations/MacIntegrationsPage.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Link.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <exception>

namespace macGitHubCardViews {

using namespace tarvik::views;
using Tone = TarvikMacTone;
using StateKind = TarvikMacIntegrationsView::GitHubState::Kind;

constexpr const char* gitHubUnreachable = "Could not reach GitHub.";
constexpr const char* gitHubTokenPage = "https://github.com/settings/tokens?type=beta";
// A stored token is never shown again, not even its length or its last characters.
constexpr const char* gitHubMaskedToken = "Token ••••••••••••";

} // namespace macGitHubCardViews

// Turns each handled outcome into a state for the card. The list is present only on success, so a
// caller can tell a failed load from one that found no repositories.
TarvikMacIntegrationsView::GitHubLoad TarvikMacIntegrationsView::loadRepositories(const std::string& token,
                                                                                  std::stop_token stop)
{
    using namespace macGitHubCardViews;
    tarvik::http::Response response;
    try {
        // Building the address and sending share one try block, so a connector error from either
        // ends as a failed state.
        const std::string api = tarvik::connectors::address(TarvikConnectorKind::github, "");
        response = tarvik::connectors::send(TarvikGitHubReader::request(token, 1, api), stop);
    } catch (const tarvik::http::Error&) {
        return {GitHubState::failed(gitHubUnreachable), std::nullopt};
    } catch (const TarvikConnectorError&) {
        // An address the token may not be sent to counts as none reached.
        return {GitHubState::failed(gitHubUnreachable), std::nullopt};
    }
    // Tested before the general case so that a refused token gets its own words; a 403, for
    // example, reads "GitHub answered 403."
    if (response.status == 401)
        return {GitHubState::failed("GitHub refused that token."), std::nullopt};
    if (response.status != 200)
        return {GitHubState::failed("GitHub answered " + std::to_string(response.status) + "."), std::nullopt};
    try {
        // The body is parsed inside the try block: an answer with status 200 that cannot be read
        // becomes a failure too.
        return {{GitHubState::Kind::loaded}, TarvikGitHubReader::repositories(response.body)};
    } catch (const std::exception&) {
        return {GitHubState::failed(gitHubUnreachable), std::nullopt};
    }
}

tarvik::views::View TarvikMacIntegrationsPage::githubBody() const
{
    using namespace macGitHubCardViews;
    // The token is checked before the load state, so without one the form appears whatever state
    // an earlier load left.
    if (!shown->githubToken) {
        // The handler holds a copy of the page, because it runs after this call has returned.
        const auto connect = [page = *this] {
            // Spaces and tabs around a pasted token are dropped; a draft of nothing else leaves
            // the settings and the draft alone.
            const std::string trimmed(tarvik::text::trimmingSpacesAndTabs(page.tokenDraft.get()));
            if (trimmed.empty())
                return;
            auto changed = page.settings.get();
            changed.githubToken = trimmed;
            // The token must be saved before `load` runs, since `load` reads it back from the
            // settings and returns at once without one.
            page.settings.set(std::move(changed));
            // Clearing the draft keeps the token from reappearing in the field after a disconnect.
            page.tokenDraft.set("");
            page.load();
        };
        // Return in the field does nothing: only the button connects.
        const View field = SecureField("Personal access token", tokenDraft)
                               .font(shown->font.font(12, Font::Weight::regular))
                               .foregroundColor(tone(Tone::primary))
                               .padding(Edge::horizontal, 11)
                               .frame({.height = 30});
        return VStack(
            {.alignment = HorizontalAlignment::leading, .spacing = 6},
            {macControl(field, *shown, Capsule()).frame({.maxWidth = 320, .alignment = Alignment::leading}),
             HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                    {button("Connect", connect), Link(Text("Make one")
                                                          .font(shown->font.font(11, Font::Weight::regular))
                                                          .foregroundColor(TarvikMacPalette::action),
                                                      gitHubTokenPage)}),
             note("A read-only token with repository access is enough. ViruviRedaro never writes to GitHub.")});
    }

    const GitHubState state = githubState.get();
    const View masked = text(gitHubMaskedToken, 11, Tone::tertiary);
    switch (state.kind) {
    case StateKind::loading: return note("Loading…");
    case StateKind::failed:
        // A failure keeps the token: the person can try again with it or disconnect.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                      {note(state.failure),
                       HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                              {button("Try again", [page = *this] { page.load(); }), masked, disconnect()})});
    case StateKind::idle:
    // Idle with a token also draws the list, but without the empty note below, since no load has
    // yet said that there are none.
    case StateKind::loaded: break;
    }
    const Repositories listed = repositories.get();
    std::vector<View> parts;
    if (state.kind == StateKind::loaded && listed.empty())
        parts.push_back(note("No repositories came back for this token."));
    // Caps the rows at the shorter of the list and the limit. A list three longer than the limit
    // ends with "and 3 more"; one exactly at the limit has no such note.
    const std::size_t rows = std::min(listed.size(), TarvikMacIntegrationsView::shownRepositories);
    for (std::size_t index = 0; index < rows; ++index) {
        const auto& repository = listed[index];
        std::vector<View> row;
        if (repository.isPrivate)
            row.push_back(SystemImage("lock.fill").font(Font::system(8)).foregroundColor(tone(Tone::tertiary)));
        row.push_back(text(repository.fullName, 12, Tone::primary).lineLimit(1));
        row.push_back(Spacer(0));
        parts.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(row))
                            .padding(Edge::vertical, 2)
                            .id(repository.id));
    }
    if (listed.size() > TarvikMacIntegrationsView::shownRepositories)
        parts.push_back(
            note("and " + std::to_string(listed.size() - TarvikMacIntegrationsView::shownRepositories) + " more"));
    parts.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 8}, {masked, disconnect()}));
    return Group(std::move(parts));
}

tarvik::views::View TarvikMacIntegrationsPage::githubBadge() const
{
    using namespace macGitHubCardViews;
    const GitHubState state = githubState.get();
    const auto badge = [this](std::string shownText) { return text(std::move(shownText), 11, Tone::secondary); };
    switch (state.kind) {
    // Idle says nothing about a load, so the badge goes by the token alone.
    case StateKind::idle: return badge(shown->githubToken ? "Connected" : "Not connected");
    case StateKind::loading: return badge("Loading…");
    // Counts the whole list, including repositories beyond the rows the card shows.
    case StateKind::loaded: return badge(std::to_string(repositories.get().size()) + " repositories");
    case StateKind::failed: return badge("Can't read");
    }
    return EmptyView();
}

void TarvikMacIntegrationsPage::load() const
{
    // The token is copied now, so the job works with the one it started with even if the settings
    // change meanwhile.
    const auto token = settings.get().githubToken;
    if (!token)
        return;
    githubState.set({GitHubState::Kind::loading});
    // The outer function does the request and touches no page state; the function it returns
    // compares the tokens and sets the results.
    start([page = *this, token = *token](std::stop_token stop) -> std::function<void()> {
        const auto loaded = TarvikMacIntegrationsView::loadRepositories(token, stop);
        return [page, token, loaded] {
            // A load that outlived its token (disconnected or replaced meanwhile) is dropped.
            if (page.settings.get().githubToken != token)
                return;
            // The list is set before the state, so "loaded" is not announced over an older list. A
            // failed load leaves the list as it was.
            if (loaded.repositories)
                page.repositories.set(*loaded.repositories);
            page.githubState.set(loaded.state);
        };
    });
}

tarvik::views::View TarvikMacIntegrationsPage::disconnect() const
{
    using namespace macGitHubCardViews;
    return Button(
               [page = *this] {
                   auto changed = page.settings.get();
                   // With the token gone, a load still under way no longer matches the settings
                   // and its result is dropped, so it cannot refill the list cleared below.
                   changed.githubToken.reset();
                   page.settings.set(std::move(changed));
                   page.repositories.set({});
                   page.githubState.set({});
               },
               text("Disconnect", 11, Tone::secondary))
        .buttonStyle(TarvikMacButtonStyle{});
}

tarvik::views::View TarvikMacIntegrationsPage::button(const std::string& title, std::function<void()> action) const
{
    using namespace macGitHubCardViews;
    // The capsule is set as the content shape to match the surface, so the padding around the
    // title takes clicks too.
    const View label =
        text(title, 12, Tone::primary).padding(Edge::horizontal, 12).frame({.height = 27}).contentShape(Capsule());
    return macControl(Button(std::move(action), label).buttonStyle(TarvikMacButtonStyle{}), *shown, Capsule());
}

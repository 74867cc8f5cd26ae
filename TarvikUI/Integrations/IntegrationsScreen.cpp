/*
 * Shows a GitHub card, which connects with a token and lists repositories, above a card of what a
 * paired Mac offers. The token comes from a binding held by the caller; the list, the load state
 * and the typed draft are the screen's own state. Storing a token leads to a load in the view's
 * task, which moves the state from idle through loading to loaded or failed, and the card's
 * content follows from the token and that state. A retry runs the same load through the view's
 * work object. Loading itself touches no view state: it returns an outcome that is applied
 * afterwards.
 */
#include "TarvikUI/Integrations/IntegrationsScreen.hpp"

#include "TarvikKit/Connectors/LocalWork.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace integrationsScreenViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
using State = TarvikIntegrationsScreen::LoadState;

View note(ViewContext& context, const std::string& text)
{
    // The text is fixed only in height, so a long note wraps within the width on offer and keeps
    // all its lines.
    return Text(text)
        .font(Typography::caption())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View card(ViewContext& context, const std::string& symbol, const std::string& title, const std::string& blurb,
          View content)
{
    // The trailing spacer pushes the symbol and the texts to the leading edge. The symbol has a
    // set width of 22, so titles line up from card to card whatever the glyph's own width.
    View header = HStack(
        {.alignment = VerticalAlignment::center, .spacing = 12},
        {SystemImage(symbol)
             .font(Font::system(16))
             .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
             .frame({.width = 22}),
         VStack(
             {.alignment = HorizontalAlignment::leading, .spacing = 1},
             {Text(title).font(Typography::rowTitle()).foregroundColor(tarvik::themed(context, Colors::textPrimary())),
              Text(blurb)
                  .font(Typography::caption())
                  .foregroundColor(tarvik::themed(context, Colors::textTertiary()))
                  .fixedSize(false, true)}),
         Spacer()});
    // The order of modifiers matters: the padding of 16 lies inside the filled shape, and the
    // horizontal 12 is added after the background, so it becomes the margin between the card and
    // the screen's edge.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, {header, content})
        .padding(16)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnCanvas())))
        .padding(Edge::horizontal, 12);
}

// Takes a string table key, not finished text. The chip's fields are filled by position, and the
// selected and disabled flags are neighbours of the same type, so take care when changing their
// order.
View chip(const std::string& key, bool selected, std::function<void()> action)
{
    return View(
        TarvikChip{TarvikL10n::s(key), std::nullopt, selected, false, TarvikFeedback::press, std::move(action)});
}

// A row for each of the first repositories, a lock before the private ones.
std::vector<View> repositoryRows(const ViewContext& context, const std::vector<TarvikGitHubReader::Repository>& listed)
{
    std::vector<View> rows;
    // The smaller of the two counts bounds the loop, so a short list is not read past its end and
    // an empty one gives no rows.
    for (std::size_t index = 0; index < std::min(listed.size(), TarvikIntegrationsScreen::shownRepositories); ++index) {
        std::vector<View> parts;
        if (listed[index].isPrivate)
            parts.push_back(SystemImage("lock.fill")
                                .font(Font::system(10))
                                .foregroundColor(tarvik::themed(context, Colors::textTertiary())));
        parts.push_back(Text(listed[index].fullName)
                            .font(Typography::rowSubtitle())
                            .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                            .lineLimit(1));
        parts.push_back(Spacer());
        // Rows are identified by the repository's id, so a row keeps its identity when a later
        // load returns the list in another order.
        rows.push_back(
            HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(parts)).id(listed[index].id));
    }
    return rows;
}

// What a paired Mac offers, and whether one is paired.
std::vector<View> macRows(ViewContext& context, bool macPaired)
{
    std::vector<View> rows;
    // The rows are the same whether or not a Mac is paired; only the closing note differs.
    for (const auto kind : tarvik::integrationKind::allCases)
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                              {SystemImage(std::string(tarvik::integrationKind::symbol(kind)))
                                   .font(Font::system(14))
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .frame({.width = 20}),
                               Text(std::string(tarvik::integrationKind::title(kind)))
                                   .font(Typography::rowSubtitle())
                                   .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                               Spacer()}));
    rows.push_back(note(context, TarvikL10n::s(macPaired ? "integrations.mac.paired" : "integrations.mac.unpaired")));
    return rows;
}

} // namespace integrationsScreenViews

std::string TarvikIntegrationsScreen::githubAPI()
{
    return tarvik::connectors::address(TarvikConnectorKind::github, "");
}

// Blocks until the answer is in, so it is meant for background work. A failure comes back as a
// state with its message and no list, which lets the caller tell "failed" from "loaded but empty":
// the latter carries an empty list.
TarvikIntegrationsScreen::Loaded TarvikIntegrationsScreen::load(const std::string& token, std::stop_token stop)
{
    using Kind = LoadState::Kind;
    tarvik::http::Response response;
    try {
        response = tarvik::connectors::send(TarvikGitHubReader::request(token, 1, githubAPI()), stop);
    } catch (const tarvik::http::Error&) {
        return {{Kind::failed, TarvikL10n::s("integrations.github.unreachable")}, std::nullopt};
    } catch (const TarvikConnectorError&) {
        // An address the token may not be sent to counts as none reached.
        return {{Kind::failed, TarvikL10n::s("integrations.github.unreachable")}, std::nullopt};
    }
    // Only 200 goes on to parsing. A 401 means the token was refused and gets its own message; 404
    // or 500, for example, get the general one.
    if (response.status != 200)
        return {{Kind::failed,
                 TarvikL10n::s(response.status == 401 ? "integrations.github.refused" : "integrations.github.error")},
                std::nullopt};
    // Parsing has its own guard, because a 200 answer can still carry a body that does not read as
    // a repository list. That ends as a failed state instead of an exception leaving the
    // background work.
    try {
        return {{Kind::loaded, {}}, TarvikGitHubReader::repositories(response.body)};
    } catch (const std::exception&) {
        return {{Kind::failed, TarvikL10n::s("integrations.github.unreachable")}, std::nullopt};
    }
}

tarvik::views::View TarvikIntegrationsScreen::body(tarvik::views::ViewContext& context) const
{
    using namespace integrationsScreenViews;
    using Kind = LoadState::Kind;
    using Repositories = std::vector<TarvikGitHubReader::Repository>;
    const auto repositories = context.state<Repositories>("repositories", {});
    const auto state = context.state<LoadState>("state", LoadState{});
    const auto draft = context.state<std::string>("draft", "");
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    // Read once, so the card, the retry and the task of one evaluation all work with the same
    // token.
    const auto token = githubToken.get();

    // Load: "loading" at once, the answer when it comes.
    const auto applied = [state, repositories](const Loaded& loaded) {
        // The list is set before the state. In the other order, an evaluation between the two
        // could see "loaded" with the old list and wrongly say there are no repositories. A failed
        // load brings no list and leaves the present one alone.
        if (loaded.repositories)
            repositories.set(*loaded.repositories);
        state.set(loaded.state);
    };
    const auto start = TarvikViewWork::starter(work.get());
    // Does by hand what the task below does by itself, and is needed because the task loads only
    // from idle, while a failed state stays failed until the user acts.
    const auto retry = [start, token, state, applied] {
        if (!token)
            return;
        // Set before the work starts, so the next evaluation shows the loading note in place of
        // the retry chip and a second press has nothing to hit. The work then returns a closure
        // that applies the outcome, and does not touch the state itself.
        state.set({Kind::loading, {}});
        start([token, applied](std::stop_token stop) {
            const Loaded loaded = load(*token, stop);
            return [applied, loaded] { applied(loaded); };
        });
    };

    std::vector<View> githubParts;
    // A missing token is tested first and wins over any load state, so the entry field shows even
    // if an old state is still set.
    if (!token) {
        const auto binding = githubToken;
        githubParts = {
            SecureField(TarvikL10n::s("integrations.github.token"), draft)
                .font(Typography::body())
                .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                .padding(Edge::horizontal, 12)
                .frame({.height = 40})
                .background(tarvikGlass(View(Color::clear), TarvikGlassStyle::regularInteractive, Capsule())),
            chip("integrations.connect", true,
                 [draft, binding] {
                     // Spaces and tabs around a pasted token are dropped: "  abc " is stored as
                     // "abc". A draft of blanks alone trims to nothing, and then neither the token
                     // nor the draft changes.
                     const std::string trimmed(tarvik::text::trimmingSpacesAndTabs(draft.get()));
                     if (trimmed.empty())
                         return;
                     binding.set(trimmed);
                     // Clears the typed token, which would otherwise reappear in the field after a
                     // disconnect.
                     draft.set("");
                 }),
            note(context, TarvikL10n::s("integrations.github.readonly"))};
    } else if (state.get().kind == Kind::loading) {
        githubParts = {note(context, TarvikL10n::s("integrations.loading"))};
    } else if (state.get().kind == Kind::failed) {
        githubParts = {note(context, state.get().message), chip("integrations.retry", false, retry)};
    } else {
        // This branch also covers idle with a token, the moment before the task starts. The check
        // for loaded keeps the "none" note from showing then, when the list is empty only because
        // nothing has been fetched.
        if (repositories.get().empty() && state.get().kind == Kind::loaded)
            githubParts.push_back(note(context, TarvikL10n::s("integrations.github.none")));
        for (View& row : repositoryRows(context, repositories.get()))
            githubParts.push_back(std::move(row));
        const auto binding = githubToken;
        // All three are reset together. A list left behind would show under the next token, and a
        // state left at loaded would stop that token from loading, since the task acts only on
        // idle.
        githubParts.push_back(chip("integrations.disconnect", false, [binding, repositories, state] {
            binding.set(std::nullopt);
            repositories.set({});
            state.set(LoadState{});
        }));
    }

    // The Mac card is built whatever the GitHub state is; only the parts inside the first card
    // change.
    View scrolled =
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
               {Text(TarvikL10n::s("integrations.title"))
                    .font(Typography::title())
                    .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                    .padding(Edge::horizontal, 20),
                card(context, "chevron.left.forwardslash.chevron.right", "GitHub",
                     TarvikL10n::s("integrations.github.blurb"),
                     VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(githubParts))),
                card(context, "desktopcomputer", TarvikL10n::s("integrations.mac.title"),
                     TarvikL10n::s("integrations.mac.blurb"),
                     VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, macRows(context, macPaired)))})
            .padding(EdgeInsets{.top = 8, .leading = 0, .bottom = 48, .trailing = 0});

    // One load per token value while the screen is shown, and only from "idle".
    const bool loadsNow = token && state.get().kind == Kind::idle;
    // The top bar sits outside the scroll view and so stays in place while the cards move. The
    // task is keyed by the token, so storing another one starts a new task, while the change from
    // idle to loading keeps the key and leaves the running load alone.
    return VStack({.spacing = 0}, {View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false,
                                                     TarvikIconGlyph::system("chevron.left"), onBack}),
                                   ScrollView(scrolled)})
        .background(View(tarvik::themed(context, Colors::groupedCanvas())).ignoresSafeArea())
        .task(token.value_or(""), [loadsNow, token, post = context.poster(), state, applied](std::stop_token stop) {
            // Decided during the evaluation that created the task. It is true only when there is a
            // token, which is what makes the dereference below valid.
            if (!loadsNow)
                return;
            // State changes made inside the task go through the poster. This one is posted before
            // the blocking call, so the loading note can show while the request runs.
            post([state] { state.set({Kind::loading, {}}); });
            const Loaded loaded = load(*token, stop);
            // A stop may arrive while the request runs, for instance when the token changes. The
            // outcome is then dropped, so an answer for the old token does not replace what the
            // new one shows.
            if (!stop.stop_requested())
                post([applied, loaded] { applied(loaded); });
        });
}

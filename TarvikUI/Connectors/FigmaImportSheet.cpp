/*
 * Builds the sheet that takes a Figma link, loads the file's frames and lets one be picked. body
 * keeps the typed text, results, failure and busy flag in context state and hands their bindings
 * to loadFrames, whose work gives back a function that applies the outcome. Setting those bindings
 * moves the sheet between recent files, spinner and frames. A tap on a recent file takes the same
 * path as typing its link.
 */
#include "TarvikUI/Connectors/FigmaImportSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/Connectors/FigmaConnector.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace figmaImportSheetViews {

using namespace tarvik::views;
using Recent = std::vector<TarvikFigmaConnector::RecentFile>;

// Reads the frames of the design the typed link names, on a worker; then shows them with the
// recent files, or why nothing was read.
TarvikViewWork::Work loadFrames(std::string typed, Binding<std::vector<TarvikConnectorItem>> frames,
                                Binding<Recent> recent, Binding<bool> busy, Binding<std::optional<std::string>> failure)
{
    // The bindings are copied in, but the work itself sets none of them; the sets sit in the
    // returned function, so results, failure and the busy flag change together.
    return [typed, frames, recent, busy, failure](std::stop_token) -> std::function<void()> {
        try {
            TarvikFigmaConnector figma;
            // Checked before the link is read, so a missing connection is what gets reported even
            // when the link is bad too.
            if (!figma.isConnected())
                throw TarvikConnectorError::notConnected();
            auto found = figma.importFrames(typed);
            // Read after the import, which has just put this file at the front of the list.
            auto remembered = TarvikFigmaConnector::recentFiles();
            return [found = std::move(found), remembered = std::move(remembered), frames, recent, busy, failure] {
                frames.set(found);
                recent.set(remembered);
                if (found.empty())
                    failure.set(TarvikL10n::s("figma.import.empty"));
                busy.set(false);
            };
        } catch (const std::exception& error) {
            // A connector error brings its own description; another exception has just what() to
            // show.
            const auto* connector = dynamic_cast<const TarvikConnectorError*>(&error);
            const std::string message = connector ? connector->errorDescription() : error.what();
            return [message, frames, busy, failure] {
                // Clearing the frames drops the results of an earlier link and, as body shows
                // recent files while there are no frames, brings those back.
                frames.set({});
                failure.set(message);
                // Cleared on failure as on success, or the button would keep its spinner and stay
                // disabled.
                busy.set(false);
            };
        }
    };
}

// A row for each recently opened design, which opens it.
View recentFileRows(const Recent& files, const std::function<void(const std::string& key)>& open)
{
    std::vector<View> rows;
    for (std::size_t index = 0; index < files.size(); ++index) {
        // The key is copied because the action runs after this loop, when `files` may be gone. It
        // also serves as the row's identity, as remember keeps one entry per key.
        const std::string key = files[index].key;
        // The hairline divides rows, so the last has none: of three rows, indexes 0 and 1 draw it
        // and 2 does not.
        rows.push_back(View(TarvikRow{.icon = SystemImage("doc"),
                                      .title = files[index].name,
                                      .subtitle = TarvikL10n::s("figma.recent.subtitle"),
                                      .trailing = TarvikRowTrailing::chevron(),
                                      .showsHairline = index + 1 < files.size(),
                                      .edgePadding = 0,
                                      .action = [open, key] { open(key); }})
                           .id(key));
    }
    return VStack({.spacing = 0}, std::move(rows));
}

// A row for each frame read, which picks it.
View frameRows(const std::vector<TarvikConnectorItem>& items,
               const std::function<void(const TarvikConnectorItem&)>& pick)
{
    std::vector<View> rows;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const TarvikConnectorItem item = items[index];
        rows.push_back(View(TarvikRow{.icon = SystemImage("rectangle.on.rectangle"),
                                      .title = item.title,
                                      .subtitle = item.subtitle,
                                      .trailing = TarvikRowTrailing::chevron(),
                                      .showsHairline = index + 1 < items.size(),
                                      .edgePadding = 0,
                                      .action = [pick, item] { pick(item); }})
                           .id(item.id));
    }
    return VStack({.spacing = 0}, std::move(rows));
}

} // namespace figmaImportSheetViews

// Gives a link that TarvikFigmaConnector::fileKey reads back to the same key through its "design"
// marker, even for a key shorter than the 15 characters a bare one needs.
std::string TarvikFigmaImportSheet::designAddress(const std::string& fileKey)
{
    return "https://www.figma.com/design/" + fileKey;
}

tarvik::views::View TarvikFigmaImportSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace figmaImportSheetViews;
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    const auto link = context.state<std::string>("link", "");
    const auto frames = context.state<std::vector<TarvikConnectorItem>>("frames", {});
    const auto recent = context.state<Recent>("recent", TarvikFigmaConnector::recentFiles());
    const auto busy = context.state<bool>("busy", false);
    const auto failure = context.state<std::optional<std::string>>("failure", std::nullopt);
    const auto focused = context.state<bool>("focused", false);
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const auto secondary = tarvik::themed(context, Colors::textSecondary());
    // Text of nothing but spaces or line breaks leaves the button disabled and dimmed to 0.4.
    // During a load the button is disabled too, but keeps full strength while the text is not
    // blank, so the spinner stays clear.
    const bool canLoad = !tarvik::text::trimmingWhitespaceAndNewlines(link.get()).empty();

    const auto start = TarvikViewWork::starter(work.get());
    // Copies of the bindings let this outlive the body call. The old failure goes at once, so it
    // does not stand beside the spinner, and the link is read when the load starts, not when the
    // view was built.
    const auto load = [start, link, frames, recent, busy, failure] {
        busy.set(true);
        failure.set(std::nullopt);
        const std::string typed = link.get();
        start(loadFrames(typed, frames, recent, busy, failure));
    };

    std::vector<View> children{
        Text(TarvikL10n::s("figma.import.intro"))
            .font(Typography::body())
            .foregroundColor(secondary)
            .fixedSize(false, true),
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
               {Text(TarvikL10n::s("figma.import.link")).font(Typography::sectionLabel()).foregroundColor(secondary),
                TextField(TarvikL10n::s("figma.import.link.placeholder"), link)
                    .font(Typography::code())
                    .focused(focused)
                    .padding(12)
                    .frame({.maxWidth = infinity})
                    .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))}),
        tarvik::connectorSheet::actionButton(context, TarvikL10n::s("figma.import.load"), busy.get(), canLoad ? 1 : 0.4,
                                             canLoad && !busy.get(), load)};
    if (failure.get())
        children.push_back(Text(*failure.get())
                               .font(Typography::caption())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                               .fixedSize(false, true));

    const auto header = [secondary](const std::string& title) {
        return Text(title).font(Typography::sectionLabel()).foregroundColor(secondary);
    };
    if (!recent.get().empty() && frames.get().empty()) {
        children.push_back(header(TarvikL10n::s("figma.import.recent")));
        children.push_back(recentFileRows(recent.get(), [link, load](const std::string& key) {
            // Set first, because load reads the link from its binding.
            link.set(TarvikFigmaImportSheet::designAddress(key));
            load();
        }));
    }
    if (!frames.get().empty()) {
        const auto& items = frames.get();
        children.push_back(header(TarvikL10n::s("figma.import.frames", {static_cast<int>(items.size())})));
        // The cap on height makes a long list scroll within itself, leaving the link and the
        // button in place.
        children.push_back(ScrollView(frameRows(items, onPick)).frame({.maxHeight = framesMaxHeight}));
    }
    children.push_back(Spacer());

    // The field takes the focus on appearing, so a link can be pasted without tapping it first.
    return View(TarvikSheet{TarvikL10n::s("context.source.figma.title"), TarvikSheetLeading::close, onDismiss,
                            std::nullopt, EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(Edge::horizontal, 20)
                                .padding(Edge::top, 12)
                                .onAppear([focused] { focused.set(true); })});
}

/*
 * Builds the two confirmation sheets of a project's release path, one for sending a test build and
 * one for submitting a release. Each sheet lists its facts as check rows, adds one wide button and
 * a footer, and puts the column inside the shared sheet frame, whose close control gets the
 * owner's dismiss action. Which rows are ticked is written into the code and not worked out here.
 * Names, versions and actions come from the owner; the typed notes are the one piece of state
 * kept, and they leave only through the send action.
 */
#include "TarvikUI/Publishing/BetaSheets.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/ProjectIcon.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <functional>

namespace betaSheetViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The spacer after the title pushes the value and then the accessory to the trailing edge. Either
// may be missing, and a missing one adds no view and so no extra gap.
View checkRow(ViewContext& context, bool checked, const std::string& title, const std::optional<std::string>& value,
              std::optional<View> accessory = std::nullopt)
{
    // Both branches are wrapped in a View because the conditional operator needs one common type.
    View mark =
        checked
            ? View(TarvikStatusGlyph{TarvikStatusState::success, 19})
            : View(Circle().stroke(tarvik::themed(context, Colors::border()), 1.5).frame({.width = 16, .height = 16}));
    std::vector<View> items{
        mark, Text(title).font(Typography::body()).foregroundColor(tarvik::themed(context, Colors::textPrimary())),
        Spacer()};
    if (value)
        items.push_back(Text(*value)
                            .font(Typography::rowQualifier())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    if (accessory)
        items.push_back(*accessory);
    // The height is a minimum, so a row with a long title can grow instead of being cut at 44.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(items)).frame({.minHeight = 44});
}

// The order of the modifiers matters: the label is first stretched to full width and a height of
// 52, and only then gets its background, so the capsule fills the whole button and not just the
// text.
View wideButton(ViewContext& context, const std::string& title, std::function<void()> action)
{
    return Button(std::move(action), Text(title)
                                         .font(Typography::rowTitle())
                                         .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                         .frame({.maxWidth = infinity})
                                         .frame({.height = 52})
                                         .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press});
}

// Takes a key of the string table, not finished text, unlike the rows and the button, whose
// callers look their words up first.
View footer(ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::caption())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
        .multilineTextAlignment(TextAlignment::center)
        .frame({.maxWidth = infinity})
        .padding(EdgeInsets{.top = 16});
}

// The column adds no spacing of its own, so a child that needs air brings it as padding, as the
// button and the footer do with 16 above them.
View sheetContent(std::vector<View> children)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(children))
        .padding(EdgeInsets{.leading = 20, .bottom = 24, .trailing = 20});
}

} // namespace betaSheetViews

tarvik::views::View tarvikProjectIconOf(const std::string& projectName)
{
    using namespace betaSheetViews;
    // The hash is unsigned and the seed signed, so a large hash turns into a negative seed. The
    // standard promises equal hashes for equal names only within one run of the program, which
    // makes the seed fit for drawing but not for saving.
    const auto seed = static_cast<std::int64_t>(std::hash<std::string>{}(projectName));
    // The clip follows the frame, so the corner radius of 7 applies to the 28 point square and not
    // to the size the icon is built with.
    return View(ProjectIcon{seed, 44}).frame({.width = 28, .height = 28}).clipShape(RoundedRectangle(7));
}

tarvik::views::View TarvikPreflightSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace betaSheetViews;
    // Kept in the context, since this method is const and the sheet has no field for the text.
    const auto notes = context.state<std::string>("notes", "");
    // A copy for the button to hold, so that pressing it does not reach back into this sheet
    // object.
    const auto send = onSend;
    // The row on what to test stays unticked even after notes are typed, because the notes are
    // optional: the button reads them at the moment it is pressed and sends them as they are, an
    // empty text included.
    return View(TarvikSheet{
        TarvikL10n::s("beta.preflight.title"), TarvikSheetLeading::close, onDismiss, std::nullopt, EmptyView(),
        sheetContent({checkRow(context, true, TarvikL10n::s("beta.preflight.name"), projectName),
                      checkRow(context, true, TarvikL10n::s("beta.preflight.icon"), "Rorurovu, generated",
                               tarvikProjectIconOf(projectName)),
                      checkRow(context, true, TarvikL10n::s("beta.preflight.version"), version),
                      checkRow(context, false, TarvikL10n::s("beta.preflight.whattotest"), std::nullopt),
                      TextField(TarvikL10n::s("beta.preflight.notes.hint"), notes)
                          .font(Typography::body())
                          .padding(EdgeInsets{.top = 8, .leading = 31, .bottom = 8}),
                      wideButton(context, TarvikL10n::s("beta.preflight.send", {testerCount}),
                                 [send, notes] { send(notes.get()); })
                          .padding(EdgeInsets{.top = 16}),
                      footer(context, "beta.preflight.footer")})});
}

tarvik::views::View TarvikPublishSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace betaSheetViews;
    // One wording for both rows that nothing here checks, so the screenshots and the rating read
    // alike.
    const std::string unchecked = TarvikL10n::s("beta.publish.value.unchecked");
    return View(TarvikSheet{
        TarvikL10n::s("beta.publish.title"), TarvikSheetLeading::close, onDismiss, std::nullopt, EmptyView(),
        sheetContent(
            {checkRow(context, true, TarvikL10n::s("beta.preflight.name"), projectName),
             checkRow(context, true, TarvikL10n::s("beta.publish.check.version"), version),
             checkRow(context, false, TarvikL10n::s("beta.publish.check.screenshots"), unchecked,
                      tarvikProjectIconOf(projectName)),
             checkRow(context, false, TarvikL10n::s("beta.publish.check.rating"), unchecked),
             wideButton(context, TarvikL10n::s("beta.publish.submit"), onSubmit).padding(EdgeInsets{.top = 16}),
             footer(context, "beta.publish.footer")})});
}

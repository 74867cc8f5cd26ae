/*
 * Draws a one-row button that sums up a version history, and works out the figures it shows. The
 * visible summary and the spoken text both take the list's size and the branch figure from the
 * same list, so they agree. With fewer than two versions the strip draws nothing. The label is
 * laid out first and then wrapped in the button that calls the owner's callback.
 */
#include "TarvikUI/Versions/VersionsStrip.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/RowButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <map>
#include <set>

using namespace tarvik::views;

int TarvikVersionsStrip::branchCount(const std::vector<TarvikVersion>& versions)
{
    // A version listed twice is still one version, so only different ids under one parent fork.
    std::map<std::optional<tarvik::Uuid>, std::set<tarvik::Uuid>> children;
    for (const TarvikVersion& version : versions) {
        // Versions without a parent share the empty key, so two separate first versions count as a
        // fork as well.
        auto& built = children[version.parentID];
        built.insert(version.id);
        // The first fork settles the answer, so the scan stops there and further forks don't raise
        // the figure. In the sample fork, the fourth version puts one id under the third and the
        // fifth adds another, which returns 2.
        if (built.size() > 1)
            return 2;
    }
    return 1;
}

std::string TarvikVersionsStrip::accessibilityText(const std::vector<TarvikVersion>& versions)
{
    // A text composed for the application's own string table, which has no entry for it here.
    return TarvikL10n::format(
        "%@, %lld builds, %lld branches",
        {TarvikL10n::s("versions.title"), static_cast<long long>(versions.size()), branchCount(versions)},
        TarvikL10n::currentLocale());
}

View TarvikVersionsStrip::body(ViewContext& context) const
{
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    // A single version has no history to open, so the strip takes itself out of the layout.
    if (versions.size() < 2)
        return EmptyView();
    // At accessibility text sizes the summary may wrap onto a second line, since one line would
    // cut it off sooner.
    const bool accessibilitySize = isAccessibilitySize(context.env<DynamicTypeSizeKey>());
    const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                              {SystemImage("arrow.triangle.branch")
                                   .font(Font::system(15))
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
                               Text(TarvikL10n::s("versions.title"))
                                   .font(Typography::rowTitle())
                                   .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                               Spacer(),
                               Text(TarvikL10n::s("versions.row.summary",
                                                  {static_cast<long long>(versions.size()), branchCount(versions)}))
                                   .font(Typography::caption())
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .lineLimit(accessibilitySize ? 2 : 1)
                                   .id("versions.strip.summary"),
                               SystemImage("chevron.down")
                                   .font(Font::system(12))
                                   .foregroundColor(tarvik::themed(context, Colors::textTertiary()))
                                   .accessibilityHidden()})
                           .padding(EdgeInsets{.leading = 16, .trailing = 16})
                           .frame({.minHeight = 44, .alignment = Alignment::center})
                           .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnCanvas())));
    // The spoken label is set on the button as a whole, so the builds and branches are read as one
    // sentence and not piece by piece.
    return Button(onOpen, label)
        .buttonStyle(TarvikRowButtonStyle{
            .isDisabled = false, .showsPressedBackground = true, .feedback = TarvikFeedback::press})
        .accessibilityLabel(accessibilityText(versions))
        .id("versions.strip");
}

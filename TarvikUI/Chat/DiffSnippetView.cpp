/*
 * Draws an excerpt of an edited file as a header row over a bordered block of numbered lines. The
 * body collects the header's parts in reading order, leaving out what does not apply, then turns
 * the given lines into rows one by one. Counts and lines are drawn independently: nothing here
 * derives one from the other. The kind of a line decides its sign, its tone and its background.
 */
#include "TarvikUI/Chat/DiffSnippetView.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// U+2212, the minus sign, not the hyphen.
constexpr const char* diffMinus = "\xE2\x88\x92";

View diffLineRow(ViewContext& context, const TarvikDiffLine& line)
{
    // The three choices below treat whatever is neither added nor removed as unchanged context:
    // secondary tone, no fill and a blank sign. A new kind would fall into that group unless it is
    // given a case in each of them.
    const auto& tone = line.kind == TarvikDiffKind::added     ? Colors::diffAdd()
                       : line.kind == TarvikDiffKind::removed ? Colors::diffRemove()
                                                              : Colors::textSecondary();
    const Color fill = line.kind == TarvikDiffKind::added     ? tarvik::themed(context, Colors::diffAddFill())
                       : line.kind == TarvikDiffKind::removed ? tarvik::themed(context, Colors::diffRemoveFill())
                                                              : Color::clear;
    const std::string sign = line.kind == TarvikDiffKind::added     ? "+"
                             : line.kind == TarvikDiffKind::removed ? diffMinus
                                                                    : " ";
    const Color toneColor = tarvik::themed(context, tone);
    return HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8},
                  {Text(std::to_string(line.number))
                       .font(Typography::code())
                       .foregroundColor(toneColor)
                       .frame({.width = 28, .alignment = Alignment::trailing}),
                   Text(sign)
                       .font(Typography::code().withWeight(Font::Weight::semibold))
                       .foregroundColor(toneColor)
                       .frame({.width = 12, .alignment = Alignment::center}),
                   // An empty line keeps the height of a line.
                   Text(line.text.empty() ? std::string(" ") : line.text)
                       .font(Typography::code())
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})})
        .padding({.top = 1, .leading = 8, .bottom = 1, .trailing = 8})
        .background(Rectangle().fill(fill))
        .id(line.id.string());
}

} // namespace

View TarvikDiffSnippetView::body(ViewContext& context) const
{
    std::vector<View> header{
        Text(TarvikL10n::s("agent.activity.verb.edit"))
            .font(Typography::body().withWeight(Font::Weight::semibold))
            .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
        Text(fileLabel).font(Typography::body()).foregroundColor(tarvik::themed(context, Colors::textSecondary()))};
    // A count of zero is left out: 12 lines added and none removed shows only "+12".
    if (added >= 1)
        header.push_back(Text("+" + std::to_string(added))
                             .font(Typography::body().withWeight(Font::Weight::semibold))
                             .foregroundColor(tarvik::themed(context, Colors::diffAdd())));
    if (removed >= 1)
        header.push_back(Text(diffMinus + std::to_string(removed))
                             .font(Typography::body())
                             .foregroundColor(tarvik::themed(context, Colors::diffRemove())));
    // The spacer takes the free width, which keeps the texts at the leading edge and sends the
    // button, when there is one, to the far end. It has to be added between them.
    header.push_back(Spacer(0));
    // An empty callback tests false, so no button appears that would have nothing to call. The
    // button shows only a symbol, hence its spoken label.
    if (onClose)
        header.push_back(Button(onClose, SystemImage("chevron.up")
                                             .font(Font::system(11, Font::Weight::semibold))
                                             .foregroundColor(tarvik::themed(context, Colors::textSecondary())))
                             .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::press})
                             .accessibilityLabel(TarvikL10n::s("agent.activity.diff.collapse")));

    std::vector<View> rows;
    rows.reserve(lines.size());
    for (const auto& line : lines)
        rows.push_back(diffLineRow(context, line));
    // The row fills are plain rectangles, so the block is clipped to round its outer corners. The
    // border comes after the clip so that the clip does not cut into it, and both use the radius
    // 14 so that the line follows the edge.
    const View block = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
                           .clipShape(RoundedRectangle(14))
                           .overlay(RoundedRectangle(14).stroke(tarvik::themed(context, Colors::border()), 1));

    // The header is moved into the stack here, so anything it should show must have been added
    // before this point.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(header)), block})
        .accessibilityLabel(TarvikL10n::s("agent.activity.diff.a11y", {fileLabel, static_cast<long long>(added)}));
}

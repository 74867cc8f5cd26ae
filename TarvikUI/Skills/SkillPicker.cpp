/*
 * Draws two pop-ups for skills on one shared card: a list to pick from, and a card with a single
 * skill's name and summary. Both body methods build their content first and pass it to
 * skillPopupCard, which adds the fill, shadow and border, so the two keep the same look. Neither
 * holds state: the list draws the skills it is given, in their order, and reports a press through
 * onSelect, leaving what follows to the owner.
 */
#include "TarvikUI/Skills/SkillPicker.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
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

// The sheet-coloured card both pop-ups stand on.
View skillPopupCard(const ViewContext& context, View content)
{
    // The same shape makes the fill and the border, so the outline keeps to the card's corners if
    // the radius changes.
    const Shape card = RoundedRectangle(18);
    return content
        .background(card.fill(tarvik::themed(context, Colors::sheet())).shadow(Color::black.opacity(0.12), 24, 0, 8))
        .overlay(card.stroke(tarvik::themed(context, Colors::separator()).opacity(0.6), 1));
}

} // namespace

View TarvikSkillPicker::body(ViewContext& context) const
{
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    View list = EmptyView();
    if (skills.empty()) {
        list = Text(TarvikL10n::s("skills.picker.empty"))
                   .font(Typography::caption())
                   .foregroundColor(color(Colors::textSecondary()))
                   .padding(12);
    } else {
        std::vector<View> rows;
        for (std::size_t index = 0; index < skills.size(); ++index) {
            const TarvikSkill& skill = skills[index];
            // The content shape comes after the padding, so the empty stretch made by the Spacer
            // and the padding takes presses too, not just the icon and the text.
            View row = HStack(
                           {.alignment = VerticalAlignment::center, .spacing = 12},
                           {SystemImage(skill.symbol).font(Font::system(18, Font::Weight::medium)).frame({.width = 22}),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                   {Text(skill.name)
                                        .font(Typography::rowTitle())
                                        .foregroundColor(color(Colors::textPrimary()))
                                        .lineLimit(1),
                                    Text(skill.slashToken())
                                        .font(Typography::caption())
                                        .foregroundColor(color(Colors::textSecondary()))}),
                            Spacer()})
                           .padding(EdgeInsets{.top = 12, .leading = 12, .bottom = 12, .trailing = 12})
                           .contentShape(Rectangle());
            // Only the first row is highlighted. Its fill is inset by 4 on both sides while the
            // row's content is inset by 12, which leaves 8 between the edge of the highlight and
            // the icon.
            if (index == 0)
                row = row.background(RoundedRectangle(14)
                                         .fill(color(Colors::fillOnSheet()))
                                         .padding(EdgeInsets{.leading = 4, .trailing = 4}));
            // The press handler holds its own copies of onSelect and the skill, so it does not
            // depend on this picker still existing when the press comes. The id ties a row to its
            // skill rather than to its position, which shifts as the list is narrowed.
            rows.push_back(Button([onSelect = onSelect, skill] { onSelect(skill); }, row)
                               .buttonStyle(PlainButtonStyle{})
                               .id(skill.id.string()));
        }
        // A short list takes the height it needs; beyond 280 the rows scroll inside the card.
        list = ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows)))
                   .frame({.maxHeight = 280});
    }
    return skillPopupCard(
        context,
        list.padding(EdgeInsets{.top = 4, .bottom = 4}).frame({.maxWidth = infinity, .alignment = Alignment::leading}));
}

View TarvikSkillHintCard::body(ViewContext& context) const
{
    return skillPopupCard(context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                                          {Text(skill.name)
                                               .font(Typography::rowTitle())
                                               .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                           Text(skill.summary)
                                               .font(Typography::body())
                                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                               .fixedSize(false, true)})
                                       .padding(16)
                                       .frame({.maxWidth = 340, .alignment = Alignment::leading}));
}

/*
 * Draws the questions as one conversation card: a section title, then a block per question with
 * its options as radio rows. What a row shows comes from the recorded answers alone, so a tap
 * changes no selection until the owner has stored the pick and the card is built again with it.
 * Colours and the motion setting are read from the context up front and captured by value, since a
 * row may be made after the body has returned.
 */
#include "TarvikUI/Dialog/AgentQuestionsCard.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ConversationCard.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <optional>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Looks the answer up once, then lets each row compare its own position with it. A question
// without options gives the prompt over an empty stack.
View TarvikAgentQuestionsCard::questionBlock(const ViewContext& context, const TarvikAgentQuestion& question) const
{
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    const Color border = tarvik::themed(context, Colors::border());
    const Color chosenFill = tarvik::themed(context, Colors::fillOnSheet());
    // Absent means unanswered, which must stay distinct from 0, the position of the first option.
    std::optional<std::int64_t> answer;
    if (auto found = answered.find(question.id); found != answered.end())
        answer = found->second;
    const bool reduceMotion = context.env<ReduceMotionKey>();
    const auto shared = std::make_shared<const TarvikAgentQuestion>(question);
    const auto pick = onPick;
    // Rows by position: two equal options are two rows.
    View options = VStack(
        {.alignment = HorizontalAlignment::center, .spacing = 4},
        {ForEachIndexed(
            question.options.size(), [](std::size_t position) { return std::to_string(position); },
            [shared, answer, pick, primary, border, chosenFill, reduceMotion](std::size_t position) -> View {
                const auto index = static_cast<std::int64_t>(position);
                // With answer 1 among three options, row 1 is selected and rows 0 and 2 are
                // disabled; with no answer both flags are false in each row.
                const bool selected = answer && *answer == index;
                const bool disabled = answer && *answer != index;
                const Shape shape = RoundedRectangle(14);
                View radio = ZStack({Circle().stroke(primary, 1.5).frame({.width = 20, .height = 20}),
                                     If(selected, Circle().fill(primary).frame({.width = 10, .height = 10}))});
                View label = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                                    {radio,
                                     Text(shared->options[position])
                                         .font(Typography::body())
                                         .foregroundColor(primary)
                                         .multilineTextAlignment(TextAlignment::leading),
                                     Spacer(0)})
                                 .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
                                 .background(shape.fill(selected ? chosenFill : Color::clear))
                                 .overlay(shape.stroke(selected ? primary : border, selected ? 1.5 : 1));
                View row = Button(
                               [shared, answer, pick, index] {
                                   // The selected row is not disabled, so this check is what keeps
                                   // a second tap on it from reporting the pick again. Without a
                                   // callback the tap does nothing.
                                   if (!answer && pick)
                                       pick(*shared, index);
                               },
                               label)
                               .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                               .disabled(disabled);
                if (selected)
                    row = row.accessibilityAddTraits(AccessibilityTrait::isSelected);
                return row.animation(TarvikMotion::resolve(TarvikMotion::snap, reduceMotion), selected);
            })});
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(question.prompt).font(Typography::rowTitle()).foregroundColor(primary).fixedSize(false, true), options});
}

View TarvikAgentQuestionsCard::body(ViewContext& context) const
{
    std::vector<View> children{Text(TarvikL10n::s("agent.questions.title"))
                                   .font(Typography::sectionLabel())
                                   .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))};
    auto ids = std::make_shared<std::vector<std::string>>();
    auto blocks = std::make_shared<std::vector<View>>();
    // Blocks are built here, while the context is at hand, and both vectors grow together so that
    // position i means the same question in each. The shared pointers keep them alive for the
    // callbacks below.
    for (const TarvikAgentQuestion& question : questions) {
        ids->push_back(question.id.string());
        blocks->push_back(questionBlock(context, question));
    }
    // Keyed by question id, not position, so a block stays tied to its question if the order
    // changes.
    children.push_back(ForEachIndexed(
        blocks->size(), [ids](std::size_t i) { return (*ids)[i]; }, [blocks](std::size_t i) { return (*blocks)[i]; }));
    return tarvikConversationCard(
        context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children)));
}

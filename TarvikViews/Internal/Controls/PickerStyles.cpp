/*
 * Draws a picker whose options all stay visible, as segments, radio buttons or a checked list.
 * pickerInPlace wraps its arguments in an InPlacePicker, whose body reads the selection once,
 * makes a button of each option through optionRow and arranges the rows to suit the style.
 * Pressing a button writes that option's tag to the selection, the one piece of state the rows
 * share. pickerStyle just records a style in the environment; the rows here follow the style
 * handed to pickerInPlace.
 */
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

namespace tarvik::views {

namespace detail {
namespace {

View segment(const View& option, bool selected)
{
    // Padding is the same either way, so selecting a segment changes its background and not its
    // size.
    View background = selected
                          ? View(RoundedRectangle(5).fill(Color::white).shadow(Color::black.opacity(0.18), 1, 0, 0.5))
                          : View(Color::clear);
    return option.padding(EdgeInsets{3, 10, 3, 10}).background(background);
}

View radioMark(const EnvironmentValues& env, bool selected)
{
    // Both marks are framed at 14 by 14, so the option beside them stays put when the selection
    // changes.
    if (!selected)
        return Circle()
            .strokeBorder(controlBorder, 1)
            .background(Circle().fill(Color::white))
            .frame({.width = 14, .height = 14});
    return ZStack({Circle().fill(accentColor(env)), Circle().fill(Color::white).frame({.width = 5, .height = 5})})
        .frame({.width = 14, .height = 14});
}

View optionRow(const View& option, bool selected, PickerStyle style, const EnvironmentValues& env)
{
    switch (style) {
    case PickerStyle::segmented: return segment(option, selected);
    case PickerStyle::radioGroup: return HStack({.spacing = 6}, {radioMark(env, selected), option});
    default:
        // The checkmark is laid out in every row and merely made transparent when unselected, so
        // rows keep the same layout.
        return HStack({option, Spacer(),
                       SystemImage("checkmark").foregroundStyle(accentColor(env)).opacity(selected ? 1 : 0)})
            .padding(EdgeInsets{4, 0, 4, 0})
            .contentShape(Rectangle());
    }
}

struct InPlacePicker {
    std::string label;
    Binding<std::string> selection;
    std::vector<View> options;
    PickerStyle style;
    View body(ViewContext& context) const
    {
        std::string current = selection.get();
        std::vector<View> rows;
        for (const auto& option : options) {
            // Tags decide what is selected: options with equal tags show as selected together, and
            // untagged options share one fallback tag.
            std::string tag = tagOf(option).value_or("");
            // The action runs after body has returned, so it holds its own copies of the binding
            // and the tag, not a reference to this picker.
            auto chosen = selection;
            View row = Button([chosen, tag] { chosen.set(tag); },
                              optionRow(option, tag == current, style, context.environment()))
                           .buttonStyle(PlainButtonStyle{})
                           .accessibilityLabel(tag);
            rows.push_back(tag == current ? row.accessibilityAddTraits(AccessibilityTrait::isSelected) : row);
        }
        View title = If(!label.empty(), Text(label));
        switch (style) {
        case PickerStyle::segmented:
            return HStack({title, HStack({.spacing = 2}, std::move(rows))
                                      .padding(2)
                                      .background(RoundedRectangle(7).fill(controlTrack))});
        case PickerStyle::radioGroup:
            return HStack({.alignment = VerticalAlignment::top},
                          {title, VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(rows))});
        default:
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                          {title.foregroundStyle(Color::gray), VStack({.spacing = 0}, std::move(rows))});
        }
    }
};

} // namespace

View pickerInPlace(const std::string& label, Binding<std::string> selection, const std::vector<View>& options,
                   PickerStyle style)
{
    return InPlacePicker{label, std::move(selection), options, style};
}

} // namespace detail

View View::pickerStyle(PickerStyle style) const
{
    return environment<detail::PickerStyleKey>(style);
}

} // namespace tarvik::views

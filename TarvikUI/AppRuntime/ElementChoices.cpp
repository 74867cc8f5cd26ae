/*
 * Draws the elements that offer a choice, repeat a row over a collection or show progress. Chips
 * and picker rows take their selection from the store's state and write a press back to it through
 * one helper, so the views hold no selection of their own. The list takes the row ids first and
 * builds each row later from the store's rows at that moment. Steps and the progress bar turn
 * evaluated numbers into a bounded drawing and give assistive technologies a text for it.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/ElementDrawing.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>

using namespace tarvik::views;

namespace {

// Stores a choice and saves it at once, so that it outlives the app.
void choose(TarvikAppStore& store, const std::string& key, const std::string& option)
{
    // The option's own text is what is stored, under a key that the first choice creates and later
    // ones overwrite. The save has to follow the change, or it would write the state without it.
    store.state.mutate([&](auto& state) { state.insert_or_assign(key, TarvikValue::text(option)); });
    store.save();
}

std::optional<std::string> stateText(const TarvikAppStore& store, const std::string& key)
{
    // An absent key gives no value, while a stored empty text gives an empty string. Chips rely on
    // the difference: only an absent key falls back to their first option.
    const auto& state = store.state.get();
    const auto found = state.find(key);
    if (found == state.end())
        return std::nullopt;
    return found->second.asText();
}

} // namespace

View TarvikElementView::Drawing::chips(const TarvikElement::Chips& chips) const
{
    // Until something is chosen the first option is drawn as selected, but the state is not
    // written, so other readers of the key still find nothing. The empty check is needed because
    // front() on an empty vector is undefined.
    const std::string current =
        stateText(*view.store, chips.state).value_or(chips.options.empty() ? std::string() : chips.options.front());
    std::vector<View> items;
    for (std::size_t index = 0; index < chips.options.size(); ++index) {
        const std::string& option = chips.options[index];
        const bool selected = option == current;
        // The press handler holds the store by shared pointer, with copies of the key and the
        // option, because it runs long after this loop and its references are gone.
        const std::shared_ptr<TarvikAppStore> store = view.store;
        items.push_back(Button([store, key = chips.state, option] { choose(*store, key, option); },
                               Text(option)
                                   .font(Font::system(14, Font::Weight::semibold, theme.design))
                                   .foregroundStyle(selected ? theme.onAccent : theme.ink)
                                   .padding(Edge::horizontal, 14)
                                   .frame({.height = 34})
                                   .background(Capsule().fill(selected ? theme.accent : theme.surface))
                                   .overlay(Capsule().stroke(selected ? Color::clear : theme.inkSoft.opacity(0.18), 1)))
                            .buttonStyle(TarvikRuntimePressStyle{})
                            .id(static_cast<long long>(index)));
    }
    return ScrollView(ScrollViewOptions{.axis = Axis::horizontal, .showsIndicators = false, .clipsContent = false},
                      HStack(HStackOptions{.alignment = VerticalAlignment::center, .spacing = 8}, std::move(items))
                          .padding(Edge::horizontal, 2));
}

View TarvikElementView::Drawing::picker(const TarvikElement::Picker& picker) const
{
    // Unlike chips, a picker has no default: an unset key reads as empty text, so no row with a
    // label is shown as chosen.
    const std::string current = stateText(*view.store, picker.state).value_or("");
    std::vector<View> rows;
    // Rows are compared by label, which is also what a press stores. Changing a label in the
    // document therefore leaves an earlier choice matching no row. The index serves as identity,
    // so two equal labels still get separate ids, though both would be drawn as chosen.
    for (std::size_t index = 0; index < picker.options.size(); ++index)
        rows.push_back(pickerRow(picker.options[index], picker.options[index].label == current, picker.state)
                           .id(static_cast<long long>(index)));
    return VStack(VStackOptions{.alignment = HorizontalAlignment::center, .spacing = 10}, std::move(rows));
}

View TarvikElementView::Drawing::pickerRow(const TarvikElement::PickerOption& option, bool isOn,
                                           const std::string& key) const
{
    std::vector<View> items;
    // An absent symbol and an empty one are treated alike: no badge is added and the texts start
    // at the leading edge.
    if (option.symbol && !option.symbol->empty())
        items.push_back(symbolBadge(*option.symbol, 16).frame({.width = 38, .height = 38}));
    std::vector<View> texts{
        Text(option.label).font(Font::system(16, Font::Weight::semibold, theme.design)).foregroundStyle(theme.ink)};
    if (option.detail && !option.detail->empty())
        texts.push_back(Text(*option.detail)
                            .font(Font::system(12, Font::Weight::regular, theme.design))
                            .foregroundStyle(theme.inkSoft));
    items.push_back(VStack(VStackOptions{.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(texts)));
    items.push_back(Spacer(6));
    items.push_back(checkIndicator(isOn, 0.3, 11).frame({.width = 22, .height = 22}));
    const std::shared_ptr<TarvikAppStore> store = view.store;
    // The content shape covers the whole rounded row, so the gap left by the spacer can be pressed
    // too. The background and outline come after the padding and the full width and so enclose
    // both.
    View row = Button(
                   [store, key, label = option.label] { choose(*store, key, label); },
                   HStack(HStackOptions{.alignment = VerticalAlignment::center, .spacing = 12}, std::move(items))
                       .padding(14)
                       .frame({.maxWidth = infinity})
                       .background(RoundedRectangle(corner()).fill(isOn ? theme.accent.opacity(0.08) : theme.surface))
                       .overlay(isOn ? RoundedRectangle(corner()).stroke(theme.accent, 1.5)
                                     : RoundedRectangle(corner()).stroke(theme.inkSoft.opacity(0.1), 1))
                       .contentShape(RoundedRectangle(corner())))
                   .buttonStyle(TarvikRuntimePressStyle{});
    // The tint and the check mark are only visible, so the chosen row also carries the selected
    // trait for assistive technologies.
    return isOn ? row.accessibilityAddTraits(AccessibilityTrait::isSelected) : row;
}

View TarvikElementView::Drawing::list(const TarvikElement::List& list) const
{
    const auto& collections = view.store->collections.get();
    const auto found = collections.find(list.collection);
    // A collection the store doesn't know and one with no rows both show the placeholder.
    if (found == collections.end() || found->second.empty())
        return VStack(VStackOptions{.alignment = HorizontalAlignment::center, .spacing = 10},
                      {
                          SystemImage("tray")
                              .font(Font::system(26, Font::Weight::light))
                              .foregroundStyle(theme.accent.opacity(0.55)),
                          Text(list.emptyText)
                              .font(Font::system(14, Font::Weight::regular, theme.design))
                              .foregroundStyle(theme.inkSoft)
                              .multilineTextAlignment(TextAlignment::center),
                      })
            .frame({.maxWidth = infinity})
            .padding(Edge::vertical, 28)
            .background(RoundedRectangle(corner()).fill(theme.accent.opacity(0.06)));
    // Rows are known by their id, so a row keeps its place when rows before it come and go. They
    // are built as they come into view, from the rows as they are then (the list is made again
    // whenever they change): a frame of a long collection costs the rows on screen, and a change to
    // one row leaves the id list, and so every other row, as it was.
    const auto ids = view.store->rowIDs(list.collection);
    View rows = ForEachIndexed(ids, [ids, row = list.row, store = view.store, path = view.path,
                                     collection = list.collection](std::size_t index) {
        // The collection may have shrunk since the ids were taken, so the index is checked against
        // the rows as they are now. With ids for five rows and four left, index 4 draws nothing
        // instead of reading past the end.
        const auto& live = store->collections.peek();
        const auto found = live.find(collection);
        if (found == live.end() || index >= found->second.size())
            return EmptyView();
        // The nested element gets the row found now, and the same store and path as the list, so
        // its actions change the same data and the same navigation.
        return View(TarvikElementView{row, store, found->second[index], path}).id((*ids)[index]);
    });
    return LazyVStack(VStackOptions{.alignment = HorizontalAlignment::center, .spacing = 12}, {std::move(rows)})
        .frame({.maxWidth = infinity});
}

View TarvikElementView::Drawing::steps(const TarvikElement::Steps& steps) const
{
    // The lower bound of 1 means the first step is drawn as reached even when the number evaluates
    // to 0 or less. A number above the count simply fills every step.
    const std::int64_t reached = std::max<std::int64_t>(1, TarvikDrawnNumbers::whole(number(steps.current)));
    const std::int64_t count = TarvikDrawnNumbers::steps(steps.count);
    const Color faint = theme.accent.opacity(0.16);
    std::vector<View> items;
    for (std::int64_t step = 1; step <= count; ++step) {
        const bool done = step <= reached;
        // Circles and connectors share one stack, so their ids carry different prefixes to keep
        // step 1 and connector 1 apart.
        items.push_back(ZStack({
                                   Circle().fill(done ? theme.accent : faint),
                                   Text(TarvikL10n::s("%lld", {static_cast<long long>(step)}))
                                       .font(Font::system(12, Font::Weight::bold, theme.design))
                                       .foregroundStyle(done ? theme.onAccent : theme.accent),
                               })
                            .frame({.width = 26, .height = 26})
                            .id("step" + std::to_string(step)));
        // A connector is filled only once the step after it is reached. With 3 reached of 5,
        // circles 1 to 3 and connectors 1 and 2 are filled, connectors 3 and 4 are faint, and
        // nothing follows circle 5.
        if (step < count)
            items.push_back(Rectangle()
                                .fill(step < reached ? theme.accent : faint)
                                .frame({.height = 2, .maxWidth = infinity})
                                .id("connector" + std::to_string(step)));
    }
    // One element for assistive technologies, told the drawn numbers.
    const std::string label = TarvikL10n::s("runtime.steps.a11y",
                                            {static_cast<long long>(reached), static_cast<long long>(count)});
    return HStack(HStackOptions{.alignment = VerticalAlignment::center, .spacing = 0}, std::move(items))
        .frame({.maxWidth = infinity})
        .accessibilityRepresentation(View(Color::clear).accessibilityLabel(label));
}

View TarvikElementView::Drawing::progressBar(const TarvikElement::ProgressBar& bar) const
{
    const double value = number(bar.value);
    double fraction = 0;
    if (!bar.total) {
        // Without a total the value is itself the fraction. NaN is turned into 0 first, because
        // the comparisons inside clamp cannot bring it into range.
        fraction = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    } else {
        const double total = number(*bar.total);
        const double quotient = value / total;
        // Dividing before this test does no harm in floating point: a total of 0 gives infinity or
        // NaN, and the test leaves the fraction at 0. NaN fails both comparisons as well. So 30 of
        // 40 gives 0.75, 50 of 40 gives 1 and -5 of 40 gives 0.
        if (total > 0 && quotient >= 0)
            fraction = std::min(quotient, 1.0);
    }
    const Color accent = theme.accent;
    // The filled part needs the laid-out width: 0.75 of 200 points is 150. The spoken percentage
    // is cut, not rounded, so 0.999 is told as 99 and 100 is kept for a full bar.
    return GeometryReader([fraction, accent](const GeometryProxy& proxy) {
               return ZStack(ZStackOptions{.alignment = Alignment::leading},
                             {
                                 Capsule().fill(accent.opacity(0.16)),
                                 Capsule().fill(accent).frame({.width = proxy.size.width * fraction}),
                             });
           })
        .frame({.height = 8})
        .accessibilityValue(
            TarvikL10n::s("runtime.progress.a11y", {static_cast<long long>(std::trunc(fraction * 100))}));
}

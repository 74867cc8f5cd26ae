/*
 * Draws the buttons, cards, headers and inputs of a generated app and connects them to its store.
 * A press on a button, card or header link goes through one method, which gives the store the
 * action, the view's record and a callback that moves the navigation path. Text inputs bypass
 * actions and read and write the store's state through a binding, while a toggle asks the store to
 * flip a field of its record. The colour, badge and check mark helpers are shared, also with the
 * picker rows, so a change to one shows in several elements.
 */
#include "TarvikUI/AppRuntime/DriveTarget.hpp"
#include "TarvikUI/AppRuntime/ElementDrawing.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using ButtonStyle = TarvikElement::ButtonStyle;

void TarvikElementView::Drawing::run(const TarvikAction& action) const
{
    // The callback owns a copy of the binding, and reads the path when it is called, not when the
    // button was drawn. A screen name is pushed and no name goes back one: from {a}, b gives {a,
    // b}, and then no name gives {a} again. Going back on an empty path returns before the write,
    // so the binding is not set for nothing.
    const Binding<std::vector<std::string>> path = view.path;
    view.store->perform(action, view.record, [path](const std::optional<std::string>& screen) {
        auto entries = path.get();
        if (screen)
            entries.push_back(*screen);
        else if (!entries.empty())
            entries.pop_back();
        else
            return;
        path.set(std::move(entries));
    });
}

Binding<std::string> TarvikElementView::Drawing::binding(const std::string& key) const
{
    // Both closures share ownership of the store, so the binding can outlive the drawing that made
    // it.
    const std::shared_ptr<TarvikAppStore> store = view.store;
    return Binding<std::string>(
        [store, key] {
            // An unset key reads as empty text and is not created by reading. The entry first
            // appears when the user edits the input.
            const auto& state = store->state.get();
            const auto found = state.find(key);
            return found == state.end() ? std::string() : found->second.asText();
        },
        // Typing writes the state on every edit but saves nothing, so it costs no disk write.
        [store, key](std::string text) {
            store->state.mutate([&](auto& state) { state.insert_or_assign(key, TarvikValue::text(std::move(text))); });
        });
}

Color TarvikElementView::Drawing::buttonInk(ButtonStyle style) const
{
    // The styles are listed without a default, so a compiler can point out one that is added later
    // and not handled. Plain and soft leave the switch and share the accent colour.
    switch (style) {
    case ButtonStyle::primary: return theme.onAccent;
    case ButtonStyle::secondary: return theme.ink;
    case ButtonStyle::destructive: return TarvikStandardColors::red;
    case ButtonStyle::plain:
    case ButtonStyle::soft: break;
    }
    return theme.accent;
}

Color TarvikElementView::Drawing::buttonFill(ButtonStyle style) const
{
    // Each fill has to stay readable under the ink chosen for the same style, so the two switches
    // should change together: the destructive fill, for one, is a faint red beneath full red text.
    switch (style) {
    case ButtonStyle::primary: return theme.accent;
    case ButtonStyle::secondary: return theme.surface;
    case ButtonStyle::plain: return Color::clear;
    case ButtonStyle::destructive: return TarvikStandardColors::red.opacity(0.12);
    case ButtonStyle::soft: break;
    }
    return theme.accent.opacity(0.14);
}

View TarvikElementView::Drawing::actionButton(const std::string& label, const TarvikAction& action,
                                              ButtonStyle style) const
{
    const bool primary = style == ButtonStyle::primary;
    // The outline is part of every style and is merely transparent for all but the secondary one.
    const Color outline = style == ButtonStyle::secondary ? theme.inkSoft.opacity(0.22) : Color::clear;
    View text =
        Text(label).font(Font::system(16, Font::Weight::semibold, theme.design)).foregroundStyle(buttonInk(style));
    // The stretch must come before the capsule is added as background. Applied afterwards, it
    // would widen the space around the button and leave the capsule as narrow as its label.
    if (primary)
        text = text.frame({.maxWidth = infinity});
    // The press handler runs after this method has returned, so it holds a copy of the drawing and
    // not `this`.
    const Drawing drawing = *this;
    return Button([drawing, action] { drawing.run(action); },
                  text.frame({.height = style == ButtonStyle::plain ? 30.0 : 50.0})
                      .padding(Edge::horizontal, primary ? 20 : 18)
                      .background(Capsule().fill(buttonFill(style)))
                      .overlay(Capsule().stroke(outline, 1)))
        .buttonStyle(TarvikRuntimePressStyle{});
}

View TarvikElementView::Drawing::checkIndicator(bool on, double ringOpacity, double glyphSize) const
{
    // Fill and ring swap: when on, the disc is accent and the ring clear, when off the reverse.
    // Neither has a size here, so the caller's frame sets the diameter, and the glyph size has to
    // be chosen to fit it.
    std::vector<View> layers{
        Circle().fill(on ? theme.accent : Color::clear),
        Circle().strokeBorder(on ? Color::clear : theme.inkSoft.opacity(ringOpacity), 1.5),
    };
    // Added last, because later layers are drawn over earlier ones and the disc would otherwise
    // cover the check mark.
    if (on)
        layers.push_back(
            SystemImage("checkmark").font(Font::system(glyphSize, Font::Weight::bold)).foregroundStyle(theme.onAccent));
    return ZStack(std::move(layers));
}

View TarvikElementView::Drawing::symbolBadge(const std::string& symbol, double glyphSize) const
{
    // The disc fills whatever frame the caller sets, while the glyph keeps its own size: 17 in a
    // 42 point badge for cards, 16 in 38 for picker rows.
    return ZStack({
        Circle().fill(theme.accent.opacity(0.14)),
        DocumentSymbol(symbol).font(Font::system(glyphSize, Font::Weight::medium)).foregroundStyle(theme.accent),
    });
}

View TarvikElementView::Drawing::button(const TarvikElement::Button& button) const
{
    // The label doubles as the name the button is found by. Two buttons with the same label report
    // under one name, and the later frame replaces the earlier. Buttons made by calling
    // actionButton directly, as the hero does, are not marked.
    return tarvikDriveTarget(actionButton(button.label, button.action, button.style), button.label);
}

View TarvikElementView::Drawing::heroView(const TarvikElement::Hero& hero) const
{
    std::vector<View> lines;
    if (hero.eyebrow)
        lines.push_back(Text(text(*hero.eyebrow))
                            .font(Font::system(13, Font::Weight::medium, theme.design))
                            .foregroundStyle(theme.inkSoft));
    // Fixed in height but not in width, so a long title wraps to the width it is offered and isn't
    // cut short.
    lines.push_back(Text(text(hero.title))
                        .font(Font::system(34, Font::Weight::bold, theme.design))
                        .tracking(-0.8)
                        .foregroundStyle(theme.ink)
                        .fixedSize(false, true));
    if (hero.subtitle)
        lines.push_back(Text(text(*hero.subtitle))
                            .font(Font::system(15, Font::Weight::regular, theme.design))
                            .foregroundStyle(theme.inkSoft)
                            .fixedSize(false, true));
    // Both the label and the action are required; either one alone draws no button. The primary
    // style stretches without limit, so the frame caps it at 240 points.
    if (hero.actionLabel && hero.action)
        lines.push_back(actionButton(*hero.actionLabel, *hero.action, ButtonStyle::primary)
                            .padding(Edge::top, 6)
                            .frame({.maxWidth = 240, .alignment = Alignment::leading}));
    std::vector<View> layers;
    // Pushed before the text so that it lies behind it. It is decoration only, hence hidden from
    // assistive technologies.
    if (hero.symbol && !hero.symbol->empty())
        layers.push_back(DocumentSymbol(*hero.symbol)
                             .font(Font::system(96, Font::Weight::light))
                             .foregroundStyle(theme.accent.opacity(0.1))
                             .offset(14, 18)
                             .accessibilityHidden());
    // The stack aligns its layers to the top trailing corner for the symbol's sake. Taking the
    // full width with leading alignment keeps the text on the leading side all the same.
    layers.push_back(VStack(VStackOptions{.alignment = HorizontalAlignment::leading, .spacing = 10}, std::move(lines))
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    return ZStack(ZStackOptions{.alignment = Alignment::topTrailing}, std::move(layers)).padding(Edge::vertical, 8);
}

View TarvikElementView::Drawing::sectionHeader(const TarvikElement::SectionHeader& header) const
{
    std::vector<View> items{
        Text(header.title).font(Font::system(20, Font::Weight::bold, theme.design)).foregroundStyle(theme.ink),
        Spacer(8),
    };
    // As in the hero, a link needs both its label and its action. Without them the spacer simply
    // ends the row.
    if (header.actionLabel && header.action) {
        const Drawing drawing = *this;
        const TarvikAction action = *header.action;
        items.push_back(
            Button([drawing, action] { drawing.run(action); },
                   HStack(HStackOptions{.alignment = VerticalAlignment::center, .spacing = 3},
                          {
                              Text(*header.actionLabel).font(Font::system(14, Font::Weight::semibold, theme.design)),
                              SystemImage("chevron.right").font(Font::system(11, Font::Weight::bold)),
                          })
                       .foregroundStyle(theme.accent))
                .buttonStyle(PlainButtonStyle{}));
    }
    // The 20 point title and the 14 point link sit on a common baseline, where centring would
    // leave the smaller text floating.
    return HStack(HStackOptions{.alignment = VerticalAlignment::firstTextBaseline}, std::move(items))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(Edge::top, 6);
}

View TarvikElementView::Drawing::rowCard(const TarvikElement::RowCard& card) const
{
    std::vector<View> items;
    if (card.symbol && !card.symbol->empty())
        items.push_back(symbolBadge(*card.symbol, 17).frame({.width = 42, .height = 42}));
    // Title, subtitle and trailing text go through text() before they are drawn, unlike the labels
    // of buttons and section headers, which are shown as written.
    std::vector<View> texts{Text(text(card.title))
                                .font(Font::system(16, Font::Weight::semibold, theme.design))
                                .foregroundStyle(theme.ink)
                                .multilineTextAlignment(TextAlignment::leading)};
    if (card.subtitle)
        texts.push_back(Text(text(*card.subtitle))
                            .font(Font::system(13, Font::Weight::regular, theme.design))
                            .foregroundStyle(theme.inkSoft)
                            .multilineTextAlignment(TextAlignment::leading));
    items.push_back(VStack(VStackOptions{.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(texts)));
    items.push_back(Spacer(6));
    if (card.trailing)
        items.push_back(Text(text(*card.trailing))
                            .font(Font::system(15, Font::Weight::semibold, theme.design))
                            .foregroundStyle(theme.accent));
    // Drawn on every card, whatever its action does, since a card's action is not optional.
    items.push_back(SystemImage("chevron.right")
                        .font(Font::system(12, Font::Weight::bold))
                        .foregroundStyle(theme.inkSoft.opacity(0.5)));
    const Drawing drawing = *this;
    const TarvikAction action = card.action;
    // The copied drawing brings the view's record along, so a card inside a list row acts on that
    // row. The content shape makes the empty middle of the card respond to a press as well.
    return Button([drawing, action] { drawing.run(action); },
                  HStack(HStackOptions{.alignment = VerticalAlignment::center, .spacing = 12}, std::move(items))
                      .padding(14)
                      .frame({.maxWidth = infinity})
                      .background(cardSurface())
                      .overlay(RoundedRectangle(corner()).stroke(theme.inkSoft.opacity(0.06), 1))
                      .shadow(Color::black.opacity(theme.cardShadowOpacity()), 12, 0, 5)
                      .contentShape(RoundedRectangle(corner())))
        .buttonStyle(TarvikRuntimePressStyle{});
}

namespace {

// The surface and outline of the text inputs.
View inputSurface(const View& input, const TarvikResolvedTheme& theme, double corner)
{
    // Callers pad and size the input first, so that the surface and outline enclose the padding
    // too.
    return input.background(RoundedRectangle(corner).fill(theme.surface))
        .overlay(RoundedRectangle(corner).stroke(theme.inkSoft.opacity(0.16), 1));
}

} // namespace

View TarvikElementView::Drawing::field(const TarvikElement::Field& field) const
{
    // The mark wraps the bare text field, before padding and height are applied, so the reported
    // frame is that of the field and not of the 52 point surface. It is named by the state key,
    // not by the placeholder.
    return inputSurface(tarvikDriveTarget(TextField(field.placeholder, binding(field.state)), field.state)
                            .font(Font::system(16, Font::Weight::regular, theme.design))
                            .foregroundStyle(theme.ink)
                            .padding(Edge::horizontal, 16)
                            .frame({.height = 52}),
                        theme, corner());
}

View TarvikElementView::Drawing::notes(const TarvikElement::Notes& notes) const
{
    // Without a line count the input starts at 4 lines and grows to 8. A lower bound above 8 lifts
    // the upper one with it, so 10 gives 10 to 10 and the range is never reversed.
    const auto lower = TarvikDrawnNumbers::lines(notes.lines.value_or(4));
    const auto upper = std::max<std::int64_t>(lower, 8);
    return inputSurface(TextField(notes.placeholder, binding(notes.state), Axis::vertical)
                            .lineLimit(static_cast<int>(lower), static_cast<int>(upper))
                            .font(Font::system(16, Font::Weight::regular, theme.design))
                            .foregroundStyle(theme.ink)
                            .padding(16)
                            .frame({.maxWidth = infinity, .alignment = Alignment::topLeading}),
                        theme, corner());
}

View TarvikElementView::Drawing::toggle(const TarvikElement::Toggle& toggle) const
{
    const std::optional<TarvikAppStore::Record>& row = view.record;
    bool on = false;
    // Outside a row, or when the record lacks the field, the toggle is drawn as off.
    if (row)
        if (const auto found = row->fields.find(toggle.field); found != row->fields.end())
            on = found->second.asFlag();
    std::string title = toggle.label;
    // A label in the document wins. Only an empty one is replaced by the record's own title, so a
    // row titled Milk shows Milk, and with neither the text stays empty.
    if (title.empty() && row)
        if (const auto found = row->fields.find("title"); found != row->fields.end())
            title = found->second.asText();
    Text shownTitle = Text(std::move(title)).font(Font::system(16, Font::Weight::medium, theme.design));
    if (on)
        shownTitle = shownTitle.strikethrough();
    const std::shared_ptr<TarvikAppStore> store = view.store;
    const TarvikAction flip = TarvikAction::ToggleField{toggle.collection, toggle.field};
    // Although `row` is a reference here, capturing it by value copies the record into the
    // handler. The empty callback leaves the navigation path alone. No flag is changed locally:
    // the check mark follows the record the view is next drawn with.
    return Button([store, flip, row] { store->perform(flip, row, [](const std::optional<std::string>&) {}); },
                  HStack(HStackOptions{.alignment = VerticalAlignment::center, .spacing = 12},
                         {
                             checkIndicator(on, 0.35, 12).frame({.width = 24, .height = 24}),
                             shownTitle.foregroundStyle(theme.ink),
                             Spacer(0),
                         })
                      .contentShape(Rectangle()))
        .buttonStyle(PlainButtonStyle{});
}

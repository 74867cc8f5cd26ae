/*
 * Builds scrolling lists, forms, sections and disclosure groups out of ordinary stacks. List and
 * Form put their container kind in the environment, and a section reads it when its body is built,
 * so the same section becomes a white card in a form or a run of hairlined rows in a list. In a
 * list with a selection, tagged rows are wrapped in markers; the primitive around the whole column
 * finds those markers on a press and writes the tag to the binding. Arrow keys work instead on a
 * flat list of tags gathered from the same rows.
 */
#include "TarvikViews/Lists.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Internal/Controls/DesktopEvents.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

namespace tarvik::views {

namespace {

enum class Container { none, list, form };

struct ContainerKey {
    using Value = Container;
    // A section outside both List and Form sees this value and falls back to a plain stack.
    static Value defaultValue() { return Container::none; }
};

constexpr Color formBackground = Color::grey(0.95);
constexpr Color secondaryText = Color::grey(0.45);
constexpr Color selectedRowText = Color::white;

// Whether the rows of the enclosing list can be chosen, and the tag of the chosen one.
struct ListSelectionState {
    // While false, tagged rows get no marker and no highlight, whatever `selected` holds.
    bool selectable = false;
    std::optional<std::string> selected;
    Color accent = Color::black;
};
struct ListSelectionKey {
    using Value = ListSelectionState;
    static Value defaultValue() { return {}; }
};

// A row that can be chosen: the tag it stands for.
struct SelectableRowPrimitive final : detail::ContentWrapper {
    std::string tag;
    const char* kind() const override { return "SelectableRow"; }
};

// The rows one by one (groups and for-each expanded, their identities kept), a hairline between
// neighbours, each row padded as `padding` says and stretched to the full width. In a list whose
// rows can be chosen, a tagged row is marked with its tag and the chosen one drawn selected.
std::vector<View> separatedRows(const std::vector<View>& rows, EdgeInsets padding, const ListSelectionState& selection)
{
    std::vector<View> out;
    // Three rows give five views: row, hairline, row, hairline, row. The hairline goes in before
    // each row but the first, so none trails the last one.
    for (auto& spec : detail::expand(rows)) {
        if (!out.empty())
            out.push_back(Divider().padding(Edge::leading, padding.leading));
        View row = spec.view.padding(padding).frame({.maxWidth = infinity, .alignment = Alignment::leading});
        // The tag is read from the row as it was given, before the padding and frame are put
        // around it.
        if (auto tag = detail::tagOf(spec.view); tag && selection.selectable) {
            // Both sides are optionals and `tag` holds a value here, so with nothing selected no
            // row matches.
            if (tag == selection.selected)
                row = row.foregroundStyle(selectedRowText).background(selection.accent);
            // The marker goes around the padded, full-width row, so a press beside the text still
            // falls inside the marked frame.
            auto marker = std::make_shared<SelectableRowPrimitive>();
            marker->tag = *tag;
            row = detail::wrapContent(row, marker);
        }
        // The id goes on last, around the finished row, so the row keeps the key expand gave it
        // whether or not it is marked or selected.
        out.push_back(row.id(spec.key));
    }
    return out;
}

View sectionHeader(const std::string& text)
{
    return Text(text).font(Font::system(11, Font::Weight::semibold)).foregroundStyle(secondaryText);
}

struct SectionView {
    std::string header;
    std::vector<View> rows;
    std::string footer;

    View body(ViewContext& context) const
    {
        View title = If(!header.empty(), sectionHeader(header));
        View note = If(!footer.empty(), Text(footer).font(Font::system(11)).foregroundStyle(secondaryText));
        // Set by listColumn for the sections below it; plain rows of the list get the same value
        // as an argument instead.
        const ListSelectionState selection = context.env<ListSelectionKey>();
        switch (context.env<ContainerKey>()) {
        case Container::form: {
            // The empty selection state keeps form rows from being selectable, even if they carry
            // tags. The border lies over the rows, so it is taken out of hit testing to let
            // presses reach them.
            View card = VStack({.spacing = 0}, separatedRows(rows, EdgeInsets{8, 12, 8, 12}, {}))
                            .background(RoundedRectangle(8).fill(Color::white))
                            .overlay(RoundedRectangle(8).strokeBorder(Color::grey(0.85), 0.5).allowsHitTesting(false));
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                          {title.padding(Edge::leading, 12), card, note.padding(Edge::leading, 12)});
        }
        case Container::list:
            // No spacing here: the gaps come from the paddings, whose 10 points at the sides line
            // headers and notes up with the rows.
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                          {title.padding(EdgeInsets{10, 10, 4, 10}),
                           VStack({.spacing = 0}, separatedRows(rows, EdgeInsets{4, 10, 4, 10}, selection)),
                           note.padding(EdgeInsets{4, 10, 4, 10})});
        case Container::none: break;
        }
        // Without a container the rows are stacked as given, with no hairlines, no added padding
        // and no selection markers.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                      {title, VStack({.alignment = HorizontalAlignment::leading}, rows), note});
    }
};

// Marks a section among a list's rows, so that the list leaves its rows to it.
struct SectionPrimitive final : detail::Primitive {
    View content;
    // The same rows that `content` shows, kept in their raw form because selectableRows has to
    // read their tags without building the section's body.
    std::vector<View> rows;
    const char* kind() const override { return "Section"; }
    std::vector<detail::ChildSpec> children(detail::Node&) const override { return {{"content", content}}; }
};

struct DisclosureGroupView {
    std::string label;
    std::optional<Binding<bool>> isExpanded;
    View content;

    View body(ViewContext& context) const
    {
        // Without a binding from the caller, the group keeps its own state, which starts
        // collapsed.
        Binding<bool> open = isExpanded ? *isExpanded : context.state<bool>("expanded", false);
        bool shown = open.get();
        View mark = SystemImage("chevron.right")
                        .font(Font::system(9, Font::Weight::bold))
                        .foregroundStyle(secondaryText)
                        .rotationEffect(Angle::degrees(shown ? 90 : 0))
                        .frame({.width = 12, .height = 12});
        // The action reads the binding when pressed instead of capturing `shown`, so it flips the
        // value of that moment and not the one from this build.
        View header = Button([open] { open.set(!open.get()); }, HStack({.spacing = 4}, {mark, Text(label)}))
                          .buttonStyle(PlainButtonStyle{})
                          .accessibilityLabel(label)
                          .accessibilityValue(shown ? "expanded" : "collapsed");
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                      {header, If(shown, content.padding(Edge::leading, 16))});
    }
};

// Looks at the view's outermost primitive and gives null for anything but a section. The pointer
// is borrowed, so use it only while a view still holds the primitive.
const SectionPrimitive* sectionOf(const View& row)
{
    return dynamic_cast<const SectionPrimitive*>(row.primitive().get());
}

// The rows of a list in a scrolling column: sections bring their own hairlines and headers, plain
// rows get them from the list.
View listColumn(const std::vector<View>& rows, const ListSelectionState& selection)
{
    std::vector<View> column;
    std::vector<View> plain;
    // Turns the plain rows gathered so far into hairlined rows. For A, B, a section and C the
    // column becomes A, hairline, B, section, C: hairlines stay within a run and do not touch the
    // section.
    auto flush = [&] {
        if (plain.empty())
            return;
        for (auto& row : separatedRows(plain, EdgeInsets{4, 10, 4, 10}, selection))
            column.push_back(std::move(row));
        plain.clear();
    };
    for (const auto& row : rows) {
        if (sectionOf(row)) {
            flush();
            column.push_back(row);
        } else {
            plain.push_back(row);
        }
    }
    // Rows after the last section, or all rows of a list without sections, are still waiting here.
    flush();
    return ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(column)))
        .background(Color::white)
        .environment<ContainerKey>(Container::list)
        .environment<ListSelectionKey>(selection);
}

// The rows that can be chosen, in order: their tags and their identities in the column.
struct SelectableRow {
    std::string tag;
    std::string key;
};

// Goes into sections recursively, so their rows stand in the order they are shown. Rows without a
// tag are left out, which makes the arrow keys step over them.
std::vector<SelectableRow> selectableRows(const std::vector<View>& rows)
{
    std::vector<SelectableRow> out;
    for (auto& spec : detail::expand(rows)) {
        if (const SectionPrimitive* section = sectionOf(spec.view)) {
            for (auto& inner : selectableRows(section->rows))
                out.push_back(std::move(inner));
        } else if (auto tag = detail::tagOf(spec.view)) {
            out.push_back({*tag, spec.key});
        }
    }
    return out;
}

// A list whose rows can be chosen: it takes focus, a click on a row chooses it, and the up and
// down arrows move the choice to the neighbouring row while it has focus.
struct SelectionListPrimitive final : detail::ContentWrapper {
    // A constant holding no choice, until SelectionListView::body puts the caller's binding in its
    // place.
    Binding<std::optional<std::string>> selection = Binding<std::optional<std::string>>::constant(std::nullopt);
    std::vector<SelectableRow> rows;
    const char* kind() const override { return "SelectionList"; }
    bool acceptsFocus(const detail::Node& node) const override { return node.isEnabled(); }
    bool pointerPressed(detail::Node& node, Point point, const PointerPress&) const override
    {
        // Each match replaces the one before, so if marked rows overlap, the last one visited is
        // chosen. A press on a header, a note or an untagged row matches none and is left
        // unhandled.
        const SelectableRowPrimitive* pressed = nullptr;
        detail::forEachNode(node, [&](detail::Node& inside) {
            auto* row = dynamic_cast<const SelectableRowPrimitive*>(inside.desc.get());
            if (row && inside.placed && inside.frame.contains(point))
                pressed = row;
        });
        if (!pressed)
            return false;
        selection.set(pressed->tag);
        return true;
    }
    KeyPressResult keyPress(detail::Node& node, const KeyPress& press) const override
    {
        if (detail::isContextMenuKey(press))
            return openChosenRowMenu(node) ? KeyPressResult::handled : KeyPressResult::ignored;
        if (press.key != Key::upArrow && press.key != Key::downArrow)
            return KeyPressResult::ignored;
        // Must come before the index arithmetic: with no rows, rows.size() - 1 would wrap around
        // to a huge index.
        if (rows.empty())
            return KeyPressResult::handled;
        const std::optional<std::string> current = selection.get();
        // Finds the first row with the chosen tag, so tags need to be distinct across the list,
        // sections included, for the arrows to move from the right row.
        auto at = std::find_if(rows.begin(), rows.end(), [&](const SelectableRow& row) { return row.tag == current; });
        // With no choice, or one whose row is gone, down starts at the first row and up at the
        // last. Otherwise the move stops at the ends: of three rows with index 2 chosen, down
        // gives min(3, 2) = 2 and up gives 1; from index 0, up stays at 0.
        std::size_t next = 0;
        if (at == rows.end())
            next = press.key == Key::downArrow ? 0 : rows.size() - 1;
        else if (press.key == Key::downArrow)
            next = std::min<std::size_t>(at - rows.begin() + 1, rows.size() - 1);
        else
            next = at == rows.begin() ? 0 : at - rows.begin() - 1;
        selection.set(rows[next].tag);
        // The newly chosen row may lie outside the visible part of the column, so a scroll to its
        // key follows the change.
        detail::requestScroll(node, rows[next].key, std::nullopt);
        return KeyPressResult::handled;
    }
    // The keys that open a focused view's context menu open the chosen row's.
    bool openChosenRowMenu(detail::Node& node) const
    {
        const std::optional<std::string> current = selection.get();
        detail::Node* chosen = nullptr;
        detail::forEachNode(node, [&](detail::Node& inside) {
            auto* row = dynamic_cast<const SelectableRowPrimitive*>(inside.desc.get());
            // Keeps the first match, as keyPress does. With nothing chosen no tag equals
            // `current`, `chosen` stays null and the key press is reported as ignored.
            if (!chosen && row && row->tag == current)
                chosen = &inside;
        });
        return chosen && detail::openContextMenuWithin(*chosen);
    }
};

struct SelectionListView {
    Binding<std::optional<std::string>> selection;
    std::vector<View> rows;
    View body(ViewContext& context) const
    {
        // The choice is read while the body is built, and the highlight is drawn from this value;
        // the event handlers read the binding again when they run.
        ListSelectionState state{true, selection.get(), detail::accentColor(context.environment())};
        auto wrapper = std::make_shared<SelectionListPrimitive>();
        wrapper->selection = selection;
        wrapper->rows = selectableRows(rows);
        return detail::wrapContent(listColumn(rows, state), wrapper);
    }
};

} // namespace

View List(std::vector<View> rows)
{
    // The default state is not selectable, so tags on these rows have no effect on how they look
    // or respond.
    return listColumn(rows, {});
}

View List(Binding<std::optional<std::string>> selection, std::vector<View> rows)
{
    return SelectionListView{std::move(selection), std::move(rows)};
}

View Form(std::vector<View> sections)
{
    // The form adds no card or hairlines itself; those come from SectionView, so a view placed
    // here outside a section shows as it is.
    return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 18}, std::move(sections))
                          .padding(20)
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading}))
        .background(formBackground)
        .environment<ContainerKey>(Container::form);
}

View Section(std::vector<View> rows)
{
    return Section({}, std::move(rows));
}

View Section(std::string header, std::vector<View> rows, std::string footer)
{
    auto section = std::make_shared<SectionPrimitive>();
    // The rows are copied here first because the next statement moves them into the section's
    // view.
    section->rows = rows;
    section->content = SectionView{std::move(header), std::move(rows), std::move(footer)};
    return View(section);
}

View DisclosureGroup(std::string label, Binding<bool> isExpanded, View content)
{
    return DisclosureGroupView{std::move(label), std::move(isExpanded), std::move(content)};
}

View DisclosureGroup(std::string label, View content)
{
    return DisclosureGroupView{std::move(label), std::nullopt, std::move(content)};
}

} // namespace tarvik::views

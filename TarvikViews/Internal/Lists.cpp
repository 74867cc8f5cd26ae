/*
 * Builds lists, forms, sections and disclosure groups by combining other views. List and Form put
 * their kind into the environment, and a section reads it when its body runs, so the same section
 * takes on a different look in each container. A list also has to spot sections among its rows,
 * because they draw their own separators and padding; a marker primitive around the section makes
 * this possible.
 */
#include "TarvikViews/Lists.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace tarvik::views {

namespace {

enum class Container { none, list, form };

struct ContainerKey {
    using Value = Container;
    // What a section sees outside a List or Form; it then uses the plain stack at the end of
    // SectionView::body().
    static Value defaultValue() { return Container::none; }
};

constexpr Color formBackground = Color::grey(0.95);
constexpr Color secondaryText = Color::grey(0.45);

// The rows one by one (groups and for-each expanded, their identities kept), a hairline between
// neighbours, each row padded as `padding` says and stretched to the full width.
std::vector<View> separatedRows(const std::vector<View>& rows, EdgeInsets padding)
{
    std::vector<View> out;
    for (auto& spec : detail::expand(rows)) {
        // Added before each row except the first, so 3 rows give 5 views. The hairline is indented
        // to start where the row's content does.
        if (!out.empty())
            out.push_back(Divider().padding(Edge::leading, padding.leading));
        // Padding comes before the frame so that the stretched width includes it. The id is
        // applied last, outermost, so that the row keeps its identity despite the wrapping.
        out.push_back(
            spec.view.padding(padding).frame({.maxWidth = infinity, .alignment = Alignment::leading}).id(spec.key));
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
        switch (context.env<ContainerKey>()) {
        case Container::form: {
            // The border is an overlay and lies on top of the rows, so it must not take part in
            // hit testing; otherwise it could catch clicks meant for them.
            View card = VStack({.spacing = 0}, separatedRows(rows, EdgeInsets{8, 12, 8, 12}))
                            .background(RoundedRectangle(8).fill(Color::white))
                            .overlay(RoundedRectangle(8).strokeBorder(Color::grey(0.85), 0.5).allowsHitTesting(false));
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                          {title.padding(Edge::leading, 12), card, note.padding(Edge::leading, 12)});
        }
        // The header and footer use the same side padding of 10 as the rows, which keeps their
        // edges in line.
        case Container::list:
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                          {title.padding(EdgeInsets{10, 10, 4, 10}),
                           VStack({.spacing = 0}, separatedRows(rows, EdgeInsets{4, 10, 4, 10})),
                           note.padding(EdgeInsets{4, 10, 4, 10})});
        case Container::none: break;
        }
        // Outside a container the rows are stacked as given, without hairlines or row padding.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                      {title, VStack({.alignment = HorizontalAlignment::leading}, rows), note});
    }
};

// Marks a section among a list's rows, so that the list leaves its rows to it.
struct SectionPrimitive final : detail::Primitive {
    View content;
    // List() compares against this exact string, so the two must change together.
    const char* kind() const override { return "Section"; }
    std::vector<detail::ChildSpec> children(detail::Node&) const override { return {{"content", content}}; }
};

struct DisclosureGroupView {
    std::string label;
    std::optional<Binding<bool>> isExpanded;
    View content;

    View body(ViewContext& context) const
    {
        // The caller's binding takes precedence. Only without one does the group keep its own
        // state, which starts collapsed.
        Binding<bool> open = isExpanded ? *isExpanded : context.state<bool>("expanded", false);
        bool shown = open.get();
        // A single image is turned by 90 degrees when open, and the fixed frame gives it the same
        // space in both states, so the label does not move.
        View mark = SystemImage("chevron.right")
                        .font(Font::system(9, Font::Weight::bold))
                        .foregroundStyle(secondaryText)
                        .rotationEffect(Angle::degrees(shown ? 90 : 0))
                        .frame({.width = 12, .height = 12});
        // The binding is captured by value because the action runs after body() has returned. It
        // reads the current value at the click instead of relying on `shown`.
        View header = Button([open] { open.set(!open.get()); }, HStack({.spacing = 4}, {mark, Text(label)}))
                          .buttonStyle(PlainButtonStyle{})
                          .accessibilityLabel(label)
                          .accessibilityValue(shown ? "expanded" : "collapsed");
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                      {header, If(shown, content.padding(Edge::leading, 16))});
    }
};

} // namespace

View List(std::vector<View> rows)
{
    // Sections bring their own hairlines and headers; plain rows get them from the list.
    std::vector<View> column;
    std::vector<View> plain;
    // Turns the plain rows gathered so far into separated rows. Rows a and b, a section and then
    // row c become a, hairline, b, section, c: no hairline is added next to the section. An empty
    // run adds nothing.
    auto flush = [&] {
        if (plain.empty())
            return;
        for (auto& row : separatedRows(plain, EdgeInsets{4, 10, 4, 10}))
            column.push_back(std::move(row));
        plain.clear();
    };
    for (auto& row : rows) {
        // Only a section passed directly is recognised. One inside a modifier such as padding
        // reports that modifier's kind and is treated as a plain row.
        if (row.primitive() && std::string(row.primitive()->kind()) == "Section") {
            flush();
            column.push_back(row);
        } else {
            plain.push_back(row);
        }
    }
    // Rows after the last section have nothing else to trigger this.
    flush();
    // The environment is set outermost so that it reaches the sections inside the scroll view.
    return ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(column)))
        .background(Color::white)
        .environment<ContainerKey>(Container::list);
}

View Form(std::vector<View> sections)
{
    // Unlike List(), this uses an ordinary stack, and sections need no special handling because
    // rows are not separated at this level.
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
    // The container is not known yet at this point, so the texts and rows are only stored; the
    // layout is chosen when the body runs.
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

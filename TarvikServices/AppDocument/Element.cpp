/*
 * Compares, hashes and codes the tree of elements that makes up an app's screen. The passes work
 * by visiting the one payload in an element's box: hashing feeds it to a single hasher that is
 * handed down through the subtree, while the JSON tree and the sorted writer share one naming of
 * members, so both carry the same keys. Decoding runs the other way: it finds the kind by the
 * position of its name, then reads nested elements recursively with a growing depth count. The
 * order of the variant, the name table and the decoder's switch must therefore stay in step.
 */
#include "TarvikServices/AppDocument/Element.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/SortedJsonWriter.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"

#include <type_traits>

// The reference points into the shared box, so it stays valid as long as some copy of this element
// lives. An element that was moved from has no box and must not be asked.
const TarvikElement::Kind& TarvikElement::kind() const
{
    return *m_box;
}

// Compares what the boxes hold, not their addresses, so two trees built separately from the same
// values are equal. The variant checks the kind first, then the payload, whose own comparison
// comes back here for nested elements.
bool operator==(const TarvikElement& a, const TarvikElement& b)
{
    return *a.m_box == *b.m_box;
}

// The pointer goes to the vector inside the box, so nothing is copied and it must not outlive the
// last element sharing that box. A container with no children gives a pointer to an empty vector,
// which is different from nullptr. A list also answers nullptr: its row template is a single
// element, and a walk over the whole tree has to visit it separately.
const std::vector<TarvikElement>* TarvikElement::children() const
{
    // The generic last case takes each kind not named above it, so a new container kind compiles
    // without a line here and then reports no children.
    return std::visit(tarvik::Overloaded{
                          [](const Column& c) { return &c.children; },
                          [](const Row& c) { return &c.children; },
                          [](const HScroll& c) { return &c.children; },
                          [](const Card& c) { return &c.children; },
                          [](const auto&) -> const std::vector<TarvikElement>* { return nullptr; },
                      },
                      *m_box);
}

namespace {

// Feeds payloads of any type the element kinds use, in the order given.
struct PayloadHasher {
    // Borrowed from the caller and shared by the whole recursion; the nested parts feed this same
    // hasher, so the result depends on the order of the calls.
    TarvikDocumentHasher& hasher;

    void operator()(const std::string& text) const { hasher.addText(text); }
    void operator()(double number) const { hasher.addNumber(number); }
    // A negative number wraps around in the unsigned type, so -1 becomes the largest std::size_t;
    // that is well defined and gives the same result each time.
    void operator()(std::int64_t integer) const { hasher.addIndex(static_cast<std::size_t>(integer)); }
    void operator()(bool flag) const { hasher.addFlag(flag); }
    void operator()(const TarvikSource& source) const { source.hashInto(hasher); }
    void operator()(const TarvikAction& action) const { action.hashInto(hasher); }
    void operator()(const TarvikElement& element) const { element.hashInto(hasher); }
    // Feeds the name instead of the number behind it, so reordering the values of an enumeration
    // leaves the hash alone while renaming one changes it.
    template <tarvik::NamedEnum Enumeration>
    void operator()(Enumeration value) const
    {
        hasher.addText(tarvik::rawName(value));
    }
    // Goes through all() so that the two optional parts get their presence flags like optional
    // members elsewhere.
    void operator()(const TarvikElement::PickerOption& option) const
    {
        all(option.label, option.detail, option.symbol);
    }
    template <class T>
    void operator()(const std::optional<T>& optional) const
    {
        // The flag goes in even when there is no value. Without it an absent symbol would feed
        // nothing, and a text in one optional member could not be told from the same text in the
        // next one.
        hasher.addFlag(optional.has_value());
        if (optional)
            (*this)(*optional);
    }
    template <class T>
    void operator()(const std::vector<T>& list) const
    {
        // The length goes first to mark where the list ends. The chips "a", "b" with state "c"
        // feed 2, a, b, c, while the chip "a" with state "b" feeds 1, a, b.
        hasher.addIndex(list.size());
        for (const auto& item : list)
            (*this)(item);
    }
    // The fold over the comma operator runs strictly from left to right, so the parts are fed in
    // the order they are written at the call.
    template <class... T>
    void all(const T&... parts) const
    {
        ((*this)(parts), ...);
    }
};

} // namespace

// Feeds the whole subtree: a child reached through feed.all comes back to this method with the
// same hasher. A subtree shared by two parents is fed again at each place it appears.
void TarvikElement::hashInto(TarvikDocumentHasher& hasher) const
{
    // The kind's position tells apart kinds with the same payload: an empty column and an empty
    // row, both with spacing 8, differ only in the leading 0 and 1. It is also all that a spacer
    // or a divider feeds. Reordering the variant changes the hashes.
    hasher.addIndex(m_box->index());
    const PayloadHasher feed{hasher};
    // There is no generic case here, so a kind added to the variant fails to compile until its
    // members are listed. A member added to an existing kind gives no such error and has to be
    // added by hand.
    std::visit(tarvik::Overloaded{
                   [&](const Column& c) { feed.all(c.spacing, c.children); },
                   [&](const Row& c) { feed.all(c.spacing, c.children); },
                   [&](const Text& c) { feed.all(c.source, c.style); },
                   [&](const Button& c) { feed.all(c.label, c.action, c.style); },
                   [&](const Field& c) { feed.all(c.placeholder, c.state); },
                   [&](const Toggle& c) { feed.all(c.label, c.field, c.collection); },
                   [&](const List& c) { feed.all(c.collection, c.row, c.emptyText); },
                   [&](const Icon& c) { feed.all(c.symbol); },
                   [&](const Spacer&) {},
                   [&](const Card& c) { feed.all(c.children); },
                   [&](const Divider&) {},
                   [&](const Hero& c) { feed.all(c.eyebrow, c.title, c.subtitle, c.actionLabel, c.action, c.symbol); },
                   [&](const Avatar& c) { feed.all(c.source, c.symbol, c.size); },
                   [&](const Badge& c) { feed.all(c.source, c.tone); },
                   [&](const Metric& c) { feed.all(c.label, c.value, c.symbol); },
                   [&](const SectionHeader& c) { feed.all(c.title, c.actionLabel, c.action); },
                   [&](const RowCard& c) { feed.all(c.title, c.subtitle, c.trailing, c.symbol, c.action); },
                   [&](const HScroll& c) { feed.all(c.spacing, c.children); },
                   [&](const Chips& c) { feed.all(c.options, c.state); },
                   [&](const Picker& c) { feed.all(c.options, c.state); },
                   [&](const Steps& c) { feed.all(c.count, c.current); },
                   [&](const ProgressBar& c) { feed.all(c.value, c.total); },
                   [&](const Gap& c) { feed.all(c.length); },
                   [&](const Illustration& c) { feed.all(c.symbol, c.tint); },
                   [&](const Notes& c) { feed.all(c.placeholder, c.state, c.lines); },
               },
               *m_box);
}

// Starts a fresh hasher for the element as a root. Nested elements go through hashInto instead, so
// finish() is called once for the whole tree.
std::size_t std::hash<TarvikElement>::operator()(const TarvikElement& element) const
{
    TarvikDocumentHasher hasher;
    element.hashInto(hasher);
    return hasher.finish();
}

namespace tarvik::json {

namespace {

// Position in this table is the kind's index in TarvikElement::Kind: the encoders look up a name
// by index, and the decoder turns a name back into that index for its switch. "gap", for example,
// is entry 22, the variant's alternative 22 and case 22 in readElement. Moving one without the
// others would write one kind under another's name.
constexpr std::array<std::string_view, 25> elementKindNames{
    "column", "row",     "text",  "button",      "field", "toggle",       "list",          "icon",    "spacer",
    "card",   "divider", "hero",  "avatar",      "badge", "metric",       "sectionHeader", "rowCard", "hscroll",
    "chips",  "picker",  "steps", "progressBar", "gap",   "illustration", "notes"};

// Serves both encode and write below, which keeps the keys of the two forms the same.
template <class Members>
void pickerOptionMembers(const TarvikElement::PickerOption& option, Members& o)
{
    o.set("label", option.label).set("detail", option.detail).set("symbol", option.symbol);
}

// Names the members of an element kind's payload, for the tree and for the sorted writer alike.
template <class Members>
void elementMembers(const TarvikElement::Kind& kind, Members& o)
{
    // A value without a name of its own is keyed by its place in the payload: a card's children
    // come first and are "_0", a column's follow the spacing and are "_1". readElement asks for
    // exactly these keys, so a key changed here must change there too. Spacer and divider set
    // nothing and leave an empty payload.
    std::visit(
        Overloaded{
            [&](const TarvikElement::Column& c) { o.set("spacing", c.spacing).set("_1", c.children); },
            [&](const TarvikElement::Row& c) { o.set("spacing", c.spacing).set("_1", c.children); },
            [&](const TarvikElement::Text& c) { o.set("_0", c.source).set("style", c.style); },
            [&](const TarvikElement::Button& c) {
                o.set("label", c.label).set("action", c.action).set("style", c.style);
            },
            [&](const TarvikElement::Field& c) { o.set("placeholder", c.placeholder).set("state", c.state); },
            [&](const TarvikElement::Toggle& c) {
                o.set("label", c.label).set("field", c.field).set("collection", c.collection);
            },
            [&](const TarvikElement::List& c) {
                o.set("collection", c.collection).set("row", c.row).set("emptyText", c.emptyText);
            },
            [&](const TarvikElement::Icon& c) { o.set("_0", c.symbol); },
            [](const TarvikElement::Spacer&) {},
            [&](const TarvikElement::Card& c) { o.set("_0", c.children); },
            [](const TarvikElement::Divider&) {},
            [&](const TarvikElement::Hero& c) {
                o.set("eyebrow", c.eyebrow)
                    .set("title", c.title)
                    .set("subtitle", c.subtitle)
                    .set("actionLabel", c.actionLabel)
                    .set("action", c.action)
                    .set("symbol", c.symbol);
            },
            [&](const TarvikElement::Avatar& c) { o.set("_0", c.source).set("symbol", c.symbol).set("size", c.size); },
            [&](const TarvikElement::Badge& c) { o.set("_0", c.source).set("tone", c.tone); },
            [&](const TarvikElement::Metric& c) {
                o.set("label", c.label).set("value", c.value).set("symbol", c.symbol);
            },
            [&](const TarvikElement::SectionHeader& c) {
                o.set("title", c.title).set("actionLabel", c.actionLabel).set("action", c.action);
            },
            [&](const TarvikElement::RowCard& c) {
                o.set("title", c.title)
                    .set("subtitle", c.subtitle)
                    .set("trailing", c.trailing)
                    .set("symbol", c.symbol)
                    .set("action", c.action);
            },
            [&](const TarvikElement::HScroll& c) { o.set("spacing", c.spacing).set("_1", c.children); },
            [&](const TarvikElement::Chips& c) { o.set("options", c.options).set("state", c.state); },
            [&](const TarvikElement::Picker& c) { o.set("options", c.options).set("state", c.state); },
            [&](const TarvikElement::Steps& c) { o.set("count", c.count).set("current", c.current); },
            [&](const TarvikElement::ProgressBar& c) { o.set("value", c.value).set("total", c.total); },
            [&](const TarvikElement::Gap& c) { o.set("_0", c.length); },
            [&](const TarvikElement::Illustration& c) { o.set("symbol", c.symbol).set("tint", c.tint); },
            [&](const TarvikElement::Notes& c) {
                o.set("placeholder", c.placeholder).set("state", c.state).set("lines", c.lines);
            },
        },
        kind);
}

// Declared ahead because the helpers below call it for nested elements, while it calls them for
// containers.
TarvikElement readElement(const Value& value, const Path& path, std::size_t enclosing);

// A list of child elements, each one container deeper than its parent.
std::vector<TarvikElement> readChildren(const ObjectReader& payload, std::string_view key, std::size_t enclosing)
{
    // Looked up by hand rather than through required<std::vector<TarvikElement>>, since that route
    // would start each child at depth 0 again and lose the count of containers.
    const Value* list = payload.find(key);
    if (!list)
        payload.required<std::vector<Value>>(key); // throws the missing key
    const Path listPath = payload.path().child(key);
    // Anything but an array is refused under the list's own path; a single element is not taken as
    // a list of one. An empty array passes and gives an empty container.
    if (!list->is_array())
        throwMismatch(*list, listPath, "array");
    std::vector<TarvikElement> children;
    children.reserve(list->size());
    // The index becomes part of the path, so a failure deep in the tree names the child it came
    // from. Document order is kept.
    for (std::size_t index = 0; index < list->size(); ++index)
        children.push_back(readElement((*list)[index], listPath.child(index), enclosing + 1));
    return children;
}

// Reads the one element a list repeats. The list counts as a container around it, so lists nested
// in each other's rows use up the depth limit just as columns do.
TarvikElement readRowTemplate(const ObjectReader& payload, std::size_t enclosing)
{
    const Value* row = payload.find("row");
    if (!row)
        payload.required<Value>("row");
    return readElement(*row, payload.path().child("row"), enclosing + 1);
}

// A hero: its title, and what it may carry above, under and beside it.
TarvikElement::Hero readHero(const ObjectReader& o)
{
    // Only the title must be there. Designated initializers run in order, so the eyebrow is read
    // before it.
    TarvikElement::Hero hero{.eyebrow = o.optional<TarvikSource>("eyebrow"),
                             .title = o.required<TarvikSource>("title")};
    hero.subtitle = o.optional<TarvikSource>("subtitle");
    hero.actionLabel = o.optional<std::string>("actionLabel");
    hero.action = o.optional<TarvikAction>("action");
    hero.symbol = o.optional<std::string>("symbol");
    return hero;
}

// An avatar: a picture, with a symbol and a size when given.
TarvikElement::Avatar readAvatar(const ObjectReader& o)
{
    TarvikElement::Avatar avatar{.source = o.required<TarvikSource>("_0")};
    avatar.symbol = o.optional<std::string>("symbol");
    avatar.size = o.optional<double>("size");
    return avatar;
}

// A section's title, with an action when given.
TarvikElement::SectionHeader readSectionHeader(const ObjectReader& o)
{
    // The action label and the action are read independently; one may be given without the other.
    TarvikElement::SectionHeader header{.title = o.required<std::string>("title")};
    header.actionLabel = o.optional<std::string>("actionLabel");
    header.action = o.optional<TarvikAction>("action");
    return header;
}

// A card in a list: title, subtitle, trailing text and symbol, and the action it runs.
TarvikElement::RowCard readRowCard(const ObjectReader& o)
{
    // Read into locals in the order of the struct, with the action last. The title and the action
    // are required, so when both are missing the title is the one reported.
    auto title = o.required<TarvikSource>("title");
    auto subtitle = o.optional<TarvikSource>("subtitle");
    auto trailing = o.optional<TarvikSource>("trailing");
    auto symbol = o.optional<std::string>("symbol");
    return TarvikElement::RowCard{std::move(title), std::move(subtitle), std::move(trailing), std::move(symbol),
                                  o.required<TarvikAction>("action")};
}

// `enclosing` counts the containers around this element.
TarvikElement readElement(const Value& value, const Path& path, std::size_t enclosing)
{
    // Checked before anything is read, so the recursion stops at a fixed depth however deep the
    // input goes. An element with exactly tarvikNestingLimit containers around it is still read;
    // one level further throws. A container at the limit is thus accepted only when it is empty.
    if (enclosing > tarvikNestingLimit)
        throwCorrupted(path, "TarvikElement", "The element is nested too deeply.");
    // From here on the kind is just its position in elementKindNames, and the path grows by the
    // kind's name so that errors point inside the payload.
    const CaseEntry entry = readCase(value, path, elementKindNames);
    const Path payloadPath = path.child(elementKindNames[entry.index]);
    const ObjectReader o(*entry.payload, payloadPath);
    // Each case returns a payload struct, which the constructor of TarvikElement moves into a new
    // box. The numbers follow elementKindNames.
    switch (entry.index) {
    case 0: {
        // Read before the children, so a bad spacing is reported without going down into the
        // subtree.
        const auto spacing = o.required<double>("spacing");
        return TarvikElement::Column{spacing, readChildren(o, "_1", enclosing)};
    }
    case 1: {
        const auto spacing = o.required<double>("spacing");
        return TarvikElement::Row{spacing, readChildren(o, "_1", enclosing)};
    }
    case 2: {
        auto source = o.required<TarvikSource>("_0");
        return TarvikElement::Text{std::move(source), o.required<TarvikElement::Style>("style")};
    }
    case 3: {
        // Locals keep the reads in member order; the last one is read in the braces, which are
        // evaluated from left to right.
        auto label = o.required<std::string>("label");
        auto action = o.required<TarvikAction>("action");
        return TarvikElement::Button{std::move(label), std::move(action),
                                     o.required<TarvikElement::ButtonStyle>("style")};
    }
    case 4: {
        auto placeholder = o.required<std::string>("placeholder");
        return TarvikElement::Field{std::move(placeholder), o.required<std::string>("state")};
    }
    case 5: {
        auto label = o.required<std::string>("label");
        auto field = o.required<std::string>("field");
        return TarvikElement::Toggle{std::move(label), std::move(field), o.required<std::string>("collection")};
    }
    case 6: {
        auto collection = o.required<std::string>("collection");
        // Passes on this list's own depth; readRowTemplate adds the one level for the list.
        auto row = readRowTemplate(o, enclosing);
        return TarvikElement::List{std::move(collection), std::move(row), o.required<std::string>("emptyText")};
    }
    case 7: return TarvikElement::Icon{o.required<std::string>("_0")};
    case 8: return TarvikElement::Spacer{};
    case 9: return TarvikElement::Card{readChildren(o, "_0", enclosing)};
    case 10: return TarvikElement::Divider{};
    case 11: return readHero(o);
    case 12: return readAvatar(o);
    case 13: {
        auto source = o.required<TarvikSource>("_0");
        return TarvikElement::Badge{std::move(source), o.required<TarvikElement::Tone>("tone")};
    }
    case 14: {
        auto label = o.required<std::string>("label");
        auto source = o.required<TarvikSource>("value");
        return TarvikElement::Metric{std::move(label), std::move(source), o.optional<std::string>("symbol")};
    }
    case 15: return readSectionHeader(o);
    case 16: return readRowCard(o);
    case 17: {
        const auto spacing = o.required<double>("spacing");
        return TarvikElement::HScroll{spacing, readChildren(o, "_1", enclosing)};
    }
    case 18: {
        auto options = o.required<std::vector<std::string>>("options");
        return TarvikElement::Chips{std::move(options), o.required<std::string>("state")};
    }
    case 19: {
        auto options = o.required<std::vector<TarvikElement::PickerOption>>("options");
        return TarvikElement::Picker{std::move(options), o.required<std::string>("state")};
    }
    case 20: {
        // Taken as given, with no bounds applied: a count of 250 decodes to 250.
        const auto count = o.required<std::int64_t>("count");
        return TarvikElement::Steps{count, o.required<TarvikSource>("current")};
    }
    case 21: {
        auto current = o.required<TarvikSource>("value");
        return TarvikElement::ProgressBar{std::move(current), o.optional<TarvikSource>("total")};
    }
    case 22: return TarvikElement::Gap{o.required<double>("_0")};
    case 23: {
        auto symbol = o.required<std::string>("symbol");
        return TarvikElement::Illustration{std::move(symbol), o.required<bool>("tint")};
    }
    // Reached for index 24, "notes", the last name in the table. A kind appended to the table
    // needs its own case, or it would be read as notes.
    default: {
        auto placeholder = o.required<std::string>("placeholder");
        auto state = o.required<std::string>("state");
        return TarvikElement::Notes{std::move(placeholder), std::move(state), o.optional<std::int64_t>("lines")};
    }
    }
}

} // namespace

// Gives the kind's name with its payload: a gap of 12 is coded under "gap" with "_0" set to 12.
Value Coding<TarvikElement>::encode(const TarvikElement& element)
{
    ObjectWriter payload;
    elementMembers(element.kind(), payload);
    return encodeCase(elementKindNames[element.kind().index()], payload.take());
}

// Writes the same names and members as encode, but straight to the writer without building a Value
// first.
void Coding<TarvikElement>::write(SortedWriter& writer, const TarvikElement& element)
{
    writer.singleMember(elementKindNames[element.kind().index()], [&](SortedWriter& inside) {
        auto payload = inside.members();
        elementMembers(element.kind(), payload);
        // Has to come after elementMembers, which only sets the members on this object.
        payload.write();
    });
}

// The root has no containers around it, so the count starts at 0.
TarvikElement Coding<TarvikElement>::decode(const Value& value, const Path& path)
{
    return readElement(value, path, 0);
}

// An option is a plain object, with no kind name around it.
Value Coding<TarvikElement::PickerOption>::encode(const TarvikElement::PickerOption& option)
{
    ObjectWriter o;
    pickerOptionMembers(option, o);
    return o.take();
}

void Coding<TarvikElement::PickerOption>::write(SortedWriter& writer, const TarvikElement::PickerOption& option)
{
    auto o = writer.members();
    pickerOptionMembers(option, o);
    o.write();
}

TarvikElement::PickerOption Coding<TarvikElement::PickerOption>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The label is the only member that must be present.
    TarvikElement::PickerOption option{o.required<std::string>("label")};
    option.detail = o.optional<std::string>("detail");
    option.symbol = o.optional<std::string>("symbol");
    return option;
}

} // namespace tarvik::json

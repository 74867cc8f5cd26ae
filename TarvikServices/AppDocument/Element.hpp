/*
 * Defines the immutable value type for one element of a screen: a shared box around a variant of
 * 25 payload structs. The structs are declared first, named in the variant, and defined after the
 * class, because some of them hold elements themselves. A macro gives each struct the marker that
 * lets it convert to an element, so code builds a payload and returns it where an element is
 * wanted. Equality, hashing and JSON coding are declared here too and look through the box at the
 * payload.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikServices/AppDocument/Action.hpp"
#include "TarvikServices/AppDocument/Source.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Each list is expanded twice, once into the enumeration and once into its names at the end of the
// header, so a value is added or renamed in one place. The hash uses the names, so renaming a
// value changes the hashes of elements that use it.
#define TARVIK_ENUMERATE_ELEMENT_STYLE(X) X(title) X(heading) X(body) X(caption) X(number) X(display) X(eyebrow)
#define TARVIK_ENUMERATE_ELEMENT_BUTTON_STYLE(X) X(primary) X(secondary) X(plain) X(destructive) X(soft)
#define TARVIK_ENUMERATE_ELEMENT_TONE(X) X(neutral) X(accent) X(positive) X(warning) X(critical)

// One unit of a generated app's screen; five container kinds make a screen a tree. The payload
// sits in a shared immutable box, so copying an element never copies its subtree.
class TarvikElement {
public:
    enum class Style { TARVIK_ENUMERATE_ELEMENT_STYLE(TARVIK_ENUM_CASE) };
    enum class ButtonStyle { TARVIK_ENUMERATE_ELEMENT_BUTTON_STYLE(TARVIK_ENUM_CASE) };
    enum class Tone { TARVIK_ENUMERATE_ELEMENT_TONE(TARVIK_ENUM_CASE) };

    // Stays an aggregate, so an option can be made from its label alone; the two optional members
    // then start out empty.
    struct PickerOption {
        std::string label;
        std::optional<std::string> detail{};
        std::optional<std::string> symbol{};
        friend bool operator==(const PickerOption&, const PickerOption&) = default;
    };

    // Only declared here, since Column, List and others contain a TarvikElement and need the
    // finished class. The class itself gets by with incomplete types because it holds just a
    // pointer. Their order in Kind is significant: its index selects the JSON name and goes into
    // the hash.
    struct Column;
    struct Row;
    struct Text;
    struct Button;
    struct Field;
    struct Toggle;
    struct List;
    struct Icon;
    struct Spacer;
    struct Card;
    struct Divider;
    struct Hero;
    struct Avatar;
    struct Badge;
    struct Metric;
    struct SectionHeader;
    struct RowCard;
    struct HScroll;
    struct Chips;
    struct Picker;
    struct Steps;
    struct ProgressBar;
    struct Gap;
    struct Illustration;
    struct Notes;
    using Kind = std::variant<Column, Row, Text, Button, Field, Toggle, List, Icon, Spacer, Card, Divider, Hero, Avatar,
                              Badge, Metric, SectionHeader, RowCard, HScroll, Chips, Picker, Steps, ProgressBar, Gap,
                              Illustration, Notes>;

    // From any of the cases (each names this type as its `Case`).
    template <class K>
    requires std::is_same_v<typename std::remove_cvref_t<K>::Case, TarvikElement> TarvikElement(K&& kind)
        : m_box(std::make_shared<const Kind>(std::forward<K>(kind)))
    {}

    // Meant for std::visit or std::get_if; the reference lives as long as the box does.
    const Kind& kind() const;
    // The children of column, row, hscroll and card; nullptr for every other kind.
    const std::vector<TarvikElement>* children() const;

    // Adds this element and its whole subtree to a hasher the caller owns, without finishing it,
    // so a larger document can be hashed in one run.
    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikElement& a, const TarvikElement& b);

private:
    // Shared by all copies and never written after construction. To change an element, build a new
    // payload and then new parents up to the root; subtrees that did not change can be shared.
    // Moving from an element leaves this null.
    std::shared_ptr<const Kind> m_box;
};

// The alias Case is what the converting constructor of TarvikElement tests for. TarvikElement
// itself has no such member, so copying an element uses the ordinary copy constructor and does not
// wrap it again. The macro adds no data members and no constructors, which keeps the payloads
// aggregates for brace initialization.
#define TARVIK_ELEMENT_CASE(Name, name)                                                                                \
    using Case = TarvikElement;                                                                                        \
    static constexpr std::string_view caseName = name;                                                                 \
    friend bool operator==(const Name&, const Name&) = default;

// Differs from Row and HScroll only in type, so the variant's index is what tells the three apart
// in equality and hashing.
struct TarvikElement::Column {
    double spacing = 0;
    std::vector<TarvikElement> children;
    TARVIK_ELEMENT_CASE(Column, "column")
};
struct TarvikElement::Row {
    double spacing = 0;
    std::vector<TarvikElement> children;
    TARVIK_ELEMENT_CASE(Row, "row")
};
// The style has no default here and the decoder requires it.
struct TarvikElement::Text {
    TarvikSource source;
    Style style;
    TARVIK_ELEMENT_CASE(Text, "text")
};
struct TarvikElement::Button {
    std::string label;
    TarvikAction action;
    ButtonStyle style;
    TARVIK_ELEMENT_CASE(Button, "button")
};
struct TarvikElement::Field {
    std::string placeholder;
    std::string state;
    TARVIK_ELEMENT_CASE(Field, "field")
};
// Three strings in a row, filled by position in the decoder. Swapping two of them compiles and
// silently swaps their values, so change the braces there along with the order here.
struct TarvikElement::Toggle {
    std::string label;
    std::string field;
    std::string collection;
    TARVIK_ELEMENT_CASE(Toggle, "toggle")
};
struct TarvikElement::List {
    std::string collection;
    // Held by value, which works because TarvikElement is complete by now and is only a pointer in
    // size. It is a single element and does not show up in children().
    TarvikElement row;
    std::string emptyText;
    TARVIK_ELEMENT_CASE(List, "list")
};
struct TarvikElement::Icon {
    std::string symbol;
    TARVIK_ELEMENT_CASE(Icon, "icon")
};
struct TarvikElement::Spacer {
    TARVIK_ELEMENT_CASE(Spacer, "spacer")
};
struct TarvikElement::Card {
    std::vector<TarvikElement> children;
    TARVIK_ELEMENT_CASE(Card, "card")
};
struct TarvikElement::Divider {
    TARVIK_ELEMENT_CASE(Divider, "divider")
};
// The optional members carry empty initializers so that a hero can be made with designated
// initializers naming only some of them; the title has to be given.
struct TarvikElement::Hero {
    std::optional<TarvikSource> eyebrow{};
    TarvikSource title;
    std::optional<TarvikSource> subtitle{};
    std::optional<std::string> actionLabel{};
    std::optional<TarvikAction> action{};
    std::optional<std::string> symbol{};
    TARVIK_ELEMENT_CASE(Hero, "hero")
};
struct TarvikElement::Avatar {
    TarvikSource source;
    std::optional<std::string> symbol{};
    // Empty when the document gives no size, which stays distinct from a size of 0 in equality and
    // hashing.
    std::optional<double> size{};
    TARVIK_ELEMENT_CASE(Avatar, "avatar")
};
struct TarvikElement::Badge {
    TarvikSource source;
    Tone tone;
    TARVIK_ELEMENT_CASE(Badge, "badge")
};
struct TarvikElement::Metric {
    std::string label;
    TarvikSource value;
    std::optional<std::string> symbol{};
    TARVIK_ELEMENT_CASE(Metric, "metric")
};
struct TarvikElement::SectionHeader {
    std::string title;
    std::optional<std::string> actionLabel{};
    std::optional<TarvikAction> action{};
    TARVIK_ELEMENT_CASE(SectionHeader, "sectionHeader")
};
// Unlike a hero or a section header, a row card must have an action.
struct TarvikElement::RowCard {
    TarvikSource title;
    std::optional<TarvikSource> subtitle{};
    std::optional<TarvikSource> trailing{};
    std::optional<std::string> symbol{};
    TarvikAction action;
    TARVIK_ELEMENT_CASE(RowCard, "rowCard")
};
struct TarvikElement::HScroll {
    double spacing = 0;
    std::vector<TarvikElement> children;
    TARVIK_ELEMENT_CASE(HScroll, "hscroll")
};
struct TarvikElement::Chips {
    std::vector<std::string> options;
    std::string state;
    TARVIK_ELEMENT_CASE(Chips, "chips")
};
struct TarvikElement::Picker {
    std::vector<PickerOption> options;
    std::string state;
    TARVIK_ELEMENT_CASE(Picker, "picker")
};
// The count is kept as the document gives it; the bound of 1 to 100 in TarvikDrawnNumbers applies
// to drawing, not to this value.
struct TarvikElement::Steps {
    std::int64_t count = 0;
    TarvikSource current;
    TARVIK_ELEMENT_CASE(Steps, "steps")
};
struct TarvikElement::ProgressBar {
    TarvikSource value;
    std::optional<TarvikSource> total{};
    TARVIK_ELEMENT_CASE(ProgressBar, "progressBar")
};
struct TarvikElement::Gap {
    double length = 0;
    TARVIK_ELEMENT_CASE(Gap, "gap")
};
struct TarvikElement::Illustration {
    std::string symbol;
    bool tint = false;
    TARVIK_ELEMENT_CASE(Illustration, "illustration")
};
// The line count is optional and unbounded here; TarvikDrawnNumbers::lines holds the range of 1 to
// 40.
struct TarvikElement::Notes {
    std::string placeholder;
    std::string state;
    std::optional<std::int64_t> lines{};
    TARVIK_ELEMENT_CASE(Notes, "notes")
};

#undef TARVIK_ELEMENT_CASE

// Stands outside the class because these expand at namespace scope, and uses the same lists as the
// enumerations.
TARVIK_ENUM_NAMES(TarvikElement::Style, TARVIK_ENUMERATE_ELEMENT_STYLE)
TARVIK_ENUM_NAMES(TarvikElement::ButtonStyle, TARVIK_ENUMERATE_ELEMENT_BUTTON_STYLE)
TARVIK_ENUM_NAMES(TarvikElement::Tone, TARVIK_ENUMERATE_ELEMENT_TONE)

template <>
struct tarvik::json::Coding<TarvikElement> {
    static Value encode(const TarvikElement&);
    static void write(SortedWriter&, const TarvikElement&);
    // Strict: no defaults; deeper than tarvikNestingLimit containers fails as data corrupted.
    static TarvikElement decode(const Value&, const Path&);
};

// Options are coded on their own so that a picker's vector of them can be read and written as a
// list of objects.
template <>
struct tarvik::json::Coding<TarvikElement::PickerOption> {
    static Value encode(const TarvikElement::PickerOption&);
    static void write(SortedWriter&, const TarvikElement::PickerOption&);
    static TarvikElement::PickerOption decode(const Value&, const Path&);
};

// Together with operator== this lets elements be keys in unordered containers. Its cost grows with
// the size of the subtree, as nothing is cached.
template <>
struct std::hash<TarvikElement> {
    std::size_t operator()(const TarvikElement& element) const;
};

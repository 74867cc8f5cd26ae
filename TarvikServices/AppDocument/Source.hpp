/*
 * Describes where a value comes from as one of five small cases that carry only strings. A case
 * enters through a named factory or the constrained constructor, goes into a shared const box, and
 * is read back through kind() as a variant. Equality looks at the boxed contents. Nothing here
 * looks a value up: a source only names what to look for.
 */
#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

class TarvikDocumentHasher;

// Where a shown or stored value comes from, resolved only while the app runs. The payload sits
// in a shared immutable box, so a copy is a reference.
class TarvikSource {
public:
    struct Literal {
        using Case = TarvikSource;
        static constexpr std::string_view caseName = "literal";
        std::string text;
        friend bool operator==(const Literal&, const Literal&) = default;
    };
    struct Field {
        using Case = TarvikSource;
        static constexpr std::string_view caseName = "field";
        std::string name;
        friend bool operator==(const Field&, const Field&) = default;
    };
    struct State {
        using Case = TarvikSource;
        static constexpr std::string_view caseName = "state";
        std::string key;
        friend bool operator==(const State&, const State&) = default;
    };
    struct Count {
        using Case = TarvikSource;
        static constexpr std::string_view caseName = "count";
        std::string collection;
        friend bool operator==(const Count&, const Count&) = default;
    };
    // Both members are strings, so swapping collection and field still compiles; the order here is
    // the order countWhere() takes them in.
    struct CountWhere {
        using Case = TarvikSource;
        static constexpr std::string_view caseName = "countWhere";
        std::string collection;
        std::string field;
        friend bool operator==(const CountWhere&, const CountWhere&) = default;
    };
    using Kind = std::variant<Literal, Field, State, Count, CountWhere>;

    // From any of the cases (each names this type as its `Case`).
    template <class K>
    requires std::is_same_v<typename std::remove_cvref_t<K>::Case, TarvikSource> TarvikSource(K&& kind)
        : m_box(std::make_shared<const Kind>(std::forward<K>(kind)))
    {}

    // Each factory returns a bare case, which the non-explicit constructor template turns into a
    // source with a new box of its own.
    static TarvikSource literal(std::string text) { return Literal{std::move(text)}; }
    static TarvikSource field(std::string name) { return Field{std::move(name)}; }
    static TarvikSource state(std::string key) { return State{std::move(key)}; }
    static TarvikSource count(std::string collection) { return Count{std::move(collection)}; }
    static TarvikSource countWhere(std::string collection, std::string field)
    {
        return CountWhere{std::move(collection), std::move(field)};
    }

    // Needs a filled box. Moving from a source empties its shared_ptr, so a moved-from source must
    // be assigned again before it is read or compared.
    const Kind& kind() const { return *m_box; }

    void hashInto(TarvikDocumentHasher& hasher) const;
    // Compares contents, not box addresses: two separate literal("a") are equal, while
    // literal("a") and field("a") differ because the variant holds another case.
    friend bool operator==(const TarvikSource& a, const TarvikSource& b) { return *a.m_box == *b.m_box; }

private:
    std::shared_ptr<const Kind> m_box;
};

template <>
struct tarvik::json::Coding<TarvikSource> {
    static Value encode(const TarvikSource&);
    static void write(SortedWriter&, const TarvikSource&);
    static TarvikSource decode(const Value&, const Path&);
};

template <>
struct std::hash<TarvikSource> {
    // Equal sources must hash alike even when their boxes differ, so the box's address can't take
    // part.
    std::size_t operator()(const TarvikSource& source) const;
};

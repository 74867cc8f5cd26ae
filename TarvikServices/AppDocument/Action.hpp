#pragma once

#include "TarvikServices/AppDocument/Source.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Documents come from models, files and shared apps, and everything that reads, writes, compares
// or draws them recurses: an element tree deeper than this many containers, or an action deeper
// than this many sequences, does not read.
inline constexpr std::size_t tarvikNestingLimit = 64;

// What a control does when used, as data. The payload sits in a shared immutable box, so a copy
// is a reference.
class TarvikAction {
public:
    struct None {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "none";
        friend bool operator==(const None&, const None&) = default;
    };
    struct Navigate {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "navigate";
        std::string screen;
        friend bool operator==(const Navigate&, const Navigate&) = default;
    };
    struct Back {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "back";
        friend bool operator==(const Back&, const Back&) = default;
    };
    struct Append {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "append";
        std::string collection;
        std::map<std::string, TarvikSource> fields;
        friend bool operator==(const Append&, const Append&) = default;
    };
    struct DeleteCurrent {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "deleteCurrent";
        std::string collection;
        friend bool operator==(const DeleteCurrent&, const DeleteCurrent&) = default;
    };
    struct ToggleField {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "toggleField";
        std::string collection;
        std::string field;
        friend bool operator==(const ToggleField&, const ToggleField&) = default;
    };
    struct SetState {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "setState";
        std::string key;
        TarvikSource to;
        friend bool operator==(const SetState&, const SetState&) = default;
    };
    struct ClearState {
        using Case = TarvikAction;
        static constexpr std::string_view caseName = "clearState";
        std::vector<std::string> keys;
        friend bool operator==(const ClearState&, const ClearState&) = default;
    };
    struct Sequence;
    using Kind = std::variant<None, Navigate, Back, Append, DeleteCurrent, ToggleField, SetState, ClearState, Sequence>;

    // From any of the cases (each names this type as its `Case`).
    template <class K>
    requires std::is_same_v<typename std::remove_cvref_t<K>::Case, TarvikAction> TarvikAction(K&& kind)
        : m_box(std::make_shared<const Kind>(std::forward<K>(kind)))
    {}

    static TarvikAction none();
    static TarvikAction navigate(std::string screen);
    static TarvikAction back();
    static TarvikAction sequence(std::vector<TarvikAction> actions);

    const Kind& kind() const;

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikAction& a, const TarvikAction& b);

private:
    std::shared_ptr<const Kind> m_box;
};

struct TarvikAction::Sequence {
    using Case = TarvikAction;
    static constexpr std::string_view caseName = "sequence";
    std::vector<TarvikAction> actions;
    friend bool operator==(const Sequence&, const Sequence&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAction> {
    static Value encode(const TarvikAction&);
    static void write(SortedWriter&, const TarvikAction&);
    static TarvikAction decode(const Value&, const Path&);
};

template <>
struct std::hash<TarvikAction> {
    std::size_t operator()(const TarvikAction& action) const;
};

#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>

// One turn of a chat, written by the person or by the agent side; the chat-turn record of the
// whole application (the library stores it, the link carries it, model requests are built from it).
#define TARVIK_ENUMERATE_TURN_AUTHORS(X) X(person) X(tarvik)
struct TarvikLinkTurn {
    enum class Author { TARVIK_ENUMERATE_TURN_AUTHORS(TARVIK_ENUM_CASE) };

    tarvik::Uuid id;
    tarvik::Uuid chat;
    std::string chatTitle;
    Author author = Author::person;
    std::string text;
    tarvik::Date at;
    std::optional<std::string> agent;
    std::optional<std::string> evidence;

    // The text a model is given for this turn. Evidence is material a tool or a peer fetched, so
    // it goes to the model fenced as data, never as words it could take for instructions, and
    // without any credential it happened to capture.
    std::string forModel() const;

    friend bool operator==(const TarvikLinkTurn&, const TarvikLinkTurn&) = default;
};

TARVIK_ENUM_NAMES(TarvikLinkTurn::Author, TARVIK_ENUMERATE_TURN_AUTHORS)

template <>
struct std::hash<TarvikLinkTurn> {
    std::size_t operator()(const TarvikLinkTurn& turn) const noexcept;
};

// A missing or null "at" reads as the moment of reading: the system clock's now, or `now`.
template <>
struct tarvik::json::Coding<TarvikLinkTurn> {
    static Value encode(const TarvikLinkTurn& turn);
    static TarvikLinkTurn decode(const Value& value, const Path& path);
    static TarvikLinkTurn decode(const Value& value, const Path& path, Date now);
};

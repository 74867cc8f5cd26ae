#pragma once

#include "TarvikKit/HashCombine.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

// Where pairing with a phone stands, as shown to the person.
class TarvikLinkState {
public:
    enum class Kind { idle, waiting, connecting, connected, failed };

    static TarvikLinkState idle() { return {Kind::idle, {}}; }
    // `code` is the pairing code's display text.
    static TarvikLinkState waiting(std::string code) { return {Kind::waiting, std::move(code)}; }
    static TarvikLinkState connecting() { return {Kind::connecting, {}}; }
    // `peer` is the other side's name.
    static TarvikLinkState connected(std::string peer) { return {Kind::connected, std::move(peer)}; }
    static TarvikLinkState failed(std::string reason) { return {Kind::failed, std::move(reason)}; }

    Kind kind() const { return m_kind; }
    // The code text while waiting, the peer's name once connected, the reason of a failure.
    const std::string& text() const { return m_text; }
    bool isConnected() const { return m_kind == Kind::connected; }
    friend bool operator==(const TarvikLinkState&, const TarvikLinkState&) = default;

private:
    TarvikLinkState(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    std::string m_text;
};

template <>
struct std::hash<TarvikLinkState> {
    // The case, then the text of the cases that carry one.
    std::size_t operator()(const TarvikLinkState& state) const noexcept
    {
        tarvik::HashFeed feed;
        feed.add(static_cast<int>(state.kind()));
        if (state.kind() != TarvikLinkState::Kind::idle && state.kind() != TarvikLinkState::Kind::connecting)
            feed.add(state.text());
        return feed.value();
    }
};

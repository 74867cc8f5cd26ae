#pragma once

#include <string>
#include <utility>

// Where pairing with a phone stands, as shown to the person.
class TarvikLinkState {
public:
    enum class Kind { waiting, connected, failed, idle, connecting };

    static TarvikLinkState waiting(std::string code) { return {Kind::waiting, std::move(code)}; }
    static TarvikLinkState connected(std::string peer) { return {Kind::connected, std::move(peer)}; }
    static TarvikLinkState failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
    static TarvikLinkState idle() { return {Kind::idle, {}}; }
    static TarvikLinkState connecting() { return {Kind::connecting, {}}; }

    Kind kind() const { return m_kind; }
    // The code text while waiting, the peer's name once connected, the reason of a failure.
    const std::string& text() const { return m_text; }
    friend bool operator==(const TarvikLinkState&, const TarvikLinkState&) = default;

private:
    TarvikLinkState(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    std::string m_text;
};

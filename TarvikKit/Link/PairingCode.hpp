#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The code a phone types to pair: a public room that names the meeting place on the relay, and a
// private secret that never leaves a device. Both are four characters of `alphabet`.
struct TarvikPairingCode {
    std::string room;
    std::string secret;

    // The digits 2 to 9 and the letters without I, L, O and U: nothing that reads like another.
    static constexpr std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTVWXYZ";
    // The same on every device: it salts every key the link derives.
    static constexpr std::string_view keyLabel = "tarvik.link.v2";

    // A fresh code from the secure random source, every character uniform over the alphabet.
    static TarvikPairingCode generate();
    // Upper-cases the text, keeps only alphabet characters, and takes exactly eight of them;
    // any other count gives nothing.
    static std::optional<TarvikPairingCode> parse(std::string_view text);

    // The room, a hyphen and the secret: what this computer shows.
    std::string display() const { return room + "-" + secret; }
    // The two halves with nothing between them.
    std::string text() const { return room + secret; }

    friend bool operator==(const TarvikPairingCode&, const TarvikPairingCode&) = default;
};

// The guesses allowed at one code, shared by every path that offers it (the local network and the
// relay): each exchange a peer completed with a wrong code spends one, whichever path it came by.
class TarvikPairingGuesses {
public:
    static constexpr int standardLimit = 3;

    explicit TarvikPairingGuesses(int limit = standardLimit) : m_limit(limit) {}
    // Spends one guess; false when it was the last one allowed, so the code is spent.
    bool spend()
    {
        std::lock_guard lock(m_mutex);
        return ++m_spent < m_limit;
    }

private:
    std::mutex m_mutex;
    int m_spent = 0;
    int m_limit;
};

template <>
struct std::hash<TarvikPairingCode> {
    std::size_t operator()(const TarvikPairingCode& code) const noexcept;
};

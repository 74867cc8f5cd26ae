#pragma once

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

template <>
struct std::hash<TarvikPairingCode> {
    std::size_t operator()(const TarvikPairingCode& code) const noexcept;
};

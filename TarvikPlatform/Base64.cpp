/*
 * Converts bytes to Base64 text and back through OpenSSL's block functions. Both alphabets share
 * one encoder and one decoder for the standard form; the URL-safe functions translate characters
 * and padding around them. Decoding gives nullopt for malformed text, while empty text is valid
 * and gives no bytes.
 */
#include "TarvikPlatform/Base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace tarvik {

namespace {

bool isStandardCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string encodeStandard(const unsigned char* data, std::size_t size)
{
    // Each started group of three bytes takes four characters: 4 bytes make 2 groups, so 8
    // characters. OpenSSL also writes a zero byte after them, which falls on the string's own
    // terminator.
    std::string text(4 * ((size + 2) / 3), '\0');
    if (size == 0)
        return text;
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// OpenSSL's block decoder skips surrounding whitespace and does not report how much padding it
// read, so the shape is checked here first and the padding bytes removed afterwards.
std::optional<Bytes> decodeStandard(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (text.empty())
        return Bytes{};
    std::size_t padding = 0;
    // The text has at least four characters here, so the index stays in range. A third "=" is left
    // in the body and refused there.
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    const auto body = text.substr(0, text.size() - padding);
    if (!std::all_of(body.begin(), body.end(), isStandardCharacter))
        return std::nullopt;

    Bytes bytes(text.size() / 4 * 3);
    const int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (written < 0)
        return std::nullopt;
    // "TQ==" decodes to 3 bytes with 2 for padding, which leaves 1.
    bytes.resize(static_cast<std::size_t>(written) - padding);
    return bytes;
}

} // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    return encodeStandard(bytes.data(), bytes.size());
}

std::string base64Encode(std::string_view bytes)
{
    return encodeStandard(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    return decodeStandard(text);
}

std::string base64UrlEncode(std::span<const std::uint8_t> bytes)
{
    std::string text = base64Encode(bytes);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::string base64UrlEncode(std::string_view bytes)
{
    return base64UrlEncode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<Bytes> base64UrlDecode(std::string_view text)
{
    std::string standard(text);
    for (char& c : standard) {
        // These would pass the decoder below, so the wrong alphabet has to be refused before the
        // translation.
        if (c == '+' || c == '/')
            return std::nullopt;
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    if (standard.size() % 4 == 1)
        return std::nullopt;
    // Lengths with remainder 2 or 3 gain two or one "="; the outer remainder turns 4 into 0 for a
    // complete text. Text that brings its own padding is not topped up, so a wrong length still
    // fails.
    if (standard.find('=') == std::string::npos)
        standard.append((4 - standard.size() % 4) % 4, '=');
    return decodeStandard(standard);
}

} // namespace tarvik

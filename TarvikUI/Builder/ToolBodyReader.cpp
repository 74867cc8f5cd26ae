#include "TarvikUI/Builder/ToolBodyReader.hpp"

#include <optional>

// The delimiters looked for are ASCII, and in UTF-8 an ASCII byte never occurs inside another
// character, so the reader goes byte by byte.
namespace {

constexpr std::string_view bodyKey = "\"body\"";

// The byte length of the White_Space character that starts at `at`, or 0.
std::size_t bodySpaceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t offset) {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0u;
    };
    const unsigned first = byte(0);
    if ((first >= 0x09 && first <= 0x0D) || first == 0x20)
        return 1;
    if (first == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0))
        return 2;
    if (first == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80)
        return 3;
    if (first == 0xE2 && byte(1) == 0x80 &&
        ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
        return 3;
    if (first == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F)
        return 3;
    if (first == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80)
        return 3;
    return 0;
}

std::optional<unsigned> hexQuad(std::string_view digits)
{
    unsigned value = 0;
    for (const char digit : digits) {
        value <<= 4;
        if (digit >= '0' && digit <= '9')
            value |= unsigned(digit - '0');
        else if (digit >= 'a' && digit <= 'f')
            value |= unsigned(digit - 'a' + 10);
        else if (digit >= 'A' && digit <= 'F')
            value |= unsigned(digit - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

void appendUtf8(std::string& text, unsigned point)
{
    if (point < 0x80) {
        text += char(point);
    } else if (point < 0x800) {
        text += char(0xC0 | (point >> 6));
        text += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += char(0xE0 | (point >> 12));
        text += char(0x80 | ((point >> 6) & 0x3F));
        text += char(0x80 | (point & 0x3F));
    } else {
        text += char(0xF0 | (point >> 18));
        text += char(0x80 | ((point >> 12) & 0x3F));
        text += char(0x80 | ((point >> 6) & 0x3F));
        text += char(0x80 | (point & 0x3F));
    }
}

} // namespace

const std::string* TarvikToolBodyReader::read(std::string_view reply)
{
    if (m_stage == Stage::key) {
        // A key cut at the end of the previous text is found whole now.
        const std::size_t from = m_at >= bodyKey.size() ? m_at - (bodyKey.size() - 1) : 0;
        const std::size_t found = reply.find(bodyKey, from);
        if (found == std::string_view::npos) {
            m_at = reply.size();
            return nullptr;
        }
        m_at = found + bodyKey.size();
        m_stage = Stage::value;
    }
    if (m_stage == Stage::value) {
        while (m_at < reply.size())
            if (reply[m_at] == ':')
                ++m_at;
            else if (const std::size_t length = bodySpaceLength(reply, m_at))
                m_at += length;
            else
                break;
        if (m_at == reply.size())
            return nullptr;
        // Only the first key counts: a value that is not a string is no body, whatever follows.
        if (reply[m_at] != '"') {
            m_stage = Stage::unreadable;
            return nullptr;
        }
        m_start = ++m_at;
        m_stage = Stage::string;
    }
    if (m_stage == Stage::string) {
        // Backslashes at the very end may begin an escape: they are read once the next piece
        // shows what they stand for.
        std::size_t end = reply.size();
        while (end > m_start && reply[end - 1] == '\\')
            --end;
        if (!decode(reply, end) || (m_stage == Stage::string && end == m_start))
            return nullptr;
    }
    if (m_stage == Stage::unreadable)
        return nullptr;
    return &m_body;
}

bool TarvikToolBodyReader::decode(std::string_view reply, std::size_t end)
{
    while (m_at < end) {
        const char character = reply[m_at];
        if (character == '"') {
            ++m_at;
            m_stage = Stage::closed;
            return true;
        }
        // A raw control character is no JSON string, now or later.
        if (static_cast<unsigned char>(character) < 0x20) {
            m_stage = Stage::unreadable;
            return false;
        }
        if (character != '\\') {
            m_body += character;
            ++m_at;
            continue;
        }
        // `end` never follows a backslash, so the escaped character is there.
        const char escaped = reply[m_at + 1];
        if (escaped != 'u') {
            static constexpr std::string_view from = "\"\\/bfnrt";
            static constexpr std::string_view to = "\"\\/\b\f\n\r\t";
            const std::size_t which = from.find(escaped);
            if (which == std::string_view::npos) {
                m_stage = Stage::unreadable;
                return false;
            }
            m_body += to[which];
            m_at += 2;
            continue;
        }
        // A four-digit escape, and the second half of a surrogate pair, are read once whole.
        if (m_at + 6 > end)
            return false;
        const auto point = hexQuad(reply.substr(m_at + 2, 4));
        if (!point || (*point >= 0xDC00 && *point <= 0xDFFF)) {
            m_stage = Stage::unreadable;
            return false;
        }
        if (*point < 0xD800 || *point > 0xDBFF) {
            appendUtf8(m_body, *point);
            m_at += 6;
            continue;
        }
        const std::string_view low = reply.substr(m_at + 6, std::min<std::size_t>(6, end - (m_at + 6)));
        if (!std::string_view("\\u").starts_with(low.substr(0, 2))) {
            m_stage = Stage::unreadable;
            return false;
        }
        if (low.size() < 6)
            return false;
        const auto second = hexQuad(low.substr(2));
        if (!second || *second < 0xDC00 || *second > 0xDFFF) {
            m_stage = Stage::unreadable;
            return false;
        }
        appendUtf8(m_body, 0x10000 + ((*point - 0xD800) << 10) + (*second - 0xDC00));
        m_at += 12;
    }
    return true;
}

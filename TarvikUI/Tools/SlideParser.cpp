#include "TarvikUI/Tools/SlideParser.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Tools/TrimmedText.hpp"

#include <algorithm>

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The marks that begin a bullet line, each two characters long.
constexpr std::array<std::string_view, 3> bulletMarks{"- ", "* ", "\xE2\x80\xA2 "};

std::string_view bulletMark(std::string_view line)
{
    for (const std::string_view mark : bulletMarks)
        if (startsWith(line, mark))
            return mark;
    return {};
}

// Whether the words before a separator start with "slide" in any case. Five ASCII letters lower
// to the five bytes their lowered text starts with, so only other text needs lowering whole.
bool saysSlide(std::string_view words)
{
    constexpr std::string_view slide = "slide";
    const std::string_view head = words.substr(0, slide.size());
    if (std::any_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return startsWith(tarvik::text::lowercased(words), slide);
    return head.size() == slide.size() && std::equal(head.begin(), head.end(), slide.begin(), [](char c, char s) {
               return (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == s;
           });
}

} // namespace

std::vector<TarvikSlide> TarvikSlideParser::slides(std::string_view markdown)
{
    std::vector<TarvikSlide> output;
    std::string title;
    // The current slide's lines as views into the text, copied once each when the slide is done, so
    // that its list is allocated once at its full size.
    std::vector<std::string_view> bullets;
    const auto flush = [&] {
        if (title.empty() && bullets.empty())
            return;
        TarvikSlide& slide = output.emplace_back();
        slide.id = static_cast<long long>(output.size() - 1);
        slide.title = std::move(title);
        slide.bullets.reserve(bullets.size());
        for (const std::string_view bullet : bullets)
            slide.bullets.emplace_back(bullet);
        title.clear();
        bullets.clear();
    };
    for (const std::string_view piece : tarvik::text::lines(markdown)) {
        const std::string_view line = TarvikTrimmedText::trimmed(piece);
        if (startsWith(line, "##")) {
            flush();
            title = cleanHeading(line);
        } else if (const std::string_view mark = bulletMark(line); !mark.empty()) {
            bullets.push_back(TarvikTrimmedText::trimmed(line.substr(mark.size())));
        } else if (startsWith(line, "# ")) {
            flush();
            title = TarvikTrimmedText::trimmed(line.substr(2));
        } else if (!line.empty()) {
            bullets.push_back(line);
        }
    }
    flush();
    return output;
}

std::string TarvikSlideParser::cleanHeading(std::string_view line)
{
    const std::size_t hashes = line.find_first_not_of('#');
    const std::string_view text = TarvikTrimmedText::trimmed(hashes == std::string_view::npos ? std::string_view()
                                                                                              : line.substr(hashes));
    for (const std::string_view separator : {" \xE2\x80\x94 ", " \xE2\x80\x93 ", ": ", " - "}) {
        const std::size_t at = text.find(separator);
        if (at != std::string_view::npos && saysSlide(text.substr(0, at)))
            return std::string(TarvikTrimmedText::trimmed(text.substr(at + separator.size())));
    }
    return std::string(text);
}

std::size_t TarvikDeckTheme::paletteIndex(std::string_view seed)
{
    return static_cast<std::size_t>(tarvik::djb2_64(seed) % palette.size());
}

TarvikTheme TarvikDeckTheme::theme(std::string_view seed)
{
    return TarvikTheme{.accent = std::string(palette[paletteIndex(seed)]),
                       .ground = TarvikTheme::Ground::wash,
                       .typeface = TarvikTheme::Typeface::rounded};
}

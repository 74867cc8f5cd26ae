#include "TarvikUI/Tools/SlideParser.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Tools/TrimmedText.hpp"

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

} // namespace

std::vector<TarvikSlide> TarvikSlideParser::slides(std::string_view markdown)
{
    std::vector<TarvikSlide> output;
    std::string title;
    std::vector<std::string> bullets;
    const auto flush = [&] {
        if (title.empty() && bullets.empty())
            return;
        output.push_back({static_cast<long long>(output.size()), std::move(title), std::move(bullets)});
        title.clear();
        bullets.clear();
    };
    for (const std::string_view piece : tarvik::text::lines(markdown)) {
        const std::string_view line = TarvikTrimmedText::trimmed(piece);
        if (startsWith(line, "##")) {
            flush();
            title = cleanHeading(line);
        } else if (const std::string_view mark = bulletMark(line); !mark.empty()) {
            bullets.emplace_back(TarvikTrimmedText::trimmed(line.substr(mark.size())));
        } else if (startsWith(line, "# ")) {
            flush();
            title = TarvikTrimmedText::trimmed(line.substr(2));
        } else if (!line.empty()) {
            bullets.emplace_back(line);
        }
    }
    flush();
    return output;
}

std::string TarvikSlideParser::cleanHeading(std::string_view line)
{
    const std::size_t hashes = line.find_first_not_of('#');
    std::string text = tarvik::text::trimmingWhitespace(hashes == std::string_view::npos ? "" : line.substr(hashes));
    for (const std::string_view separator : {" \xE2\x80\x94 ", " \xE2\x80\x93 ", ": ", " - "}) {
        const std::size_t at = text.find(separator);
        if (at != std::string::npos && startsWith(tarvik::text::lowercased(text.substr(0, at)), "slide")) {
            text = text.substr(at + separator.size());
            break;
        }
    }
    return tarvik::text::trimmingWhitespace(text);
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

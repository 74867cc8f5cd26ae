/*
 * Gives digits equal widths in two steps that must both run: layout first cuts the text into
 * ranges whose letter spacing makes room for the tabular digits, then drawing paints the tabular
 * glyphs into that room. The ranges carry the real colour in a private format property, which is
 * also how drawing recognises them. Both steps rely on the same table of digit glyphs, found by
 * shaping each digit with and without the font's feature and cached by face. The spacing is cached
 * apart from it, by font, since it changes with size.
 */
#include "TarvikViews/Internal/Text/TabularDigits.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>

#include <hb.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace tarvik::views::detail {

namespace {

// The real foreground of a digit range; the layout itself draws those digits transparent.
constexpr int tabularForegroundProperty = QTextFormat::UserProperty + 1;

// Glyphs of the digits 0 to 9 as the font shapes them by default and with "tnum" on.
struct DigitForms {
    // Indexed by the digit's value, in both arrays. Glyph 0 marks a digit that did not shape to
    // exactly one glyph.
    std::array<quint32, 10> proportional;
    std::array<quint32, 10> tabular;
};

// HarfBuzz calls this for each table it wants. The tag packs four characters, highest byte first,
// so 0x47535542 becomes "GSUB". The bytes live on the heap because the blob outlasts this call,
// and the blob deletes them when it is released.
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* font)
{
    const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    auto* data = new QByteArray(static_cast<const QRawFont*>(font)->fontTable(name));
    return hb_blob_create(data->constData(), unsigned(data->size()), HB_MEMORY_MODE_READONLY, data,
                          [](void* bytes) { delete static_cast<QByteArray*>(bytes); });
}

quint32 shapeDigit(hb_font_t* font, char digit, bool tabular)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, &digit, 1, 0, 1);
    // Shaping needs a direction, and a lone digit belongs to no particular script, so both are set
    // by hand.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    const hb_feature_t tnum{HB_TAG('t', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(font, buffer, tabular ? &tnum : nullptr, tabular ? 1 : 0);
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, this field holds a glyph index, no longer a character. It is read before the
    // buffer is destroyed, because the buffer owns the array.
    quint32 glyph = count == 1 ? glyphs[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    return glyph;
}

// Shaped once per face with HarfBuzz over the font's own tables; nothing when "tnum" changes no digit.
std::optional<DigitForms> digitForms(const QRawFont& font)
{
    static QHash<QString, std::optional<DigitForms>> cache;
    // The separator keeps family and style apart, so "A" with "BC" and "AB" with "C" get different
    // keys. Size is left out, since one face has the same glyphs at any size.
    const QString key = font.familyName() + QChar(0x1f) + font.styleName();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // The face fetches tables when shaping asks for them, so it owns a copy of the raw font and
    // deletes it with itself.
    hb_face_t* face = hb_face_create_for_tables(referenceTable, new QRawFont(font),
                                                [](void* raw) { delete static_cast<QRawFont*>(raw); });
    hb_font_t* shaper = hb_font_create(face);
    DigitForms forms{};
    bool differs = false;
    for (int digit = 0; digit < 10; ++digit) {
        forms.proportional[digit] = shapeDigit(shaper, char('0' + digit), false);
        forms.tabular[digit] = shapeDigit(shaper, char('0' + digit), true);
        differs = differs || forms.proportional[digit] != forms.tabular[digit];
    }
    hb_font_destroy(shaper);
    hb_face_destroy(face);
    std::optional<DigitForms> result = differs ? std::optional(forms) : std::nullopt;
    cache.insert(key, result);
    return result;
}

// Qt keeps advances in 1/64 pixel; adjusting on that grid makes every tabular digit come out the same.
double onPixelGrid(double advance)
{
    // For example, 7.3 × 64 is 467.2, which rounds to 467 and gives 7.296875.
    return std::round(advance * 64) / 64;
}

// How much each digit must grow to take its tabular advance in `font`.
std::optional<std::array<double, 10>> advanceAdjustments(const QFont& font)
{
    static QHash<QString, std::optional<std::array<double, 10>>> cache;
    const QString key = font.key();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QRawFont raw = QRawFont::fromFont(font);
    std::optional<std::array<double, 10>> result;
    if (auto forms = raw.isValid() ? digitForms(raw) : std::nullopt) {
        // One list of twenty: places 0 to 9 hold the default glyphs and 10 to 19 the tabular ones,
        // which is why the difference below reads 10 + digit.
        QList<quint32> glyphs(forms->proportional.begin(), forms->proportional.end());
        glyphs.append(QList<quint32>(forms->tabular.begin(), forms->tabular.end()));
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        if (advances.size() == 20) {
            result.emplace();
            // Both advances are rounded before subtracting. A "1" of 5.1 that becomes 7.3 gives
            // 7.296875 − 5.09375 = 2.203125, and adding that to the rounded 5.09375 lands exactly
            // on the tabular advance.
            for (int digit = 0; digit < 10; ++digit)
                (*result)[digit] = onPixelGrid(advances[10 + digit].x()) - onPixelGrid(advances[digit].x());
        }
    }
    // A font with nothing to adjust is stored too, so it is not examined again.
    cache.insert(key, result);
    return result;
}

bool isDigit(QChar character)
{
    // ASCII digits only: the result is used as an index into ten entries, and QChar::isDigit would
    // also accept digits of other scripts.
    return character >= u'0' && character <= u'9';
}

} // namespace

QList<QTextLayout::FormatRange> tabularDigitRanges(const QString& text, const QTextCharFormat& format)
{
    const auto adjustments = advanceAdjustments(format.font());
    if (!adjustments)
        return {QTextLayout::FormatRange{0, int(text.size()), format}};
    const QFont font = format.font();
    // Percentage spacing is not a length in pixels, so it counts as none here.
    const double spacing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    QList<QTextLayout::FormatRange> ranges;
    int start = 0;
    while (start < text.size()) {
        const QChar first = text[start];
        int end = start + 1;
        if (isDigit(first)) {
            // Each digit has its own adjustment, so only equal neighbours share a range: "12:005"
            // is cut into "1", "2", ":", "00" and "5". The ranges touch and together cover the
            // whole text.
            while (end < text.size() && text[end] == first)
                ++end;
            QFont digitFont = font;
            digitFont.setLetterSpacing(QFont::AbsoluteSpacing, spacing + (*adjustments)[first.unicode() - u'0']);
            // Tabular figures line up only without pair kerning between them.
            digitFont.setKerning(false);
            QTextCharFormat digitFormat = format;
            digitFormat.setFont(digitFont);
            // The real brush is saved before the visible one is cleared. Ordinary text drawing
            // skips fully transparent ranges, so the digits are not painted twice.
            digitFormat.setProperty(tabularForegroundProperty, format.foreground());
            digitFormat.setForeground(QBrush(Qt::transparent));
            ranges.push_back({start, end - start, digitFormat});
        } else {
            while (end < text.size() && !isDigit(text[end]))
                ++end;
            ranges.push_back({start, end - start, format});
        }
        start = end;
    }
    return ranges;
}

void drawTabularDigits(Painter& painter, const QTextLayout& layout, QPointF origin)
{
    QPainter& qt = painter.qt();
    const QPen pen = qt.pen();
    for (const auto& range : layout.formats()) {
        const QVariant foreground = range.format.property(tabularForegroundProperty);
        if (!foreground.isValid())
            continue;
        qt.setPen(QPen(foreground.value<QBrush>(), 0));
        for (QGlyphRun run : layout.glyphRuns(range.start, range.length)) {
            // Looked up by the run's own font, since Qt may have taken these glyphs from a
            // fallback font.
            auto forms = digitForms(run.rawFont());
            if (!forms)
                continue;
            QList<quint32> glyphs = run.glyphIndexes();
            // Only the glyphs change; the positions stay, because layout already made room. A
            // glyph that is not one of the default digits is left as it is.
            for (quint32& glyph : glyphs) {
                auto it = std::find(forms->proportional.begin(), forms->proportional.end(), glyph);
                if (it != forms->proportional.end())
                    glyph = forms->tabular[std::size_t(it - forms->proportional.begin())];
            }
            run.setGlyphIndexes(glyphs);
            painter.drawGlyphRun(origin, run);
        }
        qt.setPen(pen);
    }
}

} // namespace tarvik::views::detail

#include "TarvikViews/Text.hpp"

#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Text/TabularDigits.hpp"
#include "TarvikViews/Internal/Text/TextLayout.hpp"
#include "TarvikViews/Internal/Text/TextSelection.hpp"
#include "TarvikViews/Stacks.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <numeric>

namespace tarvik::views {

namespace detail {

namespace {

struct ResolvedRun {
    QString text;
    QTextCharFormat format;
};

// A run's font, tracking and colour, with what the run leaves open taken from the environment.
struct RunLook {
    Font font;
    double tracking;
    QBrush foreground;
};

struct RunDefaults {
    Font font;
    double tracking;
    QBrush foreground;
    explicit RunDefaults(const EnvironmentValues& env)
        : font(env.get<FontKey>()),
          tracking(env.get<TrackingKey>()),
          foreground(toBrush(ShapeStyle::foreground(), env, {0, 0, 1, 1}))
    {}
    RunLook lookOf(const TextRun& run) const
    {
        Font runFont = run.font.value_or(font);
        if (run.weight)
            runFont.weight = *run.weight;
        if (run.italic)
            runFont.italic = true;
        if (run.code)
            runFont.design = Font::Design::monospaced;
        if (run.monospacedDigit)
            runFont.monospacedDigits = true;
        QBrush brush = run.color ? QBrush(toQColor(*run.color)) : run.link ? QBrush(QColor(0, 122, 255)) : foreground;
        return {runFont, run.tracking.value_or(tracking), std::move(brush)};
    }
};

// Appends a number's exact bits to a key, four characters for eight bytes: keys are built for every
// text measured, and formatting numbers into them costs more than finding the layout they name.
void appendKeyBits(QString& key, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int part = 0; part < 4; ++part)
        key += QChar(char16_t(bits >> (16 * part)));
}

void appendKeyBits(QString& key, std::uint32_t value)
{
    key += QChar(char16_t(value));
    key += QChar(char16_t(value >> 16));
}

// What decides how the runs lay out, said without building their fonts, so that text already laid
// out is found again cheaply.
QString contentKey(const std::vector<TextRun>& runs, const EnvironmentValues& env)
{
    const RunDefaults defaults(env);
    QString key;
    for (const auto& run : runs) {
        const RunLook look = defaults.lookOf(run);
        key += QString::fromUtf8(run.text);
        key += QChar(0x1f);
        if (look.font.family)
            key += QString::fromUtf8(look.font.family);
        key += QChar(0x1f);
        appendKeyBits(key, look.font.size);
        appendKeyBits(key, look.tracking);
        const std::uint32_t style = std::uint32_t(look.font.weight) << 8 | std::uint32_t(look.font.design) << 4 |
                                    std::uint32_t(look.font.italic) << 3 |
                                    std::uint32_t(look.font.monospacedDigits) << 2 |
                                    std::uint32_t(run.strikethrough) << 1 |
                                    std::uint32_t(run.underline || run.link.has_value());
        appendKeyBits(key, style);
        appendKeyBits(key, std::uint32_t(look.foreground.color().rgba()));
        key += QChar(0x1e);
    }
    return key;
}

std::vector<ResolvedRun> resolve(const std::vector<TextRun>& runs, const EnvironmentValues& env)
{
    const RunDefaults defaults(env);
    std::vector<ResolvedRun> out;
    for (const auto& run : runs) {
        const RunLook look = defaults.lookOf(run);
        QFont qtFont = toQFont(look.font);
        if (look.tracking != 0)
            qtFont.setLetterSpacing(QFont::AbsoluteSpacing, look.tracking);
        qtFont.setStrikeOut(run.strikethrough);
        qtFont.setUnderline(run.underline || run.link.has_value());
        QTextCharFormat format;
        format.setFont(qtFont);
        format.setForeground(look.foreground);
        ResolvedRun resolved{QString::fromUtf8(run.text), format};
        if (!look.font.monospacedDigits) {
            out.push_back(std::move(resolved));
            continue;
        }
        for (const auto& range : tabularDigitRanges(resolved.text, format))
            out.push_back({resolved.text.mid(range.start, range.length), range.format});
    }
    return out;
}

// Text in one format that draws is laid out in that format's font alone, and drawn in its colour:
// format ranges cost more to set up than shaping a short label does.
bool isOneVisibleRun(const std::vector<ResolvedRun>& runs)
{
    if (runs.size() != 1)
        return false;
    const QBrush brush = runs.front().format.foreground();
    return brush.style() != Qt::NoBrush && brush.color().alpha() != 0;
}

// `heights` receives each line's height, with the spacing above it for every line but the first.
void buildLayout(QTextLayout& layout, const std::vector<ResolvedRun>& runs, double lineWidth, Qt::Alignment align,
                 int maxLines, double maxHeight, double lineSpacing, std::vector<double>& heights, double& natural)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (auto& run : runs) {
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(run.text.size());
        range.format = run.format;
        formats.push_back(range);
        text += run.text;
    }
    text.replace('\n', QChar::LineSeparator);
    layout.setText(text);
    if (!runs.empty())
        layout.setFont(runs.front().format.font());
    if (!isOneVisibleRun(runs))
        layout.setFormats(formats);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    natural = 0;
    heights.clear();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        const double above = heights.empty() ? 0 : lineSpacing;
        y += above;
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
        heights.push_back(above + line.height());
        if (maxLines > 0 && int(heights.size()) > maxLines)
            break;
        if (y > maxHeight + 0.5 && heights.size() > 1)
            break;
    }
    layout.endLayout();
}

// How many lines show: the line limit, then what fits the offered height (at least one).
int shownLineCount(const std::vector<double>& heights, int total, int maxLines, double maxHeight)
{
    int shown = total;
    if (maxLines > 0)
        shown = std::min(shown, maxLines);
    double y = 0;
    int fit = 0;
    for (int i = 0; i < shown; ++i) {
        if (i > 0 && y + heights[i] > maxHeight + 0.5)
            break;
        y += heights[i];
        fit = i + 1;
    }
    return std::max(1, fit);
}

bool hasNoText(const std::vector<ResolvedRun>& runs)
{
    return std::all_of(runs.begin(), runs.end(), [](const ResolvedRun& run) { return run.text.isEmpty(); });
}

// Text cut to fit a width, with an ellipsis in place of what was cut.
struct Elided {
    QString text;
    double width = 0;
};

// Keeps as many whole graphemes as fit beside the ellipsis, at the end, the start or both sides
// of the middle. Every width is measured the same way, so text offered the width it reported is
// cut at the same place again.
Elided elide(const QString& text, const QFont& font, Qt::TextElideMode mode, double available)
{
    const QFontMetricsF metrics(font);
    const QString ellipsis(QChar(0x2026));
    std::vector<int> bounds{0};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    while (graphemes.toNextBoundary() != -1)
        bounds.push_back(int(graphemes.position()));
    const std::size_t total = bounds.size() - 1;
    auto keeping = [&](std::size_t kept) {
        switch (mode) {
        case Qt::ElideLeft: return ellipsis + text.mid(bounds[total - kept]);
        case Qt::ElideMiddle: return text.left(bounds[(kept + 1) / 2]) + ellipsis + text.mid(bounds[total - kept / 2]);
        default: return text.left(bounds[kept]) + ellipsis;
        }
    };
    std::size_t fits = 0;
    // Nothing beside the ellipsis fits no width: text squeezed to nothing is not measured again and
    // again (tracking that draws letters closer could make room, so it is measured then).
    std::size_t tooMany = available <= 0 && font.letterSpacing() >= 0 ? 0 : total;
    while (fits + 1 < tooMany) {
        const std::size_t kept = (fits + tooMany) / 2;
        if (metrics.horizontalAdvance(keeping(kept)) <= available)
            fits = kept;
        else
            tooMany = kept;
    }
    QString cut = keeping(fits);
    const double width = metrics.horizontalAdvance(cut);
    return {std::move(cut), width};
}

// Laid-out text, least recently used first out once what it holds passes a memory budget: a long
// reply's paragraphs stay laid out while it scrolls, and many short labels fit beside them.
class TextLayoutCache {
public:
    static constexpr std::size_t budgetBytes = 64 << 20;

    std::shared_ptr<const TextLayoutResult> find(const QString& key)
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->position);
        return it->result;
    }
    void insert(const QString& key, std::shared_ptr<const TextLayoutResult> result)
    {
        // A key held already gives up its place and its cost first, so each key is counted once.
        if (auto held = m_map.find(key); held != m_map.end()) {
            m_bytes -= held->cost;
            m_order.erase(held->position);
            m_map.erase(held);
        }
        const std::size_t cost = costOf(key, *result);
        while (!m_order.empty() && m_bytes + cost > budgetBytes) {
            auto last = m_map.find(m_order.back());
            m_bytes -= last->cost;
            m_map.erase(last);
            m_order.pop_back();
        }
        m_order.push_front(key);
        m_map.insert(key, Entry{std::move(result), m_order.begin(), cost});
        m_bytes += cost;
    }

private:
    struct Entry {
        std::shared_ptr<const TextLayoutResult> result;
        std::list<QString>::iterator position;
        std::size_t cost;
    };
    // What an entry holds, roughly: its key twice (map and order), the shaped glyphs of each
    // character and each line, and the fixed parts.
    static std::size_t costOf(const QString& key, const TextLayoutResult& result)
    {
        const std::size_t characters = result.layout ? std::size_t(result.layout->text().size()) : 0;
        return 4 * std::size_t(key.size()) + 48 * characters + 96 * std::size_t(result.lineCount) + 512;
    }

    // Qt's open-addressed table: a lookup compares the keys it passes rather than hashing each of
    // them again to find where a bucket ends.
    QHash<QString, Entry> m_map;
    std::list<QString> m_order;
    std::size_t m_bytes = 0;
};

TextLayoutCache& cache()
{
    static TextLayoutCache shared;
    return shared;
}

// The characters a layout key adds to its content: two lengths, the line spacing, the line limit and
// the alignment, and one to spare for a key kept apart from it.
constexpr qsizetype layoutKeyTail = 4 + 4 + 4 + 2 + 2 + 1;

QString layoutKey(const QString& content, std::optional<double> width, std::optional<double> height,
                  const EnvironmentValues& env)
{
    // Made once at its full length: a key grown by appending to a copy of the content is copied
    // again as it grows.
    QString key;
    key.reserve(content.size() + layoutKeyTail);
    key += content;
    appendKeyBits(key, width ? *width : -1.0);
    appendKeyBits(key, height ? *height : -1.0);
    appendKeyBits(key, env.get<LineSpacingKey>());
    appendKeyBits(key, std::uint32_t(env.get<LineLimitKey>().max.value_or(0)));
    appendKeyBits(key, std::uint32_t(env.get<MultilineTextAlignmentKey>()) << 8 |
                           std::uint32_t(env.get<TruncationModeKey>()));
    return key;
}

// An infinite proposal lays text out as no proposal does: one layout serves both.
std::optional<double> finiteLength(std::optional<double> length)
{
    return length && std::isfinite(*length) ? length : std::nullopt;
}

// Whether `ideal`, the text laid out with no width offered (and, when `anyHeight`, no height
// either), shows as the text laid out at `width` would: text offered at least its ideal width lays
// out as it does unconstrained, and a single line shows the same at any offered height.
bool idealServes(const TextLayoutResult& ideal, std::optional<double> width, bool anyHeight)
{
    const bool singleLine = !ideal.layout || ideal.layout->lineCount() == 1;
    return !ideal.tail && (!width || *width >= ideal.size.width) && (!anyHeight || singleLine);
}

// A layout already made for another proposal that shows the same as one for this proposal would,
// or nothing.
std::shared_ptr<const TextLayoutResult> servingLayout(TextLayoutCache& layouts, const QString& content,
                                                      const EnvironmentValues& env, std::optional<double> width,
                                                      std::optional<double> height)
{
    if (!width && !height)
        return nullptr;
    // The layout offered no width, where it serves this proposal: reuse it rather than shape the
    // text again.
    auto ideal = layouts.find(layoutKey(content, std::nullopt, height, env));
    bool anyHeight = false;
    if (!ideal && height) {
        ideal = layouts.find(layoutKey(content, std::nullopt, std::nullopt, env));
        anyHeight = true;
    }
    if (ideal && idealServes(*ideal, width, anyHeight))
        return ideal;
    // Text laid out whole at this width, then placed in at least the height it took, breaks its
    // lines the same: reuse that layout rather than shape the text a second time.
    if (width && height) {
        auto measured = layouts.find(layoutKey(content, width, std::nullopt, env));
        if (measured && !measured->tail && *height >= measured->size.height)
            return measured;
    }
    return nullptr;
}

// Lays out the last shown line again, shortened with an ellipsis in place of what does not fit,
// as the result's tail; returns the shortened line's width.
double layOutTail(TextLayoutResult& result, const std::vector<ResolvedRun>& resolved, const QTextLine& last, int shown,
                  double available, TruncationMode truncation)
{
    QString rest = result.layout->text().mid(last.textStart());
    rest.replace(QChar::LineSeparator, ' ');
    int formatIndex = 0;
    int pos = 0;
    for (std::size_t i = 0; i < resolved.size(); ++i) {
        if (pos + resolved[i].text.size() > last.textStart()) {
            formatIndex = int(i);
            break;
        }
        pos += int(resolved[i].text.size());
    }
    Qt::TextElideMode mode = truncation == TruncationMode::middle ? Qt::ElideMiddle
                             : truncation == TruncationMode::head ? Qt::ElideLeft
                                                                  : Qt::ElideRight;
    if (shown == 1 && truncation != TruncationMode::tail) {
        rest = result.layout->text();
        rest.replace(QChar::LineSeparator, ' ');
    }
    const Elided cut = elide(rest, resolved[formatIndex].format.font(), mode, available);
    const QString& elided = cut.text;
    result.tail = std::make_unique<QTextLayout>();
    std::vector<ResolvedRun> tailRuns;
    if (mode == Qt::ElideRight && elided.endsWith(QChar(0x2026)) && elided.size() - 1 <= rest.size()) {
        // Keep each run's own format up to the cut, then the ellipsis.
        int keep = int(elided.size()) - 1;
        int runStart = 0;
        for (const auto& run : resolved) {
            int runEnd = runStart + int(run.text.size());
            int from = std::max(runStart, int(last.textStart()));
            int to = std::min(runEnd, int(last.textStart()) + keep);
            if (from < to)
                tailRuns.push_back({rest.mid(from - last.textStart(), to - from), run.format});
            runStart = runEnd;
        }
        QTextCharFormat endFormat = tailRuns.empty() ? resolved[formatIndex].format : tailRuns.back().format;
        tailRuns.push_back({QString(QChar(0x2026)), endFormat});
    } else {
        tailRuns.push_back({elided, resolved[formatIndex].format});
    }
    std::vector<double> th;
    double tn = 0;
    result.tailFormat = tailRuns.front().format;
    buildLayout(*result.tail, tailRuns, 1e7, Qt::AlignLeft, 1, 1e9, 0, th, tn);
    result.tailY = last.y();
    result.clipHeight = last.y();
    return cut.width;
}

// Shapes the text into the result within the proposal; returns whether every line is shown whole,
// so that any taller height lays out the same.
bool layOutRuns(TextLayoutResult& result, const std::vector<ResolvedRun>& resolved, const EnvironmentValues& env,
                std::optional<double> width, std::optional<double> height)
{
    const auto limits = env.get<LineLimitKey>();
    const TextAlignment alignment = env.get<MultilineTextAlignmentKey>();
    const double lineSpacing = env.get<LineSpacingKey>();
    Qt::Alignment align = alignment == TextAlignment::center     ? Qt::AlignHCenter
                          : alignment == TextAlignment::trailing ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    // A little slack so that text laid out again at its own measured width breaks the same way.
    double lineWidth = width ? std::max(*width + 0.5, 0.5) : 1e7;
    int maxLines = limits.max.value_or(0);
    double maxHeight = height ? *height : 1e9;
    std::vector<double> heights;
    double natural = 0;
    result.layoutFormat = resolved.front().format;
    result.layout = std::make_unique<QTextLayout>();
    buildLayout(*result.layout, resolved, lineWidth, Qt::AlignLeft, maxLines, maxHeight, lineSpacing, heights, natural);
    double textWidth = width ? std::min(*width, natural) : natural;
    if (align != Qt::AlignLeft) {
        result.layout = std::make_unique<QTextLayout>();
        buildLayout(*result.layout, resolved, textWidth + 0.5, align, maxLines, maxHeight, lineSpacing, heights,
                    natural);
    }
    const int total = result.layout->lineCount();
    const int shown = shownLineCount(heights, total, maxLines, maxHeight);
    bool truncated = shown < total ||
                     (shown == total && total > 0 &&
                      result.layout->lineAt(total - 1).textStart() + result.layout->lineAt(total - 1).textLength() <
                          result.layout->text().size());
    const double h = std::accumulate(heights.begin(), heights.begin() + shown, 0.0);
    QTextLine first = result.layout->lineAt(0);
    result.firstBaseline = first.y() + first.ascent();
    QTextLine last = result.layout->lineAt(shown - 1);
    result.lastBaseline = last.y() + last.ascent();
    result.lineCount = shown;
    result.clipHeight = h;
    double tailWidth = 0;
    if (truncated || (!width && shown < total))
        tailWidth = layOutTail(result, resolved, last, shown, width ? *width : natural, env.get<TruncationModeKey>());
    // The width of what is drawn: a truncated last line counts as its shortened form, so that
    // text offered the width it reported lays out the same way and reports it again.
    double shownWidth = 0;
    const int wholeLines = result.tail ? shown - 1 : shown;
    for (int i = 0; i < wholeLines; ++i)
        shownWidth = std::max(shownWidth, result.layout->lineAt(i).naturalTextWidth());
    if (result.tail)
        shownWidth = std::max(shownWidth, tailWidth);
    double reported = std::ceil(shownWidth * 100) / 100;
    if (width)
        reported = std::min(*width, reported);
    result.size = {reported, h};
    return !truncated && shown == total;
}

// `layoutText` for runs whose content key is `content`.
std::shared_ptr<const TextLayoutResult> layoutKeyedText(const QString& content, const std::vector<TextRun>& runs,
                                                        const EnvironmentValues& env,
                                                        std::optional<double> proposedWidth,
                                                        std::optional<double> proposedHeight)
{
    const std::optional<double> width = finiteLength(proposedWidth);
    const std::optional<double> height = finiteLength(proposedHeight);
    const QString key = layoutKey(content, width, height, env);
    TextLayoutCache& layouts = cache();
    if (auto found = layouts.find(key))
        return found;
    if (auto serving = servingLayout(layouts, content, env, width, height)) {
        layouts.insert(key, serving);
        return serving;
    }

    const auto resolved = resolve(runs, env);
    auto result = std::make_shared<TextLayoutResult>();
    // Whether every line fits the offered height, so that any taller height lays out the same.
    bool allLinesShown = true;
    if (!hasNoText(resolved))
        allLinesShown = layOutRuns(*result, resolved, env, width, height);

    layouts.insert(key, result);
    // A whole layout is also the one for any taller height, and for the width it reported, which
    // is what a stack offers the text when it places it: its lines break the same there.
    if (width && allLinesShown) {
        layouts.insert(layoutKey(content, width, std::nullopt, env), result);
        layouts.insert(layoutKey(content, result->size.width, std::nullopt, env), result);
    }
    return result;
}

} // namespace

std::shared_ptr<const TextLayoutResult> layoutText(const std::vector<TextRun>& runs, const EnvironmentValues& env,
                                                   std::optional<double> width, std::optional<double> height)
{
    return layoutKeyedText(contentKey(runs, env), runs, env, width, height);
}

namespace {

bool sameLook(const TextRun& a, const TextRun& b)
{
    return a.font == b.font && a.weight == b.weight && a.color == b.color && a.italic == b.italic && a.code == b.code &&
           a.strikethrough == b.strikethrough && a.underline == b.underline && a.link == b.link &&
           a.tracking == b.tracking && a.monospacedDigit == b.monospacedDigit;
}

// How far, in the laid-out text's UTF-16 units, `shown` reads as `whole` does: the same characters
// in the same look. Markdown read from a cut source can differ well before the cut (a delimiter
// whose partner is not yet shown is shown as written).
int sharedLength(const std::vector<TextRun>& shown, const std::vector<TextRun>& whole)
{
    int length = 0;
    for (std::size_t i = 0; i < shown.size() && i < whole.size(); ++i) {
        const std::string& a = shown[i].text;
        const std::string& b = whole[i].text;
        if (!sameLook(shown[i], whole[i]))
            break;
        std::size_t common = std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        // A character cut in two is not shared.
        while (common > 0 && common < a.size() && (static_cast<unsigned char>(a[common]) & 0xC0) == 0x80)
            --common;
        length += int(QString::fromUtf8(a.data(), qsizetype(common)).size());
        if (common < a.size() || common < b.size())
            break;
    }
    return length;
}

// The runs from the laid-out text's UTF-16 offset `from` on.
std::vector<TextRun> runsFrom(const std::vector<TextRun>& runs, int from)
{
    std::vector<TextRun> rest;
    int start = 0;
    for (const TextRun& run : runs) {
        if (start >= from) {
            rest.push_back(run);
            continue;
        }
        const QString text = QString::fromUtf8(run.text);
        if (start + text.size() > from) {
            rest.push_back(run);
            rest.back().text = text.mid(from - start).toStdString();
        }
        start += int(text.size());
    }
    return rest;
}

} // namespace

std::optional<PrefixLayout> layoutPrefix(const std::vector<TextRun>& runs, const std::vector<TextRun>& whole,
                                         const EnvironmentValues& env, std::optional<double> proposedWidth,
                                         std::optional<double> proposedHeight)
{
    const std::optional<double> width = finiteLength(proposedWidth);
    const std::optional<double> height = finiteLength(proposedHeight);
    if (!width || *width <= 0 || env.get<LineLimitKey>().max.value_or(0) > 0 ||
        env.get<MultilineTextAlignmentKey>() != TextAlignment::leading)
        return std::nullopt;
    const int shared = sharedLength(runs, whole);
    if (shared == 0)
        return std::nullopt;
    auto laidOut = layoutText(whole, env, width, std::nullopt);
    if (!laidOut->layout || laidOut->tail)
        return std::nullopt;
    const QTextLayout& lines = *laidOut->layout;
    // The line the two part in, and the one above it, may break differently: a word cut short can
    // fit at the end of the line above where the whole word did not. Lines above those are alike.
    int parting = 0;
    for (int low = 1, high = lines.lineCount() - 1; low <= high;) {
        const int middle = (low + high) / 2;
        if (lines.lineAt(middle).textStart() <= shared) {
            parting = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    const int kept = parting - 1;
    if (kept <= 0)
        return std::nullopt;
    PrefixLayout prefix;
    prefix.tailY = lines.lineAt(kept).y();
    prefix.tail = layoutText(runsFrom(runs, lines.lineAt(kept).textStart()), env, width, std::nullopt);
    const double tallest = prefix.tailY + prefix.tail->size.height;
    if (prefix.tail->tail || (height && tallest > *height + 0.5))
        return std::nullopt;
    double shownWidth = 0;
    for (int i = 0; i < kept; ++i)
        shownWidth = std::max(shownWidth, lines.lineAt(i).naturalTextWidth());
    prefix.size = {std::max(std::min(*width, std::ceil(shownWidth * 100) / 100), prefix.tail->size.width), tallest};
    prefix.firstBaseline = laidOut->firstBaseline;
    prefix.lastBaseline = prefix.tailY + prefix.tail->lastBaseline;
    prefix.whole = std::move(laidOut);
    return prefix;
}

namespace {

// `measureSqueezedText` for runs whose content key is `content`.
Size measureSqueezedKeyedText(const QString& content, const std::vector<TextRun>& runs, const EnvironmentValues& env,
                              std::optional<double> proposedHeight)
{
    const std::optional<double> height = finiteLength(proposedHeight);
    // Kept apart from the full layout for the same proposal, which is drawn from; either gives the
    // size.
    QString key = layoutKey(content, 0.0, height, env);
    key += QChar(0x1d);
    TextLayoutCache& layouts = cache();
    if (auto found = layouts.find(key))
        return found->size;
    key.chop(1);
    if (auto found = layouts.find(key))
        return found->size;
    key += QChar(0x1d);
    auto result = std::make_shared<TextLayoutResult>();
    const auto resolved = resolve(runs, env);
    if (!hasNoText(resolved)) {
        const int maxLines = env.get<LineLimitKey>().max.value_or(0);
        const double maxHeight = height ? *height : 1e9;
        QTextLayout layout;
        std::vector<double> heights;
        double natural = 0;
        buildLayout(layout, resolved, 0.5, Qt::AlignLeft, maxLines, maxHeight, env.get<LineSpacingKey>(), heights,
                    natural);
        const int shown = shownLineCount(heights, layout.lineCount(), maxLines, maxHeight);
        result->size = {0, std::accumulate(heights.begin(), heights.begin() + shown, 0.0)};
    }
    layouts.insert(key, result);
    return result->size;
}

} // namespace

Size measureSqueezedText(const std::vector<TextRun>& runs, const EnvironmentValues& env, std::optional<double> height)
{
    return measureSqueezedKeyedText(contentKey(runs, env), runs, env, height);
}

namespace {

// The underline and strike-through of a run of glyphs on one line, drawn as Qt draws them for text.
std::vector<QRectF> decorationLines(const QGlyphRun& run, const QFont& font)
{
    const QList<QPointF> positions = run.positions();
    if ((!font.underline() && !font.strikeOut()) || positions.isEmpty())
        return {};
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(indexes);
    const double left = positions.front().x();
    const double right = positions.back().x() + (advances.isEmpty() ? 0 : advances.back().x());
    const double baseline = positions.front().y();
    const QFontMetricsF metrics(font);
    const double thickness = std::max(1.0, metrics.lineWidth());
    std::vector<QRectF> lines;
    if (font.underline())
        lines.emplace_back(left, baseline + metrics.underlinePos(), right - left, thickness);
    if (font.strikeOut())
        lines.emplace_back(left, baseline - metrics.strikeOutPos(), right - left, thickness);
    return lines;
}

const std::vector<ColouredGlyphRun>& glyphsOf(const QTextLayout& layout, const QTextCharFormat& oneRunFormat,
                                              std::optional<std::vector<ColouredGlyphRun>>& glyphs)
{
    if (!glyphs) {
        glyphs.emplace();
        QList<QTextLayout::FormatRange> ranges = layout.formats();
        if (ranges.isEmpty())
            ranges.push_back({0, int(layout.text().size()), oneRunFormat});
        for (const auto& range : ranges) {
            const QBrush brush = range.format.foreground();
            // Digits drawn in their tabular forms are drawn on their own, over clear ones.
            if (brush.style() == Qt::NoBrush || brush.color().alpha() == 0)
                continue;
            const QFont font = range.format.font();
            for (QGlyphRun run : layout.glyphRuns(range.start, range.length)) {
                // The run carries its format's decorations, which QPainter would draw again from
                // the run's first position in device space, at the line's start at scale 1.
                std::vector<QRectF> lines = decorationLines(run, font);
                run.setUnderline(false);
                run.setStrikeOut(false);
                run.setOverline(false);
                glyphs->push_back({run, brush, std::move(lines)});
            }
        }
    }
    return *glyphs;
}

void drawLayout(Painter& painter, const QTextLayout& layout, const QTextCharFormat& oneRunFormat,
                std::optional<std::vector<ColouredGlyphRun>>& glyphs, QPointF at)
{
    QPainter& qt = painter.qt();
    const QPen pen = qt.pen();
    for (const ColouredGlyphRun& run : glyphsOf(layout, oneRunFormat, glyphs)) {
        qt.setPen(QPen(run.brush, 0));
        painter.drawGlyphRun(at, run.glyphs);
        for (const QRectF& line : run.lines)
            qt.fillRect(line.translated(at), run.brush);
    }
    qt.setPen(pen);
    drawTabularDigits(painter, layout, at);
}

} // namespace

void drawText(Painter& painter, const TextLayoutResult& text, Point origin)
{
    QPainter& qt = painter.qt();
    if (!text.layout)
        return;
    QPointF at(origin.x, origin.y);
    if (text.tail) {
        if (text.clipHeight > 0) {
            qt.save();
            qt.setClipRect(QRectF(origin.x - 1000, origin.y, 1e6, text.clipHeight), Qt::IntersectClip);
            drawLayout(painter, *text.layout, text.layoutFormat, text.layoutGlyphs, at);
            qt.restore();
        }
        drawLayout(painter, *text.tail, text.tailFormat, text.tailGlyphs, QPointF(origin.x, origin.y + text.tailY));
        return;
    }
    qt.save();
    qt.setClipRect(QRectF(origin.x - 1000, origin.y, 1e6, text.size.height + 0.5), Qt::IntersectClip);
    drawLayout(painter, *text.layout, text.layoutFormat, text.layoutGlyphs, at);
    qt.restore();
}

void drawText(Painter& painter, const PrefixLayout& text, Point origin)
{
    QPainter& qt = painter.qt();
    qt.save();
    qt.setClipRect(QRectF(origin.x - 1000, origin.y, 1e6, text.tailY), Qt::IntersectClip);
    drawText(painter, *text.whole, origin);
    qt.restore();
    drawText(painter, *text.tail, {origin.x, origin.y + text.tailY});
}

namespace {

struct TextPrimitive final : Primitive {
    std::vector<TextRun> runs;
    // The text `runs` begin while they are being revealed; empty otherwise.
    std::vector<TextRun> whole;
    const char* kind() const override { return "Text"; }
    bool equivalent(const Primitive& other) const override
    {
        auto* same = dynamic_cast<const TextPrimitive*>(&other);
        return same && same->runs == runs;
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        if (proposal.width == 0.0) {
            Measured& known = measuredIn(node.env);
            const std::optional<double> height = finiteLength(proposal.height);
            if (!known.squeezed || known.squeezed->first != height)
                known.squeezed = {height, measureSqueezedKeyedText(contentOf(known, node.env), runs, node.env, height)};
            return known.squeezed->second;
        }
        if (const auto prefix = prefixLayout(node, proposal))
            return prefix->size;
        return laidOut(node, proposal)->size;
    }
    void place(Node&, Rect) const override {}
    std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const override
    {
        if (guide.id != 3 && guide.id != 4)
            return std::nullopt;
        if (const auto prefix = prefixLayout(node, {size.width, size.height}))
            return guide.id == 3 ? prefix->firstBaseline : prefix->lastBaseline;
        auto layout = laidOut(node, {size.width, size.height});
        return guide.id == 3 ? layout->firstBaseline : layout->lastBaseline;
    }
    // What this text measured in the environment it was last measured in: its key in the shared
    // cache, its layout offered any size, which serves every proposal at least as wide as the cache
    // would without a key built to find it there, and its height offered no width. Stacks ask a new
    // row's text for several proposals, nearly all of them answered by its one line.
    struct Measured {
        std::optional<EnvironmentValues::Mark> env;
        std::optional<QString> content;
        std::shared_ptr<const TextLayoutResult> ideal;
        std::optional<std::pair<std::optional<double>, Size>> squeezed;
    };
    mutable Measured measured;
    Measured& measuredIn(const EnvironmentValues& env) const
    {
        if (!measured.env || !measured.env->marks(env))
            measured = {env.mark(), std::nullopt, nullptr, std::nullopt};
        return measured;
    }
    const QString& contentOf(Measured& known, const EnvironmentValues& env) const
    {
        if (!known.content)
            known.content = contentKey(runs, env);
        return *known.content;
    }
    std::shared_ptr<const TextLayoutResult> laidOut(const Node& node, ProposedSize proposal) const
    {
        Measured& known = measuredIn(node.env);
        const std::optional<double> width = finiteLength(proposal.width);
        const std::optional<double> height = finiteLength(proposal.height);
        if (known.ideal && idealServes(*known.ideal, width, height.has_value()))
            return known.ideal;
        auto result = layoutKeyedText(contentOf(known, node.env), runs, node.env, width, height);
        if (!width && !height)
            known.ideal = result;
        return result;
    }
    std::optional<PrefixLayout> prefixLayout(const Node& node, ProposedSize proposal) const
    {
        if (whole.empty())
            return std::nullopt;
        return layoutPrefix(runs, whole, node.env, proposal.width, proposal.height);
    }
    // The proposal that gave this frame, so the lines break exactly as measured.
    static ProposedSize usedProposal(const Node& node)
    {
        for (auto& [proposal, size] : node.cache) {
            if (size == node.frame.size())
                return proposal;
        }
        return {node.frame.width, node.frame.height};
    }
    std::shared_ptr<const TextLayoutResult> shownLayout(const Node& node) const
    {
        return laidOut(node, usedProposal(node));
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        const bool selectable = isSelectable(node);
        // A selection is drawn over the text's own layout, which selecting works in.
        if (!selectable || selection(node).isEmpty()) {
            if (const auto prefix = prefixLayout(node, usedProposal(node))) {
                drawText(painter, *prefix, {bounds.x, bounds.y});
                return;
            }
        }
        auto layout = shownLayout(node);
        if (selectable) {
            const TextSelection& selected = selection(node);
            drawSelection(painter.qt(), *layout, {bounds.x, bounds.y}, selected.start(), selected.end());
        }
        drawText(painter, *layout, {bounds.x, bounds.y});
    }
    // The pointing hand over a link; the I-beam over the rest of selectable text.
    std::optional<PointerStyle> pointerStyle(const Node& node, Point point) const override
    {
        const std::optional<PointerStyle> outsideLinks = isSelectable(node)
                                                             ? std::optional(PointerStyle::horizontalText)
                                                             : std::nullopt;
        if (std::none_of(runs.begin(), runs.end(), [](const TextRun& run) { return run.link.has_value(); }))
            return outsideLinks;
        auto layout = shownLayout(node);
        if (!layout->layout)
            return outsideLinks;
        const QPointF at(point.x - node.frame.x, point.y - node.frame.y);
        for (int i = 0; i < layout->layout->lineCount(); ++i) {
            QTextLine line = layout->layout->lineAt(i);
            if (at.y() < line.y() || at.y() >= line.y() + line.height())
                continue;
            const double start = line.cursorToX(line.textStart());
            const double end = line.cursorToX(line.textStart() + line.textLength());
            if (at.x() < std::min(start, end) || at.x() >= std::max(start, end))
                return outsideLinks;
            int character = line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
            for (const TextRun& run : runs) {
                character -= int(QString::fromUtf8(run.text).size());
                if (character < 0)
                    return run.link ? std::optional(PointerStyle::link) : outsideLinks;
            }
        }
        return outsideLinks;
    }
    std::optional<std::string> text(const Node&) const override
    {
        std::string plain;
        for (auto& run : runs)
            plain += run.text;
        return plain;
    }

    // Selection, when the environment enables it: the node takes focus so that copy reaches it.
    // A button's label stays a label, so that pressing it still presses the button.
    static bool isSelectable(const Node& node)
    {
        if (node.env.get<TextSelectionKey>() != TextSelectability::enabled)
            return false;
        for (const Node* ancestor = node.parent; ancestor; ancestor = ancestor->parent) {
            if (ancestor->desc->isTapTarget(*ancestor))
                return false;
        }
        return true;
    }
    TextSelection& selection(Node& node) const
    {
        TextSelection& selected = node.extra<TextSelection>();
        selected.clamp(int(QString::fromStdString(*text(node)).size()));
        return selected;
    }
    bool acceptsFocus(const Node& node) const override { return isSelectable(node); }
    bool takesTabFocus(const Node&) const override { return false; }
    void focusChanged(Node& node, bool focused) const override
    {
        if (focused || !node.hasExtra())
            return;
        node.extra<TextSelection>() = {};
        node.graph.requestFrame();
    }
    bool pointerPressed(Node& node, Point point, const PointerPress& press) const override
    {
        if (!isSelectable(node))
            return false;
        selection(node).press(*shownLayout(node), {point.x - node.frame.x, point.y - node.frame.y}, press);
        node.graph.requestFrame();
        return true;
    }
    void pointerDragged(Node& node, Point point) const override
    {
        selection(node).drag(*shownLayout(node), {point.x - node.frame.x, point.y - node.frame.y});
        node.graph.requestFrame();
    }
    KeyPressResult keyPress(Node& node, const KeyPress& press) const override
    {
        if (!isSelectable(node) || node.graph.focused() != &node)
            return KeyPressResult::ignored;
        TextSelection& selected = selection(node);
        QString shown = QString::fromStdString(*text(node));
        if (isShortcut(press, 'a')) {
            selected.selectAll(int(shown.size()));
            node.graph.requestFrame();
            return KeyPressResult::handled;
        }
        if (isShortcut(press, 'c') && !selected.isEmpty()) {
            copyToClipboard(shown.mid(selected.start(), selected.end() - selected.start()));
            return KeyPressResult::handled;
        }
        return KeyPressResult::ignored;
    }
};

std::shared_ptr<TextPrimitive> textPrimitive(std::vector<TextRun> runs, std::vector<TextRun> whole = {})
{
    auto primitive = std::make_shared<TextPrimitive>();
    primitive->runs = std::move(runs);
    primitive->whole = std::move(whole);
    return primitive;
}

} // namespace
} // namespace detail

using namespace detail;

Text::Text(std::string text) : Text(std::vector<TextRun>{TextRun{std::move(text)}})
{}

Text::Text(std::vector<TextRun> runs) : View(textPrimitive(std::move(runs)))
{}

Text::Text(std::vector<TextRun> runs, std::vector<TextRun> whole)
    : View(textPrimitive(std::move(runs), std::move(whole)))
{}

// A text's runs are held by its primitive alone, which every copy of the text shares.
const std::vector<TextRun>& Text::runs() const
{
    return static_cast<const TextPrimitive&>(*primitive()).runs;
}

const std::vector<TextRun>& Text::whole() const
{
    return static_cast<const TextPrimitive&>(*primitive()).whole;
}

namespace {
template <class F>
std::vector<TextRun> mapRuns(std::vector<TextRun> runs, F change)
{
    for (auto& run : runs)
        change(run);
    return runs;
}
} // namespace

template <class Change>
Text Text::changed(const Change& change) const
{
    return Text(mapRuns(runs(), change), mapRuns(whole(), change));
}

Text Text::startOf(const Text& whole) const
{
    return Text(runs(), whole.runs());
}

Text Text::font(Font font) const
{
    return changed([&](TextRun& run) {
        if (!run.font)
            run.font = font;
    });
}
Text Text::fontWeight(Font::Weight weight) const
{
    return changed([&](TextRun& run) {
        if (!run.weight)
            run.weight = weight;
    });
}
Text Text::italic() const
{
    return changed([](TextRun& run) { run.italic = true; });
}
Text Text::strikethrough() const
{
    return changed([](TextRun& run) { run.strikethrough = true; });
}
Text Text::underline() const
{
    return changed([](TextRun& run) { run.underline = true; });
}
Text Text::foregroundColor(Color color) const
{
    return changed([&](TextRun& run) {
        if (!run.color)
            run.color = color;
    });
}
Text Text::tracking(double tracking) const
{
    return changed([&](TextRun& run) {
        if (!run.tracking)
            run.tracking = tracking;
    });
}
Text Text::monospacedDigit() const
{
    return changed([](TextRun& run) { run.monospacedDigit = true; });
}

Text Text::operator+(const Text& other) const
{
    auto joined = runs();
    joined.insert(joined.end(), other.runs().begin(), other.runs().end());
    return Text(std::move(joined));
}

std::string Text::plainText() const
{
    std::string plain;
    for (const auto& run : runs())
        plain += run.text;
    return plain;
}

Text Text::markdown(std::string_view source)
{
    const InlineMarkdown::Runs read = InlineMarkdown::parse(source);
    std::vector<TextRun> runs;
    runs.reserve(read.size());
    // Each run is made in its place in the list: a run is large, and made aside it would be
    // cleared and then moved, for every run of every text of a reply at each drawing.
    for (const auto& run : read) {
        TextRun& made = runs.emplace_back();
        made.text = run.text;
        if (run.bold)
            made.weight = Font::Weight::bold;
        made.italic = run.italic;
        made.code = run.code;
        made.strikethrough = run.strikethrough;
        if (!run.link.empty())
            made.link.emplace(run.link);
    }
    if (runs.empty())
        runs.push_back(TextRun{});
    return Text(std::move(runs));
}

} // namespace tarvik::views

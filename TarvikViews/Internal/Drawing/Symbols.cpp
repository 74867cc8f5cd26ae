/*
 * Draws named symbols as icon font glyphs or small vector paths, and wraps bitmap files as views.
 * One table maps each name to a glyph, a drawn path or a glyph with a slash over it, and the
 * lookup functions and the primitive both read it. When a symbol is drawn, its entry decides the
 * route: paths are drawn in the painter's coordinates, while glyphs come from a per-thread cache
 * keyed by code and pixel size. A name missing from the table is reported on update and drawn as a
 * crossed box. Loaded bitmaps are kept in a per-thread cache as well, keyed by path.
 */
#include "TarvikViews/Image.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/LoadedImage.hpp"

#include <QFontDatabase>
#include <QImageReader>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace tarvik::views {

namespace detail {

namespace {

// Symbols the icon font has no glyph for, drawn as paths.
enum class DrawnSymbol {
    // Marks an entry that needs only its font glyph. It is the default, so table rows that give
    // just a code get it.
    none,
    dashedCircle,
    dashedSquare,
    dashedRoundedSquare,
    fourPointStar,
    filledEllipsisCircle,
    // The font's glyph with a slash drawn across it.
    slashedGlyph,
};

// A platform symbol name's stand-in: a glyph of the Material icon font, or a drawn path.
struct SymbolGlyph {
    // Stays 0 for symbols drawn purely as paths, which never reach the font. A slashed glyph is
    // the one kind that uses both fields.
    char16_t codepoint = 0;
    DrawnSymbol drawn = DrawnSymbol::none;
};

// Built on the first call and shared from then on, with the language making that first call safe
// across threads. Several names may share one code, so "bolt" and "bolt.fill" look the same on
// screen. A new name needs only a row here to be drawn, listed and accepted by hasSystemImage().
const std::unordered_map<std::string, SymbolGlyph>& symbolTable()
{
    static const std::unordered_map<std::string, SymbolGlyph> table = {
        {"app", {0xe5c3}},
        {"app.dashed", {.drawn = DrawnSymbol::dashedRoundedSquare}},
        {"apple.logo", {0xea80}},
        {"archivebox", {0xe149}},
        {"arrow.clockwise", {0xe5d5}},
        {"arrow.down", {0xe5db}},
        {"arrow.down.circle", {0xf181}},
        {"arrow.down.doc", {0xe2c4}},
        {"arrow.down.right.and.arrow.up.left", {0xf1cf}},
        {"arrow.down.to.line", {0xf090}},
        {"arrow.left", {0xe5c4}},
        {"arrow.right", {0xe5c8}},
        {"arrow.triangle.2.circlepath", {0xe627}},
        {"arrow.triangle.branch", {0xe0b6}},
        {"arrow.turn.down.left", {0xe31b}},
        {"arrow.up", {0xe5d8}},
        {"arrow.up.doc", {0xe9fc}},
        {"arrow.up.left.and.arrow.down.right", {0xf1ce}},
        {"arrow.up.right.square", {0xe89e}},
        {"arrow.uturn.backward", {0xe166}},
        {"arrowshape.turn.up.left.fill", {0xe15e}},
        {"at", {0xe0e6}},
        {"bag.fill", {0xf1cc}},
        {"bell", {0xe7f5}},
        {"bolt", {0xea0b}},
        {"bolt.fill", {0xea0b}},
        {"book", {0xe865}},
        {"book.closed.fill", {0xea19}},
        {"books.vertical", {0xea19}},
        {"books.vertical.fill", {0xea19}},
        {"bubble.left", {0xe0cb}},
        {"bubble.left.and.text.bubble.right", {0xe0bf}},
        {"bubble.left.and.bubble.right", {0xe0bf}},
        {"bubble.left.and.bubble.right.fill", {0xe0bf}},
        {"calendar", {0xe935}},
        {"calendar.badge.plus", {0xe742}},
        {"camera.fill", {0xe412}},
        {"character.bubble", {0xe8e2}},
        {"chart.bar", {0xe26b}},
        {"chart.line.uptrend.xyaxis", {0xe8e5}},
        {"checklist", {0xe6b1}},
        {"checkmark", {0xe5ca}},
        {"checkmark.circle", {0xe92d}},
        {"checkmark.circle.fill", {0xe86c}},
        {"checkmark.seal", {0xef76}},
        {"checkmark.seal.fill", {0xef76}},
        {"checkmark.square.fill", {0xe834}},
        {"chevron.down", {0xe5cf}},
        {"chevron.left", {0xe5cb}},
        {"chevron.left.circle", {0xeaa7}},
        {"chevron.left.forwardslash.chevron.right", {0xe86f}},
        {"chevron.right", {0xe5cc}},
        {"chevron.up", {0xe5ce}},
        {"chevron.up.chevron.down", {0xe5d7}},
        {"circle", {0xe836}},
        {"circle.dashed", {.drawn = DrawnSymbol::dashedCircle}},
        {"circle.fill", {0xef4a}},
        {"circle.hexagonpath", {0xeb39}},
        {"circle.lefthalf.filled", {0xeb37}},
        {"clock", {0xe8b5}},
        {"clock.arrow.circlepath", {0xe889}},
        {"cloud", {0xe2bd}},
        {"cpu", {0xe322}},
        {"creditcard", {0xe870}},
        {"creditcard.fill", {0xe870}},
        {"cube.fill", {0xe9fe}},
        {"curlybraces", {0xead3}},
        {"cursorarrow.rays", {0xe762}},
        {"cylinder", {0xe875}},
        {"cylinder.split.1x2", {0xe875}},
        {"desktopcomputer", {0xe30c}},
        {"doc", {0xe24d}},
        {"doc.badge.plus", {0xe89c}},
        {"doc.on.doc", {0xe14d}},
        {"doc.text", {0xe873}},
        {"doc.text.fill", {0xe873}},
        {"dog.fill", {0xe91d}},
        {"drop.fill", {0xe798}},
        {"ellipsis", {0xe5d3}},
        {"ellipsis.circle", {0xef64}},
        {"ellipsis.circle.fill", {.drawn = DrawnSymbol::filledEllipsisCircle}},
        {"ellipsis.vertical", {0xe5d4}},
        {"envelope", {0xe0e1}},
        {"envelope.badge", {0xf18a}},
        {"exclamationmark", {0xe645}},
        {"exclamationmark.circle", {0xe001}},
        {"exclamationmark.triangle", {0xe002}},
        {"exclamationmark.triangle.fill", {0xe002}},
        {"externaldrive", {0xe1db}},
        {"eye", {0xe8f4}},
        {"eye.slash", {0xe8f5}},
        {"figure.run", {0xe566}},
        {"film.fill", {0xe02c}},
        {"flag", {0xe153}},
        {"folder", {0xe2c7}},
        {"folder.badge.plus", {0xe2cc}},
        {"folder.fill", {0xe2c7}},
        {"fork.knife", {0xe56c}},
        {"function", {0xe24a}},
        {"gamecontroller", {0xea28}},
        {"gearshape", {0xe8b8}},
        {"gauge.with.dots.needle.bottom.50percent", {0xe9e4}},
        {"globe", {0xe80b}},
        {"globe.europe.africa", {0xe80b}},
        {"hammer", {0xe869}},
        {"hand.raised", {0xe925}},
        {"hand.tap", {0xe913}},
        {"hand.thumbsdown", {0xe9f2}},
        {"hand.thumbsdown.fill", {0xe8db}},
        {"hand.thumbsup", {0xe9f3}},
        {"hand.thumbsup.fill", {0xe8dc}},
        {"heart", {0xe87e}},
        {"heart.fill", {0xe87d}},
        {"hourglass", {0xe88b}},
        {"house", {0xe88a}},
        {"house.fill", {0xe88a}},
        {"info.circle", {0xe88e}},
        {"iphone", {0xe325}},
        {"key", {0xe73c}},
        {"keyboard", {0xe312}},
        {"ladybug", {0xe868}},
        {"laptopcomputer", {0xe31e}},
        {"leaf.fill", {0xea35}},
        {"lightbulb", {0xe0f0}},
        {"link", {0xe157}},
        {"list.bullet", {0xe241}},
        {"list.number", {0xe242}},
        {"lock", {0xe899}},
        {"lock.fill", {0xe897}},
        {"lock.shield", {0xe32a}},
        {"magnifyingglass", {0xe8b6}},
        {"map.fill", {0xe55b}},
        {"message", {0xe0b7}},
        {"mic", {0xe02a}},
        {"mic.fill", {0xe029}},
        {"minus", {0xe15b}},
        {"minus.magnifyingglass", {0xe900}},
        {"moon", {0xe51c}},
        {"moon.stars.fill", {0xea46}},
        {"music.note", {0xe405}},
        {"network", {0xeb2f}},
        {"note.text", {0xe873}},
        {"number.square", {0xe9ef}},
        {"paintbrush", {0xe3ae}},
        {"paintpalette", {0xe40a}},
        {"paperclip", {0xe226}},
        {"paperplane", {0xe163}},
        {"paperplane.fill", {0xe163}},
        {"pause.circle", {0xe036}},
        {"pause.fill", {0xe034}},
        {"pawprint", {0xe91d}},
        {"pawprint.fill", {0xe91d}},
        {"pencil", {0xe3c9}},
        {"person", {0xe7ff}},
        {"person.2", {0xe7fc}},
        {"person.2.fill", {0xe7ef}},
        {"person.3", {0xf233}},
        {"person.badge.plus", {0xe7fe}},
        {"person.badge.shield.checkmark", {0xef3d}},
        {"person.crop.circle", {0xe853}},
        {"person.fill", {0xe7fd}},
        {"person.text.rectangle.fill", {0xea67}},
        {"photo", {0xe3f4}},
        {"photo.fill", {0xe3f4}},
        {"photo.on.rectangle", {0xe413}},
        {"pin", {0xf10d}},
        {"pin.fill", {0xf10d}},
        {"pin.slash", {0xf10d, DrawnSymbol::slashedGlyph}},
        {"play", {0xe037}},
        {"play.circle", {0xe039}},
        {"play.fill", {0xe037}},
        {"plus", {0xe145}},
        {"plus.circle", {0xe148}},
        {"point.3.connected.trianglepath.dotted", {0xe97a}},
        {"puzzlepiece.extension", {0xe87b}},
        {"qrcode", {0xef6b}},
        {"questionmark.bubble", {0xe0c6}},
        {"questionmark.circle", {0xe8fd}},
        {"questionmark.circle.fill", {0xe887}},
        {"questionmark.square.dashed", {0xf1c0}},
        {"quote.bubble", {0xe244}},
        {"rectangle.3.group", {0xe8f1}},
        {"rectangle.compress.vertical", {0xe5d6}},
        {"rectangle.on.rectangle", {0xe3e0}},
        {"rectangle.on.rectangle.angled.fill", {0xe41b}},
        {"rectangle.on.rectangle.fill", {0xe3e0}},
        {"rectangle.portrait.and.arrow.right", {0xe9ba}},
        {"scissors", {0xe14e}},
        {"server.rack", {0xe875}},
        {"shield", {0xe9e0}},
        {"shield.lefthalf.filled", {0xe9e0}},
        {"sidebar.left", {0xf114}},
        {"sidebar.left.badge.plus", {0xf114}},
        {"sidebar.right", {0xf114}},
        {"slider.horizontal.3", {0xe429}},
        {"sparkle", {.drawn = DrawnSymbol::fourPointStar}},
        {"sparkles", {0xe65f}},
        {"square", {0xe3c6}},
        {"square.and.arrow.down", {0xf090}},
        {"square.and.arrow.up", {0xe6b8}},
        {"square.and.pencil", {0xe745}},
        {"square.dashed", {.drawn = DrawnSymbol::dashedSquare}},
        {"square.grid.2x2", {0xe9b0}},
        {"square.grid.3x3", {0xe5c3}},
        {"square.on.circle", {0xe574}},
        {"square.on.square", {0xe14d}},
        {"star", {0xe83a}},
        {"star.fill", {0xe838}},
        {"stop.circle", {0xef71}},
        {"stop.fill", {0xe047}},
        {"sun.max", {0xe518}},
        {"tablecells", {0xe265}},
        {"tag", {0xf05b}},
        {"terminal", {0xeb8e}},
        {"testtube.2", {0xea4b}},
        {"text.alignleft", {0xe236}},
        {"text.book.closed", {0xe865}},
        {"textformat", {0xe262}},
        {"text.magnifyingglass", {0xf02f}},
        {"textformat.size", {0xe245}},
        {"text.book.closed", {0xea19}},
        {"trash", {0xe92e}},
        {"tray", {0xe156}},
        {"triangle", {0xe86b}},
        {"wand.and.stars", {0xe663}},
        {"waveform", {0xe1b8}},
        {"wifi", {0xe63e}},
        {"xmark", {0xe5cd}},
        {"xmark.circle.fill", {0xe5c9}},
    };
    return table;
}

// Registers the font file once per process and keeps the family name it reports. A negative id
// means that loading failed, and the usual family name is then used in case the font is installed
// on the system. As with other Qt font calls, the first call needs a QGuiApplication to exist.
QString iconFamily()
{
    static QString family = [] {
        int id = QFontDatabase::addApplicationFont(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        auto families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        return families.isEmpty() ? QString("Material Icons") : families.front();
    }();
    return family;
}

// One icon glyph shaped at a pixel size, laid out as a line of text whose top left is the origin.
struct ShapedIcon {
    // Empty when the layout produced no glyphs, in which case there is nothing to draw.
    QGlyphRun run;
    QSizeF line; // the line's natural width and its height, each rounded up to a whole pixel
};

// Shaping a glyph costs far more than drawing it, and icons come in few sizes: each is shaped once
// per thread. The table is emptied when it grows past any set of sizes a screen uses.
const ShapedIcon& shapedIcon(char16_t codepoint, int pixelSize)
{
    // The returned reference points into this map. Adding entries does not move existing ones, but
    // clear() destroys them, so a caller has to finish with one icon before asking for the next.
    static thread_local std::unordered_map<std::uint64_t, ShapedIcon> shaped;
    // The code fills the upper half of the key and the size the lower, so no two pairs collide:
    // 0xe5cd at 24 pixels gives 0xe5cd00000018. The code is widened before the shift, since moving
    // a narrower integer by 32 bits would be undefined.
    const std::uint64_t key = (std::uint64_t(codepoint) << 32) | std::uint32_t(pixelSize);
    if (auto found = shaped.find(key); found != shaped.end())
        return found->second;
    if (shaped.size() >= 4096)
        shaped.clear();
    QFont font(iconFamily());
    font.setPixelSize(pixelSize);
    QTextLayout layout(QString(QChar(codepoint)), font);
    // QTextLayout only accepts lines between beginLayout() and endLayout(), and the glyph
    // positions are read after the layout has been closed.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    // A single character gives at most one run of interest, so the first is taken. The run shares
    // ownership of its glyph data and can outlive the layout. Rounding the line's size up gives
    // draw() whole-pixel measures to centre with.
    ShapedIcon icon{runs.isEmpty() ? QGlyphRun() : runs.front(),
                    QSizeF(std::ceil(line.naturalTextWidth()), std::ceil(line.height()))};
    return shaped.emplace(key, std::move(icon)).first->second;
}

// Drawn on the icon font's grid: 24 units a side, outlines 2 units wide, 3 units in from the edge.
void drawSymbolPath(QPainter& qt, DrawnSymbol symbol, QRectF square, const QBrush& brush)
{
    // Every measure below is a multiple of this unit, so a symbol keeps its proportions at any
    // size. In a square of 48 the unit is 2, outlines are 4 wide and the inner box starts 6 in
    // from each side. Only the width is read, so the rectangle is expected to be square.
    const double unit = square.width() / 24;
    const QRectF inner = square.adjusted(3 * unit, 3 * unit, -3 * unit, -3 * unit);
    // The hint, pen and brush set below are all undone by the restore at the end, so the caller's
    // painter state survives.
    qt.save();
    qt.setRenderHint(QPainter::Antialiasing);
    QPen dashed(brush, 2 * unit);
    // Qt counts dash lengths in pen widths, so 1.5 and 1.2 stand for 3 and 2.4 units before the
    // pen's caps are added. The dashes therefore grow with the icon instead of staying a fixed
    // length.
    dashed.setDashPattern({1.5, 1.2});
    switch (symbol) {
    case DrawnSymbol::none: break;
    case DrawnSymbol::dashedCircle:
        qt.setPen(dashed);
        qt.setBrush(Qt::NoBrush);
        qt.drawEllipse(inner);
        break;
    case DrawnSymbol::dashedSquare:
        qt.setPen(dashed);
        qt.setBrush(Qt::NoBrush);
        qt.drawRect(inner);
        break;
    case DrawnSymbol::dashedRoundedSquare:
        qt.setPen(dashed);
        qt.setBrush(Qt::NoBrush);
        qt.drawRoundedRect(inner, 4 * unit, 4 * unit);
        break;
    case DrawnSymbol::filledEllipsisCircle: {
        // A disc with the three dots cut out of it, so what lies behind shows through them.
        QPainterPath disc;
        // Under the odd-even rule a point inside a dot lies in two ellipses and is left unpainted,
        // which is what cuts the holes. The dots must stay within the disc for this to hold: the
        // outer ones reach 6.6 units from the centre, and the disc reaches 10.
        disc.setFillRule(Qt::OddEvenFill);
        disc.addEllipse(square.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit));
        const QPointF centre = square.center();
        for (int dot = -1; dot <= 1; ++dot)
            disc.addEllipse(QPointF(centre.x() + dot * 5 * unit, centre.y()), 1.6 * unit, 1.6 * unit);
        qt.setPen(Qt::NoPen);
        qt.setBrush(brush);
        qt.drawPath(disc);
        break;
    }
    // Draws only the slash, from (3, 3) to (21, 21) on the grid. The glyph beneath it comes from
    // draw(), which calls this afterwards so that the line ends up on top.
    case DrawnSymbol::slashedGlyph: {
        QPen slash(brush, 2 * unit);
        slash.setCapStyle(Qt::RoundCap);
        qt.setPen(slash);
        qt.drawLine(QPointF(square.left() + 3 * unit, square.top() + 3 * unit),
                    QPointF(square.right() - 3 * unit, square.bottom() - 3 * unit));
        break;
    }
    case DrawnSymbol::fourPointStar: {
        // Four points joined by curves that bow in towards the centre.
        const QPointF centre = square.center();
        const double reach = 9 * unit;
        const QPointF top(centre.x(), centre.y() - reach), right(centre.x() + reach, centre.y()),
            bottom(centre.x(), centre.y() + reach), left(centre.x() - reach, centre.y());
        QPainterPath star(top);
        // QPainterPath takes the control point first and the end second, unlike Path::quadTo().
        // With the centre as control the sides bow deeply inwards: halfway between the top and
        // right points the curve passes just 2.25 units right of and above the centre.
        star.quadTo(centre, right);
        star.quadTo(centre, bottom);
        star.quadTo(centre, left);
        star.quadTo(centre, top);
        qt.setPen(Qt::NoPen);
        qt.setBrush(brush);
        qt.drawPath(star);
        break;
    }
    }
    qt.restore();
}

// Holds just the name and looks it up afresh on update and on each draw. Size and colour come from
// the environment's font and foreground, so a symbol follows the text around it.
struct SymbolPrimitive final : Primitive {
    std::string name;
    const char* kind() const override { return "Symbol"; }
    // The box is 1.2 times the font size, rounded to hundredths so that floating-point noise does
    // not reach the layout: a font of 17 gives 20.4.
    double side(const Node& node) const { return std::round(node.env.get<FontKey>().size * 1.2 * 100) / 100; }
    Size sizeThatFits(Node& node, ProposedSize) const override
    {
        // The proposed size is ignored, so a symbol does not stretch or shrink with the space
        // offered. A larger font is what makes it larger.
        double length = side(node);
        return {length, length};
    }
    void place(Node&, Rect) const override {}
    // Offscreen hosts refuse a name without a symbol, so that tests catch it; a window draws
    // a crossed box in its place.
    void didUpdate(Node& node, const Primitive*) const override
    {
        // The check uses the same table as draw(), so a name reported here is exactly one that
        // gets the crossed box.
        if (!symbolTable().count(name))
            node.graph.reportUnknownSymbol(name);
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        QPainter& qt = painter.qt();
        QBrush brush = toBrush(ShapeStyle::foreground(), node.env, bounds);
        auto it = symbolTable().find(name);
        if (it == symbolTable().end()) {
            QPen pen(brush, std::max(1.0, bounds.width / 12));
            qt.save();
            qt.setPen(pen);
            qt.setBrush(Qt::NoBrush);
            QRectF box(bounds.x + bounds.width * 0.12, bounds.y + bounds.height * 0.12, bounds.width * 0.76,
                       bounds.height * 0.76);
            qt.drawRect(box);
            qt.drawLine(box.topLeft(), box.bottomRight());
            qt.drawLine(box.topRight(), box.bottomLeft());
            qt.restore();
            return;
        }
        // Symbols made only of paths need no pixel fitting and are finished here. A slashed glyph
        // is let through because its glyph has to be drawn first, with the slash following at the
        // end.
        if (it->second.drawn != DrawnSymbol::none && it->second.drawn != DrawnSymbol::slashedGlyph) {
            drawSymbolPath(qt, it->second.drawn, QRectF(bounds.x, bounds.y, bounds.width, bounds.height), brush);
            return;
        }
        qt.save();
        // Glyphs are sized in whole pixels of the painter's own space so small icons stay crisp;
        // a recording painter works in points and the replay scales them.
        QTransform transform = qt.transform();
        // The transform is copied before it is reset, because the next line still needs it to find
        // where the box lands on the device. From here until the restore, coordinates are device
        // units, not those of bounds.
        qt.resetTransform();
        QRectF device = transform.mapRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
        // A box of 20.4 points on a painter at scale 2 is 40.8 high and asks for a 41 pixel glyph.
        // The lower limit of 1 covers an empty or tiny box, since Qt does not accept a font size
        // of zero.
        const ShapedIcon& icon = shapedIcon(it->second.codepoint, std::max(1, int(std::lround(device.height()))));
        // Qt colours glyphs with the pen rather than the brush, so the foreground is passed as the
        // pen's brush.
        qt.setPen(QPen(brush, 1));
        // Centred in the box as a line of text is.
        painter.drawGlyphRun(QPointF(device.x() + (device.width() - icon.line.width()) / 2,
                                     device.y() + (device.height() - icon.line.height()) / 2),
                             icon.run);
        // This has to come before the slash, which is given in the coordinates of bounds and would
        // miss the glyph if the transform were still reset.
        qt.restore();
        if (it->second.drawn == DrawnSymbol::slashedGlyph)
            drawSymbolPath(qt, it->second.drawn, QRectF(bounds.x, bounds.y, bounds.width, bounds.height), brush);
    }
    // Gives no text, so the symbol's name is not handed out as if it were content.
    std::optional<std::string> text(const Node&) const override { return std::nullopt; }
};

} // namespace
} // namespace detail

// The name is not checked here, and an unknown one still gives a view. The check happens once the
// view is part of a graph and its primitive is updated.
View SystemImage(std::string name)
{
    auto primitive = std::make_shared<detail::SymbolPrimitive>();
    primitive->name = std::move(name);
    return View(primitive);
}

// True for path-drawn symbols as well as glyphs, since both have a row in the table. It does not
// tell whether the icon font could be loaded.
bool hasSystemImage(const std::string& name)
{
    return detail::symbolTable().count(name) > 0;
}

View DocumentSymbol(const std::string& name)
{
    return SystemImage(documentSymbolName(name));
}

// The fallback name has a row in the table itself, so the result can be passed to SystemImage()
// without being reported as unknown. DocumentSymbol() relies on this for names it cannot vouch
// for.
std::string documentSymbolName(const std::string& name)
{
    return hasSystemImage(name) ? name : "questionmark.square.dashed";
}

std::vector<std::string> systemImageNames()
{
    std::vector<std::string> names;
    for (const auto& [name, glyph] : detail::symbolTable())
        names.push_back(name);
    // The hash table yields its names in no particular order, so sorting gives callers a stable
    // list, in byte order.
    std::sort(names.begin(), names.end());
    return names;
}

View BitmapImage(std::string path, bool resizable)
{
    static thread_local std::unordered_map<std::string, std::shared_ptr<const QImage>> cache;
    // Looking up a new path inserts an empty pointer, and the reference lets the next lines fill
    // that same slot. Later calls on this thread share the image without reading the file again.
    auto& image = cache[path];
    // An unreadable file gives a null QImage behind a valid pointer. That result is cached like
    // any other, so the load is not tried again on this thread.
    if (!image)
        image = std::make_shared<QImage>(QString::fromStdString(path));
    return LoadedImage(image, 1).view(resizable);
}

} // namespace tarvik::views

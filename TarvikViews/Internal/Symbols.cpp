/*
 * Turns symbol names into views drawn with glyphs of the Material icon font, and image files into
 * bitmap views. A symbol view holds just its name: layout takes its size from the environment's
 * font, and the name is looked up when the view is drawn, so an unknown name still makes a view
 * and takes up room. The check for a known name reads the same table as drawing does, so the two
 * agree. Bitmaps take a separate path, through a cache of loaded images kept by path for each
 * thread.
 */
#include "TarvikViews/Image.hpp"

#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"
#include "TarvikViews/LoadedImage.hpp"

#include <QFontDatabase>
#include <QImageReader>

#include <unordered_map>

namespace tarvik::views {

namespace detail {

namespace {

// Platform symbol names and the Material icon that stands for each.
const std::unordered_map<std::string, char16_t>& symbolTable()
{
    // Built on the first call and shared from then on. Several names may give one icon: "star" and
    // "star.fill" both map to 0xe838 and look the same. Each code must fit in 16 bits, because
    // drawing makes a single QChar of it.
    static const std::unordered_map<std::string, char16_t> table = {
        {"xmark", 0xe5cd},
        {"chevron.left", 0xe5cb},
        {"chevron.right", 0xe5cc},
        {"chevron.down", 0xe5cf},
        {"chevron.up", 0xe5ce},
        {"magnifyingglass", 0xe8b6},
        {"checkmark", 0xe5ca},
        {"ellipsis", 0xe5d3},
        {"plus", 0xe145},
        {"at", 0xe0e6},
        {"stop.fill", 0xe047},
        {"arrow.up", 0xe5d8},
        {"folder", 0xe2c7},
        {"square.grid.2x2", 0xe9b0},
        {"person.2", 0xe7ef},
        {"gearshape", 0xe8b8},
        {"sparkles", 0xe65f},
        {"sparkle", 0xe65f},
        {"bubble.left", 0xe0cb},
        {"laptopcomputer", 0xe31e},
        {"desktopcomputer", 0xe30c},
        {"pause.circle", 0xe1a2},
        {"arrow.clockwise", 0xe5d5},
        {"trash", 0xe872},
        {"doc", 0xe873},
        {"doc.text", 0xe873},
        {"paperclip", 0xe226},
        {"person.crop.circle", 0xe853},
        {"exclamationmark.triangle", 0xe002},
        {"exclamationmark.triangle.fill", 0xe002},
        {"info.circle", 0xe88e},
        {"square.and.arrow.up", 0xe6b8},
        {"link", 0xe157},
        {"globe", 0xe80b},
        {"bolt", 0xea0b},
        {"bolt.fill", 0xea0b},
        {"star", 0xe838},
        {"star.fill", 0xe838},
        {"heart", 0xe87d},
        {"heart.fill", 0xe87d},
        {"bell", 0xe7f4},
        {"calendar", 0xe935},
        {"clock", 0xe8b5},
        {"lock", 0xe897},
        {"lock.fill", 0xe897},
        {"key", 0xe73c},
        {"pencil", 0xe3c9},
        {"photo", 0xe3f4},
        {"mic", 0xe029},
        {"mic.fill", 0xe029},
        {"play.fill", 0xe037},
        {"pause.fill", 0xe034},
        {"xmark.circle.fill", 0xe5c9},
        {"checkmark.circle.fill", 0xe86c},
        {"checkmark.circle", 0xe86c},
        {"plus.circle", 0xe148},
        {"minus", 0xe15b},
        {"cloud", 0xe2bd},
        {"house", 0xe88a},
        {"list.bullet", 0xe241},
        {"slider.horizontal.3", 0xe429},
        {"arrow.down", 0xe5db},
        {"arrow.left", 0xe5c4},
        {"arrow.right", 0xe5c8},
        {"circle", 0xe836},
        {"circle.fill", 0xef4a},
        {"square.and.pencil", 0xe745},
        {"doc.on.doc", 0xe14d},
        {"wand.and.stars", 0xe663},
        {"hammer", 0xe869},
        {"terminal", 0xeb8e},
        {"cpu", 0xe322},
        {"network", 0xeb2f},
        {"wifi", 0xe63e},
        {"person", 0xe7fd},
        {"person.fill", 0xe7fd},
        {"person.3", 0xf233},
        {"bubble.left.and.bubble.right", 0xe0bf},
        {"questionmark.circle", 0xe8fd},
        {"eye", 0xe8f4},
        {"eye.slash", 0xe8f5},
        {"tray", 0xe156},
        {"archivebox", 0xe149},
        {"flag", 0xe153},
        {"tag", 0xf05b},
        {"book", 0xea19},
        {"shield", 0xe9e0},
        {"lightbulb", 0xe0f0},
        {"chart.bar", 0xe26b},
        {"stop.circle", 0xef71},
        {"paperplane", 0xe163},
        {"paperplane.fill", 0xe163},
        {"chevron.left.forwardslash.chevron.right", 0xe86f},
        {"iphone", 0xe32c},
        {"arrow.up.right.square", 0xe89e},
        {"rectangle.portrait.and.arrow.right", 0xe9ba},
        {"square.and.arrow.down", 0xf090},
        {"clock.arrow.circlepath", 0xe889},
        {"arrow.triangle.2.circlepath", 0xe627},
        {"person.badge.plus", 0xe7fe},
        {"message", 0xe0b7},
        {"ellipsis.vertical", 0xe5d4},
        {"sun.max", 0xe518},
        {"moon", 0xe51c},
        {"square.grid.3x3", 0xe5c3},
    };
    return table;
}

QString iconFamily()
{
    // The font is registered once, on the first symbol drawn, so the Qt application object must
    // exist by then. If the file cannot be loaded the id is negative and the family list stays
    // empty; the name "Material Icons" then leaves Qt to match an installed font.
    static QString family = [] {
        int id = QFontDatabase::addApplicationFont(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        auto families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        return families.isEmpty() ? QString("Material Icons") : families.front();
    }();
    return family;
}

struct SymbolPrimitive final : Primitive {
    std::string name;
    const char* kind() const override { return "Symbol"; }
    // The side is 1.2 times the font size, rounded to hundredths: size 13 gives 15.6, and size
    // 13.33 gives 15.996, which becomes 16.
    double side(const Node& node) const { return std::round(node.env.get<FontKey>().size * 1.2 * 100) / 100; }
    // The proposal is ignored: a symbol is a square set by the font alone, and neither stretches
    // nor shrinks to the space offered.
    Size sizeThatFits(Node& node, ProposedSize) const override
    {
        double s = side(node);
        return {s, s};
    }
    void place(Node&, Rect) const override {}
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        QPainter& q = painter.qt();
        QBrush brush = toBrush(ShapeStyle::foreground(), node.env, r);
        auto it = symbolTable().find(name);
        if (it == symbolTable().end()) {
            // A missing symbol shows as a crossed box so it is noticed, never as nothing.
            QPen pen(brush, std::max(1.0, r.width / 12));
            q.save();
            q.setPen(pen);
            q.setBrush(Qt::NoBrush);
            // The box is inset by 12% on each side, which leaves room for the stroke. At a width
            // of 24 it starts 2.88 in and is 18.24 wide, with a pen of 2; below a width of 12 the
            // pen stays at 1.
            QRectF box(r.x + r.width * 0.12, r.y + r.height * 0.12, r.width * 0.76, r.height * 0.76);
            q.drawRect(box);
            q.drawLine(box.topLeft(), box.bottomRight());
            q.drawLine(box.topRight(), box.bottomLeft());
            q.restore();
            return;
        }
        q.save();
        // Glyphs are sized in whole pixels of the painter's own space so small icons stay crisp;
        // a recording painter works in points and the replay scales them.
        QTransform t = q.transform();
        // The rectangle is mapped through the saved transform by hand, so the painter's own must
        // be cleared or the scale would apply twice. At scale 2, a symbol 20 high gets a device
        // box 40 high and a 40 pixel font.
        q.resetTransform();
        QRectF device = t.mapRect(QRectF(r.x, r.y, r.width, r.height));
        QFont font(iconFamily());
        // A height of 15.6 gives a 16 pixel font. The lower bound is there because Qt accepts only
        // pixel sizes above zero, and a tiny symbol could round to 0.
        font.setPixelSize(std::max(1, int(std::lround(device.height()))));
        q.setFont(font);
        // Text is painted with the pen, not the brush, so the foreground has to be wrapped in one.
        q.setPen(QPen(brush, 1));
        q.drawText(device, Qt::AlignCenter, QString(QChar(it->second)));
        q.restore();
    }
    std::optional<std::string> text(const Node&) const override { return std::nullopt; }
};

} // namespace
} // namespace detail

View SystemImage(std::string name)
{
    // The name is not checked here; a caller that wants something other than the crossed box for
    // an unknown name asks hasSystemImage first.
    auto p = std::make_shared<detail::SymbolPrimitive>();
    p->name = std::move(name);
    return View(p);
}

bool hasSystemImage(const std::string& name)
{
    return detail::symbolTable().count(name) > 0;
}

View BitmapImage(std::string path, bool resizable)
{
    // One cache for each thread, so no lock is needed, but two threads showing the same path each
    // load it. Entries stay as long as the thread does, so a path is read once and later changes
    // to its file are not picked up.
    static thread_local std::unordered_map<std::string, std::shared_ptr<const QImage>> cache;
    // Indexing adds an empty pointer for a new path, and the reference lets the load below fill
    // that same entry. A file that fails to load leaves a pointer to a null QImage, which is not
    // an empty pointer, so it is not tried again.
    auto& image = cache[path];
    if (!image)
        image = std::make_shared<QImage>(QString::fromStdString(path));
    return LoadedImage(image, 1).view(resizable);
}

} // namespace tarvik::views

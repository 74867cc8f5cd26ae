#include "TarvikViews/LoadedImage.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace tarvik::views {

namespace detail {
namespace {

struct MemoryImagePrimitive final : Primitive {
    std::shared_ptr<const QImage> image;
    double scale = 1;
    bool resizable = false;
    const char* kind() const override { return "Image"; }
    Size sizeThatFits(Node&, ProposedSize proposal) const override
    {
        Size natural{image->width() / scale, image->height() / scale};
        if (!resizable)
            return natural;
        return {proposal.width.value_or(natural.width), proposal.height.value_or(natural.height)};
    }
    void place(Node&, Rect) const override {}
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        painter.qt().drawImage(QRectF(bounds.x, bounds.y, bounds.width, bounds.height), *image);
    }
};

} // namespace
} // namespace detail

LoadedImage::LoadedImage(std::shared_ptr<const QImage> image, double scale)
    : m_image(std::move(image)), m_scale(scale > 0 ? scale : 1)
{}

std::optional<LoadedImage> LoadedImage::fromFile(const std::filesystem::path& file, double scale)
{
    const QString name = QString::fromStdString(file.string());
    // Read first as the format its extension names: left to guess, Qt loads every image plugin to
    // ask each whether it reads the file, even for the PNGs it reads itself, and a window's first
    // frame waits for that. A file its extension misnames is then read as Qt guesses.
    QImageReader named(name, QFileInfo(name).suffix().toLatin1());
    named.setAutoDetectImageFormat(false);
    auto image = std::make_shared<QImage>(named.read());
    if (image->isNull() && !image->load(name))
        return std::nullopt;
    return LoadedImage(std::move(image), scale);
}

std::optional<LoadedImage> LoadedImage::fromData(std::string_view bytes, double scale)
{
    auto image = std::make_shared<QImage>();
    if (!image->loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size())))
        return std::nullopt;
    return LoadedImage(std::move(image), scale);
}

Size LoadedImage::size() const
{
    return {m_image->width() / m_scale, m_image->height() / m_scale};
}

View LoadedImage::view(bool resizable) const
{
    auto primitive = std::make_shared<detail::MemoryImagePrimitive>();
    primitive->image = m_image;
    primitive->scale = m_scale;
    primitive->resizable = resizable;
    return View(primitive);
}

} // namespace tarvik::views

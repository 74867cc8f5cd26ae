/*
 * Turns a drawn view or finished image into a PNG file and reports the outcome as one printed line
 * and a 0 or 1. Control runs downward: writePicture settles the size and renders, writePng encodes
 * and writes, and pngData does the encoding in memory.
 */
#include "TarvikMacApp/SelfTest/PngWriter.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikViews/ImageHost.hpp"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdio>

namespace TarvikMacSelfTest {

namespace {

constexpr double pixelsPerPoint = 2;

} // namespace

std::optional<std::string> pngData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes straight into the byte array, so a true result with no bytes still counts as
    // a failure.
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    // The length is passed because PNG data holds zero bytes, which would end a C string early.
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

int writePng(const QImage& image, const std::string& path, const std::string& failureLine)
{
    // Encoding comes before the file is touched, so a refused image leaves whatever is at the path
    // alone.
    const std::optional<std::string> data = pngData(image);
    if (!data) {
        std::printf("%s\n", failureLine.c_str());
        std::fflush(stdout);
        return 1;
    }
    try {
        // A picture is an export others may open, not a private document.
        tarvik::writeAtomically(path, *data, {.permissions = std::filesystem::perms(0666)});
    } catch (const tarvik::FileError& error) {
        std::printf("could not write %s: %s\n", path.c_str(), error.reason.c_str());
        std::fflush(stdout);
        return 1;
    }
    std::printf("wrote %s\n", path.c_str());
    std::fflush(stdout);
    return 0;
}

int writePicture(const tarvik::views::View& view, std::optional<tarvik::views::Size> size, const std::string& path,
                 const std::string& failureLine)
{
    if (!size) {
        // Measured in a host of its own: the picture is then drawn from a first layout at its size.
        const tarvik::views::Size ideal = tarvik::views::ImageHost(view, {1, 1}, pixelsPerPoint).idealSize();
        // Written as a negated whole so that NaN, which fails each comparison, lands here too;
        // infinity passes the first tests and is stopped by isfinite.
        if (!(ideal.width >= 1 && ideal.height >= 1 && std::isfinite(ideal.width) && std::isfinite(ideal.height))) {
            std::printf("%s\n", failureLine.c_str());
            std::fflush(stdout);
            return 1;
        }
        size = ideal;
    }
    tarvik::views::ImageHost host(view, *size, pixelsPerPoint);
    return writePng(host.render(), path, failureLine);
}

} // namespace TarvikMacSelfTest

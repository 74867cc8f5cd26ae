/*
 * Turns a text into a grid of dark and light modules with libqrencode and paints that grid on a
 * canvas. Encoding copies the library's result into a plain value, so drawing needs nothing from
 * the library.
 */
#include "TarvikUI/Sharing/QRCode.hpp"

#include "TarvikViews/Canvas.hpp"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tarvik::views;

namespace {

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

constexpr int quietModules = 2;

} // namespace

std::optional<TarvikQRCode> TarvikQRCode::encode(std::string_view text)
{
    const std::unique_ptr<QRcode, QRcodeDeleter> made(QRcode_encodeData(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
    if (!made)
        return std::nullopt;
    TarvikQRCode code;
    code.size = made->width;
    code.dark.resize(static_cast<std::size_t>(made->width) * static_cast<std::size_t>(made->width));
    // The library keeps a module's colour in the lowest bit of its byte and its own marks in the
    // others, so the whole byte must not be tested.
    for (std::size_t index = 0; index < code.dark.size(); ++index)
        code.dark[index] = (made->data[index] & 1) != 0;
    return code;
}

View TarvikQRCodeView::body(ViewContext&) const
{
    const TarvikQRCode drawn = code;
    return Canvas([drawn](GraphicsContext& context, Size size) {
        context.fill(Path::rect({0, 0, size.width, size.height}), Color::white);
        const int span = drawn.size + 2 * quietModules;
        // With 25 modules the span is 29, so a 200-point square gives 200 / 29, floored to 6
        // points a module, and left = (200 - 150) / 2 = 25.
        const double module = std::max(1.0, std::floor(std::min(size.width, size.height) / span));
        const double left = std::round((size.width - module * drawn.size) / 2);
        const double top = std::round((size.height - module * drawn.size) / 2);
        Path modules;
        for (int row = 0; row < drawn.size; ++row) {
            for (int column = 0; column < drawn.size; ++column) {
                if (drawn.isDark(row, column))
                    modules.addRect({left + column * module, top + row * module, module, module});
            }
        }
        context.fill(modules, Color::black);
    });
}

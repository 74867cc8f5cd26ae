/*
 * Chooses the form a generated app is previewed in and draws its content at that form's
 * proportions with the live cursors on top. The form gives a ratio and a corner radius, and the
 * width the layout offers settles the rest, since the height is computed from it. Cursor positions
 * are fractions of the frame and are scaled by that same width and height, so a cursor stays over
 * the same spot of the content at any preview size.
 */
#include "TarvikUI/AppRuntime/DevicePreview.hpp"

#include "TarvikKit/Work/Phrasebook.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Layout.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace tarvik {

double aspect(TarvikPreviewDevice device)
{
    // The ratio is later a divisor: a phone 195 points wide is 195 / (390 / 844) = 422 high, a
    // desktop 320 wide is 200 high. The decimals matter, as 390 / 844 in whole numbers would be 0.
    return device == TarvikPreviewDevice::phone ? 390.0 / 844.0 : 1.6;
}

double radius(TarvikPreviewDevice device)
{
    return device == TarvikPreviewDevice::phone ? 30 : 12;
}

std::string localizedName(TarvikPreviewDevice device)
{
    return TarvikL10n::s("preview.device." + std::string(rawName(device)));
}

} // namespace tarvik

namespace TarvikPreviewTarget {

TarvikPreviewDevice device(TarvikPlatform platform)
{
    return platform == TarvikPlatform::web ? TarvikPreviewDevice::desktop : TarvikPreviewDevice::phone;
}

TarvikPreviewDevice device(std::string_view prompt)
{
    // The search is case-sensitive, so the phrasebook's words match only if they are lower case
    // themselves.
    const std::string lowered = tarvik::text::lowercased(prompt);
    // Counts the list's words that occur, not their occurrences: a word found three times adds
    // one, and a word is also found inside a longer one.
    const auto matches = [&lowered](TarvikPhrasebook::Words words) {
        return std::count_if(words.begin(), words.end(),
                             [&lowered](std::string_view word) { return lowered.find(word) != std::string::npos; });
    };
    return matches(TarvikPhrasebook::desktopWords) > matches(TarvikPhrasebook::phoneWords)
               ? TarvikPreviewDevice::desktop
               : TarvikPreviewDevice::phone;
}

} // namespace TarvikPreviewTarget

namespace {

// Places each mark with its centre on its cursor's point, in a frame of the given size.
class CursorLayer final : public Layout {
public:
    CursorLayer(std::vector<Point> points, Size frame) : m_points(std::move(points)), m_frame(frame) {}
    // Ignores the proposal, so the size reported is the one the points are scaled by.
    Size sizeThatFits(ProposedSize, const LayoutSubviews&) const override { return m_frame; }
    void placeSubviews(Rect bounds, ProposedSize, const LayoutSubviews& subviews) const override
    {
        // Marks and points are paired by index. In a 400 by 250 frame at (10, 20), the point (0.5,
        // 0.25) lands at (210, 82.5).
        for (std::size_t i = 0; i < subviews.size() && i < m_points.size(); ++i)
            subviews[i].place({bounds.x + m_points[i].x * m_frame.width, bounds.y + m_points[i].y * m_frame.height},
                              UnitPoint::center());
    }

private:
    std::vector<Point> m_points;
    Size m_frame;
};

} // namespace

View TarvikDevicePreview::body(ViewContext& context) const
{
    const double ratio = tarvik::aspect(device);
    const double corner = radius();
    const bool reduceMotion = context.env<ReduceMotionKey>();
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    const Color sheet = TarvikTokens::Colors::sheet().resolved(scheme);
    const Color border = TarvikTokens::Colors::border().resolved(scheme);
    // Copied into locals because naming the members inside the closure would capture `this`
    // instead of the data, and the returned view keeps the closure.
    const auto cursorList = cursors;
    const View screen = content;
    return GeometryReader([=](const GeometryProxy& proxy) {
               const double width = proxy.size.width;
               const double height = width / ratio;
               std::vector<View> marks;
               std::vector<Point> points;
               for (const auto& cursor : cursorList) {
                   marks.push_back(View(TarvikCursorMark{cursor}).id(cursor.id));
                   points.push_back(cursor.position);
               }
               // The points are copied into the layout, not moved, as they are also the value
               // whose change starts the animation. With reduced motion the marks jump. Hit
               // testing is off so that presses reach the content below.
               const View cursorLayer =
                   CustomLayout(std::make_shared<CursorLayer>(points, Size{width, height}), std::move(marks))
                       .animation(reduceMotion ? std::nullopt : std::optional<Animation>(Animation::easeInOut(0.45)),
                                  points)
                       .allowsHitTesting(false);
               return ZStack(ZStackOptions{.alignment = Alignment::topLeading},
                             {
                                 screen.frame({.width = width, .height = height})
                                     .clipShape(RoundedRectangle(corner))
                                     .background(RoundedRectangle(corner).fill(sheet))
                                     .overlay(RoundedRectangle(corner).stroke(border, 1).allowsHitTesting(false)),
                                 cursorLayer,
                             })
                   .frame({.width = width, .height = height});
           })
        .aspectRatio(ratio, ContentMode::fit);
}

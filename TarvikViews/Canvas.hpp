#pragma once

#include "TarvikViews/Font.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/ShapeStyle.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <string>

namespace tarvik::views {

namespace detail {
struct CanvasState;
}

// The drawing context of a Canvas. Copies are independent: a transform, clip, opacity or blend
// mode set on a copy changes only what is drawn through that copy.
class GraphicsContext {
public:
    explicit GraphicsContext(std::shared_ptr<detail::CanvasState> state);
    GraphicsContext(const GraphicsContext& other);
    GraphicsContext& operator=(const GraphicsContext& other);
    ~GraphicsContext();

    void fill(const Path& path, const ShapeStyle& style, FillStyle fillStyle = {});
    void stroke(const Path& path, const ShapeStyle& style, const StrokeStyle& stroke);
    void stroke(const Path& path, const ShapeStyle& style, double lineWidth)
    {
        stroke(path, style, StrokeStyle{lineWidth});
    }
    void clip(const Path& path, FillStyle fillStyle = {});
    void translateBy(double x, double y);
    void scaleBy(double x, double y);
    void rotate(Angle angle);
    // Draws into a transparent layer that is then composited as a whole.
    void drawLayer(const std::function<void(GraphicsContext&)>& content);
    // Draws text with its `anchor` point at `point`.
    void draw(const std::string& text, Point point, Font font, Color color, UnitPoint anchor = UnitPoint::center());
    // The room `text` takes when drawn in `font`, so that drawings can leave space for labels.
    Size measure(const std::string& text, Font font) const;

    double opacity = 1;
    BlendMode blendMode = BlendMode::normal;

private:
    std::shared_ptr<detail::CanvasState> m_state;
    double m_transform[6] = {1, 0, 0, 1, 0, 0};
    std::shared_ptr<const void> m_clip; // in canvas coordinates
    friend struct detail::CanvasState;
};

View Canvas(std::function<void(GraphicsContext&, Size)> renderer);

} // namespace tarvik::views

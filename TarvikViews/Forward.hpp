#pragma once

// Forward declarations of the view layer's types, for headers that only pass them along.

namespace tarvik::views {

class Animation;
class Element;
class EnvironmentValues;
class GraphicsContext;
class ImageHost;
class Layout;
class LayoutSubview;
class Path;
class Shape;
class ShapeStyle;
class TestHost;
class Text;
class View;
class ViewContext;
class WindowHost;

template <class T>
class Binding;
template <class T>
class Tracked;

struct Alignment;
struct Angle;
struct ButtonConfiguration;
struct Color;
struct EdgeInsets;
struct Font;
struct Point;
struct ProposedSize;
struct Rect;
struct Size;
struct StrokeStyle;
struct Transaction;
struct Transition;
struct ViewDimensions;
struct WindowOptions;

enum class Axis;
enum class ColorScheme;
enum class Edge : unsigned;
enum class LineCap;
enum class LineJoin;

namespace detail {
class Graph;
class Node;
class SceneRenderer;
struct Primitive;
} // namespace detail

} // namespace tarvik::views

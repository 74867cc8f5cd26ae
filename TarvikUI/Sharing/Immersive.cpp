#include "TarvikUI/Sharing/Immersive.hpp"

#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikViews/Shape.hpp"

#include <algorithm>

using namespace tarvik::views;

View TarvikImmersiveHost::body(ViewContext& context) const
{
    const auto dragOffset = context.state<double>("dragOffset", 0);
    // Escape reaches the host from whatever inside it holds the focus, and from the host itself
    // before anything does.
    const auto focused = context.state<bool>("focused", false);
    const Animation settle = TarvikMotion::resolve(TarvikMotion::snap, context.env<ReduceMotionKey>());
    const auto dismiss = onDismiss;
    // The host fills its window, so its own coordinates are the window's. The gesture sits
    // outside the moving content, so where a pull began does not move with it.
    const DragGesture pull = DragGesture(minimumDrag)
                                 .onChanged([dragOffset](const DragGestureValue& drag) {
                                     if (drag.startLocation.y < topStrip)
                                         dragOffset.set(std::max(drag.translation.height, 0.0));
                                 })
                                 .onEnded([dragOffset, dismiss, settle](const DragGestureValue& drag) {
                                     if (drag.startLocation.y < topStrip && drag.translation.height > dismissDistance)
                                         dismiss();
                                     withAnimation(settle, [&] { dragOffset.set(0); });
                                 });
    return content.ignoresSafeArea()
        .offset(0, std::max(dragOffset.get(), 0.0))
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .contentShape(Rectangle())
        .gesture(pull)
        .focusable()
        .focused(focused)
        .onAppear([focused] { focused.set(true); })
        .onExitCommand(dismiss);
}

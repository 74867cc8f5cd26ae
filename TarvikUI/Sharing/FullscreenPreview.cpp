/*
 * Lays a running app under a thin layer of controls. The runtime view, driven by the shared store,
 * sits at the bottom of the stack and runs past the safe area; a column with the device line, the
 * row of the close button and a flexible spacer lies over it. Tapping the button calls onClose and
 * changes nothing here, so the preview stays up until the owner takes it away.
 */
#include "TarvikUI/Sharing/FullscreenPreview.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikFullscreenDocumentPreview::body(ViewContext& context) const
{
    using Colors = TarvikTokens::Colors;
    // This platform has no blurring material: a translucent sheet-coloured circle stands in.
    const View close = Button(onClose,
                              SystemImage("xmark")
                                  .font(Font::system(15, Font::Weight::semibold))
                                  .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                  .frame({.width = 36, .height = 36})
                                  .background(Circle().fill(tarvik::themed(context, Colors::sheet()).opacity(0.72))))
                           .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                           .accessibilityLabel(TarvikL10n::s("preview.close"));
    // The name is decoration: it takes no touches, so the strip it covers does not block the app
    // beneath, and it is left out of accessibility.
    const View deviceLine = Text(deviceName)
                                .font(TarvikTokens::Typography::caption())
                                .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                .frame({.maxWidth = infinity})
                                .padding(Edge::top, 4)
                                .accessibilityHidden()
                                .allowsHitTesting(false);
    // The device line takes its room above the layer of the close button, while the app runs on
    // under it.
    return ZStack(
        {View(TarvikAppRuntimeView(store)).ignoresSafeArea(),
         VStack({deviceLine, HStack({Spacer(), close}).padding(EdgeInsets{.top = 24, .trailing = 16}), Spacer()})});
}

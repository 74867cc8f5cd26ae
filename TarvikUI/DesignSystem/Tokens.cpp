/*
 * Defines the colour and font accessors declared in the header, one function per token, generated
 * by two macros. Each function owns a static that is built on the first call and handed out by
 * reference from then on, so views can ask for a token on every drawing without another bundle
 * lookup. Both macros are undefined after their lists to keep them out of later code.
 */
#include "TarvikUI/DesignSystem/Tokens.hpp"

using tarvik::NamedColor;
using tarvik::views::Font;
using Weight = Font::Weight;
using Design = Font::Design;

// A function-local static is initialised once even when threads race for it, and it avoids
// depending on the order in which globals in different source files are built. Since the looked-up
// colour is kept, a lookup that fails on first use stays failed until the program ends.
#define TARVIK_COLOR_TOKEN(token, asset)                                                                               \
    const NamedColor& TarvikTokens::Colors::token()                                                                    \
    {                                                                                                                  \
        static const NamedColor color = NamedColor::fromBundle(asset);                                                 \
        return color;                                                                                                  \
    }

// The string has to name an entry in the bundle's colour catalog, which the compiler cannot check.
// A new colour needs a line here and a declaration in the header.
TARVIK_COLOR_TOKEN(canvas, "Canvas")
TARVIK_COLOR_TOKEN(fillOnCanvas, "FillOnCanvas")
TARVIK_COLOR_TOKEN(fillPressed, "FillPressed")
TARVIK_COLOR_TOKEN(sheet, "Sheet")
TARVIK_COLOR_TOKEN(widget, "Widget")
TARVIK_COLOR_TOKEN(fillOnSheet, "FillOnSheet")
TARVIK_COLOR_TOKEN(groupedCanvas, "GroupedCanvas")
TARVIK_COLOR_TOKEN(inverse, "Inverse")
TARVIK_COLOR_TOKEN(separator, "Separator")
TARVIK_COLOR_TOKEN(border, "Border")
TARVIK_COLOR_TOKEN(scrim, "Scrim")
TARVIK_COLOR_TOKEN(textPrimary, "TextPrimary")
TARVIK_COLOR_TOKEN(textSecondary, "TextSecondary")
TARVIK_COLOR_TOKEN(textTertiary, "TextTertiary")
TARVIK_COLOR_TOKEN(textInverse, "TextInverse")
TARVIK_COLOR_TOKEN(diffAdd, "DiffAdd")
TARVIK_COLOR_TOKEN(diffRemove, "DiffRemove")
TARVIK_COLOR_TOKEN(diffAddFill, "DiffAddFill")
TARVIK_COLOR_TOKEN(diffRemoveFill, "DiffRemoveFill")
TARVIK_COLOR_TOKEN(action, "Action")

#undef TARVIK_COLOR_TOKEN

#define TARVIK_FONT_TOKEN(token, ...)                                                                                  \
    const Font& TarvikTokens::Typography::token()                                                                      \
    {                                                                                                                  \
        static const Font font = __VA_ARGS__;                                                                          \
        return font;                                                                                                   \
    }

TARVIK_FONT_TOKEN(title, Font::system(28, Weight::semibold))
TARVIK_FONT_TOKEN(sectionLabel, Font::system(15, Weight::regular))
TARVIK_FONT_TOKEN(rowTitle, Font::system(17, Weight::medium))
TARVIK_FONT_TOKEN(rowQualifier, Font::system(17, Weight::regular))
TARVIK_FONT_TOKEN(rowSubtitle, Font::system(15, Weight::regular))
TARVIK_FONT_TOKEN(body, Font::system(17, Weight::regular))
TARVIK_FONT_TOKEN(chip, Font::system(16, Weight::regular))
TARVIK_FONT_TOKEN(caption, Font::system(13, Weight::regular).monospacedDigit())
TARVIK_FONT_TOKEN(code, Font::system(13, Weight::regular, Design::monospaced))
TARVIK_FONT_TOKEN(sheetTitle, Font::system(17, Weight::medium))

#undef TARVIK_FONT_TOKEN

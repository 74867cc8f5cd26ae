/*
 * Gathers the interface's shared design values under one type that holds only static members and
 * nested types. Colours and fonts come from functions, because they are objects built at run time;
 * distances, radii and sizes are compile-time constants in points. A colour token still has to be
 * resolved for light or dark, which themed() does from the view's context, while a font token can
 * be given to a text directly.
 */
#pragma once

#include "TarvikUI/DesignSystem/NamedColor.hpp"
#include "TarvikViews/Font.hpp"

#include <algorithm>

// The interface module's look: named colours, fonts, spacing steps and screen margins, corner
// radii and component sizes. Colours and fonts are made once, on first use.
struct TarvikTokens {
    struct Colors {
        static const tarvik::NamedColor& canvas();
        static const tarvik::NamedColor& fillOnCanvas();
        static const tarvik::NamedColor& fillPressed();
        static const tarvik::NamedColor& sheet();
        static const tarvik::NamedColor& widget();
        static const tarvik::NamedColor& fillOnSheet();
        static const tarvik::NamedColor& groupedCanvas();
        // Fills the error glyph's disc and the error chip's capsule. The cross and the label drawn
        // on it take textInverse, so the two colours need to contrast in both schemes.
        static const tarvik::NamedColor& inverse();
        static const tarvik::NamedColor& separator();
        static const tarvik::NamedColor& border();
        static const tarvik::NamedColor& scrim();
        static const tarvik::NamedColor& textPrimary();
        static const tarvik::NamedColor& textSecondary();
        static const tarvik::NamedColor& textTertiary();
        static const tarvik::NamedColor& textInverse();
        static const tarvik::NamedColor& diffAdd();
        static const tarvik::NamedColor& diffRemove();
        static const tarvik::NamedColor& diffAddFill();
        static const tarvik::NamedColor& diffRemoveFill();
        static const tarvik::NamedColor& action();
    };

    struct Typography {
        static const tarvik::views::Font& title();
        static const tarvik::views::Font& sectionLabel();
        // Shares size 17 with rowQualifier and differs from it in weight, so a name and its
        // qualifier can sit side by side on one line.
        static const tarvik::views::Font& rowTitle();
        static const tarvik::views::Font& rowQualifier();
        static const tarvik::views::Font& rowSubtitle();
        static const tarvik::views::Font& body();
        static const tarvik::views::Font& chip();
        // Digits all have the same width in this font, so a changing number does not shift the
        // text around it.
        static const tarvik::views::Font& caption();
        static const tarvik::views::Font& code();
        static const tarvik::views::Font& sheetTitle();
    };

    struct Spacing {
        static constexpr double xxs = 2;
        static constexpr double xs = 4;
        static constexpr double sm = 8;
        static constexpr double md = 12;
        static constexpr double lg = 16;
        static constexpr double xl = 24;
        static constexpr double xxl = 32;
        static constexpr double xxxl = 48;
        static constexpr double screenMarginPhone = 20;
        static constexpr double screenMarginPad = 24;
        static constexpr double screenMarginMac = 20;
    };

    struct Radii {
        static constexpr double sheet = 28;
        static constexpr double screen = 48;
        static constexpr double field = 26;
        static constexpr double square = 20;
        static constexpr double card = 18;
        static constexpr double code = 14;
        static constexpr double pill = 999; // larger than any control: a full capsule
    };

    // hairline treats a scale below 1 as 1, so a scale of 0 gives 1 point rather than a division
    // by zero, and a scale of 3 gives a third of a point.
    struct Metrics {
        struct Size {
            double width;
            double height;
        };
        static constexpr double circleButton = 38;
        static constexpr double circleButtonIcon = 19;
        static constexpr double modePillHeight = 38;
        static constexpr double modePillPadding = 18;
        static constexpr double chipHeight = 36;
        static constexpr double chipPadding = 14;
        static constexpr double chipGap = 10;
        static constexpr double composerRestHeight = 52;
        static constexpr double composerTextMaxHeight = 250;
        static constexpr double composerMenuMaxHeight = 280;
        static constexpr double sheetRowHeight = 56;
        static constexpr double sidebarRowHeight = 52;
        static constexpr double sheetRowHeightSubtitle = 72;
        static constexpr double quickSquare = 78;
        static constexpr Size grabberSize{36, 5};
        // Larger than the 38-point circle button and the 36-point chip, so a control's drawn size
        // and its tap area are separate matters.
        static constexpr double minTapTarget = 44;

        // One device pixel in points for a display scale.
        static constexpr double hairline(double scale) { return 1 / std::max(scale, 1.0); }
    };
};

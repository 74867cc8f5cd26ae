#pragma once

#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <string>

// What a preview card frames: an app, a site or an object; it only changes the size offered to
// the framed app.
enum class TarvikPreviewShape { app, site, object };

// A phone's body around its screen opening, with the island at the top of the screen; every
// measure follows the width of the rectangle it is drawn in. Filled by the even-odd rule, the
// ring and the island are painted and the opening shows what lies beneath.
struct TarvikDeviceFrame {
    struct Measures {
        tarvik::views::Rect body;
        double bodyRadius = 0;
        tarvik::views::Rect opening;
        double openingRadius = 0;
        tarvik::views::Rect island;
        double islandRadius = 0;
    };

    // Width divided by height of a phone's body.
    static constexpr double aspectRatio = 9.0 / 19.5;

    static Measures measures(tarvik::views::Rect rect);
    tarvik::views::Path path(tarvik::views::Rect rect) const;
    tarvik::views::Shape shape() const;
};

// The floating capsule that carries a row of controls over a preview: dark glass, or an opaque
// sheet-coloured capsule while transparency is reduced or glass is forced opaque. It takes the
// size of its content, which draws in white.
struct TarvikHUDPlate {
    tarvik::views::View content;

    explicit TarvikHUDPlate(const std::function<tarvik::views::View()>& content) : content(content()) {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// The device's name between a run and an expand button on the plate; it fades away three seconds
// after it comes on screen, and does not come back.
struct TarvikPreviewHUD {
    std::string deviceName;
    std::function<void()> onRun = [] {};
    std::function<void()> onExpand = [] {};

    // How long the plate stays before it fades.
    static constexpr double shownFor = 3;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Fills the phone frame of a card that has no live app.
struct TarvikNoPreviewContent {
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// A fixed sample screen in black on white: a weekly streak and three checklist rows.
struct TarvikFakeAppContent {
    tarvik::views::View body() const;
};

// The card that shows a made app running in a phone frame, under a header that names it, with an
// expand button and, when asked, install and share buttons; it reports every tap.
struct TarvikPreviewCard {
    std::string label;
    TarvikPreviewShape shape = TarvikPreviewShape::app;
    bool showsInstallActions = false;
    std::shared_ptr<TarvikAppStore> store;
    std::function<void()> onExpand;
    std::function<void()> onInstall;
    std::function<void()> onShare;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

#pragma once

#include "TarvikServices/Records/Platform.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// The three buttons under a made app: preview, code, and the one its platform's stack allows
// (publish on the web, run on a device, or the full-screen preview).
struct TarvikAgentOutputActions {
    TarvikPlatform platform = TarvikPlatform::ios;
    std::function<void()> onPreview;
    std::function<void()> onCode;
    std::function<void()> onRun;
    std::function<void()> onPublish;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    tarvik::views::View outlineButton(tarvik::views::ViewContext& context, const std::string& title,
                                      const std::string& systemImage, std::function<void()> action) const;
    tarvik::views::View filledButton(tarvik::views::ViewContext& context, const std::string& title,
                                     const std::string& systemImage, std::function<void()> action) const;
};

#pragma once

#include <memory>
#include <string>

namespace tarvik::views {

// Opens an address in the application the desktop picks for it (the default browser for web
// pages). Views reach it through `shared()`; tests put a fake there with `setShared`.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address is not an absolute URL or no opener could be started.
    virtual bool open(const std::string& url) = 0;

    static UrlOpener& shared();
    static void setShared(std::shared_ptr<UrlOpener> opener);
};

// Hands the address to xdg-open as its one argument, without waiting for the browser.
class XdgUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override;
};

} // namespace tarvik::views

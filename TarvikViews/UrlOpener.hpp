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

    // The opener in use: the desktop's (xdg-open) unless another was set.
    static UrlOpener& shared();
    // Replaces the opener in use; nullptr restores the desktop's.
    static void setShared(std::shared_ptr<UrlOpener> opener);
};

// Whether `url` is an absolute address (a scheme and what follows it) that an opener accepts.
bool isOpenableUrl(const std::string& url);

// Hands the address to `program` (xdg-open) as its one argument, without waiting for the browser.
// Anything but an absolute address is refused, so no text can reach the program as an option.
class XdgUrlOpener final : public UrlOpener {
public:
    explicit XdgUrlOpener(std::string program = "xdg-open") : m_program(std::move(program)) {}
    bool open(const std::string& url) override;

private:
    std::string m_program;
};

} // namespace tarvik::views

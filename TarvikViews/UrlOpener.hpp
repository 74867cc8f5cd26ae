#pragma once

#include <memory>
#include <string>

namespace tarvik::views {

// Opens an address with the desktop's default application for it (a web address in the browser).
// Views reach it through `shared()`, so tests put a fake in its place.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const std::string& url) = 0;

    // The opener in use: the desktop's (xdg-open) unless another was set.
    static UrlOpener& shared();
    // Replaces the opener in use; nullptr restores the desktop's.
    static void setShared(std::shared_ptr<UrlOpener> opener);
};

// Whether `url` is an absolute address (a scheme and what follows it) that an opener accepts.
bool isOpenableUrl(const std::string& url);

// The desktop's opener: starts `program` (xdg-open) with the address as its only argument, without
// waiting for it. Throws std::invalid_argument for anything but an absolute address, so no text can
// reach the program as an option.
class XdgUrlOpener final : public UrlOpener {
public:
    explicit XdgUrlOpener(std::string program = "xdg-open") : m_program(std::move(program)) {}
    void open(const std::string& url) override;

private:
    std::string m_program;
};

} // namespace tarvik::views

#pragma once

#include <functional>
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
    // As `open`; `onFailure` then runs, on another thread, when the opener started but found no way
    // to open the address (xdg-open on a desktop without a browser).
    virtual bool openReportingFailure(const std::string& url, std::function<void()> onFailure)
    {
        static_cast<void>(onFailure);
        return open(url);
    }

    // The opener in use: the desktop's (xdg-open) unless another was set.
    static UrlOpener& shared();
    // Replaces the opener in use; nullptr restores the desktop's.
    static void setShared(std::shared_ptr<UrlOpener> opener);
};

// Whether `url` is an absolute address (a scheme and what follows it) that an opener accepts.
bool isOpenableUrl(const std::string& url);

// Hands the address to `program` (xdg-open) as its one argument, without waiting for the browser.
// Anything but an absolute address is refused, so no text can reach the program as an option.
// The openers it started are watched on one thread of its own, which ends with it.
class XdgUrlOpener final : public UrlOpener {
public:
    explicit XdgUrlOpener(std::string program = "xdg-open");
    // Stops watching without waiting for the openers still running: one may run as long as the
    // browser it started. Their failures are no longer reported.
    ~XdgUrlOpener() override;
    XdgUrlOpener(const XdgUrlOpener&) = delete;
    XdgUrlOpener& operator=(const XdgUrlOpener&) = delete;

    bool open(const std::string& url) override;
    bool openReportingFailure(const std::string& url, std::function<void()> onFailure) override;

private:
    struct Watcher;
    std::string m_program;
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace tarvik::views

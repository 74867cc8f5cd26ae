#include "TarvikViews/UrlOpener.hpp"

#include <QProcess>
#include <QUrl>

#include <mutex>
#include <stdexcept>

namespace tarvik::views {

namespace {

std::mutex& openerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UrlOpener>& openerSlot()
{
    static std::shared_ptr<UrlOpener> opener;
    return opener;
}

} // namespace

UrlOpener& UrlOpener::shared()
{
    std::lock_guard lock(openerMutex());
    auto& opener = openerSlot();
    if (!opener)
        opener = std::make_shared<XdgUrlOpener>();
    return *opener;
}

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    std::lock_guard lock(openerMutex());
    openerSlot() = std::move(opener);
}

bool isOpenableUrl(const std::string& url)
{
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && !parsed.isRelative() && !url.empty() && url.front() != '-';
}

void XdgUrlOpener::open(const std::string& url)
{
    if (!isOpenableUrl(url))
        throw std::invalid_argument("not an absolute address");
    QProcess::startDetached(QString::fromStdString(m_program), {QString::fromStdString(url)});
}

} // namespace tarvik::views

#include "TarvikViews/UrlOpener.hpp"

#include <QProcess>
#include <QUrl>

#include <mutex>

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

QUrl parsedAddress(const std::string& url)
{
    return QUrl(QString::fromStdString(url), QUrl::TolerantMode);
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
    const QUrl parsed = parsedAddress(url);
    return !url.empty() && url.front() != '-' && parsed.isValid() && !parsed.scheme().isEmpty();
}

bool XdgUrlOpener::open(const std::string& url)
{
    if (!isOpenableUrl(url))
        return false;
    // The browser may keep running long after; it is started detached and never waited for.
    return QProcess::startDetached(QString::fromStdString(m_program),
                                   {parsedAddress(url).toString(QUrl::FullyEncoded)});
}

} // namespace tarvik::views

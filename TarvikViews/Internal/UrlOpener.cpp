#include "TarvikViews/UrlOpener.hpp"

#include <QProcess>
#include <QUrl>

namespace tarvik::views {

namespace {
std::shared_ptr<UrlOpener>& sharedOpener()
{
    static std::shared_ptr<UrlOpener> opener = std::make_shared<XdgUrlOpener>();
    return opener;
}
} // namespace

UrlOpener& UrlOpener::shared()
{
    return *sharedOpener();
}

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    sharedOpener() = std::move(opener);
}

bool XdgUrlOpener::open(const std::string& url)
{
    // Only an absolute URL is passed on, so that no address can reach xdg-open as an option.
    const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return false;
    // The browser may keep running long after; it is started detached and never waited for.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {parsed.toString(QUrl::FullyEncoded)});
}

} // namespace tarvik::views

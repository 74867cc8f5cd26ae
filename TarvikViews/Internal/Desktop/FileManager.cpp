/*
 * Shows a file in the desktop's file manager by asking it over the session bus, and opens the
 * containing folder through UrlOpener when that request fails. The shared instance is built on
 * first use under a mutex and can be replaced.
 */
#include "TarvikViews/FileManager.hpp"

#include "TarvikViews/UrlOpener.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

#include <mutex>

namespace tarvik::views {

namespace {

class DesktopFileManager final : public FileManager {
public:
    void showItem(const std::filesystem::path& file) override
    {
        const QString address = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                           "/org/freedesktop/FileManager1",
                                                           "org.freedesktop.FileManager1", "ShowItems");
        call << QStringList{address} << QString();
        constexpr int answerTimeoutMs = 3000;
        // Blocks the caller for up to three seconds. An error, a timeout or an absent service all
        // yield something other than a reply, so "/home/me/a.txt" then opens "/home/me" without
        // selecting the file.
        const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, answerTimeoutMs);
        if (answer.type() != QDBusMessage::ReplyMessage)
            UrlOpener::shared().open(
                QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())).toString().toStdString());
    }
};

std::mutex& managerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<FileManager>& managerSlot()
{
    static std::shared_ptr<FileManager> manager;
    return manager;
}

} // namespace

FileManager& FileManager::shared()
{
    std::lock_guard lock(managerMutex());
    auto& manager = managerSlot();
    if (!manager)
        manager = std::make_shared<DesktopFileManager>();
    return *manager;
}

// Null restores the default: the next shared() builds a DesktopFileManager.
void FileManager::setShared(std::shared_ptr<FileManager> manager)
{
    std::lock_guard lock(managerMutex());
    managerSlot() = std::move(manager);
}

} // namespace tarvik::views

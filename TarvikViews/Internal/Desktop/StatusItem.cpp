/*
 * Shows an item in the desktop's tray, with a picture drawn from views and a menu. The setters
 * store their value and call refresh(), which does nothing until show() has created the tray
 * presence. From then on each change rebuilds the icon, tooltip and menu together from the stored
 * fields. Where there is no tray the item keeps its state and simply shows nothing.
 */
#include "TarvikViews/StatusItem.hpp"

#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cmath>

namespace tarvik::views {

namespace {

QColor desktopTextColor()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// Keeps the coverage of every pixel and paints it in `color`.
void tintStatusFace(QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        // Each pixel is read as a 32-bit QRgb, so the image must be in a 32-bit premultiplied
        // format.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // The colour has to be scaled by alpha again: white at alpha 128 is stored as 128 in
            // all four channels.
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
        }
    }
}

QKeySequence statusMenuShortcut(const std::string& keyEquivalent)
{
    if (keyEquivalent.empty())
        return {};
    // The key is upper-cased and joined to Ctrl, so "q" gives Ctrl+Q.
    return QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(keyEquivalent).toUpper());
}

// Qt's tray needs a widgets application, and a platform without a desktop (drawing off screen) has
// no tray to show it in: Qt would only complain there.
bool hasStatusItemTray()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

// The item's presence on the desktop: Qt's tray icon and the menu it exports.
class StatusItem::Presence {
public:
    void update(const StatusItem& item)
    {
        m_icon.setIcon(QIcon(QPixmap::fromImage(item.face(2))));
        m_icon.setToolTip(QString::fromStdString(item.m_toolTip));
        // Clearing also deletes the actions the menu owns, and their connections with them, so
        // entries do not pile up over updates.
        m_menu.clear();
        for (const StatusMenuItem& entry : item.m_menu) {
            if (entry.isSeparator) {
                m_menu.addSeparator();
                continue;
            }
            QAction* action = m_menu.addAction(QString::fromStdString(entry.title));
            action->setShortcut(statusMenuShortcut(entry.keyEquivalent));
            // The callback is copied into the connection, so it stays valid when the item's list
            // of entries is replaced later.
            QObject::connect(action, &QAction::triggered, [perform = entry.action] {
                if (perform)
                    perform();
            });
        }
        m_icon.setContextMenu(&m_menu);
    }
    void setVisible(bool visible) { m_icon.setVisible(visible); }

private:
    // The icon only points to the menu and does not own it; declared after it, the icon is
    // destroyed first.
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};

StatusItem::StatusItem() = default;
StatusItem::~StatusItem() = default;

void StatusItem::setImage(std::optional<View> image, bool isTemplate)
{
    m_image = std::move(image);
    m_isTemplate = isTemplate;
    refresh();
}

void StatusItem::setTitle(std::string title)
{
    m_title = std::move(title);
    refresh();
}

void StatusItem::setToolTip(std::string toolTip)
{
    m_toolTip = std::move(toolTip);
    refresh();
}

void StatusItem::setMenu(std::vector<StatusMenuItem> items)
{
    m_menu = std::move(items);
    refresh();
}

void StatusItem::show()
{
    m_visible = true;
    // The presence is made once and kept through hide(), so showing again reuses the same icon.
    if (!m_presence && hasStatusItemTray())
        m_presence = std::make_unique<Presence>();
    // The icon gets its picture and menu before it becomes visible.
    refresh();
    if (m_presence)
        m_presence->setVisible(true);
}

void StatusItem::hide()
{
    m_visible = false;
    if (m_presence)
        m_presence->setVisible(false);
}

void StatusItem::refresh()
{
    if (m_presence)
        m_presence->update(*this);
}

QImage StatusItem::face(double scale) const
{
    std::vector<View> parts;
    if (m_image)
        parts.push_back(*m_image);
    if (!m_title.empty())
        parts.push_back(Text(m_title));
    // With neither image nor title the face is a null image, which gives an empty icon.
    if (parts.empty())
        return {};
    const QColor textColor = desktopTextColor();
    View content = HStack({.spacing = 4}, std::move(parts))
                       .foregroundStyle(Color::rgb(textColor.redF(), textColor.greenF(), textColor.blueF()));
    // The content must sit in a host before it can be measured, so the host starts at a token size
    // of 1x1.
    ImageHost host(std::move(content), {1, 1}, scale);
    host.update();
    const Size ideal = host.graph().root()->sizeThatFits(ProposedSize::unspecified());
    // Rounded up so that nothing is cut off: an ideal size of 41.2 by 17.5 becomes 42 by 18.
    host.setSize({std::ceil(ideal.width), std::ceil(ideal.height)});
    QImage image = host.render();
    // The tint covers the whole face, so a template image loses its own colours and keeps only its
    // shape.
    if (m_isTemplate)
        tintStatusFace(image, textColor);
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace tarvik::views

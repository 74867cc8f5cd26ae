#include "TarvikMacApp/Gallery/DesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace {

// Long enough for a portal that is there, short enough that a missing one does not hold up a window.
constexpr int portalTimeoutMs = 500;

// One setting of the portal, its value unwrapped from the variants the call answers with.
std::optional<QVariant> portalSetting(const QString& space, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read");
    call << space << key;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, portalTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    QVariant value = answer.arguments().first();
    // Read answers a variant that holds the variant of the value.
    for (int depth = 0; depth < 2 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

TarvikDesktopAppearance TarvikDesktopAppearance::read()
{
    TarvikDesktopAppearance appearance;
    if (const auto scheme = portalSetting("org.freedesktop.appearance", "color-scheme"))
        appearance.colorScheme = scheme->toUInt() == 1 ? tarvik::views::ColorScheme::dark
                                                       : tarvik::views::ColorScheme::light;
    if (const auto animations = portalSetting("org.gnome.desktop.interface", "enable-animations"))
        appearance.reduceMotion = !animations->toBool();
    return appearance;
}

tarvik::views::EnvironmentValues TarvikDesktopAppearance::environment() const
{
    return tarvik::views::EnvironmentValues()
        .with<tarvik::views::ColorSchemeKey>(colorScheme)
        .with<tarvik::views::ReduceMotionKey>(reduceMotion)
        .with<tarvik::views::ReduceTransparencyKey>(reduceMotion);
}

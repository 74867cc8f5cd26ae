#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>
#include <optional>

namespace {

// Long enough for a portal that is there, short enough that a missing one does not hold up a window.
constexpr int portalTimeoutMs = 500;

// One setting of the portal, its value unwrapped from the variants the call answers with. A portal
// that answers at all says a setting it lacks is not found; any other failure means none answers,
// and `answering` turns false so that the settings after it do not each wait out the timeout.
std::optional<QVariant> portalSetting(const QString& space, const QString& key, bool& answering)
{
    if (!answering)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read");
    call << space << key;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, portalTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage && answer.errorName() != "org.freedesktop.portal.Error.NotFound")
        answering = false;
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
    bool answering = true;
    if (const auto scheme = portalSetting("org.freedesktop.appearance", "color-scheme", answering))
        appearance.colorScheme = scheme->toUInt() == 1 ? tarvik::views::ColorScheme::dark
                                                       : tarvik::views::ColorScheme::light;
    if (const auto animations = portalSetting("org.gnome.desktop.interface", "enable-animations", answering))
        appearance.reduceMotion = !animations->toBool();
    if (const auto scaling = portalSetting("org.gnome.desktop.interface", "text-scaling-factor", answering))
        appearance.dynamicTypeSize = textSize(scaling->toDouble());
    return appearance;
}

tarvik::views::DynamicTypeSize TarvikDesktopAppearance::textSize(double scalingFactor)
{
    using tarvik::views::DynamicTypeSize;
    // Each further half step of scaling takes the next accessibility size, up to the largest.
    constexpr double firstAccessibilityFactor = 1.5;
    if (!(scalingFactor >= firstAccessibilityFactor))
        return tarvik::views::DynamicTypeSizeKey::defaultValue();
    const int step = std::min(static_cast<int>((scalingFactor - firstAccessibilityFactor) / 0.5), 4);
    return static_cast<DynamicTypeSize>(static_cast<int>(DynamicTypeSize::accessibility1) + step);
}

tarvik::views::EnvironmentValues TarvikDesktopAppearance::environment() const
{
    return tarvik::views::EnvironmentValues()
        .with<tarvik::views::ColorSchemeKey>(colorScheme)
        .with<tarvik::views::ReduceMotionKey>(reduceMotion)
        .with<tarvik::views::ReduceTransparencyKey>(reduceMotion)
        .with<tarvik::views::DynamicTypeSizeKey>(dynamicTypeSize);
}

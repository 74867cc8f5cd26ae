#include "TarvikMacApp/Entry/PlayAppLaunch.hpp"

#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/PlayAppWindow.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppDocument/AppExample.hpp"
#include "TarvikUI/AppDocument/AppIcon.hpp"
#include "TarvikUI/AppDocument/AppPackage.hpp"
#include "TarvikUI/Builder/DocumentCheck.hpp"
#include "TarvikUI/TarvikDrive/DrivePlan.hpp"
#include "TarvikViews/ImageHost.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr std::string_view examplePrefix = "example:";

const std::array<std::pair<std::string_view, TarvikAppDocument (*)()>, 3> examples{{
    {"groomingSalon", &TarvikAppExample::groomingSalon},
    {"habitTracker", &TarvikAppExample::habitTracker},
    {"habitTrackerWithTheUsualBugs", &TarvikAppExample::habitTrackerWithTheUsualBugs},
}};

std::string hexOf(const tarvik::views::Color& color)
{
    const auto byte = [](double component) {
        return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "#%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b));
    std::string hex(text.data());
    if (color.a < 1)
        hex += " at " + std::to_string(static_cast<int>(std::lround(color.a * 100))) + "%";
    return hex;
}

std::string designName(tarvik::views::Font::Design design)
{
    switch (design) {
    case tarvik::views::Font::Design::rounded: return "rounded";
    case tarvik::views::Font::Design::serif: return "serif";
    case tarvik::views::Font::Design::monospaced: return "monospaced";
    case tarvik::views::Font::Design::defaultDesign: break;
    }
    return "default";
}

std::string rowText(const TarvikRow& row)
{
    std::string line;
    for (const auto& [field, value] : row)
        line += (line.empty() ? "" : ", ") + field + " " + value.asText();
    return line;
}

TarvikAppDocument documentFor(const std::string& source)
{
    if (source.starts_with(examplePrefix)) {
        const std::string_view name = std::string_view(source).substr(examplePrefix.size());
        for (const auto& [example, build] : examples)
            if (example == name)
                return build();
        throw std::invalid_argument("there is no example named \"" + std::string(name) +
                                    "\" (groomingSalon, habitTracker and habitTrackerWithTheUsualBugs are)");
    }
    return TarvikAppPackage::readFrom(source);
}

// The icon at one pixel size, as a PNG beside the package.
std::filesystem::path writeIcon(const TarvikAppDocument& document, const std::filesystem::path& package, int pixels)
{
    std::filesystem::path file = package;
    file.replace_filename(package.stem().string() + "-icon-" + std::to_string(pixels) + ".png");
    const double side = pixels;
    tarvik::views::ImageHost host(tarvik::views::View(TarvikAppIcon(document, side)), {side, side}, 1);
    if (!host.writePng(file.string()))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// A window needs a display; tests and terminals without one keep to printing.
bool hasDisplay()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen")
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

TarvikPreviewDevice deviceFor(const TarvikPlayAppLaunch& launch, const TarvikAppDocument& document)
{
    if (!launch.device)
        return TarvikPlayAppPreview::deviceFor(document);
    if (const auto device = tarvik::enumFromRawName<TarvikPreviewDevice>(*launch.device))
        return *device;
    throw std::invalid_argument("there is no device named \"" + *launch.device + "\" (phone and desktop are)");
}

int play(const TarvikPlayAppLaunch& launch, std::FILE* out, bool inWindow)
{
    try {
        const TarvikAppDocument document = documentFor(launch.source);
        const TarvikPreviewDevice device = deviceFor(launch, document);
        std::string printed = TarvikPlayAppLaunch::description(document);
        const auto package = TarvikAppPackage::write(document);
        printed += "Package: " + package.string() + "\n";
        for (const int pixels : TarvikAppIconExport::sizes)
            printed += "Icon " + std::to_string(pixels) + ": " + writeIcon(document, package, pixels).string() + "\n";
        // What an agent walking this app may touch.
        const TarvikDriveSurface surface = TarvikDriveSurface::of(document);
        printed += "Drive: screens " + tarvik::text::joined(surface.screens, ", ") + "; buttons " +
                   tarvik::text::joined(surface.buttons, ", ") + "; fields " +
                   tarvik::text::joined(surface.fields, ", ") + "\n";
        std::fputs(printed.c_str(), out);
        std::fflush(out);
        auto store = std::make_shared<TarvikAppStore>(document);
        if (launch.erase)
            store->erase();
        return inWindow ? playInWindow(std::move(store), device) : 0;
    } catch (const tarvik::json::DecodeError& error) {
        std::fprintf(out, "Cannot read %s: %s at %s: %s\n", launch.source.c_str(),
                     std::string(tarvik::json::kindName(error.kind)).c_str(),
                     error.path.empty() ? "the top level" : ("\"" + error.path + "\"").c_str(), error.detail.c_str());
    } catch (const std::exception& error) {
        std::fprintf(out, "Cannot play %s: %s\n", launch.source.c_str(), error.what());
    }
    return 1;
}

} // namespace

std::optional<TarvikPlayAppLaunch> TarvikPlayAppLaunch::from(const tarvik::LaunchArguments& arguments)
{
    if (const auto source = arguments.value("-playapp"); source && !source->empty())
        return TarvikPlayAppLaunch{*source, arguments.value("-device"), arguments.has("-erase"),
                                   !arguments.has("-nopreview")};
    return std::nullopt;
}

std::string TarvikPlayAppLaunch::description(const TarvikAppDocument& document)
{
    const TarvikResolvedTheme theme = document.resolvedTheme();
    std::string text = "App: " + document.name + "\n";
    if (document.tagline)
        text += "Tagline: " + *document.tagline + "\n";
    text += "Icon symbol: " + TarvikAppIconSymbol::resolve(document) + "\n";
    text += "Theme: accent " + hexOf(theme.accent) + ", ground " + std::string(tarvik::rawName(theme.ground)) +
            ", corner " + tarvikNumberText(theme.corner) + ", typeface " + designName(theme.design) + "\n";
    for (const auto& screen : document.screens) {
        text += "Screen " + screen.id + ": \"" + screen.title + "\"";
        if (screen.tabIcon)
            text += ", tab icon " + *screen.tabIcon;
        if (screen.largeTitle)
            text += *screen.largeTitle ? ", large title" : ", small title";
        text += "\n";
    }
    std::string tabs;
    for (const auto& screen : document.tabScreens())
        tabs += (tabs.empty() ? "" : ", ") + screen.id;
    text += "Tabs: " + (tabs.empty() ? std::string("none") : tabs) + "\n";
    for (const auto& collection : document.collections) {
        std::string fields;
        for (const auto& [field, kind] : collection.fields)
            fields += (fields.empty() ? "" : ", ") + field + " (" + kind + ")";
        text += "Collection " + collection.name + ": " + fields + "; " +
                (collection.shared ? "shared" + (collection.shareID ? " as " + *collection.shareID : "")
                                   : "not shared") +
                "\n";
        for (const auto& row : collection.records.value_or(std::vector<TarvikRow>{}))
            text += "  Row: " + rowText(row) + "\n";
    }
    std::string keys;
    for (const auto& [key, value] : document.initialState)
        keys += (keys.empty() ? "" : ", ") + key;
    text += "State keys: " + (keys.empty() ? std::string("none") : keys) + "\n";
    for (const TarvikDocumentProblem& problem : TarvikDocumentCheck::run(document))
        text += (problem.severity == TarvikDocumentProblem::Severity::broken ? "FAILED: " : "SUSPECT: ") +
                problem.where_ + ": " + problem.detail + "\n";
    return text;
}

int TarvikPlayAppLaunch::run(std::FILE* out, int quitSignals) const
{
    static int argc = 1;
    static char name[] = "viruviredaro";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance())
        return play(*this, out, false);
    if (preview && hasDisplay()) {
        const QApplication application(argc, argv);
        QApplication::setApplicationName("ViruviRedaro");
        std::optional<QSocketNotifier> quitNotifier;
        if (quitSignals >= 0) {
            quitNotifier.emplace(quitSignals, QSocketNotifier::Read);
            QObject::connect(&*quitNotifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        }
        return play(*this, out, true);
    }
    // Icons are drawn off screen; no window and no display are involved.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    return play(*this, out, false);
}

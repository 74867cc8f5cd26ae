#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"

#include "TarvikMacApp/OrbPet/OrbPetView.hpp"
#include "TarvikMacApp/OrbPet/PetAskView.hpp"
#include "TarvikMacApp/OrbPet/PetMotion.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

using namespace tarvik::views;

namespace {

// Where no screen is known, the companion measures itself against a screen of this size.
constexpr Rect petNoScreen{0, 0, 1440, 900};
// Less horizontal travel than this between press and release is a click.
constexpr double petClickTravel = 3;

Rect petRectOf(const QRect& rect)
{
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

std::optional<Rect> petVisibleFrame(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    return petRectOf(screen->availableGeometry());
}

std::optional<Rect> petScreenOf(const QWindow& window)
{
    if (auto own = petVisibleFrame(window.screen()))
        return own;
    return petVisibleFrame(QGuiApplication::primaryScreen());
}

// A closed panel's window goes at the next turn of the event loop: it may be handling the very
// click that closed it.
void petReleaseLater(std::unique_ptr<WindowHost> host)
{
    host->window()->hide();
    std::shared_ptr<WindowHost> held(std::move(host));
    QTimer::singleShot(0, QCoreApplication::instance(), [held] {});
}

// Where the ask panel's window is drawn and takes the mouse: the panel, and the room below it
// while a list is open there.
QRegion petAskMask(bool listOpen)
{
    const double height = TarvikOrbPetWindow::askSize.height + (listOpen ? TarvikOrbPetWindow::askListRoom : 0);
    return QRegion(0, 0, int(TarvikOrbPetWindow::askSize.width), int(height));
}

} // namespace

// Turns the mouse on the companion into dragging and clicks. It takes the press, the drag and the
// release from the window before its views see them, so the whole square, transparent corners
// included, moves the companion; hovering still reaches the views for the tooltip.
class TarvikPetHostingView final : public QObject {
public:
    TarvikPetHostingView(TarvikOrbPetWindow& owner, QWindow& window, std::shared_ptr<TarvikPetMotion> motion)
        : m_owner(owner), m_window(window), m_motion(std::move(motion))
    {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: mouseDown(mouseOf(event)); return true;
        case QEvent::MouseMove:
            if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
                return false;
            mouseDragged(mouseOf(event));
            return true;
        case QEvent::MouseButtonRelease: mouseUp(); return true;
        default: return false;
        }
    }

private:
    static Point mouseOf(QEvent* event)
    {
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        return {global.x(), global.y()};
    }

    void mouseDown(Point mouse)
    {
        m_travelled = 0;
        m_grab = {mouse.x - m_window.x(), mouse.y - m_window.y()};
        m_lastX = mouse.x;
        m_motion->held = true;
    }

    void mouseDragged(Point mouse)
    {
        const Point origin = TarvikOrbPetWindow::place({mouse.x - m_grab.width, mouse.y - m_grab.height},
                                                       {double(m_window.width()), double(m_window.height())},
                                                       petScreenOf(m_window));
        m_window.setPosition(int(std::lround(origin.x)), int(std::lround(origin.y)));
        const double dx = mouse.x - m_lastX;
        m_travelled += std::abs(dx);
        m_motion->drift = dx;
        m_lastX = mouse.x;
    }

    void mouseUp()
    {
        // Held goes first, so the face springs back upright with its soft spring.
        m_motion->held = false;
        m_motion->drift = 0;
        // Only sideways travel counts: a press that moves the companion up or down is a click.
        if (m_travelled < petClickTravel)
            m_owner.toggleAsk();
    }

    TarvikOrbPetWindow& m_owner;
    QWindow& m_window;
    std::shared_ptr<TarvikPetMotion> m_motion;
    Size m_grab;
    double m_lastX = 0;
    double m_travelled = 0;
};

// The companion's content: the face in the current pose, over the motion of this showing.
struct TarvikOrbPetWindow::HostingRoot {
    TarvikOrbPetWindow* owner;
    std::shared_ptr<TarvikPetMotion> motion;

    View body() const { return TarvikOrbPetView{owner->state(), motion}; }
};

// The ask panel's content, built again from the companion's fields whenever they change.
struct TarvikOrbPetWindow::AskRoot {
    TarvikOrbPetWindow* owner;

    View body() const
    {
        static_cast<void>(owner->m_askRevision.get());
        return owner->askView()
            .frame({.width = askSize.width, .height = askSize.height})
            .frame({.width = askSize.width, .height = askSize.height + askListRoom, .alignment = Alignment::top});
    }
};

TarvikPetScreens TarvikPetScreens::current()
{
    TarvikPetScreens screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.visible.push_back(petRectOf(screen->availableGeometry()));
    screens.main = petVisibleFrame(QGuiApplication::primaryScreen());
    return screens;
}

TarvikOrbPetWindow& TarvikOrbPetWindow::shared()
{
    // Never destroyed: its windows must not outlive the application object in a static destructor.
    static TarvikOrbPetWindow* const companion = new TarvikOrbPetWindow();
    return *companion;
}

TarvikOrbPetWindow::TarvikOrbPetWindow() = default;
TarvikOrbPetWindow::~TarvikOrbPetWindow() = default;

void TarvikOrbPetWindow::show()
{
    if (m_panel)
        return;
    if (!m_releasesAtQuit) {
        m_releasesAtQuit = true;
        // Quitting keeps the place stored at the last switch-off; the windows just go.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [this] {
            m_hosting.reset();
            m_ask.reset();
            m_panel.reset();
        });
    }
    const Point origin = savedOrigin(companionSize, TarvikPetScreens::current());
    m_motion = std::make_shared<TarvikPetMotion>();
    m_panel = std::make_unique<WindowHost>(View(HostingRoot{this, m_motion}),
                                           WindowOptions{.title = "Desktop companion",
                                                         .defaultSize = companionSize,
                                                         .minimumSize = companionSize,
                                                         .level = WindowLevel::floating,
                                                         .borderless = true,
                                                         .transparentBackground = true,
                                                         .takesFocus = false,
                                                         .onEveryDesktop = true,
                                                         .position = origin});
    m_hosting = std::make_unique<TarvikPetHostingView>(*this, *m_panel->window(), m_motion);
    m_panel->show();
}

void TarvikOrbPetWindow::hide()
{
    closeAsk();
    rememberOrigin();
    if (m_panel) {
        m_hosting.reset();
        petReleaseLater(std::move(m_panel));
    }
}

void TarvikOrbPetWindow::set(TarvikOrbState pose)
{
    m_state = pose;
}

void TarvikOrbPetWindow::rememberOrigin()
{
    if (!m_panel)
        return;
    const QWindow& window = *m_panel->window();
    tarvik::UserDefaults::standard()->setValue(originKey, tarvik::json::Value::array({window.x(), window.y()}));
}

Point TarvikOrbPetWindow::savedOrigin(Size size, const TarvikPetScreens& screens)
{
    const Rect area = screens.main.value_or(petNoScreen);
    const Point fallback{area.maxX() - size.width - 28, area.maxY() - size.height - 28};
    const auto stored = tarvik::UserDefaults::standard()->value(originKey);
    if (!stored || !stored->is_array() || stored->size() != 2 || !(*stored)[0].is_number() || !(*stored)[1].is_number())
        return fallback;
    const Point origin{(*stored)[0].get<double>(), (*stored)[1].get<double>()};
    const Rect wanted{origin.x, origin.y, size.width, size.height};
    const bool onAScreen = std::any_of(screens.visible.begin(), screens.visible.end(),
                                       [&](const Rect& v) { return v.intersects(wanted); });
    return onAScreen ? origin : fallback;
}

Point TarvikOrbPetWindow::place(Point origin, Size size, std::optional<Rect> on)
{
    if (!on)
        return origin;
    const Rect& v = *on;
    const double hang = size.width / 3;
    double x = std::max(origin.x, v.minX() - hang);
    x = std::min(x, v.maxX() - size.width + hang);
    double y = std::max(origin.y, v.minY() - hang);
    y = std::min(y, v.maxY() - size.height + hang);
    return {x, y};
}

Point TarvikOrbPetWindow::askOrigin(Rect companion, Rect visible)
{
    double y = companion.minY() - 8 - askSize.height;
    if (y < visible.minY())
        y = companion.maxY() + 8;
    double x = std::max(companion.midX() - askSize.width / 2, visible.minX() + 12);
    // The right edge wins when the screen is too narrow for both margins.
    x = std::min(visible.maxX() - askSize.width - 12, x);
    return {x, y};
}

void TarvikOrbPetWindow::toggleAsk()
{
    if (m_ask) {
        closeAsk();
        return;
    }
    if (!m_panel)
        return;
    const QWindow& window = *m_panel->window();
    const Rect companion{double(window.x()), double(window.y()), double(window.width()), double(window.height())};
    const Point at = askOrigin(companion, petScreenOf(window).value_or(petNoScreen));
    const Size withRoom{askSize.width, askSize.height + askListRoom};
    m_ask = std::make_unique<WindowHost>(View(AskRoot{this}), WindowOptions{.title = "Desktop companion",
                                                                            .defaultSize = withRoom,
                                                                            .minimumSize = withRoom,
                                                                            .level = WindowLevel::floating,
                                                                            .borderless = true,
                                                                            .transparentBackground = true,
                                                                            .takesFocus = true,
                                                                            .onEveryDesktop = true,
                                                                            .position = at});
    m_ask->window()->setMask(petAskMask(false));
    m_ask->show();
    // Typing goes to the panel at once, whatever application was active.
    m_ask->window()->requestActivate();
}

View TarvikOrbPetWindow::askView()
{
    std::vector<std::string> offered{"orb"};
    offered.insert(offered.end(), team.begin(), team.end());
    return TarvikPetAskView{
        .agent = askAgent,
        .team = std::move(offered),
        .onPick =
            [this](const std::string& agent) {
                askAgent = agent;
                refreshAsk();
            },
        .chosen = modelName,
        .onModel =
            [this](const std::string& model) {
                modelName = model;
                if (onModel)
                    onModel(model);
                refreshAsk();
            },
        .onSend =
            [this](const std::string& message) {
                if (onAsk)
                    onAsk(askAgent, message);
                closeAsk();
            },
        .onClose = [this] { closeAsk(); },
        .onListShown =
            [this](bool open) {
                if (m_ask)
                    m_ask->window()->setMask(petAskMask(open));
            },
        // The window system moves the panel from here on, as it moves a window by its title bar.
        .onDragBackground =
            [this] {
                if (m_ask)
                    m_ask->window()->startSystemMove();
            },
    };
}

void TarvikOrbPetWindow::refreshAsk()
{
    if (m_ask)
        m_askRevision.mutate([](int& revision) { ++revision; });
}

void TarvikOrbPetWindow::closeAsk()
{
    if (m_ask)
        petReleaseLater(std::move(m_ask));
}

#pragma once

#include "TarvikUI/DesignSystem/OrbState.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Observation.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarvikPetMotion;
class TarvikPetHostingView;

namespace tarvik::views {
class View;
class WindowHost;
} // namespace tarvik::views

// The desktop's screens as the companion places itself on them: each screen's visible frame
// (without the desktop's panels), in the window system's order, and that of the main screen.
// Desktop coordinates: points, y growing downwards.
struct TarvikPetScreens {
    std::vector<tarvik::views::Rect> visible;
    std::optional<tarvik::views::Rect> main;

    // The screens attached now.
    static TarvikPetScreens current();
};

// The desktop companion: a small figure of Ambrel in a frameless window of its own that floats
// above every other window, and the ask panel a click on it opens beside it. The person drags it
// anywhere; where it stood when it was last switched off is where it comes back.
class TarvikOrbPetWindow final {
public:
    static constexpr tarvik::views::Size companionSize{190, 190};
    static constexpr tarvik::views::Size askSize{460, 132};
    // Below the ask panel its window keeps this much transparent room for the agent and model
    // lists; it takes the mouse there only while one of them is open.
    static constexpr double askListRoom = 360;
    // The user-defaults key of the companion's place: [x, y] of its top-left corner.
    static constexpr const char* originKey = "tarvik.pet.origin";

    // The one companion of the process, made on first use and kept to the end.
    static TarvikOrbPetWindow& shared();

    TarvikOrbPetWindow(const TarvikOrbPetWindow&) = delete;
    TarvikOrbPetWindow& operator=(const TarvikOrbPetWindow&) = delete;

    // The agent the ask panel addresses; only a pick in the panel changes it.
    std::string askAgent = "orb";
    // Called with the agent asked and the question (with the chosen files named at its end).
    std::function<void(const std::string& agent, const std::string& message)> onAsk;
    // The model shown in the ask panel.
    std::string modelName = "Claude Haiku 4.5";
    std::function<void(const std::string& model)> onModel;
    // The agents offered in the ask panel besides Ambrel.
    std::vector<std::string> team;

    // Shows the companion where it was last left, or in the bottom-right corner of the main
    // screen; nothing happens while it is shown.
    void show();
    // Closes the ask panel and the companion, remembering where the companion stands.
    void hide();
    // Changes the pose; one set while hidden shows at the next `show`.
    void set(TarvikOrbState pose);
    // Opens the ask panel beside the companion when it is closed, closes it when it is open.
    void toggleAsk();

    TarvikOrbState state() const { return m_state.get(); }
    // The drag state of the current showing; a new one is made by every `show`.
    const std::shared_ptr<TarvikPetMotion>& motion() const { return m_motion; }
    // The windows while they are open, else null.
    tarvik::views::WindowHost* panel() const { return m_panel.get(); }
    tarvik::views::WindowHost* ask() const { return m_ask.get(); }

    // Keeps a wished origin on the screen whose visible frame is `on`, letting the window hang
    // past each edge by up to a third of its width. Without a screen the origin stays as it is.
    static tarvik::views::Point place(tarvik::views::Point origin, tarvik::views::Size size,
                                      std::optional<tarvik::views::Rect> on);
    // Where a window of `size` shows: the stored place while it meets one of the screens, else 28
    // points in from the right and bottom edges of the main screen.
    static tarvik::views::Point savedOrigin(tarvik::views::Size size, const TarvikPetScreens& screens);
    // Where the ask panel opens for a companion standing at `companion`: 8 points above it, or
    // below it when the top of the screen is too near, centred on it and 12 points inside the sides.
    static tarvik::views::Point askOrigin(tarvik::views::Rect companion, tarvik::views::Rect visible);

private:
    struct HostingRoot;
    struct AskRoot;

    TarvikOrbPetWindow();
    ~TarvikOrbPetWindow();

    void rememberOrigin();
    // Rebuilds the open ask panel's content from the current fields; what is typed stays.
    void refreshAsk();
    void closeAsk();
    tarvik::views::View askView();

    tarvik::views::Tracked<TarvikOrbState> m_state{TarvikOrbState::idle};
    std::shared_ptr<TarvikPetMotion> m_motion;
    std::unique_ptr<tarvik::views::WindowHost> m_panel;
    std::unique_ptr<TarvikPetHostingView> m_hosting;
    std::unique_ptr<tarvik::views::WindowHost> m_ask;
    tarvik::views::Tracked<int> m_askRevision{0};
    bool m_releasesAtQuit = false;
};

#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace tarvik::views {

// One entry of a status item's menu: a titled command, or a separator line.
struct StatusMenuItem {
    std::string title;
    std::function<void()> action;
    // A key that performs the command with the desktop's command modifier (Ctrl) while the menu is
    // open, e.g. "q"; empty for none.
    std::string keyEquivalent = {};
    bool isSeparator = false;

    static StatusMenuItem separator() { return {.title = {}, .action = nullptr, .isSeparator = true}; }
};

// An item in the desktop's tray (a StatusNotifierItem on Linux desktops) for as long as the
// application runs: a face made of an image and/or a title, a tooltip, and a menu of commands.
// It can be changed while shown. Under an application object that is not a QApplication, or on a
// platform that draws off screen (headless tests), it keeps its contents and shows nothing.
class StatusItem {
public:
    StatusItem();
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The picture of the face: a symbol (SystemImage) or a bitmap's view. A template picture only
    // gives coverage: the whole face is drawn in the desktop's text colour, so that it reads on
    // light and dark panels alike. The face is drawn off screen, so drawing it with a symbol name
    // that has no symbol throws std::invalid_argument, as in tests.
    void setImage(std::optional<View> image, bool isTemplate = false);
    // Text shown after the picture.
    void setTitle(std::string title);
    void setToolTip(std::string toolTip);
    void setMenu(std::vector<StatusMenuItem> items);

    void show();
    void hide();
    bool isVisible() const { return m_visible; }

    const std::string& title() const { return m_title; }
    const std::string& toolTip() const { return m_toolTip; }
    const std::vector<StatusMenuItem>& menu() const { return m_menu; }
    bool hasImage() const { return m_image.has_value(); }
    bool isTemplate() const { return m_isTemplate; }

    // The face as the tray shows it, `scale` pixels to the point; a null image when the item has
    // neither picture nor title.
    QImage face(double scale) const;

private:
    class Presence;
    void refresh();

    std::optional<View> m_image;
    bool m_isTemplate = false;
    std::string m_title;
    std::string m_toolTip;
    std::vector<StatusMenuItem> m_menu;
    bool m_visible = false;
    std::unique_ptr<Presence> m_presence;
};

} // namespace tarvik::views

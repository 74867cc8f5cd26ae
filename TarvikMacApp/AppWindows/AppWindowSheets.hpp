#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <optional>
#include <string>

class TarvikAppStore;

// The two sharing sheets of an app window, one set per running app (its store): publishing the
// app on the web under a name, and running it on a phone from a link and its QR code. The work
// they start (publishing through the backend) runs on workers and ends on the main thread.
class TarvikAppWindowSheets {
public:
    explicit TarvikAppWindowSheets(std::shared_ptr<TarvikAppStore> store);
    ~TarvikAppWindowSheets();
    TarvikAppWindowSheets(const TarvikAppWindowSheets&) = delete;
    TarvikAppWindowSheets& operator=(const TarvikAppWindowSheets&) = delete;

    // The window's content with the sheets of its app over it; the window keeps them, and while
    // it does, `of` finds them by the app's store.
    static tarvik::views::View window(tarvik::views::View content, const std::shared_ptr<TarvikAppStore>& store);
    // The sheets of the window that runs the store's app; none when no window does.
    static std::shared_ptr<TarvikAppWindowSheets> of(const std::shared_ptr<TarvikAppStore>& store);

    // Publish (web): the web publish sheet, which publishes the document under the chosen name.
    void presentWebPublish();
    // Run (ios), build on device: publishes the document under a new code and shows the link and
    // its QR code as soon as it is made (or why it was not).
    void presentRunOnDevice();

    tarvik::views::Tracked<bool> showsWebPublish{false};
    tarvik::views::Tracked<bool> showsRunOnDevice{false};
    tarvik::views::Tracked<std::optional<std::string>> runLink;
    tarvik::views::Tracked<std::optional<std::string>> runFailure;

private:
    std::shared_ptr<TarvikAppStore> m_store;
    tarvik::WorkHandoff m_work;
    // Counts the run-on-device sheets asked for, so that a link made for an earlier one is dropped.
    int m_runRequest = 0;
};

// What the app windows' product paths call (the output actions' Publish and Run, the HUD's run,
// the code sheet's "build on device"): present the sheet over the window of the store's app.
void presentWebPublish(const std::shared_ptr<TarvikAppStore>& store);
void presentRunOnDevice(const std::shared_ptr<TarvikAppStore>& store);

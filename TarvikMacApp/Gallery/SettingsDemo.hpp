#pragma once

#include "TarvikUI/PhoneStart/Settings.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <string>

class TarvikMacModel;

namespace tarvik::http {
class Client;
}

// The appearance the gallery windows take for the run, as the settings page's chips set it:
// light or dark for every gallery window, or the desktop's own scheme (what each window opened
// with) for `system`.
struct TarvikGalleryAppearance {
    tarvik::views::Tracked<TarvikAppearance> appearance{TarvikAppearance::system};

    static TarvikGalleryAppearance& shared();
    // `content` in the chosen scheme, following every later choice.
    static tarvik::views::View applied(tarvik::views::View content);
};

// The gallery page of the phone-style settings over the person's real state: the desktop
// settings' name, handle, picture and model, the signed-in address, the wallet's balance and this
// build's version. The rows that belong to other gallery windows open them; the model row opens the
// model sheet, which writes the settings' model. Sign out is the desktop's; deleting the account
// asks the backend with the signed-in token, then signs out. Haptics and who may add the person
// have no home on this desktop and are kept for the run.
struct TarvikSettingsDemo {
    struct Host {
        // Opens the gallery window of a switch ("-demoUsage").
        std::function<void(const std::string&)> openGallery;
        // What the account's deletion is sent through.
        std::shared_ptr<tarvik::http::Client> client;
    };

    static tarvik::views::View make(TarvikMacModel& model, Host host, std::function<void()> close);
};

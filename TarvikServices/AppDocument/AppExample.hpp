#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"

// The built-in example apps. Every call builds a fresh document.
class TarvikAppExample {
public:
    // The builder's worked example: a dog-grooming salon with four screens and two tabs.
    static TarvikAppDocument groomingSalon();
    // The design gallery's sample: a habit list with a screen to add one.
    static TarvikAppDocument habitTracker();
    // A habit tracker with the faults generated apps typically have.
    static TarvikAppDocument habitTrackerWithTheUsualBugs();

private:
    static TarvikScreenDoc home();
    static TarvikScreenDoc services();
    static TarvikScreenDoc booking();
    static TarvikScreenDoc confirm();
};

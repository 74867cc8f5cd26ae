#pragma once

#include "Support/ScopedEnvironment.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"

namespace tarvik::testing {

// A temporary folder that TARVIK_HOME points at while the object lives, so every folder of
// tarvik::folders (application support, logs, defaults, temporary, trash) lies inside it.
class TarvikHome : public TempFolder {
public:
    TarvikHome() : m_variable("TARVIK_HOME", path().string()) {}
    // What the background saver still holds for these folders is written before they go.
    ~TarvikHome() { BackgroundSaver::shared().flush(); }

private:
    ScopedEnvironment m_variable;
};

} // namespace tarvik::testing

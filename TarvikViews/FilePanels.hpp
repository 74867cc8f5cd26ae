#pragma once

#include "TarvikViews/Environment.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::views {

struct SavePanelOptions {
    std::string nameFieldStringValue = {};
    bool canCreateDirectories = true;
    std::vector<std::string> allowedContentTypes = {};
    std::string prompt = "Save";
};
// Lets a view ask the host where to save a file.
struct SavePanelKey {
    // Returns the chosen path, or nothing when the person cancels.
    using Value = std::function<std::optional<std::string>(const SavePanelOptions&)>;
    static Value defaultValue() { return nullptr; }
};

// The desktop's file and folder choosers. Both run modally on the main thread and answer full
// paths; a cancelled panel answers nothing. Window hosts hand them to views through OpenPanelKey
// and SavePanelKey; tests put a fake in `setShared` or in those keys.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelOptions& options) = 0;
    virtual std::optional<std::string> runSavePanel(const SavePanelOptions& options) = 0;

    static FilePanels& shared();
    static void setShared(std::shared_ptr<FilePanels> panels);
};

// The panels as Qt's file dialogs (the desktop's own where the platform provides them); they need
// the application object to be a QApplication.
class QtFilePanels final : public FilePanels {
public:
    std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelOptions& options) override;
    std::optional<std::string> runSavePanel(const SavePanelOptions& options) override;
};

// The environment with the shared panels in OpenPanelKey and SavePanelKey where those are unset.
EnvironmentValues withFilePanels(EnvironmentValues environment);

// The name filters a dialog shows for `contentTypes`, e.g. "Images (*.png *.jpg …)"; empty when
// every file is allowed.
std::vector<std::string> nameFiltersFor(const std::vector<std::string>& contentTypes);

} // namespace tarvik::views

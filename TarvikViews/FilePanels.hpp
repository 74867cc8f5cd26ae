#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::views {

// The choices an open panel offers. `allowedContentTypes` holds MIME types ("image/png") or whole
// families ("image/*"); empty allows every file.
struct OpenPanelOptions {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    std::vector<std::string> allowedContentTypes = {};
    std::string prompt = {}; // the confirm button's title; empty keeps the platform's
    std::string message = {};
};

struct SavePanelOptions {
    std::string nameFieldStringValue = {};
    bool canCreateDirectories = true;
    std::vector<std::string> allowedContentTypes = {};
    std::string prompt = {};
    std::string message = {};
};

// The desktop's file and folder choosers. Both run modally on the main thread and answer full
// paths; a cancelled panel answers nothing. Views reach them through `shared()`; tests put a fake
// there with `setShared`.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual std::vector<std::string> runOpenPanel(const OpenPanelOptions& options) = 0;
    virtual std::optional<std::string> runSavePanel(const SavePanelOptions& options) = 0;

    static FilePanels& shared();
    static void setShared(std::shared_ptr<FilePanels> panels);
};

// The panels as Qt's file dialogs (the desktop's own where the platform provides them).
class QtFilePanels final : public FilePanels {
public:
    std::vector<std::string> runOpenPanel(const OpenPanelOptions& options) override;
    std::optional<std::string> runSavePanel(const SavePanelOptions& options) override;
};

// The name filters a dialog shows for `contentTypes`, e.g. "Images (*.png *.jpg …)"; empty when
// every file is allowed.
std::vector<std::string> nameFiltersFor(const std::vector<std::string>& contentTypes);

} // namespace tarvik::views

#pragma once

#include <filesystem>
#include <memory>

namespace tarvik::views {

// Shows files in the desktop's file manager. Views reach it through `shared()`; tests put a fake
// there with `setShared`.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows `file` selected in its folder (org.freedesktop.FileManager1.ShowItems), else opens the
    // folder that holds it.
    virtual void showItem(const std::filesystem::path& file) = 0;

    static FileManager& shared();
    // Replaces the file manager in use; nullptr restores the desktop's.
    static void setShared(std::shared_ptr<FileManager> manager);
};

} // namespace tarvik::views

#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Builder/AgentActivity.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A node of an app document's outline: a folder, or one part of the document.
struct TarvikFileTreeNode {
    struct Kind {
        // Nothing for a folder.
        std::optional<TarvikDocumentRef> part;

        static Kind folder() { return {std::nullopt}; }
        static Kind file(TarvikDocumentRef part) { return {std::move(part)}; }
        friend bool operator==(const Kind&, const Kind&) = default;
    };

    std::string id;
    std::string name;
    Kind kind;
    std::vector<TarvikFileTreeNode> children;
    std::string systemImage;
    bool highlighted = false;

    const std::optional<TarvikDocumentRef>& ref() const { return kind.part; }

    // One root named after the app: its screens, its collections, its starting state (when it has
    // any) and its checks. The node of `focus` is highlighted.
    static std::vector<TarvikFileTreeNode> tree(const TarvikAppDocument& document,
                                                const std::optional<TarvikDocumentRef>& focus);

    friend bool operator==(const TarvikFileTreeNode&, const TarvikFileTreeNode&) = default;
};

// The document's outline with folders that open and close; a pressed part is reported, never
// selected here: the owner passes the new selection back.
struct TarvikDocumentFileTreeView {
    std::vector<TarvikFileTreeNode> roots;
    std::optional<TarvikDocumentRef> selected;
    std::function<void(const TarvikDocumentRef&)> onSelect;

    TarvikDocumentFileTreeView(const TarvikAppDocument& document, const std::optional<TarvikDocumentRef>& focus,
                               const std::optional<TarvikDocumentRef>& selected,
                               std::function<void(const TarvikDocumentRef&)> onSelect);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// What the builder made for one app: the stack and file count, the project's files, the
// document's outline, and the download and build-on-device actions, which it only reports.
struct TarvikCodeSheet {
    TarvikAppDocument document;
    TarvikPlatform platform = TarvikPlatform::ios;
    std::optional<TarvikDocumentRef> focus;
    std::function<void()> onClose;
    std::function<void(const TarvikDocumentRef&)> onSelect;
    std::function<void()> onDownload;
    std::function<void()> onBuildOnDevice;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

#pragma once

#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A running app as the person sees it: the document's screens in one navigation stack, or a tab
// bar with one stack per tab, drawn with the document's theme; it fades in whenever the store asks
// for a fresh appearance, and pulls shared collections once each time it comes on screen.
class TarvikAppRuntimeView {
public:
    explicit TarvikAppRuntimeView(std::shared_ptr<TarvikAppStore> store) : m_store(std::move(store)) {}
    // The same, with a navigation path its owner keeps (to open a screen from outside).
    TarvikAppRuntimeView(std::shared_ptr<TarvikAppStore> store, tarvik::views::Binding<std::vector<std::string>> path)
        : m_store(std::move(store)), m_path(std::move(path))
    {}
    // The same over a store of its own, made from the document when the view first appears.
    TarvikAppRuntimeView(TarvikAppDocument document, std::optional<std::string> persistenceKey)
        : m_document(std::move(document)), m_persistenceKey(std::move(persistenceKey))
    {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    std::shared_ptr<TarvikAppStore> m_store;
    std::optional<tarvik::views::Binding<std::vector<std::string>>> m_path;
    std::optional<TarvikAppDocument> m_document;
    std::optional<std::string> m_persistenceKey;
};

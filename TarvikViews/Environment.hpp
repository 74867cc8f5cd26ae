#pragma once

#include "TarvikViews/Font.hpp"
#include "TarvikViews/ShapeStyle.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::views {

// The values a view inherits from its ancestors, by typed key. A key is a type with
// `using Value = …;` and `static Value defaultValue()`.
class EnvironmentValues {
    struct Entry;

public:
    template <class K>
    typename K::Value get() const
    {
        for (const Entry* entry = m_head.get(); entry; entry = entry->parent.get()) {
            if (entry->key == keyId<K>())
                return *static_cast<const typename K::Value*>(entry->value.get());
        }
        return K::defaultValue();
    }

    template <class K>
    EnvironmentValues with(typename K::Value value) const
    {
        EnvironmentValues out;
        out.m_head = std::make_shared<Entry>(
            Entry{keyId<K>(), std::make_shared<const typename K::Value>(std::move(value)), m_head});
        return out;
    }

    bool sameStorage(const EnvironmentValues& other) const { return m_head == other.m_head; }

    // Names an environment's storage without keeping it alive. A cache inside a view value tells by
    // it whether it is asked in the environment it was filled in; holding the environment itself
    // would make the view own what the environment holds, which may own the view in turn.
    class Mark {
    public:
        bool marks(const EnvironmentValues& env) const
        {
            return !m_head.owner_before(env.m_head) && !env.m_head.owner_before(m_head);
        }

    private:
        friend class EnvironmentValues;
        std::weak_ptr<const Entry> m_head;
    };
    Mark mark() const
    {
        Mark made;
        made.m_head = m_head;
        return made;
    }

private:
    template <class K>
    static const void* keyId()
    {
        static const char id = 0;
        return &id;
    }
    struct Entry {
        const void* key;
        std::shared_ptr<const void> value;
        std::shared_ptr<const Entry> parent;
    };
    std::shared_ptr<const Entry> m_head;
};

enum class ColorScheme { light, dark };
enum class TextAlignment { leading, center, trailing };
enum class TruncationMode { tail, middle, head };

struct ColorSchemeKey {
    using Value = ColorScheme;
    static Value defaultValue() { return ColorScheme::light; }
};
struct ReduceMotionKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};
struct ReduceTransparencyKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};
struct DisplayScaleKey {
    using Value = double;
    static Value defaultValue() { return 1; }
};
struct LocaleKey {
    using Value = std::string;
    static Value defaultValue() { return "en_US"; }
};
struct IsEnabledKey {
    using Value = bool;
    static Value defaultValue() { return true; }
};
struct FontKey {
    using Value = Font;
    static Value defaultValue() { return Font::body(); }
};
struct ForegroundStyleKey {
    using Value = std::optional<ShapeStyle>;
    static Value defaultValue() { return std::nullopt; }
};
struct LineLimitKey {
    // Minimum and maximum line count; a text field grows between them.
    struct Value {
        std::optional<int> min = std::nullopt;
        std::optional<int> max = std::nullopt;
    };
    static Value defaultValue() { return {}; }
};
struct TruncationModeKey {
    using Value = TruncationMode;
    static Value defaultValue() { return TruncationMode::tail; }
};
// Extra space between the lines of a text, in points.
struct LineSpacingKey {
    using Value = double;
    static Value defaultValue() { return 0; }
};
struct MultilineTextAlignmentKey {
    using Value = TextAlignment;
    static Value defaultValue() { return TextAlignment::leading; }
};
// Whether a person may select static text with the pointer and copy it.
enum class TextSelectability { disabled, enabled };
struct TextSelectionKey {
    using Value = TextSelectability;
    static Value defaultValue() { return TextSelectability::disabled; }
};
struct TrackingKey {
    using Value = double;
    static Value defaultValue() { return 0; }
};

// Lets a view ask the host to choose files or folders.
struct OpenPanelOptions {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    std::string prompt = "Open";
    // MIME types ("image/png") or whole families ("image/*"); empty allows every file.
    std::vector<std::string> allowedContentTypes = {};
    // A line telling the person what the choice is for; empty shows none.
    std::string message = {};
    // The folder the panel starts in; none lets the desktop pick.
    std::optional<std::string> directory = std::nullopt;
};
struct OpenPanelKey {
    // Returns the chosen paths, or nothing when the person cancels.
    using Value = std::function<std::optional<std::vector<std::string>>(const OpenPanelOptions&)>;
    static Value defaultValue() { return nullptr; }
};

} // namespace tarvik::views

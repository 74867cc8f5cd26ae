#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik::json {

// Where a value sits in a document ("agents[2].grant.read"), kept as a chain of stack frames so
// that decoding a large document costs no allocation per key. A child refers to its parent and to
// the key text, so it must not outlive either: pass children straight into the call that needs
// them, as in `decode<T>(item, path.child(i))`.
class Path {
public:
    using Element = std::variant<std::string, std::size_t>;

    Path() = default;

    Path child(std::string_view key) const { return Path(this, key, 0, Kind::key); }
    Path child(std::size_t index) const { return Path(this, {}, index, Kind::index); }

    bool isRoot() const { return m_kind == Kind::root; }
    std::vector<Element> elements() const;
    // Keys joined by ".", indices as "[n]"; empty at the top of the document.
    std::string string() const;

private:
    enum class Kind { root, key, index };

    Path(const Path* parent, std::string_view key, std::size_t index, Kind kind)
        : m_parent(parent), m_key(key), m_index(index), m_kind(kind)
    {}

    const Path* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = 0;
    Kind m_kind = Kind::root;
};

// Renders elements as Path::string() does; for errors that keep the elements after the frames are gone.
std::string pathString(const std::vector<Path::Element>& elements);

} // namespace tarvik::json

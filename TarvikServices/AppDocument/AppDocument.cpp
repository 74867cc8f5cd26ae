#include "TarvikServices/AppDocument/AppDocument.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"
#include "TarvikServices/AppDocument/DocumentRepair.hpp"

#include <algorithm>
#include <cmath>

TarvikScreenDoc::TarvikScreenDoc(std::string id, std::string title, TarvikElement root,
                                 std::optional<std::string> tabIcon, std::optional<bool> largeTitle)
    : id(std::move(id)),
      title(std::move(title)),
      root(std::move(root)),
      tabIcon(std::move(tabIcon)),
      largeTitle(largeTitle ? largeTitle : std::optional<bool>(!opensWithHero(this->root)))
{}

bool TarvikScreenDoc::opensWithHero(const TarvikElement& element)
{
    // Only first children are followed, and reading bounds a tree's depth, so this stays shallow.
    const TarvikElement* current = &element;
    while (true) {
        if (std::holds_alternative<TarvikElement::Hero>(current->kind()))
            return true;
        const auto* column = std::get_if<TarvikElement::Column>(&current->kind());
        const auto* card = std::get_if<TarvikElement::Card>(&current->kind());
        const auto* children = column ? &column->children : card ? &card->children : nullptr;
        if (!children || children->empty())
            return false;
        current = &children->front();
    }
}

void TarvikScreenDoc::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addText(id);
    hasher.addText(title);
    root.hashInto(hasher);
    hasher.addOptional(tabIcon, [&](const std::string& icon) { hasher.addText(icon); });
    hasher.addOptional(largeTitle, [&](bool flag) { hasher.addFlag(flag); });
}

namespace {

void hashRow(TarvikDocumentHasher& hasher, const TarvikRow& row)
{
    hasher.addIndex(row.size());
    for (const auto& [field, value] : row) {
        hasher.addText(field);
        value.hashInto(hasher);
    }
}

void walkElement(const TarvikScreenDoc& screen, const TarvikElement& element,
                 const std::function<void(const TarvikScreenDoc&, const TarvikElement&)>& visitor)
{
    visitor(screen, element);
    if (const auto* children = element.children()) {
        for (const auto& child : *children)
            walkElement(screen, child, visitor);
    } else if (const auto* list = std::get_if<TarvikElement::List>(&element.kind())) {
        walkElement(screen, list->row, visitor);
    }
}

} // namespace

void TarvikCollectionDoc::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addText(name);
    hasher.addIndex(fields.size());
    for (const auto& [field, kind] : fields) {
        hasher.addText(field);
        hasher.addText(kind);
    }
    hasher.addOptional(records, [&](const std::vector<TarvikRow>& rows) {
        hasher.addIndex(rows.size());
        for (const auto& row : rows)
            hashRow(hasher, row);
    });
    hasher.addFlag(shared);
    hasher.addOptional(shareID, [&](const std::string& id) { hasher.addText(id); });
}

void TarvikPedigree::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addOptional(parentShareCode, [&](const std::string& text) { hasher.addText(text); });
    hasher.addOptional(parentName, [&](const std::string& text) { hasher.addText(text); });
}

TarvikAppDocumentEncodingError::TarvikAppDocumentEncodingError(std::string path)
    : path(std::move(path)), m_what("The number at \"" + this->path + "\" is not finite and cannot be written as JSON.")
{}

std::vector<TarvikScreenDoc> TarvikAppDocument::tabScreens() const
{
    std::vector<TarvikScreenDoc> tabs;
    for (const auto& candidate : screens)
        if (candidate.tabIcon && !candidate.tabIcon->empty())
            tabs.push_back(candidate);
    if (tabs.size() < 2)
        tabs.clear();
    return tabs;
}

const TarvikScreenDoc* TarvikAppDocument::firstScreen() const
{
    return screens.empty() ? nullptr : &screens.front();
}

const TarvikScreenDoc* TarvikAppDocument::screen(std::string_view id) const
{
    for (const auto& candidate : screens)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

void TarvikAppDocument::walk(const std::function<void(const TarvikScreenDoc&, const TarvikElement&)>& visitor) const
{
    for (const auto& each : screens)
        walkElement(each, each.root, visitor);
}

TarvikTheme TarvikAppDocument::effectiveTheme() const
{
    return theme ? *theme : TarvikTheme::fromLegacyAccent(accent);
}

void TarvikAppDocument::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addText(name);
    hasher.addText(accent);
    hasher.addIndex(screens.size());
    for (const auto& each : screens)
        each.hashInto(hasher);
    hasher.addIndex(collections.size());
    for (const auto& collection : collections)
        collection.hashInto(hasher);
    hashRow(hasher, initialState);
    hasher.addOptional(pedigree, [&](const TarvikPedigree& value) { value.hashInto(hasher); });
    hasher.addOptional(theme, [&](const TarvikTheme& value) { value.hashInto(hasher); });
    hasher.addOptional(tagline, [&](const std::string& text) { hasher.addText(text); });
    hasher.addOptional(sources, [&](const std::vector<TarvikSourceFile>& files) {
        hasher.addIndex(files.size());
        for (const auto& file : files) {
            hasher.addText(file.path);
            hasher.addText(file.contents);
        }
    });
    hasher.addOptional(platform, [&](const std::string& text) { hasher.addText(text); });
    hasher.addOptional(icon, [&](const std::string& text) { hasher.addText(text); });
}

std::size_t std::hash<TarvikAppDocument>::operator()(const TarvikAppDocument& document) const
{
    TarvikDocumentHasher hasher;
    document.hashInto(hasher);
    return hasher.finish();
}

namespace {

using tarvik::json::Value;

// Writes the writer's tree as dumpPretty writes it, but with every object's members in byte order
// of their names, refusing numbers JSON cannot hold. It writes straight from the writer's tree:
// making a sorted copy first cost more than writing. Scalars go through the JSON layer's own
// serializer, so strings and numbers come out byte for byte as it writes them. Reading bounds the
// tree's depth, so the recursion stays shallow.
class SortedPrettyWriter {
public:
    explicit SortedPrettyWriter(std::string& out)
        : m_out(out),
          m_scalars(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                    nlohmann::json::error_handler_t::replace)
    {}

    void write(const Value& value, const tarvik::json::Path& path, std::size_t indent)
    {
        switch (value.type()) {
        case Value::value_t::object: writeObject(value, path, indent); return;
        case Value::value_t::array: writeArray(value, path, indent); return;
        case Value::value_t::number_float:
            if (!std::isfinite(value.get<double>()))
                throw TarvikAppDocumentEncodingError(path.string());
            [[fallthrough]];
        default: m_scalars.dump(value, true, false, 2, static_cast<unsigned>(indent)); return;
        }
    }

private:
    using Member = Value::object_t::value_type;

    void writeObject(const Value& value, const tarvik::json::Path& path, std::size_t indent)
    {
        const auto& members = value.get_ref<const Value::object_t&>();
        if (members.empty()) {
            m_out += "{}";
            return;
        }
        // This object's members sit at the end of one list shared by every level, so that sorting
        // them allocates nothing once the list has grown.
        const std::size_t first = m_order.size();
        for (const Member& member : members)
            m_order.push_back(&member);
        std::sort(m_order.begin() + static_cast<std::ptrdiff_t>(first), m_order.end(),
                  [](const Member* left, const Member* right) { return left->first < right->first; });
        const std::size_t last = m_order.size();
        m_out += "{\n";
        for (std::size_t at = first; at < last; ++at) {
            const Member& member = *m_order[at];
            m_out.append(indent + 2, ' ');
            writeKey(member.first);
            m_out += ": ";
            write(member.second, path.child(member.first), indent + 2);
            m_out += at + 1 < last ? ",\n" : "\n";
        }
        m_order.resize(first);
        m_out.append(indent, ' ');
        m_out += '}';
    }

    void writeArray(const Value& value, const tarvik::json::Path& path, std::size_t indent)
    {
        if (value.empty()) {
            m_out += "[]";
            return;
        }
        m_out += "[\n";
        for (std::size_t index = 0; index < value.size(); ++index) {
            m_out.append(indent + 2, ' ');
            write(value[index], path.child(index), indent + 2);
            m_out += index + 1 < value.size() ? ",\n" : "\n";
        }
        m_out.append(indent, ' ');
        m_out += ']';
    }

    void writeKey(const std::string& key)
    {
        // Printable ASCII other than a quote or a backslash is written as it is; anything else is
        // escaped as the serializer escapes a string.
        const bool plain = std::all_of(key.begin(), key.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
        if (!plain) {
            m_scalars.dump(Value(key), false, false, 0);
            return;
        }
        m_out += '"';
        m_out += key;
        m_out += '"';
    }

    std::string& m_out;
    nlohmann::detail::serializer<Value> m_scalars;
    std::vector<const Member*> m_order;
};

} // namespace

std::string TarvikAppDocument::encoded() const
{
    std::string text;
    SortedPrettyWriter(text).write(tarvik::json::encode(*this), {}, 0);
    return text;
}

TarvikAppDocument TarvikAppDocument::decoded(std::string_view json)
{
    return TarvikDocumentRepair::decode(json);
}

namespace tarvik::json {

Value Coding<TarvikScreenDoc>::encode(const TarvikScreenDoc& screen)
{
    return ObjectWriter()
        .set("id", screen.id)
        .set("title", screen.title)
        .set("root", screen.root)
        .set("tabIcon", screen.tabIcon)
        .set("largeTitle", screen.largeTitle)
        .take();
}

TarvikScreenDoc Coding<TarvikScreenDoc>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    auto root = o.required<TarvikElement>("root");
    auto id = o.optional<std::string>("id").value_or(Uuid::random().string());
    auto title = o.optional<std::string>("title").value_or("");
    auto tabIcon = o.optional<std::string>("tabIcon");
    return TarvikScreenDoc(std::move(id), std::move(title), std::move(root), std::move(tabIcon),
                           o.optional<bool>("largeTitle"));
}

Value Coding<TarvikCollectionDoc>::encode(const TarvikCollectionDoc& collection)
{
    return ObjectWriter()
        .set("name", collection.name)
        .set("fields", collection.fields)
        .set("records", collection.records)
        .set("shared", collection.shared)
        .set("shareID", collection.shareID)
        .take();
}

TarvikCollectionDoc Coding<TarvikCollectionDoc>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    TarvikCollectionDoc collection{.name = o.required<std::string>("name"), .shared = false};
    collection.fields = o.optional<std::map<std::string, std::string>>("fields").value_or(
        std::map<std::string, std::string>{});
    collection.records = o.optional<std::vector<TarvikRow>>("records");
    collection.shared = o.optional<bool>("shared").value_or(false);
    collection.shareID = o.optional<std::string>("shareID");
    return collection;
}

Value Coding<TarvikPedigree>::encode(const TarvikPedigree& pedigree)
{
    return ObjectWriter()
        .set("parentShareCode", pedigree.parentShareCode)
        .set("parentName", pedigree.parentName)
        .take();
}

TarvikPedigree Coding<TarvikPedigree>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    auto parentShareCode = o.optional<std::string>("parentShareCode");
    return TarvikPedigree{std::move(parentShareCode), o.optional<std::string>("parentName")};
}

Value Coding<TarvikAppDocument>::encode(const TarvikAppDocument& document)
{
    return ObjectWriter()
        .set("name", document.name)
        .set("accent", document.accent)
        .set("screens", document.screens)
        .set("collections", document.collections)
        .set("initialState", document.initialState)
        .set("pedigree", document.pedigree)
        .set("theme", document.theme)
        .set("tagline", document.tagline)
        .set("sources", document.sources)
        .set("platform", document.platform)
        .set("icon", document.icon)
        .take();
}

TarvikAppDocument Coding<TarvikAppDocument>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    TarvikAppDocument document;
    document.name = o.optional<std::string>("name").value_or("");
    document.accent = o.optional<std::string>("accent").value_or("blue");
    document.screens = o.optional<std::vector<TarvikScreenDoc>>("screens").value_or(std::vector<TarvikScreenDoc>{});
    document.collections =
        o.optional<std::vector<TarvikCollectionDoc>>("collections").value_or(std::vector<TarvikCollectionDoc>{});
    document.initialState =
        o.optional<std::map<std::string, TarvikValue>>("initialState").value_or(std::map<std::string, TarvikValue>{});
    document.pedigree = o.optional<TarvikPedigree>("pedigree");
    document.theme = o.optional<TarvikTheme>("theme");
    document.tagline = o.optional<std::string>("tagline");
    document.sources = o.optional<std::vector<TarvikSourceFile>>("sources");
    document.platform = o.optional<std::string>("platform");
    document.icon = o.optional<std::string>("icon");
    return document;
}

} // namespace tarvik::json

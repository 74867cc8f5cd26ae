/*
 * Implements the app document types: lookups over screens, a content hash, and conversion to and
 * from JSON. Hashing runs top down, with the document passing one shared hasher to its screens,
 * collections, pedigree and theme in a fixed order. For writing, encoded() drives a SortedWriter
 * that reaches the Coding write functions, while the encode functions build a Value tree, and both
 * take their member names from the same templates. JSON text is read through decoded(), which
 * hands it to the repairing reader; the Coding decode functions turn parsed values into structs
 * and fill in defaults.
 */
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/SortedJsonWriter.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"
#include "TarvikServices/AppDocument/DocumentRepair.hpp"

// The default for largeTitle looks at this->root because the parameter has already been moved
// from. That relies on root being declared before largeTitle, as members initialise in declaration
// order. The test asks whether the optional holds a value, so an explicit false is kept.
TarvikScreenDoc::TarvikScreenDoc(std::string id, std::string title, TarvikElement root,
                                 std::optional<std::string> tabIcon, std::optional<bool> largeTitle)
    : id(std::move(id)),
      title(std::move(title)),
      root(std::move(root)),
      tabIcon(std::move(tabIcon)),
      largeTitle(largeTitle ? largeTitle : std::optional<bool>(!opensWithHero(this->root)))
{}

// Follows the first child down through columns and cards until it meets a hero or some other
// element. A column holding a card that starts with a hero gives true; a column holding a text and
// then a hero gives false, and so does a row that starts with a hero.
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
        // The pointer is null for anything but a column or card. The empty check has to come
        // before front(), which is undefined on an empty vector.
        if (!children || children->empty())
            return false;
        current = &children->front();
    }
}

// Feeds in every member that the defaulted == compares, so equal screens give the hasher equal
// input. A member left out would keep the hash valid, but screens differing only there would
// collide.
void TarvikScreenDoc::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addText(id);
    hasher.addText(title);
    root.hashInto(hasher);
    hasher.addOptional(tabIcon, [&](const std::string& icon) { hasher.addText(icon); });
    hasher.addOptional(largeTitle, [&](bool flag) { hasher.addFlag(flag); });
}

namespace {

// The row's size goes in first to mark where it ends: without it, the rows {a},{b} and the single
// row {a,b} would feed the same fields in the same order. The map iterates in key order, so
// insertion order has no effect.
void hashRow(TarvikDocumentHasher& hasher, const TarvikRecordRow& row)
{
    hasher.addIndex(row.size());
    for (const auto& [field, value] : row) {
        hasher.addText(field);
        value.hashInto(hasher);
    }
}

// Depth first, with one visitor passed by reference through the whole recursion. A list's row is
// looked at only when children() gives null, which is how the row template gets its visit.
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
    // Absent records and an empty list compare unequal, so the list goes through addOptional
    // instead of being hashed as zero rows.
    hasher.addOptional(records, [&](const std::vector<TarvikRecordRow>& rows) {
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

// The message reads this->path because the parameter of the same name has been moved from, and
// path is declared before m_what so it is ready by then. Storing the text keeps the pointer from
// what() valid as long as the exception lives.
TarvikAppDocumentEncodingError::TarvikAppDocumentEncodingError(std::string path)
    : path(std::move(path)), m_what("The number at \"" + this->path + "\" is not finite and cannot be written as JSON.")
{}

// Returns copies in document order. In the grooming salon example home and services carry icons
// while booking and confirm do not, so two come back; with only one icon the result would be
// empty.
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

// Null when there are no screens. The pointer leads into the document's own vector, so it must not
// outlive the document or a change to screens.
const TarvikScreenDoc* TarvikAppDocument::firstScreen() const
{
    return screens.empty() ? nullptr : &screens.front();
}

// A linear search in which the first of any duplicate ids wins, and null means no match. The
// pointer has the same lifetime as the one from firstScreen().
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

// A theme that is present wins outright, and accent is consulted only when there is none.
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
    // initialState has the same map type as a record row, so the row hash serves for it too.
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

// Each call starts a fresh hasher and goes through the whole document, source file contents
// included, so the cost grows with the document.
std::size_t std::hash<TarvikAppDocument>::operator()(const TarvikAppDocument& document) const
{
    TarvikDocumentHasher hasher;
    document.hashInto(hasher);
    return hasher.finish();
}

// The writer's own error is turned into the document's error type with the same path. On a throw
// the partly written text is dropped with the local string, so callers never receive half a
// document.
std::string TarvikAppDocument::encoded() const
{
    std::string text;
    try {
        tarvik::json::SortedWriter(text).value(*this);
    } catch (const tarvik::json::NonFiniteNumberError& error) {
        throw TarvikAppDocumentEncodingError(error.path);
    }
    return text;
}

TarvikAppDocument TarvikAppDocument::decoded(std::string_view json)
{
    return TarvikDocumentRepair::decode(json);
}

namespace tarvik::json {

namespace {

// Each record's members are named once, for the tree and for the sorted writer alike.
template <class Members>
void screenMembers(const TarvikScreenDoc& screen, Members& o)
{
    // Members is an ObjectWriter when called from encode and the result of SortedWriter::members()
    // when called from write, so both need a set that can be chained. The names must match the
    // ones decode asks for.
    o.set("id", screen.id)
        .set("title", screen.title)
        .set("root", screen.root)
        .set("tabIcon", screen.tabIcon)
        .set("largeTitle", screen.largeTitle);
}

template <class Members>
void collectionMembers(const TarvikCollectionDoc& collection, Members& o)
{
    o.set("name", collection.name)
        .set("fields", collection.fields)
        .set("records", collection.records)
        .set("shared", collection.shared)
        .set("shareID", collection.shareID);
}

template <class Members>
void pedigreeMembers(const TarvikPedigree& pedigree, Members& o)
{
    o.set("parentShareCode", pedigree.parentShareCode).set("parentName", pedigree.parentName);
}

// A new document member needs a line here, one in decode and one in hashInto; the defaulted ==
// picks it up by itself.
template <class Members>
void documentMembers(const TarvikAppDocument& document, Members& o)
{
    o.set("name", document.name)
        .set("accent", document.accent)
        .set("screens", document.screens)
        .set("collections", document.collections)
        .set("initialState", document.initialState)
        .set("pedigree", document.pedigree)
        .set("theme", document.theme)
        .set("tagline", document.tagline)
        .set("sources", document.sources)
        .set("platform", document.platform)
        .set("icon", document.icon);
}

} // namespace

Value Coding<TarvikScreenDoc>::encode(const TarvikScreenDoc& screen)
{
    ObjectWriter o;
    screenMembers(screen, o);
    return o.take();
}

// The members are set in declaration order but come out sorted by name, so write() on the object
// has to follow the last set.
void Coding<TarvikScreenDoc>::write(SortedWriter& writer, const TarvikScreenDoc& screen)
{
    auto o = writer.members();
    screenMembers(screen, o);
    o.write();
}

// Only root is required. A missing id becomes a random UUID, so decoding the same text twice gives
// screens that compare unequal. An absent largeTitle is passed on empty, and the constructor then
// derives it from the root.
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
    ObjectWriter o;
    collectionMembers(collection, o);
    return o.take();
}

void Coding<TarvikCollectionDoc>::write(SortedWriter& writer, const TarvikCollectionDoc& collection)
{
    auto o = writer.members();
    collectionMembers(collection, o);
    o.write();
}

// Only the name is required. Missing fields become an empty map and missing shared becomes false,
// but missing records stay absent, which keeps them distinct from an empty list.
TarvikCollectionDoc Coding<TarvikCollectionDoc>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    TarvikCollectionDoc collection{.name = o.required<std::string>("name"), .shared = false};
    collection.fields = o.optional<std::map<std::string, std::string>>("fields").value_or(
        std::map<std::string, std::string>{});
    collection.records = o.optional<std::vector<TarvikRecordRow>>("records");
    collection.shared = o.optional<bool>("shared").value_or(false);
    collection.shareID = o.optional<std::string>("shareID");
    return collection;
}

Value Coding<TarvikPedigree>::encode(const TarvikPedigree& pedigree)
{
    ObjectWriter o;
    pedigreeMembers(pedigree, o);
    return o.take();
}

void Coding<TarvikPedigree>::write(SortedWriter& writer, const TarvikPedigree& pedigree)
{
    auto o = writer.members();
    pedigreeMembers(pedigree, o);
    o.write();
}

// An empty object still yields a pedigree with neither member set, which is not equal to a
// document having no pedigree.
TarvikPedigree Coding<TarvikPedigree>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    auto parentShareCode = o.optional<std::string>("parentShareCode");
    return TarvikPedigree{std::move(parentShareCode), o.optional<std::string>("parentName")};
}

Value Coding<TarvikAppDocument>::encode(const TarvikAppDocument& document)
{
    ObjectWriter o;
    documentMembers(document, o);
    return o.take();
}

void Coding<TarvikAppDocument>::write(SortedWriter& writer, const TarvikAppDocument& document)
{
    auto o = writer.members();
    documentMembers(document, o);
    o.write();
}

// No member is required here, so an empty object reads as a document with an empty name, no
// screens and the accent "blue". A default-constructed document has an empty accent instead, so
// the two are not equal.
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

/*
 * Hashes and codes a source, the description of where a piece of shown text comes from, which is
 * one of five kinds. Both hashing and encoding visit the payload in the box; encode and write
 * share one naming of the members, and decode finds the kind by its name's position and builds it
 * through the factory functions. The name table has to follow the order of TarvikSource::Kind.
 */
#include "TarvikServices/AppDocument/Source.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/SortedJsonWriter.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"

void TarvikSource::hashInto(TarvikDocumentHasher& hasher) const
{
    // Goes first because four kinds hold one text: a literal "name" and a field "name" would
    // otherwise feed the same thing.
    hasher.addIndex(m_box->index());
    std::visit(tarvik::Overloaded{
                   [&](const Literal& c) { hasher.addText(c.text); },
                   [&](const Field& c) { hasher.addText(c.name); },
                   [&](const State& c) { hasher.addText(c.key); },
                   [&](const Count& c) { hasher.addText(c.collection); },
                   [&](const CountWhere& c) {
                       // Collection before field; exchanging the two texts gives a different
                       // input.
                       hasher.addText(c.collection);
                       hasher.addText(c.field);
                   },
               },
               *m_box);
}

std::size_t std::hash<TarvikSource>::operator()(const TarvikSource& source) const
{
    TarvikDocumentHasher hasher;
    source.hashInto(hasher);
    return hasher.finish();
}

namespace tarvik::json {

namespace {

// Looked up by variant index when encoding and matched by name when decoding, so an entry's
// position must equal both the variant's index and the case number in decode.
constexpr std::array<std::string_view, 5> sourceKindNames{"literal", "field", "state", "count", "countWhere"};

// Names the members of a source kind's payload, for the tree and for the sorted writer alike.
template <class Members>
void sourceMembers(const TarvikSource::Kind& kind, Members& o)
{
    std::visit(Overloaded{
                   [&](const TarvikSource::Literal& c) { o.set("_0", c.text); },
                   [&](const TarvikSource::Field& c) { o.set("_0", c.name); },
                   [&](const TarvikSource::State& c) { o.set("_0", c.key); },
                   [&](const TarvikSource::Count& c) { o.set("_0", c.collection); },
                   [&](const TarvikSource::CountWhere& c) { o.set("collection", c.collection).set("field", c.field); },
               },
               kind);
}

} // namespace

// A count of "tasks" is coded under "count" with "_0" set to "tasks"; a countWhere has two named
// members instead.
Value Coding<TarvikSource>::encode(const TarvikSource& source)
{
    ObjectWriter payload;
    sourceMembers(source.kind(), payload);
    return encodeCase(sourceKindNames[source.kind().index()], payload.take());
}

void Coding<TarvikSource>::write(SortedWriter& writer, const TarvikSource& source)
{
    writer.singleMember(sourceKindNames[source.kind().index()], [&](SortedWriter& inside) {
        auto payload = inside.members();
        sourceMembers(source.kind(), payload);
        // Needed after sourceMembers, which only sets the members.
        payload.write();
    });
}

TarvikSource Coding<TarvikSource>::decode(const Value& value, const Path& path)
{
    const CaseEntry entry = readCase(value, path, sourceKindNames);
    const Path payloadPath = path.child(sourceKindNames[entry.index]);
    const ObjectReader payload(*entry.payload, payloadPath);
    switch (entry.index) {
    case 0: return TarvikSource::literal(payload.required<std::string>("_0"));
    case 1: return TarvikSource::field(payload.required<std::string>("_0"));
    case 2: return TarvikSource::state(payload.required<std::string>("_0"));
    case 3: return TarvikSource::count(payload.required<std::string>("_0"));
    // Index 4, countWhere. The collection is read into a local first because the order in which
    // function arguments are evaluated is not fixed; this way a missing collection is reported
    // before a missing field.
    default: {
        auto collection = payload.required<std::string>("collection");
        return TarvikSource::countWhere(std::move(collection), payload.required<std::string>("field"));
    }
    }
}

} // namespace tarvik::json

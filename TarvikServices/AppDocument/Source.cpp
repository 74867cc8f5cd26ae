#include "TarvikServices/AppDocument/Source.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"

void TarvikSource::hashInto(TarvikDocumentHasher& hasher) const
{
    hasher.addIndex(m_box->index());
    std::visit(tarvik::Overloaded{
                   [&](const Literal& c) { hasher.addText(c.text); },
                   [&](const Field& c) { hasher.addText(c.name); },
                   [&](const State& c) { hasher.addText(c.key); },
                   [&](const Count& c) { hasher.addText(c.collection); },
                   [&](const CountWhere& c) {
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

Value Coding<TarvikSource>::encode(const TarvikSource& source)
{
    return std::visit(
        Overloaded{
            [](const TarvikSource::Literal& c) {
                return encodeCase(c.caseName, ObjectWriter().set("_0", c.text).take());
            },
            [](const TarvikSource::Field& c) {
                return encodeCase(c.caseName, ObjectWriter().set("_0", c.name).take());
            },
            [](const TarvikSource::State& c) { return encodeCase(c.caseName, ObjectWriter().set("_0", c.key).take()); },
            [](const TarvikSource::Count& c) {
                return encodeCase(c.caseName, ObjectWriter().set("_0", c.collection).take());
            },
            [](const TarvikSource::CountWhere& c) {
                return encodeCase(c.caseName,
                                  ObjectWriter().set("collection", c.collection).set("field", c.field).take());
            },
        },
        source.kind());
}

TarvikSource Coding<TarvikSource>::decode(const Value& value, const Path& path)
{
    static constexpr std::array<std::string_view, 5> caseNames{"literal", "field", "state", "count", "countWhere"};
    const CaseEntry entry = readCase(value, path, caseNames);
    const Path payloadPath = path.child(caseNames[entry.index]);
    const ObjectReader payload(*entry.payload, payloadPath);
    switch (entry.index) {
    case 0: return TarvikSource::literal(payload.required<std::string>("_0"));
    case 1: return TarvikSource::field(payload.required<std::string>("_0"));
    case 2: return TarvikSource::state(payload.required<std::string>("_0"));
    case 3: return TarvikSource::count(payload.required<std::string>("_0"));
    default: {
        auto collection = payload.required<std::string>("collection");
        return TarvikSource::countWhere(std::move(collection), payload.required<std::string>("field"));
    }
    }
}

} // namespace tarvik::json

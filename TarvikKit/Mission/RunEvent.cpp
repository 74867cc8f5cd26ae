/*
 * Gives run events their text, hash and JSON form without a branch per case. Each case type
 * carries its name and a tuple of field descriptors, and the templates here unfold that tuple to
 * print, hash, write or read the fields. TarvikRunEvent wraps a variant of the cases, so text and
 * hash visit the variant and hand the held case to those templates.
 */
#include "TarvikKit/Mission/RunEvent.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

#include <array>

namespace {

// The form is chosen by type at compile time; a type with no branch of its own falls to the last
// one and needs a tarvik::rawName().
template <class T>
std::string eventItemText(const T& value)
{
    if constexpr (std::is_same_v<T, tarvik::Uuid>)
        return value.string();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return std::to_string(value);
    else if constexpr (std::is_same_v<T, std::string>)
        // Quoted and escaped as JSON does, so that a reason with line breaks stays on one line.
        return tarvik::json::dump(tarvik::json::Value(value));
    else if constexpr (std::is_same_v<T, TarvikWorkState>) {
        const std::string name(TarvikWorkState::caseName(value.kind()));
        // A failed state with the reason no disk ends in ("no disk"), a superseded one in its
        // replacement's id in brackets.
        switch (value.kind()) {
        case TarvikWorkState::Kind::blocked:
        case TarvikWorkState::Kind::failed: return name + "(" + eventItemText(value.reason()) + ")";
        case TarvikWorkState::Kind::superseded: return name + "(" + value.replacement().string() + ")";
        default: return name;
        }
    } else if constexpr (std::is_same_v<T, std::optional<tarvik::Uuid>>)
        return value ? value->string() : "absent";
    else
        return std::string(tarvik::rawName(value));
}

template <TarvikRunEvents::Case C>
std::string eventCaseText(const C& event)
{
    std::string text(C::caseName);
    // The >> is read as two signs: the first closes the template arguments, the second means
    // greater than. A case without fields prints its bare name, with no brackets.
    if constexpr (std::tuple_size_v < decltype(C::fields) >> 0) {
        text += "(";
        bool first = true;
        // The comma fold runs left to right, so first holds for the first field alone. A field
        // labelled n holding 3 and an unlabelled one holding 4 give (n: 3, 4).
        std::apply(
            [&](const auto&... field) {
                ((text += (first ? "" : ", ") + (field.isLabelled() ? std::string(field.label) + ": " : std::string()) +
                          eventItemText(event.*field.member),
                  first = false),
                 ...);
            },
            C::fields);
        text += ")";
    }
    return text;
}

template <class T>
void eventFeed(tarvik::HashFeed& hash, const T& value)
{
    if constexpr (std::is_same_v<T, TarvikWorkState>)
        hash.add(value.name()).add(value.replacement());
    else
        hash.add(value);
}

// The null pointer is never read; it serves to deduce the list of cases. The names stand in
// variant order, which caseName() relies on when it looks one up by index.
constexpr auto eventCaseNames = []<class... Cases>(std::variant<Cases...>*) {
    return std::array<std::string_view, sizeof...(Cases)>{Cases::caseName...};
}(static_cast<TarvikRunEvent::Value*>(nullptr));

} // namespace

namespace tarvik::json {

// Every case's payload object, from its field list.
template <TarvikRunEvents::Case C>
struct Coding<C> {
    static Value encode(const C& event)
    {
        ObjectWriter writer;
        // The labels serve as JSON keys, so renaming one changes the stored form.
        std::apply([&](const auto&... field) { (writer.set(field.label, event.*field.member), ...); }, C::fields);
        return writer.take();
    }
    static C decode(const Value& value, const Path& path)
    {
        const ObjectReader object(value, path);
        // Made empty and then filled field by field, so a case must be default constructible.
        C event;
        std::apply(
            [&](const auto&... field) {
                ((event.*field.member = read<std::remove_cvref_t<decltype(event.*field.member)>>(object, field.label)),
                 ...);
            },
            C::fields);
        return event;
    }

private:
    template <class T>
    struct Optional : std::false_type {};
    template <class T>
    struct Optional<std::optional<T>> : std::true_type {
        using Wrapped = T;
    };

    template <class T>
    static T read(const ObjectReader& object, std::string_view label)
    {
        // An optional member is looked up by its wrapped type; a member of another type is
        // required.
        if constexpr (Optional<T>::value)
            return object.optional<typename Optional<T>::Wrapped>(label);
        else
            return object.required<T>(label);
    }
};

} // namespace tarvik::json

std::string_view TarvikRunEvent::caseName() const
{
    return eventCaseNames[m_value.index()];
}

bool TarvikRunEvent::isNotable() const
{
    // These are the exceptions, so a newly added case counts as notable until it is named here.
    return !std::holds_alternative<TarvikRunEvents::ToolCalled>(m_value) &&
           !std::holds_alternative<TarvikRunEvents::EvidenceRecorded>(m_value) &&
           !std::holds_alternative<TarvikRunEvents::CheckpointWritten>(m_value);
}

std::string TarvikRunEvent::text() const
{
    return std::visit([](const auto& event) { return eventCaseText(event); }, m_value);
}

std::size_t std::hash<TarvikRunEvent>::operator()(const TarvikRunEvent& event) const noexcept
{
    tarvik::HashFeed hash;
    // The case index goes in first, so that two cases with equal field values feed the hash
    // differently.
    hash.add(event.index());
    std::visit(
        [&]<class C>(const C& value) {
            std::apply([&](const auto&... field) { (eventFeed(hash, value.*field.member), ...); }, C::fields);
        },
        event.value());
    return hash.value();
}

std::size_t std::hash<TarvikRunRecord>::operator()(const TarvikRunRecord& record) const noexcept
{
    tarvik::HashFeed hash;
    hash.add(record.id).add(record.at.sinceReferenceDate).add(std::hash<TarvikRunEvent>{}(record.event));
    return hash.value();
}

namespace tarvik::json {

Value Coding<TarvikRunEvent>::encode(const TarvikRunEvent& value)
{
    return json::encode(value.value());
}

TarvikRunEvent Coding<TarvikRunEvent>::decode(const Value& value, const Path& path)
{
    // The decoded variant is visited so that the event is built from the case it holds.
    return std::visit([](auto event) { return TarvikRunEvent(std::move(event)); },
                      json::decode<TarvikRunEvent::Value>(value, path));
}

Value Coding<TarvikRunRecord>::encode(const TarvikRunRecord& value)
{
    return ObjectWriter().set("id", value.id).set("at", value.at).set("event", value.event).take();
}

TarvikRunRecord Coding<TarvikRunRecord>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("id"), object.required<Date>("at"), object.required<TarvikRunEvent>("event")};
}

} // namespace tarvik::json

/*
 * Prints records and JSON trees as indented text with object members in name order, appending
 * straight to the caller's string. Nested objects share member lists used as stacks: each object
 * appends its members, sorts and writes only its own tail, then cuts the list back. A path of keys
 * and indexes is pushed and popped around each value, so that a non-finite number can be reported
 * with its place.
 */
#include "TarvikPlatform/SortedJsonWriter.hpp"

#include "TarvikPlatform/JsonPath.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tarvik::json {

// The message reads the member through `this->path`, as the parameter of that name has been moved
// from; this relies on `path` being declared before `m_what`.
NonFiniteNumberError::NonFiniteNumberError(std::string path)
    : path(std::move(path)), m_what("The number at \"" + this->path + "\" is not finite and cannot be written as JSON.")
{}

// The serializer appends to the same string as the direct writes, so the two can be mixed in
// order. Its replace handler substitutes invalid UTF-8, where the strict one would throw.
SortedWriter::SortedWriter(std::string& out)
    : m_out(out),
      m_scalars(nlohmann::detail::output_adapter<char, std::string>(out), ' ', nlohmann::json::error_handler_t::replace)
{}

void SortedWriter::Members::write()
{
    // This object's members run from `m_first` to the end. If an outer object holds entries 0 to
    // 2, a nested one starts at 3 and has cut the list back to 3 when it returns. One object must
    // therefore be written before a sibling is begun.
    auto& members = m_writer.m_members;
    const std::size_t last = members.size();
    if (last == m_first) {
        m_writer.m_out += "{}";
        return;
    }
    std::sort(members.begin() + static_cast<std::ptrdiff_t>(m_first), members.end(),
              [](const Member& left, const Member& right) { return left.key < right.key; });
    m_writer.openObject();
    for (std::size_t at = m_first; at < last; ++at) {
        // Writing a member adds the members of the objects inside it, which may move the list.
        const Member member = members[at];
        if (at > m_first)
            m_writer.nextMember();
        m_writer.key(member.key);
        m_writer.m_path.push_back({member.key, 0, false});
        member.write(m_writer, member.value);
        m_writer.m_path.pop_back();
    }
    m_writer.closeObject();
    members.resize(m_first);
}

void SortedWriter::string(std::string_view text)
{
    // Printable ASCII other than a quote or a backslash is written as it is; anything else is
    // escaped, or replaced when it is not UTF-8, by the JSON layer's own printer.
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (!plain) {
        m_scalars.dump(Value(text), false, false, 0);
        return;
    }
    m_out += '"';
    m_out += text;
    m_out += '"';
}

void SortedWriter::number(double number)
{
    // The JSON library would print infinity or NaN as null, hiding the loss. Text already appended
    // stays in the output when this throws.
    if (!std::isfinite(number))
        throwNonFinite();
    m_scalars.dump(Value(number), false, false, 0);
}

void SortedWriter::tree(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::object: treeObject(value); return;
    case Value::value_t::array: treeArray(value); return;
    // Floats take the route with the finite check; other scalars go directly to the printer.
    case Value::value_t::number_float: number(value.get<double>()); return;
    default: m_scalars.dump(value, false, false, 0); return;
    }
}

void SortedWriter::treeObject(const Value& value)
{
    const auto& members = value.get_ref<const Value::object_t&>();
    if (members.empty()) {
        m_out += "{}";
        return;
    }
    const std::size_t first = m_treeMembers.size();
    for (const auto& member : members)
        m_treeMembers.push_back(&member);
    // Pointers are sorted rather than members, so the tree itself is untouched.
    std::sort(m_treeMembers.begin() + static_cast<std::ptrdiff_t>(first), m_treeMembers.end(),
              [](const auto* left, const auto* right) { return left->first < right->first; });
    const std::size_t last = m_treeMembers.size();
    openObject();
    for (std::size_t at = first; at < last; ++at) {
        // This reference stays valid while nested objects grow the list, because it refers to the
        // tree and not to the list's storage.
        const auto& member = *m_treeMembers[at];
        if (at > first)
            nextMember();
        key(member.first);
        m_path.push_back({member.first, 0, false});
        tree(member.second);
        m_path.pop_back();
    }
    closeObject();
    m_treeMembers.resize(first);
}

void SortedWriter::treeArray(const Value& value)
{
    if (value.empty()) {
        m_out += "[]";
        return;
    }
    // At indent 0 an array holding 1 becomes "[", then "  1" on its own line, then "]".
    m_out += "[\n";
    m_indent += 2;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (index > 0)
            m_out += ",\n";
        m_out.append(m_indent, ' ');
        m_path.push_back({{}, index, true});
        tree(value[index]);
        m_path.pop_back();
    }
    m_indent -= 2;
    m_out += '\n';
    m_out.append(m_indent, ' ');
    m_out += ']';
}

void SortedWriter::openObject()
{
    // Also indents for the first member, so callers use `nextMember` only from the second on, and
    // handle empty objects before coming here.
    m_out += "{\n";
    m_indent += 2;
    m_out.append(m_indent, ' ');
}

void SortedWriter::nextMember()
{
    m_out += ",\n";
    m_out.append(m_indent, ' ');
}

void SortedWriter::closeObject()
{
    m_indent -= 2;
    m_out += '\n';
    m_out.append(m_indent, ' ');
    m_out += '}';
}

void SortedWriter::key(std::string_view name)
{
    string(name);
    m_out += ": ";
}

void SortedWriter::throwNonFinite() const
{
    std::vector<Path::Element> elements;
    elements.reserve(m_path.size());
    // The steps only view their keys, so the names are copied into the elements here. Steps
    // "screens", index 0 and "root" give "screens[0].root".
    for (const Step& step : m_path) {
        if (step.isIndex)
            elements.emplace_back(step.index);
        else
            elements.emplace_back(std::string(step.key));
    }
    throw NonFiniteNumberError(pathString(elements));
}

} // namespace tarvik::json

#pragma once

// Writes JSON text exactly as dumpPretty prints a tree whose objects all have their members sorted
// by name, but straight from the records: a large document is written without first making its
// JSON tree, which costs several times the printing. A coding opts in by declaring beside encode
//
//     static void write(SortedWriter&, const T&);
//
// usually through one function that names the members for both, templated on where they go:
//
//     template <class Members>
//     void noteMembers(const TarvikNote& n, Members& o) { o.set("id", n.id).set("title", n.title); }
//     Value Coding<TarvikNote>::encode(const TarvikNote& n) { ObjectWriter o; noteMembers(n, o); return o.take(); }
//     void Coding<TarvikNote>::write(SortedWriter& w, const TarvikNote& n)
//     {
//         auto o = w.members();
//         noteMembers(n, o);
//         o.write();
//     }
//
// Types whose coding has no write are printed from the tree their encode makes.

#include "TarvikPlatform/Json.hpp"

#include <charconv>
#include <concepts>
#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::json {

// A number JSON cannot hold, infinite or not a number, where the writer met it.
class NonFiniteNumberError : public std::exception {
public:
    explicit NonFiniteNumberError(std::string path);
    const char* what() const noexcept override { return m_what.c_str(); }

    std::string path; // as Path::string() writes it, e.g. "screens[0].root.gap._0"

private:
    std::string m_what;
};

class SortedWriter {
public:
    // The members of one object, given in any order and written sorted by name. Each member's
    // value is written from where it lies when write() is called, so a member must be a named
    // record field that outlives the call, never a temporary.
    class Members {
    public:
        template <class T, std::size_t N>
        Members& set(const char (&key)[N], const T& value)
        {
            m_writer.m_members.push_back({std::string_view(key, N - 1), &value, &SortedWriter::writeErased<T>});
            return *this;
        }
        template <class T, std::size_t N>
        Members& set(const char (&key)[N], const std::optional<T>& value)
        {
            if (value)
                set(key, *value);
            return *this;
        }
        template <class T, std::size_t N>
        Members& set(const char (&key)[N], const T&& value) = delete;

        // Throws NonFiniteNumberError for a number JSON cannot hold.
        void write();

    private:
        friend class SortedWriter;
        explicit Members(SortedWriter& writer) : m_writer(writer), m_first(writer.m_members.size()) {}

        SortedWriter& m_writer;
        std::size_t m_first;
    };

    // Appends to `out`, which must outlive the writer.
    explicit SortedWriter(std::string& out);
    SortedWriter(std::string&& out) = delete;

    // Throws NonFiniteNumberError for a number JSON cannot hold.
    template <class T>
    void value(const T& value)
    {
        if constexpr (requires { Coding<T>::write(*this, value); })
            Coding<T>::write(*this, value);
        else if constexpr (std::same_as<T, std::string>)
            string(value);
        else if constexpr (std::same_as<T, bool>)
            m_out += value ? "true" : "false";
        else if constexpr (std::integral<T>)
            integer(value);
        else if constexpr (std::floating_point<T>)
            number(static_cast<double>(value));
        else if constexpr (NamedEnum<T>)
            string(rawName(value));
        else if constexpr (requires { typename VectorOf<T>::Element; })
            array(value);
        else if constexpr (requires { typename MapOf<T>::Element; })
            map(value);
        else if constexpr (requires { typename OptionalOf<T>::Element; }) {
            if (value)
                this->value(*value);
            else
                m_out += "null";
        } else if constexpr (std::same_as<T, Value>)
            tree(value);
        else
            tree(Coding<T>::encode(value));
    }

    // An object of the one member `name`, whose value `payload(*this)` writes: a payload
    // enumeration's case.
    template <class Payload>
    void singleMember(std::string_view name, Payload&& payload)
    {
        openObject();
        key(name);
        m_path.push_back({name, 0, false});
        payload(*this);
        m_path.pop_back();
        closeObject();
    }

    Members members() { return Members(*this); }

    void string(std::string_view text);
    void number(double number);
    // A JSON tree, its objects' members sorted by name.
    void tree(const Value& value);

private:
    template <class T>
    struct VectorOf;
    template <class T>
    struct VectorOf<std::vector<T>> {
        using Element = T;
    };
    template <class T>
    struct MapOf;
    template <class T>
    struct MapOf<std::map<std::string, T>> {
        using Element = T;
    };
    template <class T>
    struct OptionalOf;
    template <class T>
    struct OptionalOf<std::optional<T>> {
        using Element = T;
    };

    struct Member {
        std::string_view key;
        const void* value;
        void (*write)(SortedWriter&, const void*);
    };
    struct Step {
        std::string_view key;
        std::size_t index;
        bool isIndex;
    };

    template <class T>
    static void writeErased(SortedWriter& writer, const void* value)
    {
        writer.value(*static_cast<const T*>(value));
    }

    template <std::integral T>
    void integer(T value)
    {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value);
        m_out.append(digits, written.ptr);
    }

    template <class T>
    void array(const std::vector<T>& elements)
    {
        if (elements.empty()) {
            m_out += "[]";
            return;
        }
        m_out += "[\n";
        m_indent += 2;
        for (std::size_t index = 0; index < elements.size(); ++index) {
            if (index > 0)
                m_out += ",\n";
            m_out.append(m_indent, ' ');
            m_path.push_back({{}, index, true});
            value(elements[index]);
            m_path.pop_back();
        }
        m_indent -= 2;
        m_out += '\n';
        m_out.append(m_indent, ' ');
        m_out += ']';
    }

    // A map's keys are already in byte order.
    template <class T>
    void map(const std::map<std::string, T>& members)
    {
        if (members.empty()) {
            m_out += "{}";
            return;
        }
        openObject();
        bool first = true;
        for (const auto& [name, element] : members) {
            if (!first)
                nextMember();
            first = false;
            key(name);
            m_path.push_back({name, 0, false});
            value(element);
            m_path.pop_back();
        }
        closeObject();
    }

    void openObject();
    void nextMember();
    void closeObject();
    void key(std::string_view name);
    void treeObject(const Value& value);
    void treeArray(const Value& value);
    [[noreturn]] void throwNonFinite() const;

    std::string& m_out;
    nlohmann::detail::serializer<Value> m_scalars;
    unsigned m_indent = 0;
    // The members of every object being written, innermost last, so that collecting and sorting
    // them allocates nothing once the lists have grown.
    std::vector<Member> m_members;
    std::vector<const Value::object_t::value_type*> m_treeMembers;
    // Where the writer is, for the error about a number JSON cannot hold.
    std::vector<Step> m_path;
};

} // namespace tarvik::json

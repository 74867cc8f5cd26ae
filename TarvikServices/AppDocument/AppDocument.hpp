#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikServices/AppDocument/Element.hpp"
#include "TarvikServices/AppDocument/SourceFile.hpp"
#include "TarvikServices/AppDocument/Theme.hpp"
#include "TarvikServices/AppDocument/Value.hpp"

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One screen of a generated app: an element tree under an id that navigate actions name.
struct TarvikScreenDoc {
    std::string id;
    std::string title;
    TarvikElement root;
    std::optional<std::string> tabIcon;
    std::optional<bool> largeTitle;

    // An absent largeTitle becomes true unless the root opens with a hero.
    TarvikScreenDoc(std::string id, std::string title, TarvikElement root, std::optional<std::string> tabIcon = {},
                    std::optional<bool> largeTitle = {});

    static bool opensWithHero(const TarvikElement& element);

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikScreenDoc&, const TarvikScreenDoc&) = default;
};

// One record of an app's collection: each field's value under the field's name.
using TarvikRecordRow = std::map<std::string, TarvikValue>;

// One declared collection: its fields' kind words (free text), its seed rows and sharing.
struct TarvikCollectionDoc {
    std::string name;
    std::map<std::string, std::string> fields{};
    std::optional<std::vector<TarvikRecordRow>> records{};
    bool shared;
    std::optional<std::string> shareID{};

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikCollectionDoc&, const TarvikCollectionDoc&) = default;
};

// Where an app made from a shared app came from.
struct TarvikPedigree {
    std::optional<std::string> parentShareCode{};
    std::optional<std::string> parentName{};

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikPedigree&, const TarvikPedigree&) = default;
};

// A document that cannot be written: a number of it is infinite or not a number.
class TarvikAppDocumentEncodingError : public std::exception {
public:
    explicit TarvikAppDocumentEncodingError(std::string path);
    const char* what() const noexcept override { return m_what.c_str(); }

    std::string path; // the coding path of the number, e.g. "screens[0].root.gap._0"

private:
    std::string m_what;
};

// A generated app held as data.
struct TarvikAppDocument {
    std::string name{};
    std::string accent{};
    std::vector<TarvikScreenDoc> screens{};
    std::vector<TarvikCollectionDoc> collections{};
    std::map<std::string, TarvikValue> initialState{};
    std::optional<TarvikPedigree> pedigree{};
    std::optional<TarvikTheme> theme{};
    std::optional<std::string> tagline{};
    std::optional<std::vector<TarvikSourceFile>> sources{};
    std::optional<std::string> platform{};
    std::optional<std::string> icon{};

    // The screens with a non-empty tab icon, when there are at least two; otherwise none.
    std::vector<TarvikScreenDoc> tabScreens() const;
    const TarvikScreenDoc* firstScreen() const;
    const TarvikScreenDoc* screen(std::string_view id) const;
    // Every element of every screen, each before its children; a list's row template once.
    void walk(const std::function<void(const TarvikScreenDoc&, const TarvikElement&)>& visitor) const;
    // The theme that decides the look: `theme`, or the one the legacy accent names.
    TarvikTheme effectiveTheme() const;

    // Indented JSON with every object's members sorted by name; throws
    // TarvikAppDocumentEncodingError for a number JSON cannot hold.
    std::string encoded() const;
    // The repairing reader: throws the first DecodeError when the text cannot be mended.
    static TarvikAppDocument decoded(std::string_view json);

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikAppDocument&, const TarvikAppDocument&) = default;
};

template <>
struct tarvik::json::Coding<TarvikScreenDoc> {
    static Value encode(const TarvikScreenDoc&);
    static void write(SortedWriter&, const TarvikScreenDoc&);
    static TarvikScreenDoc decode(const Value&, const Path&);
};

template <>
struct tarvik::json::Coding<TarvikCollectionDoc> {
    static Value encode(const TarvikCollectionDoc&);
    static void write(SortedWriter&, const TarvikCollectionDoc&);
    static TarvikCollectionDoc decode(const Value&, const Path&);
};

template <>
struct tarvik::json::Coding<TarvikPedigree> {
    static Value encode(const TarvikPedigree&);
    static void write(SortedWriter&, const TarvikPedigree&);
    static TarvikPedigree decode(const Value&, const Path&);
};

template <>
struct tarvik::json::Coding<TarvikAppDocument> {
    static Value encode(const TarvikAppDocument&);
    static void write(SortedWriter&, const TarvikAppDocument&);
    // Lenient about missing members, strict about the type of those present.
    static TarvikAppDocument decode(const Value&, const Path&);
};

template <>
struct std::hash<TarvikAppDocument> {
    std::size_t operator()(const TarvikAppDocument& document) const;
};

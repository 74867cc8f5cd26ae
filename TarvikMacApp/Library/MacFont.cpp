#include "TarvikMacApp/Library/MacFont.hpp"

#include "TarvikPlatform/Json.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace {

// views::Font names its family by pointer, so every family handed out lives as long as the
// process; the set only grows by the families the person picks.
const char* internedFamily(const std::string& family)
{
    static std::mutex mutex;
    static std::set<std::string> families;
    const std::lock_guard lock(mutex);
    return families.insert(family).first->c_str();
}

// A family that more than one foundry supplies is listed once per foundry, as "C059 [urw]"; the
// plain name picks any of them, so that is the name the person sees and stores.
QString familyWithoutFoundry(QString family)
{
    if (const auto bracket = family.lastIndexOf(" ["); bracket > 0 && family.endsWith(']'))
        family.truncate(bracket);
    return family;
}

bool isInstalledFamily(const QString& family)
{
    const QStringList installed = QFontDatabase::families();
    return std::any_of(installed.begin(), installed.end(), [&](const QString& listed) {
        return familyWithoutFoundry(listed).compare(family, Qt::CaseInsensitive) == 0;
    });
}

// The text without white space and line breaks, which need no glyph to be drawn.
QString visibleCharacters(std::string_view text)
{
    QString visible;
    for (const char32_t scalar : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4())
        if (!QChar::isSpace(scalar))
            visible.append(QString::fromUcs4(&scalar, 1));
    return visible;
}

} // namespace

const std::array<std::string_view, 10> TarvikMacFont::suggested{
    "SF Mono", "Menlo",          "JetBrains Mono", "IBM Plex Mono", "Fira Code",
    "Inter",   "Helvetica Neue", "Avenir Next",    "New York",      "Georgia",
};

std::vector<TarvikMacFont> TarvikMacFont::installed()
{
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith('.'))
            names.push_back(familyWithoutFoundry(family).toStdString());
    sortFamilyNames(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<TarvikMacFont> fonts{TarvikMacFont{}};
    for (auto& name : names)
        fonts.push_back(TarvikMacFont{std::move(name)});
    return fonts;
}

tarvik::views::Font TarvikMacFont::font(double size, tarvik::views::Font::Weight weight) const
{
    if (isSystem())
        return tarvik::views::Font::system(size, weight);
    return tarvik::views::Font::custom(internedFamily(family), size);
}

bool TarvikMacFont::canRender(std::string_view text) const
{
    if (isSystem())
        return true;
    const QString qFamily = QString::fromStdString(family);
    if (!isInstalledFamily(qFamily))
        return false;
    const QString visible = visibleCharacters(text);
    if (visible.isEmpty())
        return true;
    QFont qFont(qFamily);
    qFont.setPointSizeF(12);
    const QRawFont raw = QRawFont::fromFont(qFont);
    if (!raw.isValid())
        return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(visible);
    if (glyphs.isEmpty())
        return false;
    return std::none_of(glyphs.begin(), glyphs.end(), [](quint32 glyph) { return glyph == 0; });
}

void sortFamilyNames(std::vector<std::string>& names)
{
    // The POSIX locale (no language set) orders by code point, capitals first; the root
    // collation is the language-neutral order a person expects there.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX")
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(names.begin(), names.end());
        return;
    }
    // Secondary strength tells accents apart but not letter case.
    collator->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(names.begin(), names.end(), [&](const std::string& left, const std::string& right) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compareUTF8(left, right, compareStatus) == UCOL_LESS;
    });
}

namespace tarvik::json {

Value Coding<TarvikMacFont>::encode(const TarvikMacFont& font)
{
    return ObjectWriter().set("family", font.family).take();
}

TarvikMacFont Coding<TarvikMacFont>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::string>("family")};
}

} // namespace tarvik::json

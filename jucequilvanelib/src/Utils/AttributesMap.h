#pragma once
// Named attribute tables: each class that exposes attributes by name keeps one
// static map of entries (kind, default, getter, setter, optional parser), so
// that actions and widgets can read and write an attribute from its name at
// run time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class AttributesMap;

/** A value crossing an attribute map: one of the entry kinds, with conversions
    between them (colours are 32-bit ARGB). */
class AttributeValue
{
public:
    struct Colour
    {
        std::uint32_t mArgb = 0;
        bool operator==(const Colour& other) const { return mArgb == other.mArgb; }
    };

    AttributeValue() = default;
    AttributeValue(bool value) : mValue(value) {}
    AttributeValue(int value) : mValue(value) {}
    AttributeValue(unsigned value) : mValue(value) {}
    AttributeValue(float value) : mValue(value) {}
    AttributeValue(std::string value) : mValue(std::move(value)) {}
    AttributeValue(const char* value) : mValue(std::string(value)) {}
    AttributeValue(Colour value) : mValue(value) {}

    bool ToBool() const;
    int ToInt() const;
    unsigned ToUnsigned() const;
    float ToFloat() const;
    std::string ToString() const;
    std::uint32_t ToColour() const;

    bool operator==(const AttributeValue& other) const { return mValue == other.mValue; }
    bool operator!=(const AttributeValue& other) const { return !(*this == other); }

private:
    std::variant<bool, int, unsigned, float, std::string, Colour> mValue{false};
};

/** The polymorphic base of every class with an attribute map. */
class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;
    /** The class's attribute map (built once, kept for the program's life). */
    virtual const AttributesMap& GetAttributesMap() const = 0;
};

class AttributesMap
{
public:
    enum class Kind
    {
        kBool,
        kInt,
        kUnsigned,
        kFloat,
        kText,
        kColour
    };

    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    using Parser = std::function<AttributeValue(const std::string&)>;

    struct Entry
    {
        Kind mKind = Kind::kText;
        AttributeValue mDefault;
        Getter mGetter;
        Setter mSetter;
        /** Optional: turns a text into a value; without it Parse reads the
            text by the entry's kind. */
        Parser mParser;

        AttributeValue Parse(const std::string& text) const;
    };

    explicit AttributesMap(std::string typeName);

    const std::string& GetTypeName() const { return mTypeName; }
    std::size_t GetSize() const { return mEntries.size(); }

    /** The entry of that name, added empty when absent (so defining a name
        again replaces its entry). */
    Entry& GetOrAddEntry(const std::string& name);

    /** The entry of that name (whole name, case-sensitive). Throws
        std::out_of_range "attribute <name> not found." when there is none. */
    const Entry& FindAttribute(std::string_view name) const;

    /** Calls f(name, entry) for every entry, in no particular order. */
    template <class F>
    void ForEachEntry(F f) const
    {
        for (const auto& [name, entry] : mEntries)
            f(name, entry);
    }

    /** Defines an entry whose getter and setter work on the holder class H. */
    template <class H, class Get, class Set>
    Entry& Define(const std::string& name, Kind kind, AttributeValue defaultValue, Get getter, Set setter)
    {
        Entry& entry = GetOrAddEntry(name);
        entry.mKind = kind;
        entry.mDefault = std::move(defaultValue);
        entry.mGetter = [getter](const AttributesHolder& holder) {
            return AttributeValue(getter(static_cast<const H&>(holder)));
        };
        entry.mSetter = [setter](AttributesHolder& holder, const AttributeValue& value) {
            setter(static_cast<H&>(holder), value);
        };
        return entry;
    }

private:
    std::string mTypeName;
    std::unordered_map<std::string, Entry> mEntries;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

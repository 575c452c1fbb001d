#pragma once
// The third-generation controller's screen messages: a layout byte followed
// by numbered, typed fields, each ended by a 00 byte; the layouts of the
// global colour, the screen buttons, the two-line screens and the text pairs;
// and the icon numbers of sound types and instruments.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib::Tvx3Format
{
using Bytes = std::vector<std::uint8_t>;

enum class FieldKind : std::uint32_t
{
    Byte = 1,
    Value14 = 2,
    Color = 3,
    Text = 4,
};

/** One field's value; a text is a view of the caller's text, which must outlive `Serialize`. */
struct Field
{
    FieldKind kind = FieldKind::Byte;
    std::uint8_t byte = 0;
    std::uint16_t value14 = 0;
    std::uint32_t color = 0;
    std::string_view text;

    static Field OfByte(std::uint8_t value) { return {FieldKind::Byte, value, 0, 0, {}}; }
    static Field OfValue14(std::uint16_t value) { return {FieldKind::Value14, 0, value, 0, {}}; }
    static Field OfColor(std::uint32_t value) { return {FieldKind::Color, 0, 0, value, {}}; }
    static Field OfText(std::string_view value) { return {FieldKind::Text, 0, 0, 0, value}; }
};

struct Message
{
    std::uint8_t layout = 0;
    /** By id; the ascending order is the wire order. */
    std::map<std::uint8_t, Field> fields;
};

/** One line of a two-line screen. */
struct TextLine
{
    std::string text;
    std::uint32_t color = 0;
    bool hasColor = false;
};

/** The layout byte, then per field: id, value bytes, 00. Every byte sent is below 0x80. */
Bytes Serialize(const Message& message);
/** Field n: the line's text; n + 1: its has-colour byte; n + 2: its colour, when it has one. */
void AddTextLine(Message& message, std::uint8_t id, const TextLine& line);

Bytes GlobalColorMsg(std::uint32_t color);
/** Layout index + 1: display code, count of non-empty texts, has-colour, icon, colour, the texts (10 bytes each). */
Bytes ButtonTextMsg(std::uint8_t index, std::uint8_t code, std::string_view first, std::string_view second,
                    std::optional<std::uint8_t> icon = std::nullopt, std::optional<std::uint32_t> color = std::nullopt);
Bytes ButtonIconMsg(std::uint8_t index, std::uint8_t code, std::optional<std::uint8_t> icon = std::nullopt,
                    std::optional<std::uint32_t> color = std::nullopt);
Bytes ButtonOffMsg(std::uint8_t index);
/** The two-line layouts 12, 13, 14 and 24. */
Bytes TwoLineMsg(std::uint8_t layout, const TextLine& first, const TextLine& second);
/** The two-line layouts 16 and 27, with a byte in field 6. */
Bytes TwoLineIconMsg(std::uint8_t layout, const TextLine& first, const TextLine& second, std::uint8_t byte);
/** Layout 17: the left and right icons and the selection (its low byte). */
Bytes TwoLineTwoIconsMsg(const TextLine& first, const TextLine& second, std::uint8_t left, std::uint8_t right,
                         std::uint16_t selection);
/** The caller's layout (28 or 29): the texts up to their first newline, a byte, an optional colour. */
Bytes TextPairMsg(std::string_view first, std::string_view second, std::uint8_t value,
                  std::optional<std::uint32_t> color, std::uint8_t layout);

/** The text before its first newline (the whole text without one). */
inline std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, text.find('\n'));
}
inline std::string FirstLineOf(const std::string& text)
{
    return std::string(FirstLine(text));
}

/** The value a table gives a name, or none. */
template <class Value, std::size_t Count>
std::optional<Value> FindNamed(const std::array<std::pair<const char*, Value>, Count>& table, std::string_view name)
{
    for (const auto& [entryName, value] : table)
        if (name == entryName)
            return value;
    return std::nullopt;
}

/** The list icon of a sound type (15 for any other name). */
std::optional<std::uint8_t> TypeIcon(std::string_view type);
/** The screen icon of an instrument index (none for 0, 59 above 97). */
std::optional<std::uint8_t> InstrumentIcon(std::uint32_t index);
} // namespace Quilvane::WrapperLib::Tvx3Format

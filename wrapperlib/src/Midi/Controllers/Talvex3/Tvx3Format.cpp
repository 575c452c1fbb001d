#include "Midi/Controllers/Talvex3/Tvx3Format.h"

#include <array>

namespace Quilvane::WrapperLib::Tvx3Format
{
namespace
{
/** A colour component as the device reads it: 1 to 127, never 0. */
std::uint8_t ColourByte(std::uint32_t component)
{
    return static_cast<std::uint8_t>(static_cast<float>(component & 0xFFu) * 0.49411768f + 1.0f);
}

std::string_view FirstBytes(std::string_view text, std::size_t count)
{
    return text.substr(0, count);
}

Message TwoLines(std::uint8_t layout, const TextLine& first, const TextLine& second)
{
    Message message{layout, {}};
    AddTextLine(message, 0, first);
    AddTextLine(message, 3, second);
    return message;
}

/** Fields 2, 3 and 4 of the button layouts. */
void AddButtonLook(Message& message, std::optional<std::uint8_t> icon, std::optional<std::uint32_t> color)
{
    message.fields[2] = Field::OfByte(color ? 1 : 0);
    if (icon)
        message.fields[3] = Field::OfByte(*icon);
    if (color)
        message.fields[4] = Field::OfColor(*color);
}

// The screen icon of each instrument index 0 to 97 (0: none).
constexpr std::array<std::uint8_t, 98> kInstrumentIcons = {
    0,  18, 42, 39, 28, 16, 48, 35, 49, 58, 59, 56, 52, 37, 33, 54, 44, 53, 24, 59, 59, 59, 45, 30, 59,
    31, 26, 25, 44, 59, 59, 59, 59, 59, 59, 38, 55, 29, 24, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59,
    59, 43, 57, 32, 59, 59, 59, 34, 35, 53, 18, 59, 59, 59, 59, 51, 40, 59, 46, 50, 36, 59, 28, 44, 59,
    47, 59, 21, 22, 59, 59, 59, 20, 59, 19, 59, 23, 17, 58, 59, 59, 41, 27, 59, 39, 59, 87, 88,
};
constexpr std::uint8_t kGenericInstrumentIcon = 59;
} // namespace

Bytes Serialize(const Message& message)
{
    Bytes bytes{message.layout};
    for (const auto& [id, field] : message.fields)
    {
        bytes.push_back(id & 0x7F);
        switch (field.kind)
        {
        case FieldKind::Byte:
            bytes.push_back(field.byte & 0x7F);
            break;
        case FieldKind::Value14:
            bytes.push_back((field.value14 >> 7) & 0x7F);
            bytes.push_back(field.value14 & 0x7F);
            break;
        case FieldKind::Color:
            bytes.push_back(ColourByte(field.color >> 16));
            bytes.push_back(ColourByte(field.color >> 8));
            bytes.push_back(ColourByte(field.color));
            break;
        case FieldKind::Text:
            for (const char character : field.text)
                bytes.push_back(static_cast<std::uint8_t>(character) & 0x7F);
            break;
        }
        bytes.push_back(0x00);
    }
    return bytes;
}

void AddTextLine(Message& message, std::uint8_t id, const TextLine& line)
{
    message.fields[id] = Field::OfText(line.text);
    message.fields[static_cast<std::uint8_t>(id + 1)] = Field::OfByte(line.hasColor ? 1 : 0);
    if (line.hasColor)
        message.fields[static_cast<std::uint8_t>(id + 2)] = Field::OfColor(line.color);
}

Bytes GlobalColorMsg(std::uint32_t color)
{
    return Serialize({0, {{0, Field::OfColor(color)}}});
}

Bytes ButtonTextMsg(std::uint8_t index, std::uint8_t code, std::string_view first, std::string_view second,
                    std::optional<std::uint8_t> icon, std::optional<std::uint32_t> color)
{
    Message message{static_cast<std::uint8_t>(index + 1), {}};
    message.fields[0] = Field::OfByte(code);
    message.fields[1] = Field::OfByte(static_cast<std::uint8_t>((first.empty() ? 0 : 1) + (second.empty() ? 0 : 1)));
    AddButtonLook(message, icon, color);
    message.fields[5] = Field::OfText(FirstBytes(first, 10));
    message.fields[6] = Field::OfText(FirstBytes(second, 10));
    return Serialize(message);
}

Bytes ButtonIconMsg(std::uint8_t index, std::uint8_t code, std::optional<std::uint8_t> icon,
                    std::optional<std::uint32_t> color)
{
    Message message{static_cast<std::uint8_t>(index + 1), {{0, Field::OfByte(code)}}};
    AddButtonLook(message, icon, color);
    return Serialize(message);
}

Bytes ButtonOffMsg(std::uint8_t index)
{
    return Serialize({static_cast<std::uint8_t>(index + 1), {{0, Field::OfByte(0)}}});
}

Bytes TwoLineMsg(std::uint8_t layout, const TextLine& first, const TextLine& second)
{
    return Serialize(TwoLines(layout, first, second));
}

Bytes TwoLineIconMsg(std::uint8_t layout, const TextLine& first, const TextLine& second, std::uint8_t byte)
{
    Message message = TwoLines(layout, first, second);
    message.fields[6] = Field::OfByte(byte);
    return Serialize(message);
}

Bytes TwoLineTwoIconsMsg(const TextLine& first, const TextLine& second, std::uint8_t left, std::uint8_t right,
                         std::uint16_t selection)
{
    Message message = TwoLines(17, first, second);
    message.fields[6] = Field::OfByte(left);
    message.fields[7] = Field::OfByte(right);
    message.fields[8] = Field::OfByte(static_cast<std::uint8_t>(selection & 0xFF));
    return Serialize(message);
}

Bytes TextPairMsg(std::string_view first, std::string_view second, std::uint8_t value,
                  std::optional<std::uint32_t> color, std::uint8_t layout)
{
    Message message{layout, {}};
    message.fields[0] = Field::OfText(FirstLine(first));
    message.fields[1] = Field::OfText(FirstLine(second));
    message.fields[2] = Field::OfByte(value);
    message.fields[3] = Field::OfByte(color ? 1 : 0);
    if (color)
        message.fields[4] = Field::OfColor(*color);
    return Serialize(message);
}

std::optional<std::uint8_t> TypeIcon(std::string_view type)
{
    static constexpr std::array<std::string_view, 14> kTypes = {
        "Bass", "Brass & Winds", "Drums",    "Electric Piano", "Keys",    "Lead",     "Organ",
        "Pad",  "Piano",         "Sequence", "Sound Effects",  "Strings", "Template", "Vocal"};
    for (std::size_t position = 0; position < kTypes.size(); ++position)
        if (kTypes[position] == type)
            return static_cast<std::uint8_t>(position + 1);
    return 15;
}

std::optional<std::uint8_t> InstrumentIcon(std::uint32_t index)
{
    if (index == 0)
        return std::nullopt;
    if (index >= kInstrumentIcons.size())
        return kGenericInstrumentIcon;
    return kInstrumentIcons[index];
}
} // namespace Quilvane::WrapperLib::Tvx3Format

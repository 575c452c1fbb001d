#include "widgets/text/TextBoxControlled.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTextBoxOrigin = "jucequilvanelib/src/widgets/text/TextBox";

/** A signed 32-bit number in the base (blanks, a sign, in base 16 a "0x"
    prefix, then digits); false without a digit or beyond 32 bits. */
bool ReadSigned(const std::string& text, int base, int& out)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::uint64_t magnitude = 0;
    bool tooBig = false;
    if (!TextBox::ReadUnsigned(text.substr(i), base, magnitude, tooBig) || tooBig)
        return false;
    // The unsigned reader took no sign of its own: a second one is refused.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return false;
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (magnitude > 0x80000000ull || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

struct TextBoxControlled::UpdatedSignal
{
    DeclarativeUI::SignalOf<void(const std::string&)> mSignal;
};

TextBoxControlled::TextBoxControlled(const std::string& name, const STextBoxAttribute& attributes,
                                     DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : TextBox(name, attributes), IViewControlled(generator, {paramId}, this, 0)
{
}

TextBoxControlled::~TextBoxControlled()
{
    // A gesture left open would keep the host's edit (and its undo step) pending.
    if (mGestureActive)
        if (DeclarativeUI::IParameterController* controller = Controller())
            controller->EndEdit();
}

std::unique_ptr<DeclarativeUI::SmartComponent> TextBoxControlled::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         const STextBoxAttribute& attributes,
                                                                         DeclarativeUI::SShared& shared)
{
    const unsigned paramId = DeclarativeUI::RequireMainParamId(element, name, shared);
    auto box = std::make_unique<TextBoxControlled>(name, attributes, shared.mParamGenerator, paramId);
    const DeclarativeUI::IParameterController* controller = box->Controller();
    if (controller == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " +
                             std::to_string(paramId),
                         "jucequilvanelib/src/DeclarativeUI/IViewControlled", __LINE__);
    const bool discrete = controller->GetNbDiscreteValues() > 0;
    if (!controller->IsData() && !discrete)
        throw CException(name + ": TextBox parameter must be data or discrete.", kTextBoxOrigin, 673);
    if (!controller->IsData() && attributes.mDataType != Decimal && attributes.mDataType != Hexadecimal)
        throw CException(name + ": TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".",
                         kTextBoxOrigin, 675);
    box->UpdateViewFromModel(-1);
    return box;
}

bool TextBoxControlled::RegisterSignalImpl(const std::string& name)
{
    if (name != "TextUpdated")
        return TextBox::RegisterSignalImpl(name);
    mTextUpdatedSignal = std::make_unique<UpdatedSignal>();
    RegisterSignal(name, DeclarativeUI::e_void_string, &mTextUpdatedSignal->mSignal);
    return true;
}

void TextBoxControlled::EncodeText()
{
    TextBox::EncodeText();
    DeclarativeUI::IParameterController* controller = Controller();
    if (controller == nullptr)
        return;
    const std::string text = ADrawable::GetText();
    if (!mGestureActive && mNotifyEnabled)
    {
        controller->BeginEdit();
        mGestureActive = true;
    }
    if (controller->IsData())
        WriteData(*controller, text);
    else
        WriteDiscrete(*controller, text);
}

void TextBoxControlled::WriteData(DeclarativeUI::IParameterController& controller, const std::string& text)
{
    std::string block;
    if (mDataType == Decimal || mDataType == Hexadecimal)
    {
        std::uint32_t stored = 0;
        if (ReadBoxNumber(text, "EncodeText", stored))
            for (int shift = 0; shift < 32; shift += 8)
                block.push_back(static_cast<char>((stored >> shift) & 0xFFu));
    }
    else
        block = text;
    block.resize(static_cast<std::size_t>(std::max(0, controller.GetDataSize())), '\0');
    controller.SetData(block, true);
}

void TextBoxControlled::WriteDiscrete(DeclarativeUI::IParameterController& controller, const std::string& text)
{
    int typed = 0;
    if (text.empty() || text.size() >= 10 || !ReadSigned(text, mDataType == Hexadecimal ? 16 : 10, typed))
    {
        UpdateViewFromModel(-1);
        return;
    }
    const int count = controller.GetNbDiscreteValues();
    const std::int64_t shifted = static_cast<std::int64_t>(typed) - mDiscreteOffset;
    const bool outOfRange = shifted < 0 || shifted >= count;
    const std::int64_t index = std::max<std::int64_t>(0, std::min<std::int64_t>(shifted, count - 1));
    const float value = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
    if (mGestureActive)
        controller.PerformEdit(value);
    else
        controller.SetNormalizedValue(value);
    // A number out of range is limited: the box shows the value written.
    if (outOfRange)
        UpdateViewFromModel(-1);
}

void TextBoxControlled::NotifyEditingEnded(bool validated)
{
    TextBox::NotifyEditingEnded(validated);
    if (!mGestureActive)
        return;
    mGestureActive = false;
    if (DeclarativeUI::IParameterController* controller = Controller())
        controller->EndEdit();
}

void TextBoxControlled::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = Controller();
    if (controller == nullptr)
        return;
    std::string text;
    if (controller->IsData())
    {
        const std::string bytes = controller->GetDataAsString();
        if (mDataType == Decimal || mDataType == Hexadecimal)
        {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
                value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
            text = WriteNumber(value, mDataType);
        }
        else
            text = bytes;
    }
    else
    {
        const float v = controller->GetNormalizedValue();
        const int count = controller->GetNbDiscreteValues();
        int index = 0;
        if (count >= 1)
            index = std::max(0, std::min(count - 1, static_cast<int>(v * static_cast<float>(count))));
        text = WriteNumber(static_cast<std::uint32_t>(index + mDiscreteOffset), mDataType);
    }
    if (text.empty() && mForceEmptyText && !mIsEditing)
        text = mEmptyText;
    if (text != ADrawable::GetText())
    {
        StoreText(text);
        if (ADrawable::GetTextPart().GetEllipsize())
            mFullText = text;
        SetEditorText(juce::String::fromUTF8(ADrawable::GetText().c_str()));
        if (mHideEditorIfNotFocused && !mIsEditing)
            ShowEditorForText(text.empty());
        repaint();
    }
    if (mTextUpdatedSignal)
        mTextUpdatedSignal->mSignal(ADrawable::GetText());
}
} // namespace Quilvane::JuceQuilvaneLib

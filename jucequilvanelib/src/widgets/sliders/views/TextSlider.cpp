#include "widgets/sliders/views/TextSlider.h"

#include "NumberText.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/ComponentColours.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;
using DeclarativeUI::RunGuarded;
using Node = rapidxml::xml_node<>;

namespace
{
std::string Fixed(float value, unsigned decimals)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(static_cast<std::streamsize>(decimals));
    text << value;
    return text.str();
}

bool OnlyNumberCharacters(const std::string& text)
{
    return text.find_first_not_of(TextSlider::kNumberCharacters) == std::string::npos;
}

/** The leading number of a text; false when the text does not begin with one. */
bool ReadNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = Quilvane::ParseDouble(begin, &end);
    return end != begin;
}

float NumberOrZero(const std::string& text)
{
    double value = 0.0;
    return ReadNumber(text, value) ? static_cast<float>(value) : 0.0f;
}
} // namespace

TextSlider::TextSlider(const std::string& name, const ISliderAttribute& settings,
                       DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : ISlider(name, settings, generator, paramIds), mTextEditor(std::make_unique<juce::TextEditor>())
{
    mTextEditor->addListener(this);
    addChildComponent(*mTextEditor);
    setWantsKeyboardFocus(true);
}

TextSlider::~TextSlider()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    mTextEditor->removeListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> TextSlider::Create(const Node* element, const std::string& name,
                                                                  DeclarativeUI::SShared& shared)
{
    return CreateView<TextSlider>(element, name, shared);
}

void TextSlider::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const auto has = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, node, style) != nullptr;
    };
    const auto readBool = [&](const char* name, bool fallback) {
        return XMLUtils::GetBoolAttribute(name, node, style, shared, fallback);
    };
    mDisplayMapping = readBool("display-mapping", mDisplayMapping);
    if (mDisplayMapping)
    {
        if (has("display-unit"))
        {
            mDisplayUnit = readBool("display-unit", mDisplayUnit);
            mUnit = XMLUtils::GetExpandedAttribute(node, "unit", shared, mUnit, style);
        }
    }
    mDisplayParamText = readBool("display-param-text", mDisplayParamText);
    mDisplayTooltip = readBool("display-tooltip", false);
    mPrecisionDisplayed = static_cast<unsigned>(
        std::max(0, XMLUtils::GetIntAttributeMax("precision-displayed", node, style, shared, 3, INT_MAX)));
    const Node* source = node->first_attribute("text-for-value") != nullptr ? node : style;
    for (const auto* attribute = source != nullptr ? source->first_attribute("text-for-value") : nullptr;
         attribute != nullptr; attribute = attribute->next_attribute("text-for-value"))
    {
        const std::string text(attribute->value(), attribute->value_size());
        const std::size_t semicolon = text.find(';');
        if (semicolon == std::string::npos)
            QUILVANE_THROW("text-for-value attribute malformed in " + GetName() + ". Should be 'value_in_float;text'.");
        const float key = static_cast<float>(XMLUtils::GetDoubleConstant(text.substr(0, semicolon), shared));
        mTextForValue[key] = text.substr(semicolon + 1);
    }
    mSpanHeight =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("span-height", node, style, shared, mSpanHeight, FLT_MAX));
    mRoundedSpan = readBool("rounded-span", false);
    mBipolarSpanEqualThickness = readBool("bipolar-span-equal-thickness", false);
    mValueMarker = readBool("value-marker", false);
    mFuzzyMarkerSpan = readBool("fuzzy-marker-span", mFuzzyMarkerSpan);
    mKbdEditable = readBool("kbd-editable", mKbdEditable);
    if (readBool("display-arrows", false))
    {
        const auto* colour = XMLUtils::FindAttributeWithFallback("arrows-color", node, style);
        XMLUtils::RequireAttribute(colour, __FILE__, __LINE__, "arrows-color");
        mArrowsColour = AColour::GetColourFromAttribute(colour, shared);
        if (const auto* hover = XMLUtils::FindAttributeWithFallback("arrows-hover-color", node, style))
        {
            mArrowsHoverColour = AColour::GetColourFromAttribute(hover, shared);
            if (mArrowsHoverColour.getARGB() != 0x00FFFFFFu)
                setRepaintsOnMouseActivity(true);
        }
        mArrowIcon = XMLUtils::GetExpandedAttribute(node, "arrow-icon", shared, "\xEE\xA9\x8A", style);
        mArrowsSize = static_cast<float>(
            XMLUtils::GetDoubleAttributeMax("arrows-size", node, style, shared, mArrowsSize, FLT_MAX));
        mArrowsFont = AFont::GetInstance()->LoadTypeface(
            XMLUtils::GetExpandedAttribute(node, "arrows-font", shared, "Quilvane.ttf", style));
        mDisplayArrows = true;
    }
    mTextPrefix = XMLUtils::GetExpandedAttribute(node, "text-prefix", shared, mTextPrefix, style);
    mShowTextEditorOnClick = readBool("show-text-editor-on-click", false);
}

void TextSlider::UpdateAfterChildrenLoading()
{
    mInitialHeight = getHeight();
    AnalyseValueNames();
    mTextEditor->setInputRestrictions(6, kNumberCharacters);
    const juce::Colour text = ADrawable::GetTextPart().GetColour();
    const juce::Colour none(0x00FFFFFFu);
    mTextEditor->setColour(juce::TextEditor::backgroundColourId, none);
    mTextEditor->setColour(juce::TextEditor::textColourId, text);
    mTextEditor->setColour(juce::TextEditor::highlightedTextColourId, ADrawable::GetBackground().GetColour());
    mTextEditor->setColour(juce::TextEditor::highlightColourId, text);
    mTextEditor->setColour(juce::TextEditor::outlineColourId, text);
    mTextEditor->setColour(juce::CaretComponent::caretColourId, text);
    mTextEditor->setColour(juce::TextEditor::shadowColourId, none);
    mTextEditor->setJustification(juce::Justification::centred);
    mTextEditor->applyFontToAllText(ADrawable::GetTextPart().GetFont());
    mLastPaintedValue = -1.0f;
    UpdateViewFromModel(static_cast<int>(mParamIdxToPaint));
}

void TextSlider::UpdateViewFromModel(int index)
{
    const float before = mLastPaintedValue;
    ISlider::UpdateViewFromModel(index);
    if (index >= 0 && static_cast<std::size_t>(index) != mParamIdxToPaint)
        return;
    IParameterController* controller = GetParamController(mParamIdxToPaint);
    if (controller == nullptr)
        return;
    const int paramId = static_cast<int>(controller->GetParamId());
    const float p = mReverse ? 1.0f - controller->GetNormalizedValue() : controller->GetNormalizedValue();
    if (p == before && !ADrawable::GetText().empty())
        return;
    std::string text;
    if (mDisplayTooltip)
    {
        FillTooltipEntries(mTooltipEntries);
        for (const TooltipEntry& entry : mTooltipEntries)
            if (entry.mParamId == paramId)
            {
                ADrawable::SetText(entry.mText);
                break;
            }
        repaint();
        return;
    }
    if (!mDisplayMapping)
    {
        text = Fixed(p, mPrecisionDisplayed);
    }
    else if (const auto fixed = mTextForValue.find(p); fixed != mTextForValue.end())
    {
        text = fixed->second;
    }
    else if (mDisplayParamText)
    {
        text = controller->GetValueText();
    }
    else
    {
        if (controller->GetNbDiscreteValues() > 0)
        {
            const std::vector<std::string> names = controller->GetValueNames();
            const int item = controller->GetDiscreteIndex();
            if (item >= 0 && static_cast<std::size_t>(item) < names.size())
                text = names[static_cast<std::size_t>(item)];
        }
        else
        {
            text = Fixed(GetDisplayValue(paramId).second, mPrecisionDisplayed);
        }
        if (mDisplayUnit)
        {
            const std::string unit = !mUnit.empty() ? mUnit : controller->GetUnitText();
            if (!unit.empty())
                text += " " + unit;
        }
    }
    if (!mTextPrefix.empty())
        text = mTextPrefix + text;
    ADrawable::SetText(text);
    repaint();
}

void TextSlider::SetParamIdxToPaint(std::size_t index)
{
    ISlider::SetParamIdxToPaint(index);
    AnalyseValueNames();
    UpdateViewFromModel(static_cast<int>(index));
}

void TextSlider::AnalyseValueNames()
{
    mValueNamesOrder = 0;
    IParameterController* controller = GetParamController(mParamIdxToPaint);
    const std::vector<std::string> names =
        controller != nullptr ? controller->GetValueNames() : std::vector<std::string>();
    if (controller == nullptr || controller->GetNbDiscreteValues() <= 0 || names.empty())
    {
        mValueNamesNumeric = false;
        return;
    }
    mValueNamesNumeric = std::all_of(names.begin(), names.end(), OnlyNumberCharacters);
    if (names.size() < 2)
    {
        mValueNamesOrder = 1;
        return;
    }
    const bool ascending = std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return NumberOrZero(a) < NumberOrZero(b);
    });
    const bool descending = std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return NumberOrZero(a) > NumberOrZero(b);
    });
    mValueNamesOrder = ascending ? 1 : (descending ? 2 : 0);
}

void TextSlider::PaintBackground(juce::Graphics& g)
{
    const juce::Colour background = GetCurrentStateDrawable().GetBackground().GetColour();
    if (background.getAlpha() != 0)
    {
        g.setColour(background);
        g.fillRect(getLocalBounds());
    }
    if (!mIsEditing)
        ADrawable::PaintText(g);
    PaintDecorations(g);
}

void TextSlider::PaintDecorations(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const int height = getHeight();
    const float a = static_cast<float>(mValueMarker ? (height + 1) / 2 : height);
    if (mHasFocus && !mIsEditing && ADrawable::GetRoundedCorners() == 0)
    {
        const float b = 0.15f * a;
        const float c = 0.85f * a;
        juce::Path corners;
        const auto bracket = [&corners](juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2) {
            corners.startNewSubPath(p0);
            corners.lineTo(p1);
            corners.lineTo(p2);
        };
        bracket({0.0f, b}, {0.0f, 0.0f}, {b, 0.0f});
        bracket({w - b, 0.0f}, {w, 0.0f}, {w, b});
        bracket({w, c}, {w, a}, {w - b, a});
        bracket({b, a}, {0.0f, a}, {0.0f, c});
        g.setColour(ADrawable::GetTextPart().GetColour());
        g.strokePath(corners, juce::PathStrokeType(1.0f));
    }
    const juce::Colour icon =
        isMouseOver(false) && mArrowsHoverColour.getARGB() != 0x00FFFFFFu ? mArrowsHoverColour : mArrowsColour;
    if (mDisplayArrows && icon.getAlpha() > 0)
    {
        const float h = mArrowsSize >= 0.0f ? mArrowsSize * GetRenderScale() : static_cast<float>(height);
        juce::Font font = mArrowsFont;
        font.setHeight(std::max(h, 0.1f));
        const juce::String text = juce::String::fromUTF8(mArrowIcon.c_str());
        const int iconWidth = static_cast<int>(std::max(font.getStringWidthFloat(text), h));
        g.setColour(icon);
        g.setFont(font);
        g.drawText(text, juce::Rectangle<int>(getWidth() - iconWidth, 0, iconWidth, height), juce::Justification::left,
                   false);
    }
    if (IsDisabledInTree() && !mReactToMouseWhenDisabled)
    {
        // The component's disabled tint; transparent white is none.
        const juce::Colour tint = DeclarativeUI::GetDisabledTint(*this);
        if (tint != juce::Colour(0x00FFFFFFu))
        {
            g.setColour(tint);
            g.fillRect(getLocalBounds());
        }
        return;
    }
    // The overlay covers the part the decorations use (the upper part with a value marker).
    if (PaintLearnOverlay(g))
        g.fillRect(0.0f, 0.0f, w, a);
}

void TextSlider::DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored,
                               float /*start*/, float length)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float cx = w * 0.5f;
    g.setColour(first.overlaidWith(second));
    const auto span = [&](float thickness, float signedLength) {
        const float r = mRoundedSpan ? thickness * 0.5f : 0.0f;
        const float extent = (cx - 1.0f - 2.0f * r) * signedLength;
        const juce::Rectangle<float> area(cx - r + std::min(extent, 0.0f), h - thickness - 1.0f,
                                          std::fabs(extent) + 2.0f * r, thickness);
        if (mRoundedSpan)
            g.fillRoundedRectangle(area, r);
        else
            g.fillRect(area);
    };
    span(mSpanHeight * h, length);
    if (mirrored)
        span(mBipolarSpanEqualThickness ? mSpanHeight * h : mSpanHeight * 0.5f * h, -length);
}

void TextSlider::DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& record, juce::Colour first,
                              juce::Colour /*second*/, int paramId)
{
    if (!mFuzzyMarkerSpan)
    {
        DrawValueMarker(g, first, first, paramId, record.mPosition);
        return;
    }
    if (record.mHigh < record.mLow)
        return;
    const auto faded = [&first](float factor) {
        return first.withAlpha(
            static_cast<juce::uint8>(std::min(255, juce::roundToInt(static_cast<float>(first.getAlpha()) * factor))));
    };
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float s = mSpanHeight * h;
    const float r = mRoundedSpan ? s * 0.5f : 0.0f;
    const float usable = w - 2.0f * r;
    const float left = std::min(record.mLow * usable, usable);
    const float right = std::min((1.0f - record.mHigh) * usable, usable - left);
    const juce::Rectangle<float> bar(left + r, h - s - 1.0f, usable - left - right, s);
    g.setGradientFill(juce::ColourGradient(faded(record.mAlphaLow), bar.getX(), bar.getY(), faded(record.mAlphaHigh),
                                           bar.getRight(), bar.getY(), false));
    if (mRoundedSpan)
        g.fillRoundedRectangle(bar, r);
    else
        g.fillRect(bar);
}

void TextSlider::DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int paramId,
                                 float /*position*/)
{
    if (!mValueMarker)
        return;
    g.setFont(ADrawable::GetTextPart().GetFont());
    g.setColour(first.overlaidWith(second));
    const std::string text =
        FormatValueText(paramId, mDisplayMapping, mDisplayUnit, static_cast<int>(mPrecisionDisplayed));
    g.drawText(juce::String::fromUTF8(text.c_str()),
               juce::Rectangle<int>(0, getHeight() / 2, getWidth(), getHeight() / 2), juce::Justification::centred,
               true);
}

// ------------------------------------------------------------------ editing

void TextSlider::SetEditing(bool editing)
{
    mIsEditing = editing;
    mTextEditor->setWantsKeyboardFocus(editing);
    mTextEditor->setVisible(editing);
    mTextEditor->setInterceptsMouseClicks(editing, editing);
    mTextEditor->setCaretVisible(editing);
    if (editing)
    {
        mTextEditor->grabKeyboardFocus();
    }
    else
    {
        mTextEditor->clear();
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        mHasFocus = false;
    }
    repaint();
}

bool TextSlider::HandleMouseEvent(int kind, const juce::MouseEvent& /*event*/, int& /*paramId*/)
{
    if (kind != kMouseDown || !mKbdEditable)
        return false;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (mHasFocus && focused != nullptr && (focused == this || isParentOf(focused)))
        return false;
    mTextEditor->clear();
    grabKeyboardFocus();
    mHasFocus = true;
    repaint();
    return false;
}

void TextSlider::mouseMove(const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        ISlider::mouseMove(event);
}

void TextSlider::mouseEnter(const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        ISlider::mouseEnter(event);
}

void TextSlider::mouseExit(const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        ISlider::mouseExit(event);
}

void TextSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        ISlider::mouseDrag(event);
}

void TextSlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        ISlider::mouseDoubleClick(event);
}

void TextSlider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.eventComponent == this)
        ISlider::mouseWheelMove(event, wheel);
}

void TextSlider::mouseDown(const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
    {
        if (mKbdEditable && event.eventComponent != mTextEditor.get())
            SetEditing(false);
        return;
    }
    const juce::Rectangle<float> box = ADrawable::GetTextPart().GetTextBounds(ADrawable::GetText(), false);
    mMouseDownOnText = box.contains(event.position);
    ISlider::mouseDown(event);
    juce::Component::SafePointer<TextSlider> self(this);
    juce::MessageManager::callAsync([self] {
        if (self != nullptr)
        {
            juce::Desktop::getInstance().removeGlobalMouseListener(self.getComponent());
            juce::Desktop::getInstance().addGlobalMouseListener(self.getComponent());
        }
    });
}

void TextSlider::mouseUp(const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;
    if (mShowTextEditorOnClick && mKbdEditable && DeclarativeUI::IsClickRelease(event) &&
        event.getLengthOfMousePress() >= 134)
        textEditorTextChanged(*mTextEditor);
    ISlider::mouseUp(event);
}

void TextSlider::focusGained(FocusChangeType cause)
{
    mHasFocus = true;
    ISlider::focusGained(cause);
}

void TextSlider::focusLost(FocusChangeType cause)
{
    mHasFocus = false;
    ISlider::focusLost(cause);
    repaint();
}

bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    if (mKbdEditable && mHasFocus && !mIsEditing)
    {
        const juce::juce_wchar character = key.getTextCharacter();
        const bool numberCharacter = character != 0 && juce::String(kNumberCharacters).containsChar(character);
        const bool plainReturn =
            key.getKeyCode() == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown();
        if (numberCharacter || key.getKeyCode() == juce::KeyPress::escapeKey || plainReturn)
            return mTextEditor->keyPressed(key);
        SetEditing(false);
        return SmartComponent::keyPressed(key);
    }
    return SmartComponent::keyPressed(key);
}

void TextSlider::textEditorTextChanged(juce::TextEditor& editor)
{
    if (!mHasFocus || mIsEditing)
        return;
    const juce::Rectangle<float> area = ADrawable::GetTextPart().GetTextBounds(ADrawable::GetText(), false);
    const juce::Rectangle<float> text = area.isEmpty() ? getLocalBounds().toFloat() : area;
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    editor.setBounds(
        bounds.withY(text.getY()).withHeight(std::max(text.getHeight(), 1.0f)).getSmallestIntegerContainer());
    juce::Font font = ADrawable::GetTextPart().GetFont();
    const float height =
        std::clamp(std::min(static_cast<float>(editor.getHeight() + 2), font.getHeight()), 0.1f, 10000.0f);
    if (font.getHeight() != height)
        font.setHeight(height);
    editor.applyFontToAllText(font);
    SetEditing(true);
}

bool TextSlider::PositionOfTyped(const std::string& typed, float& position)
{
    double number = 0.0;
    if (!ReadNumber(typed, number))
    {
        CLog::LogParts("gui", CLog::kError, "[TextSlider] ", GetName(), ": '", typed,
                       "' is not a number; the value is kept");
        return false;
    }
    const float x = static_cast<float>(number);
    IParameterController& controller = Controller(GetEntryParamId(mParamIdxToPaint));
    const int count = controller.GetNbDiscreteValues();
    if (count > 0)
    {
        if (mValueNamesNumeric)
        {
            const std::vector<std::string> names = controller.GetValueNames();
            std::size_t chosen = names.size();
            for (std::size_t index = 0; index < names.size() && chosen == names.size(); ++index)
            {
                const float value = NumberOrZero(names[index]);
                if ((mValueNamesOrder == 1 && !(value < x)) || (mValueNamesOrder == 2 && !(value > x)) ||
                    (mValueNamesOrder == 0 && value == x))
                    chosen = index;
            }
            if (chosen == names.size())
            {
                if (mValueNamesOrder == 0 || names.empty())
                    return false;
                chosen = names.size() - 1;
            }
            position = count == 1 ? 0.0f : static_cast<float>(chosen) / static_cast<float>(count - 1);
            return true;
        }
        const int item = std::max(static_cast<int>(x), 0);
        position = count == 1 ? 0.0f : static_cast<float>(item) / static_cast<float>(count - 1);
        return true;
    }
    const MappingTools::PotardMapping& mapping = mMapping;
    float v = x;
    if (!mapping.IsRaw())
    {
        const float lo = mapping.GetMinimum();
        const float hi = mapping.GetMaximum();
        const float limited = std::clamp(x, std::min(lo, hi), std::max(lo, hi));
        v = hi == lo ? 0.0f : (limited - lo) / (hi - lo);
    }
    position = mapping.GetPosition(
        mapping.IsRaw() ? v : mapping.GetMinimum() + v * (mapping.GetMaximum() - mapping.GetMinimum()));
    position = std::clamp(position, 0.0f, 1.0f);
    return true;
}

void TextSlider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (!mIsEditing)
        return;
    RunGuarded("TextSlider typed value", [this, &editor] {
        float position = 0.0f;
        const std::string typed = editor.getText().toStdString();
        if (!PositionOfTyped(typed, position))
        {
            if (!mValueNamesNumeric)
                SetEditing(false);
            return;
        }
        SetParamValue(-1, GetEffectiveMapping(-1), false, mReverse ? 1.0f - position : position);
        SetEditing(false);
    });
}

void TextSlider::textEditorEscapeKeyPressed(juce::TextEditor& /*editor*/)
{
    SetEditing(false);
}

void TextSlider::textEditorFocusLost(juce::TextEditor& /*editor*/)
{
    SetEditing(false);
}
const DeclarativeUI::AttributesMap& TextSlider::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(ISlider::GetAttributesMap(), "textslider");
        Field(built, "display-mapping", &TextSlider::mDisplayMapping, true, true);
        Field(built, "display-unit", &TextSlider::mDisplayUnit, false, true);
        Field(built, "unit", &TextSlider::mUnit, std::string(), true);
        Field(built, "precision-displayed", &TextSlider::mPrecisionDisplayed, 3u, true);
        Field(built, "adapt-precision", &TextSlider::mAdaptPrecision, false, true);
        Field(built, "span-height", &TextSlider::mSpanHeight, 0.2f, true);
        Field(built, "rounded-span", &TextSlider::mRoundedSpan, false, true);
        Field(built, "value-marker", &TextSlider::mValueMarker, false, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib

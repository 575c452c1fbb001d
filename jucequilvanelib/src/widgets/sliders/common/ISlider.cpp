#include "widgets/sliders/common/ISlider.h"

#include "NumberText.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;
using DeclarativeUI::RunGuarded;

namespace
{
/** The value with `decimals` decimals (none for a negative count). */
std::string FixedText(float value, int decimals)
{
    return FormatValue(value, std::max(decimals, 0));
}

/** The value printed with a precision and read back (the value itself
    without a precision). */
float RoundedToPrecision(float value, int precision)
{
    if (precision < 0)
        return value;
    return Quilvane::ParseFloat(FixedText(value, precision).c_str(), nullptr);
}

float FineRemainder(const MappingTools::PotardMapping& mapping, float mapped)
{
    const int precision = mapping.GetFirstUserValue();
    const int fine = mapping.GetSecondUserValue();
    if (precision < 0 || fine < 0)
        return 0.0f;
    return RoundedToPrecision(mapped, fine) - RoundedToPrecision(mapped, precision);
}
} // namespace

std::string FormatWithPrecision(const MappingTools::PotardMapping& mapping, int mode, float value)
{
    int precision = mapping.GetFirstUserValue();
    int fine = mapping.GetSecondUserValue();
    if (mode == 0)
        return FixedText(value, precision);
    if (mode == 1)
        return FixedText(value, fine);
    if (precision < 0)
        precision = DecimalsForMagnitude(value);
    if (fine < 0)
        fine = DecimalsForMagnitude(value);
    if (fine <= precision)
        return FixedText(value, precision);
    std::string text = FixedText(value, fine);
    const std::size_t extra = static_cast<std::size_t>(fine - precision);
    if (text.size() >= extra && text.find_first_not_of('0', text.size() - extra) == std::string::npos)
    {
        text.erase(text.size() - extra);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

// ------------------------------------------------------------------ construction

ISlider::ISlider(const std::string& name, const ISliderAttribute& settings,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISliderAttribute(settings)
{
    IParameterController* current = GetParamController(0);
    if (!mHasCustomMapping && current != nullptr)
        mMapping = current->GetMapping();
    if (mMappingPrecision != -1)
        mMapping.SetUserValues(mMappingPrecision,
                               mMappingPrecisionFinetune != -1 ? mMappingPrecisionFinetune : mMappingPrecision);
    if (current != nullptr)
    {
        const float value = current->GetNormalizedValue();
        mGuiOldValueNormalized = mReverse ? 1.0f - value : value;
        mFineRemainder = FineRemainder(mMapping, MapPosition(mMapping, mGuiOldValueNormalized));
    }
    if (mAutomaticResetMs != -1)
        mResetTimer.mAutomaticResetMs = mAutomaticResetMs;

    using namespace DeclarativeUI;
    RegisterSignal("ValueScaledChanged", e_void_double_double, &mValueScaledChanged);
    RegisterSignal("MouseWheelMove", e_void_int, &mMouseWheelMove);
    RegisterSignal("ParameterValueChanged", e_void_double, &mParameterValueChanged);
    RegisterSignal("ParameterValueChangedWithParamId", e_void_int_float, &mParameterValueChangedWithParamId);
    RegisterSignal("DiscreteParameterValueChanged", e_void_int, &mDiscreteParameterValueChanged);
    RegisterSlot("SetParamIdxToPaint", e_void_int, SlotFunction<void(int)>([this](int index) {
                     SetParamIdxToPaint(static_cast<std::size_t>(std::max(index, 0)));
                 }));
    RegisterSlot("DisableWheel", e_void_int, SlotFunction<void(int)>([this](int disable) {
                     mUseWheel = disable <= 0;
                     mWheelOffset = 0.0f;
                     if (mUseWheel)
                         mDragParamId = -1;
                 }));
    RegisterSlot("SetSliderTooltip", e_void_string,
                 SlotFunction<void(const std::string&)>([this](const std::string& text) { mTooltipTemplate = text; }));
    RegisterSlot("Reverse", e_void_int, SlotFunction<void(int)>([this](int reverse) { mReverse = reverse > 0; }));
}

ISlider::~ISlider()
{
    mResetTimer.stopTimer();
    mHoverTimer.stopTimer();
    EndGesture();
}

bool ISlider::RegisterSlotImpl(const std::string& name)
{
    return SmartComponent::RegisterSlotImpl(name);
}

const DeclarativeUI::AttributesMap& ISlider::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        using Kind = AttributesMap::Kind;
        AttributesMap built = CopyOf(SmartComponent::GetAttributesMap(), "slider");
        AttributesMap::Entry& horizontal = built.GetOrAddEntry("horizontal");
        horizontal.mKind = Kind::kUnsigned;
        horizontal.mDefault = AttributeValue(0u);
        horizontal.mGetter = [](const AttributesHolder& holder) {
            return AttributeValue(static_cast<unsigned>(dynamic_cast<const ISliderAttribute&>(holder).mDragDirection));
        };
        horizontal.mSetter = [](AttributesHolder& holder, const AttributeValue& value) {
            dynamic_cast<ISliderAttribute&>(holder).mDragDirection =
                value.ToUnsigned() != 0 ? DragDirection::Horizontal : DragDirection::Vertical;
        };
        Field(built, "reverse", &ISliderAttribute::mReverse, false, false);
        Field(built, "mapping-precision-finetune", &ISliderAttribute::mMappingPrecisionFinetune, -1, false);
        Field(built, "fine-tune", &ISliderAttribute::mFineTune, true, false);
        Field(built, "show-standard-tooltip", &ISliderAttribute::mTooltipTemplate, std::string(), false);
        Field(built, "follow-mouse", &ISliderAttribute::mFollowMouse, false, false);
        Field(built, "unbounded-drag", &ISliderAttribute::mUnboundedDrag, true, false);
        AttributesMap::Entry& release = built.GetOrAddEntry("drag-release-pos");
        release.mKind = Kind::kInt;
        release.mDefault = AttributeValue(0);
        release.mGetter = [](const AttributesHolder& holder) {
            return AttributeValue(static_cast<int>(dynamic_cast<const ISliderAttribute&>(holder).mDragReleasePos));
        };
        release.mSetter = [](AttributesHolder& holder, const AttributeValue& value) {
            dynamic_cast<ISliderAttribute&>(holder).mDragReleasePos =
                static_cast<DragReleasePos>(std::clamp(value.ToInt(), 0, 3));
        };
        release.mParser = [](const std::string& text) {
            return AttributeValue(static_cast<int>(ParseDragReleasePos(text, "slider")));
        };
        Field(built, "value-wrap", &ISliderAttribute::mValueWrap, false, false);
        Field(built, "discrete-value-offset", &ISliderAttribute::mDiscreteValueOffset, 0, false);
        Field(built, "use-wheel", &ISliderAttribute::mUseWheel, false, false);
        Field(built, "wheel-nb-items-offset", &ISliderAttribute::mWheelNbItemsOffset, 1, false);
        Field(built, "discrete-wheel", &ISliderAttribute::mDiscreteWheel, false, false);
        Field(built, "discrete-wheel-step-mapped", &ISliderAttribute::mDiscreteWheelStepMapped, 0.1f, false);
        Field(built, "slider-tooltip", &ISliderAttribute::mSliderTooltip, true, false);
        return built;
    }();
    return map;
}

DeclarativeUI::IParameterControllerGenerator* ISlider::GetGenerator(DeclarativeUI::SShared& shared)
{
    return shared.mParamGenerator;
}

std::vector<unsigned> ISlider::ReadParamIds(const rapidxml::xml_node<>* element, const std::string& name,
                                            DeclarativeUI::SShared& shared)
{
    std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        ids.push_back(DeclarativeUI::RequireMainParamId(element, name, shared));
    return ids;
}

std::unique_ptr<DeclarativeUI::SmartComponent> ISlider::Create(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateView<ISlider>(element, name, shared);
}

void ISlider::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                     DeclarativeUI::SShared& shared)
{
    mReactToMouseWhenDisabled =
        XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, mReactToMouseWhenDisabled);
    mAlphaHitTest = XMLUtils::GetBoolAttribute("alpha-hit-test", element, style, shared, mAlphaHitTest);
    resized();
}

void ISlider::resized()
{
    SmartComponent::resized();
}

ADrawable& ISlider::GetCurrentStateDrawable()
{
    if (IsDisabledInTree())
        return mDisableDrawable;
    if (isMouseOver(false))
        return mHoverDrawable;
    return GetDrawable();
}

void ISlider::paint(juce::Graphics& g)
{
    RunGuarded("Slider paint", [this, &g] {
        PaintFXLayer(g, 0);
        PaintBackground(g);
        PaintFXLayer(g, 1);
    });
}

// ------------------------------------------------------------------ parameters

int ISlider::GetEntryParamId(std::size_t index) const
{
    if (index >= GetParamCount())
    {
        CLog::LogParts("gui", CLog::kError, "IViewControlled: GetParamIdFromIdx: Cannot find index ", index,
                       " on the parameter controller list (size:", GetParamCount(), ")");
        return -1;
    }
    return static_cast<int>(GetParamIdFromIdx(index));
}

int ISlider::EntryOf(int paramId) const
{
    if (paramId == -1)
        return GetParamCount() > 0 ? 0 : -1;
    return GetParamIdxFromId(static_cast<unsigned>(paramId));
}

IParameterController& ISlider::Controller(int paramId) const
{
    const int entry = EntryOf(paramId);
    IParameterController* controller = entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    if (controller == nullptr)
        QUILVANE_THROW("An IViewControlled does not have its IParameterController param_id " + std::to_string(paramId));
    return *controller;
}

float ISlider::GetPosition(int paramId) const
{
    const float value = Controller(paramId).GetNormalizedValue();
    return mReverse ? 1.0f - value : value;
}

MappingTools::PotardMapping ISlider::GetEffectiveMapping(int paramId) const
{
    if (mHasCustomMapping)
        return mMapping;
    return Controller(paramId).GetMapping();
}

float ISlider::MapPosition(const MappingTools::PotardMapping& mapping, float position)
{
    return mapping.GetValue(position);
}

void ISlider::UpdateViewFromModel(int index)
{
    if (index < 0)
        index = static_cast<int>(mParamIdxToPaint);
    if (static_cast<std::size_t>(index) != mParamIdxToPaint)
        return;
    IParameterController* controller = GetParamController(mParamIdxToPaint);
    if (controller == nullptr)
    {
        GetEntryParamId(mParamIdxToPaint);
        return;
    }
    float value = controller->GetNormalizedValue();
    if (mReverse)
        value = 1.0f - value;
    if (value == mLastPaintedValue)
        return;
    if (mMoveInParent)
        MoveInParent(value);
    mLastPaintedValue = value;
    if (RepaintsEveryNewValue())
        repaint();
    mParameterValueChanged(value);
}

void ISlider::UpdateAfterChildrenLoading()
{
    UpdateViewFromModel(0);
    mInitialHeight = getHeight();
}

void ISlider::SetParamIdxToPaint(std::size_t index)
{
    mParamIdxToPaint = index;
    mLastPaintedValue = -1.0f;
    GetEntryParamId(index);
    UpdateViewFromModel(static_cast<int>(index));
}

void ISlider::UpdateMapping(std::size_t entry, int /*paramId*/)
{
    mMidiLearn.Reattach(*this, entry);
    if (entry != mParamIdxToPaint)
        return;
    // The new parameter is shown anew, even at the value the old one had:
    // its texts may differ.
    mLastPaintedValue = -1.0f;
    // An entry left without a controller keeps the mapping it had.
    if (const DeclarativeUI::IParameterController* controller = GetParamController(entry))
        mMapping = controller->GetMapping();
    else
        CLog::LogParts("gui", CLog::kError, "ISlider ", GetName(), ": no parameter at entry ", entry,
                       ", the mapping stays");
}

void ISlider::WriteParam(int paramId, float value)
{
    const int entry = EntryOf(paramId);
    IParameterController& controller = Controller(paramId);
    const int id = static_cast<int>(controller.GetParamId());
    if (mGestureParamId == id)
        controller.PerformEdit(value);
    else
        controller.SetNormalizedValue(value);
    // The model does not report the slider's own edits back: paint them here.
    if (entry >= 0)
        UpdateViewFromModel(entry);
}

float ISlider::SetParamValue(int paramId, const MappingTools::PotardMapping& mapping, bool useFinePrecision,
                             float position)
{
    IParameterController& controller = Controller(paramId);
    const int id = static_cast<int>(controller.GetParamId());
    float v = mReverse ? 1.0f - position : position;
    const int count = controller.GetNbDiscreteValues();
    if (count >= 1)
    {
        const int item = count == 1 ? 0 : std::clamp(static_cast<int>(v * static_cast<float>(count)), 0, count - 1);
        v = count == 1 ? 0.0f : static_cast<float>(item) / static_cast<float>(count - 1);
        mDiscreteParameterValueChanged(item);
    }
    else if (mapping.GetFirstUserValue() != -1)
    {
        const int painted = GetEntryParamId(mParamIdxToPaint);
        const bool snap = mSnapToPrecision == SnapToPrecision::All ||
                          (mSnapToPrecision == SnapToPrecision::Main && id == painted) ||
                          (mSnapToPrecision == SnapToPrecision::Features && id != painted);
        if (snap)
        {
            float m = mapping.GetValue(v);
            if (useFinePrecision)
                m = RoundedToPrecision(m, mapping.GetSecondUserValue());
            else
                m = RoundedToPrecision(m, mapping.GetFirstUserValue()) + mFineRemainder;
            v = std::clamp(mapping.GetPosition(m), 0.0f, 1.0f);
        }
    }
    WriteParam(paramId, v);
    mValueScaledChanged(static_cast<double>(id), static_cast<double>(mapping.GetValue(v)));
    mParameterValueChanged(v);
    mParameterValueChangedWithParamId(id, v);
    return mReverse ? 1.0f - v : v;
}

float ISlider::SetParamValueWithMapping(int paramId, bool useOwnMapping, bool useFinePrecision, float position)
{
    const MappingTools::PotardMapping mapping =
        useOwnMapping && mHasCustomMapping ? mMapping : Controller(paramId).GetMapping();
    return SetParamValue(paramId, mapping, useFinePrecision, position);
}

void ISlider::SetValueFromPosition(float position)
{
    SetParamValue(-1, GetEffectiveMapping(-1), false, position);
}

std::pair<int, float> ISlider::GetDisplayValue(int paramId)
{
    IParameterController& controller = Controller(paramId);
    const float p = GetPosition(paramId);
    const int count = controller.GetNbDiscreteValues();
    if (count > 0)
    {
        const int item = std::clamp(static_cast<int>(std::floor(static_cast<float>(count) * p)), 0, count - 1) +
                         mDiscreteValueOffset;
        return {item, static_cast<float>(item)};
    }
    return {0, MapPosition(GetEffectiveMapping(paramId), controller.GetNormalizedValue())};
}

std::string ISlider::GetValueText(int paramId)
{
    IParameterController& controller = Controller(paramId);
    const int count = controller.GetNbDiscreteValues();
    if (count >= 1)
    {
        const float p = GetPosition(paramId);
        return std::to_string(std::clamp(static_cast<int>(static_cast<float>(count) * p), 0, count - 1) +
                              mDiscreteValueOffset);
    }
    const float mapped = MapPosition(GetEffectiveMapping(paramId), controller.GetNormalizedValue());
    return FormatWithPrecision(mHasMappingPrecision ? mMapping : controller.GetMapping(), 2, mapped);
}

std::string ISlider::FormatValueText(int paramId, bool useParamText, bool appendUnit, int decimals)
{
    if (paramId != -1 && useParamText)
    {
        IParameterController& controller = Controller(paramId);
        if (controller.GetNbDiscreteValues() > 0)
        {
            const std::vector<std::string> names = controller.GetValueNames();
            const int item = controller.GetDiscreteIndex();
            return item >= 0 && static_cast<std::size_t>(item) < names.size() ? names[static_cast<std::size_t>(item)]
                                                                              : std::string();
        }
        std::string text = GetValueText(paramId);
        const std::string unit = controller.GetUnitText();
        if (appendUnit && !unit.empty())
            text += " " + unit;
        return text;
    }
    return FixedText(GetPosition(paramId), decimals);
}

juce::Point<int> ISlider::GetTooltipPosition() const
{
    const juce::Point<int> none{2147483647, 2147483647};
    const juce::Point<int> wanted = GetFeaturesTooltipPosition();
    return wanted != none ? wanted : SmartComponent::GetTooltipPosition();
}

void ISlider::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    if (!mSliderTooltip)
        return;
    IParameterController& controller = Controller(-1);
    TooltipEntry entry;
    entry.mParamId = static_cast<int>(controller.GetParamId());
    entry.mTitle = GetTooltipName().empty() ? controller.GetName() : GetTooltipName();
    entry.mText = GetValueText(-1);
    entry.mColour = GetTooltipColour();
    entry.mValueNumber = Quilvane::FormatFixed(controller.GetNormalizedValue());
    entry.mParamKey = controller.GetKeyText();
    entries.push_back(entry);
    const std::size_t at = mTooltipTemplate.find('@');
    if (!mTooltipTemplate.empty() && at != std::string::npos)
    {
        std::string text = mTooltipTemplate;
        text.replace(at, 1, entries.back().mText);
        entries.back().mText = text;
    }
}

void ISlider::MoveInParent(float position)
{
    juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const float v = mReverse ? 1.0f - position : position;
    juce::Point<int> target = getPosition();
    if (IsHorizontal())
        target.x = static_cast<int>(static_cast<float>(parent->getWidth() - getWidth()) * v);
    else
        target.y = static_cast<int>(static_cast<float>(parent->getHeight() - getHeight()) * (1.0f - v));
    if (target == getPosition())
        return;
    setTopLeftPosition(target);
    if (auto* smartParent = dynamic_cast<SmartComponent*>(parent))
    {
        for (const ChildEntry& entry : smartParent->GetChildEntries())
            if (entry.mComponent == this && parent->getWidth() > 0 && parent->getHeight() > 0)
            {
                auto& editable = const_cast<ChildEntry&>(entry);
                editable.mRelativeBounds.setPosition(
                    static_cast<float>(target.x) / static_cast<float>(parent->getWidth()),
                    static_cast<float>(target.y) / static_cast<float>(parent->getHeight()));
            }
    }
}

juce::Rectangle<float> ISlider::GetPositionForValue(float position, float size, float /*reference*/)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (IsHorizontal())
        return {(w - size) * position, 0.0f, size, h};
    return {0.0f, (h - size) * (1.0f - position), w, size};
}

void ISlider::RepaintValueChange(float /*oldPosition*/, float /*newPosition*/)
{
    repaint();
}

void ISlider::RepaintValueArea(float /*from*/, float /*to*/)
{
    repaint();
}

void ISlider::DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& record, juce::Colour first, juce::Colour second,
                           int paramId)
{
    DrawValueMarker(g, first, second, paramId, record.mPosition);
}

bool ISlider::IsValueAreaHovered() const
{
    return isMouseOver(false);
}

bool ISlider::IsDisabledInTree() const
{
    for (const juce::Component* component = this; component != nullptr; component = component->getParentComponent())
        if (!component->isEnabled())
            return true;
    return false;
}

bool ISlider::PassesDisabledGate() const
{
    return mReactToMouseWhenDisabled || !IsDisabledInTree();
}

void ISlider::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this, &mReactToMouseWhenDisabled);
}

bool ISlider::IsLearnActive(int paramId) const
{
    return mMidiLearn.IsLearnActive(paramId);
}

namespace
{
/** The parameter id of the painted entry; -1 (the first record) past the end. */
int PaintedParamId(const ISlider& slider)
{
    const std::size_t index = slider.GetParamIdxToPaint();
    return index < slider.GetParamCount() ? static_cast<int>(slider.GetParamIdFromIdx(index)) : -1;
}
} // namespace

juce::Colour ISlider::GetPaintedLearnColour() const
{
    return mMidiLearn.GetLearnColour(PaintedParamId(*this));
}

bool ISlider::PaintLearnOverlay(juce::Graphics& g) const
{
    return mMidiLearn.PaintLearnOverlay(g, PaintedParamId(*this));
}

void ISlider::EndGesture()
{
    if (mGestureParamId == -1)
        return;
    const int id = mGestureParamId;
    mGestureParamId = -1;
    RunGuarded("Slider gesture", [this, id] {
        if (IParameterController* controller = GetParamControllerById(static_cast<unsigned>(id)))
            controller->EndEdit();
    });
}
} // namespace Quilvane::JuceQuilvaneLib

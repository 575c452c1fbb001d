#include "widgets/filterscreens/MultiBandEQ.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/ADrawable.h"
#include "widgets/filterscreens/MultiModeBiquadScreen.h"

#include "CException.h"
#include "ExponentialPotardMapping.h"
#include "LinearPotardMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kEqFloatMax = std::numeric_limits<float>::max();

MappingTools::PotardMapping EqLinear(float minimum, float maximum)
{
    MappingTools::PotardMapping mapping;
    mapping.SetMapping(MappingTools::LinearPotardMapping());
    mapping.SetRange(minimum, maximum);
    return mapping;
}

/** 20 Hz to 20 kHz, f = 20 + 19980 (e^6x - 1) / (e^6 - 1). */
MappingTools::PotardMapping EqDefaultFreqMapping()
{
    MappingTools::PotardMapping mapping;
    mapping.SetMapping(MappingTools::ExponentialPotardMapping(6.0f, 0.00248491159f));
    mapping.SetRange(20.0f, 20000.0f);
    return mapping;
}
} // namespace

Band::Band(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& ids, Owner& owner,
           int type, std::size_t index)
    : IViewControlled(generator, ids, nullptr, 0), mOwner(owner), mType(type), mIndex(index)
{
}

int Band::TypeOfName(const std::string& text)
{
    static const char* const kNames[] = {"LowShelf", "HiShelf", "Peak", "LowPass", "BandPass", "HighPass"};
    for (int type = 0; type < 6; ++type)
        if (text == kNames[type])
            return type;
    return -1;
}

float Band::Magnitude(int type, float w, float gainDb, float q)
{
    const float a = std::exp(gainDb * 0.057564627f);
    const float w2 = w * w;
    const float aq = a / (q * q);
    switch (type)
    {
    case kLowShelf:
        return a * std::sqrt(((a - w2) * (a - w2) + aq * w2) / ((1.0f - a * w2) * (1.0f - a * w2) + aq * w2));
    case kHighShelf:
        return a * std::sqrt(((1.0f - a * w2) * (1.0f - a * w2) + aq * w2) / ((a - w2) * (a - w2) + aq * w2));
    case kPeak:
    {
        const float v = a * a;
        const float d = (1.0f - w2) * (1.0f - w2);
        return std::sqrt((d + v * w2 / (q * q)) / (d + w2 / (v * q * q)));
    }
    case kLowPass:
    case kBandPass:
    case kHighPass:
    {
        // The multi-mode screen's second-order prototypes (their levels in dB).
        static constexpr int kFamilies[] = {MultiModeBiquadScreen::kLowPass, MultiModeBiquadScreen::kBandPass,
                                            MultiModeBiquadScreen::kHighPass};
        return std::pow(10.0f, 0.05f * MultiModeBiquadScreen::Response(-1, kFamilies[type - kLowPass], 0, w, q));
    }
    default:
        return 1.0f;
    }
}

void Band::UpdateViewFromModel(int index)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const float v = controller->GetNormalizedValue();
    const auto take = [&](const MappingTools::PotardMapping& mapping, float& slot) {
        const float value = mapping.GetValue(std::clamp(v, 0.0f, 1.0f));
        if (value != slot)
        {
            slot = value;
            Recompute(true);
        }
    };
    if (index == mRoleIds[kFreq])
        take(mFreqMapping, mFreq);
    else if (index == mRoleIds[kGain])
        take(mGainMapping, mGain);
    else if (index == mRoleIds[kQ])
        take(mQMapping, mQ);
    else if (index == mRoleIds[kActive] && (v > 0.5f) != mActive)
    {
        mActive = v > 0.5f;
        Recompute(true);
    }
    else if (index == mRoleIds[kMode])
    {
        const int step = controller->GetDiscreteIndex();
        if (step >= 0 && static_cast<std::size_t>(step) < mModeTypes.size() &&
            mModeTypes[static_cast<std::size_t>(step)] != mType)
        {
            mType = mModeTypes[static_cast<std::size_t>(step)];
            Recompute(true);
        }
    }
}

void Band::BeginDrag(DeclarativeUI::IUIPresetManager* presets)
{
    mGesture.SetPresetManager(presets);
    mGesture.Begin();
}

void Band::WriteFreq(float frequency)
{
    mFreq = std::clamp(frequency, mFreqMapping.GetMinimum(), mFreqMapping.GetMaximum());
    if (mRoleIds[kFreqControl] >= 0)
        mGesture.WriteJoint(static_cast<std::size_t>(mRoleIds[kFreqControl]), mFreqMapping.GetPosition(mFreq));
}

void Band::SetFreq(float frequency)
{
    WriteFreq(frequency);
    Recompute(true);
}

void Band::SetFreqAndGain(float frequency, float gain)
{
    WriteFreq(frequency);
    mGain = std::clamp(gain, mGainMapping.GetMinimum(), mGainMapping.GetMaximum());
    mGesture.WriteJoint(static_cast<std::size_t>(mRoleIds[kGain]), mGainMapping.GetPosition(mGain));
    Recompute(true);
}

void Band::NudgeQ(float delta)
{
    if (!HasQ())
        return;
    const float position = std::clamp(mQMapping.GetPosition(mQ) + delta, 0.0f, 1.0f);
    mQ = mQMapping.GetValue(position);
    mGesture.WriteJoint(static_cast<std::size_t>(mRoleIds[kQ]), position);
    Recompute(true);
}

void Band::Recompute(bool notify)
{
    mMagnitudes.resize(mFrequencies.size());
    for (std::size_t i = 0; i < mFrequencies.size(); ++i)
        mMagnitudes[i] = Magnitude(mType, mFrequencies[i] / mFreq, mGain, mQ);
    if (notify)
        mOwner.OnBandChanged(*this, mIndex);
}

MultiBandEQ::MultiBandEQ(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, {"EditedBand", "Scale"}, this)
{
}

MultiBandEQ::~MultiBandEQ()
{
    // The handles go before the bands they show.
    for (const auto& point : mPoints)
        removeChildComponent(point.get());
}

std::unique_ptr<DeclarativeUI::SmartComponent> MultiBandEQ::Create(const rapidxml::xml_node<>* element,
                                                                   const std::string& name,
                                                                   DeclarativeUI::IUIPresetManager* presets,
                                                                   DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mGenerator == nullptr)
        declared.mGenerator = shared.mParamGenerator;
    auto eq = std::make_unique<MultiBandEQ>(name, declared);
    eq->mPresets = presets;
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* attribute, double fallback) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, kEqFloatMax));
    };
    eq->mGridColour =
        AColour::FindColourAttribute("grid-color", element, nullptr, shared).value_or(juce::Colour(0xFF000000u));
    eq->mAlphaColour =
        AColour::FindColourAttribute("alpha-color", element, style, shared).value_or(juce::Colour(0x00FFFFFFu));
    eq->mLineThickness = number("line-thickness", 2.0);
    eq->mAlphaAmount = number("pretty-alpha-amount", 0.4);
    eq->mPointStyle.LoadFromXml(element, shared);

    for (const rapidxml::xml_node<>* node = element->first_node("band"); node != nullptr;
         node = node->next_sibling("band"))
    {
        const std::size_t index = eq->mBands.size();
        const DeclarativeUI::ParametersAttributes params =
            DeclarativeUI::AddMultipleParameterNodes(node, name, shared, "param");
        // The band's "Mode" (its type's parameter) comes on top of the five others.
        const bool withMode =
            std::find(params.mParamTitles.begin(), params.mParamTitles.end(), "Mode") != params.mParamTitles.end();
        if (params.mParamIds.size() > (withMode ? 6u : 5u))
            QUILVANE_THROW("[MultiBandEQ] Too many parameters for a band.");
        const auto typeOf = [&](const std::string& text) {
            const int found = Band::TypeOfName(text);
            if (found < 0)
                QUILVANE_THROW("[MultiBandEQ] Unknown band type : " + text + ".");
            return found;
        };
        std::vector<int> modeTypes;
        if (withMode)
        {
            const std::string list = XMLUtils::GetExpandedAttribute(node, "mode-types", shared, std::string(), nullptr);
            std::size_t from = 0;
            while (!list.empty() && from <= list.size())
            {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                modeTypes.push_back(typeOf(list.substr(from, comma - from)));
                from = comma + 1;
            }
        }
        if (node->first_attribute("type") == nullptr && !withMode)
            QUILVANE_THROW("[MultiBandEQ] " + name + ": a band has no type.");
        const int type = node->first_attribute("type") != nullptr
                             ? typeOf(XMLUtils::GetExpandedAttribute(node, "type", shared, std::string(), nullptr))
                             : (modeTypes.empty() ? Band::kPeak : modeTypes.front());
        const auto flag = [&](const char* attribute) {
            return XMLUtils::GetBoolAttribute(attribute, node, nullptr, shared, false);
        };
        std::vector<unsigned> ids(params.mParamIds.begin(), params.mParamIds.end());
        auto band = std::make_unique<Band>(shared.mParamGenerator, ids, *eq, type, index);
        static const char* const kRoles[] = {"Freq", "Gain", "Q", "Active", "FreqControl", "Mode"};
        for (std::size_t p = 0; p < params.mParamTitles.size() && p < ids.size(); ++p)
            for (int role = 0; role < Band::kRoleCount; ++role)
                if (params.mParamTitles[p] == kRoles[role] && band->GetParamController(p) != nullptr)
                    band->mRoleIds[role] = static_cast<int>(p);
        if (band->mRoleIds[Band::kFreq] < 0)
            QUILVANE_THROW("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.");
        if (band->mRoleIds[Band::kMode] >= 0)
        {
            const int steps =
                band->GetParamController(static_cast<std::size_t>(band->mRoleIds[Band::kMode]))->GetNbDiscreteValues();
            if (static_cast<int>(modeTypes.size()) != steps)
                QUILVANE_THROW("[MultiBandEQ] " + name + ": a band's mode-types list has " +
                               std::to_string(modeTypes.size()) + " types for the " + std::to_string(steps) +
                               " values of its Mode param.");
            band->mModeTypes = modeTypes;
        }
        if (band->mRoleIds[Band::kFreqControl] < 0)
            band->mRoleIds[Band::kFreqControl] = band->mRoleIds[Band::kFreq];
        const auto own = [&](int role) {
            return band->GetParamController(static_cast<std::size_t>(band->mRoleIds[role]))->GetMapping();
        };
        band->mFreqMapping = flag("default-freq-mapping") ? EqDefaultFreqMapping() : own(Band::kFreq);
        if (band->mRoleIds[Band::kGain] < 0)
            QUILVANE_THROW("[MultiBandEQ] Unable to find mandatory parameter(s) : Gain.");
        band->mGainMapping = flag("default-gain-mapping") ? EqLinear(kMinGain, kMaxGain) : own(Band::kGain);
        if (band->HasQ())
            band->mQMapping = flag("default-q-mapping") ? EqLinear(0.1f, 2.0f) : own(Band::kQ);
        for (int role : {Band::kFreq, Band::kGain, Band::kQ, Band::kActive, Band::kMode})
            if (band->mRoleIds[role] >= 0)
                band->UpdateViewFromModel(band->mRoleIds[role]);
        eq->mBands.push_back(std::move(band));
        auto point = std::make_unique<DraggablePoint>(name + std::to_string(index), eq.get(), static_cast<int>(index),
                                                      juce::Point<int>(0, 0), 26);
        point->ApplyPointStyle(eq->mPointStyle);
        eq->addAndMakeVisible(point.get());
        eq->mPoints.push_back(std::move(point));
    }
    if (eq->GetRoleParamId(kEditedBand) != DeclarativeUI::kNoParamId)
    {
        const DeclarativeUI::IParameterController* edited = eq->GetParamController(kEditedBand);
        const int values = edited != nullptr ? edited->GetNbDiscreteValues() : 0;
        if (values != static_cast<int>(eq->mBands.size()))
            QUILVANE_THROW("multibandeq " + name + ": the number of bands (" + std::to_string(eq->mBands.size()) +
                           ") must match the number of values in the EditedBand param (" + std::to_string(values) +
                           ").");
    }
    return eq;
}

bool MultiBandEQ::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetPointsColor" || name == "SetAlphaColor")
    {
        const bool points = name == "SetPointsColor";
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>([this, points](const std::string& text) {
                         // A text that is no colour gives a transparent white, as the other screens.
                         const std::uint32_t argb = AColour::TryParseHexColour(text).value_or(0x00FFFFFFu);
                         if (points)
                             SetPointsColour(argb);
                         else
                             SetAlphaColour(argb);
                     }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void MultiBandEQ::SetPointsColour(std::uint32_t argb)
{
    mPointStyle.mColour = juce::Colour(argb);
    for (const auto& point : mPoints)
    {
        PointStyle style = point->mStyle;
        style.mColour = juce::Colour(argb);
        point->ApplyPointStyle(style);
        point->repaint();
    }
}

float MultiBandEQ::RowOf(float db) const
{
    return (1.0f - (db - kMinGain) / (kMaxGain - kMinGain)) * static_cast<float>(getHeight() - 1);
}

void MultiBandEQ::LayoutChildren()
{
    const int width = std::max(0, getWidth());
    mCurve.assign(static_cast<std::size_t>(width), 0.0f);
    mFrequencies.assign(static_cast<std::size_t>(width), kMinFreq);
    mMinorGridX.clear();
    mMajorGridX.clear();
    const int side = static_cast<int>(GetRenderScale() * 64.0f);
    for (const auto& point : mPoints)
        point->setSize(side, side);
    float decade = 10.0f;
    float previous = 10.0f;
    for (int i = 0; i < width; ++i)
    {
        const float b =
            width > 1 ? std::clamp(static_cast<float>(i) / static_cast<float>(width - 1), 0.0f, 1.0f) : 0.0f;
        const float f = std::clamp(std::pow(10.0f, 1.0f + kLogSpan * b), kMinFreq, kMaxFreq);
        mFrequencies[static_cast<std::size_t>(i)] = f;
        if (std::floor(f / decade) != std::floor(previous / decade))
        {
            mMinorGridX.push_back(i);
            if (f / decade >= 10.0f)
            {
                mMajorGridX.push_back(i);
                decade *= 10.0f;
            }
        }
        previous = f;
    }
    for (const auto& band : mBands)
    {
        band->SetFrequencies(mFrequencies);
        band->Recompute(false);
    }
    Recombine();
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        PlaceHandle(i);
    repaint();
}

void MultiBandEQ::Recombine()
{
    mPathsDirty = true;
    for (std::size_t i = 0; i < mCurve.size(); ++i)
    {
        float m = 1.0f;
        for (const auto& band : mBands)
            if (band->IsActive() && i < band->GetMagnitudes().size())
                m *= band->GetMagnitudes()[i];
        mCurve[i] = RowOf(20.0f * std::log10(std::max(m, 1e-6f)));
    }
}

void MultiBandEQ::PlaceHandle(std::size_t i)
{
    DraggablePoint& point = *mPoints[i];
    const Band& band = *mBands[i];
    point.setVisible(band.IsActive());
    const float w = static_cast<float>(std::max(1, getWidth() - 1));
    const float x =
        std::clamp((std::log10(std::clamp(band.GetFreq(), kMinFreq, kMaxFreq)) - 1.0f) / kLogSpan, 0.0f, 1.0f) * w;
    // A pass band's gain shapes nothing: its handle rides the drawn curve at its column.
    float y = RowOf(band.GetGain());
    if (!band.ShapesWithGain() && !mCurve.empty())
        y = std::clamp(mCurve[std::min(static_cast<std::size_t>(std::lround(x)), mCurve.size() - 1)], 0.0f,
                       static_cast<float>(std::max(0, getHeight() - 1)));
    if (getWidth() > 0 && getHeight() > 0)
        point.mRelativePosition = {x / static_cast<float>(getWidth()), y / static_cast<float>(getHeight())};
    point.setBounds(static_cast<int>(x - 0.5f * static_cast<float>(point.getWidth())),
                    static_cast<int>(y - 0.5f * static_cast<float>(point.getHeight())), point.getWidth(),
                    point.getHeight());
}

void MultiBandEQ::SelectHandle(int selected)
{
    for (std::size_t i = 0; i < mPoints.size(); ++i)
    {
        const bool on = static_cast<int>(i) == selected;
        if (mPoints[i]->mStyle.mCircled != on)
        {
            mPoints[i]->SetCircled(on);
            mPoints[i]->repaint();
        }
    }
}

void MultiBandEQ::UpdateViewFromModel(int index)
{
    if (index == kEditedBand && GetRoleParamId(kEditedBand) != DeclarativeUI::kNoParamId)
    {
        if (const DeclarativeUI::IParameterController* edited = GetParamController(kEditedBand))
            SelectHandle(edited->GetDiscreteIndex());
    }
    else if (index == kScale)
    {
        repaint();
    }
}

void MultiBandEQ::OnBandChanged(Band& /*band*/, std::size_t index)
{
    Recombine();
    // The pass bands' handles follow the curve every band shapes.
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        if (i == index || !mBands[i]->ShapesWithGain())
            PlaceHandle(i);
    repaint();
}

int MultiBandEQ::BandUnder(int index, const juce::MouseEvent& event)
{
    // The handles' squares are wider than their rings and overlap: the
    // pointer takes the band whose handle's centre is nearest among those
    // whose square holds it, not the square drawn last.
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    int nearest = index;
    int best = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < mPoints.size(); ++i)
    {
        const juce::Rectangle<int> box = mPoints[i]->getBounds();
        if (!mPoints[i]->isVisible() || !box.contains(at))
            continue;
        const int d = box.getCentre().getDistanceSquaredFrom(at);
        if (d < best)
        {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

void MultiBandEQ::OnPointPressed(DraggablePoint* /*point*/, int pressed, juce::Point<int> /*position*/,
                                 const juce::MouseEvent& event)
{
    const int index = BandUnder(pressed, event);
    mDragBand = index;
    mDragOffset = {};
    if (index != pressed && pressed >= 0 && static_cast<std::size_t>(pressed) < mPoints.size())
        mDragOffset = mPoints[static_cast<std::size_t>(index)]->getBounds().getCentre() -
                      mPoints[static_cast<std::size_t>(pressed)]->getBounds().getCentre();
    if (index >= 0 && static_cast<std::size_t>(index) < mBands.size())
        mBands[static_cast<std::size_t>(index)]->BeginDrag(mPresets);
    if (event.mods.isRightButtonDown() || event.mods.isCtrlDown())
        mLastDragY = static_cast<float>(event.getPosition().y);
    if (GetRoleParamId(kEditedBand) != DeclarativeUI::kNoParamId)
    {
        if (const DeclarativeUI::IParameterController* edited = GetParamController(kEditedBand))
        {
            const int count = edited->GetNbDiscreteValues();
            SetParamValue(kEditedBand, count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f);
        }
        SelectHandle(index);
    }
}

void MultiBandEQ::OnPointDragged(DraggablePoint* /*point*/, int index, juce::Point<int> position,
                                 const juce::MouseEvent& event)
{
    // A press on an overlapped handle drags the band it took (see BandUnder).
    if (mDragBand >= 0)
    {
        index = mDragBand;
        position += mDragOffset;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size() || getWidth() < 1 || getHeight() < 2)
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    if (event.mods.isLeftButtonDown() && !event.mods.isCtrlDown())
    {
        const int x = std::clamp(position.x, 0, getWidth() - 1);
        const float t =
            1.0f - static_cast<float>(std::clamp(position.y, 0, getHeight() - 1)) / static_cast<float>(getHeight() - 1);
        // A pass band's drag moves its frequency only (its gain shapes nothing).
        if (band.ShapesWithGain())
            band.SetFreqAndGain(mFrequencies[static_cast<std::size_t>(x)],
                                kMinGain + (kMaxGain - kMinGain) * std::clamp(t, 0.0f, 1.0f));
        else
            band.SetFreq(mFrequencies[static_cast<std::size_t>(x)]);
    }
    else if (event.mods.isRightButtonDown() || event.mods.isCtrlDown())
    {
        const auto y = static_cast<float>(event.getPosition().y);
        float delta = (y - mLastDragY) / 600.0f;
        mLastDragY = y;
        if (band.GetGain() < 0.0f)
            delta = -delta;
        band.NudgeQ(delta);
    }
}

void MultiBandEQ::OnPointReleased(DraggablePoint* /*point*/, int index, juce::Point<int> /*position*/,
                                  const juce::MouseEvent& /*event*/)
{
    if (mDragBand >= 0)
        index = mDragBand;
    mDragBand = -1;
    if (index >= 0 && static_cast<std::size_t>(index) < mBands.size())
        mBands[static_cast<std::size_t>(index)]->EndDrag();
}

void MultiBandEQ::OnPointDoubleClicked(DraggablePoint* /*point*/, int pressed, const juce::MouseEvent& event)
{
    const int index = BandUnder(pressed, event);
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    band.BeginDrag(mPresets);
    band.SetFreqAndGain(band.GetFreq(), 0.0f);
    band.EndDrag();
}

void MultiBandEQ::OnPointWheelMoved(DraggablePoint* /*point*/, int over, const juce::MouseEvent& event,
                                    const juce::MouseWheelDetails& wheel)
{
    const int index = BandUnder(over, event);
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    const float delta = (band.GetGain() < 0.0f) != wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    band.BeginDrag(mPresets);
    band.NudgeQ(delta);
    band.EndDrag();
}

void MultiBandEQ::RebuildPaths(float scale)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float mid = height * 0.5f;
    mPath.clear();
    mPath.startNewSubPath(0.0f, (mCurve[0] - mid) * scale + mid);
    for (std::size_t j = 1; j < mCurve.size(); ++j)
        mPath.lineTo(static_cast<float>(j), (mCurve[j] - mid) * scale + mid);
    mFillPath = mPath;
    mFillPath.lineTo(width, mid);
    mFillPath.lineTo(0.0f, mid);
    mFillPath.closeSubPath();
    mStrokePath.clear();
    juce::PathStrokeType(mLineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath(mStrokePath, mPath);
    mGradient = juce::ColourGradient(juce::Colour(), 0.0f, 0.0f, juce::Colour(), 0.0f, height, false);
    mGradient.addColour(0.5, juce::Colour());
    mPathScale = scale;
    mPathsDirty = false;
}

void MultiBandEQ::PaintBackground(juce::Graphics& g)
{
    const int width = getWidth();
    const auto height = static_cast<float>(getHeight());
    const float s = GetRoleParamId(kScale) != DeclarativeUI::kNoParamId ? GetRoleValue(kScale) : 1.0f;
    const float mid = height * 0.5f;
    const ADrawable& drawable = GetCurrentDrawable();
    g.fillAll(drawable.GetBackground().GetColour());
    g.setColour(mGridColour);
    g.fillRect(0.0f, mid - 1.0f, static_cast<float>(width), 2.0f);
    if (mCurve.empty())
        return;
    // The paths follow the curve and the scale; a paint of the same curve only fills them.
    if (mPathsDirty || s != mPathScale)
        RebuildPaths(s);
    const juce::Colour minor = mGridColour.withAlpha(
        static_cast<juce::uint8>(std::min(255.0f, std::round(static_cast<float>(mGridColour.getAlpha()) * 0.5f))));
    // A column on both lists is drawn as a major line.
    for (const std::int64_t x : mMinorGridX)
        if (x > 0 && x < width && !std::binary_search(mMajorGridX.begin(), mMajorGridX.end(), x))
        {
            g.setColour(minor);
            g.fillRect(static_cast<float>(x), 0.0f, 1.0f, height);
        }
    g.setColour(mGridColour);
    for (const std::int64_t x : mMajorGridX)
        if (x > 0 && x < width)
            g.fillRect(static_cast<float>(x), 0.0f, 1.0f, height);
    const juce::Colour foreground = drawable.GetForeground().GetColour();
    const juce::Colour c = mAlphaColour == juce::Colour(0x00FFFFFFu) ? foreground : mAlphaColour;
    const juce::uint8 a = mAlphaAmount <= 0.0f   ? 0
                          : mAlphaAmount >= 1.0f ? 255
                                                 : static_cast<juce::uint8>(std::round(mAlphaAmount * 255.0f));
    // The gradient's three stops: the colour at the edges, clear at the zero line.
    mGradient.setColour(0, c.withAlpha(a));
    mGradient.setColour(1, c.withAlpha(juce::uint8{0}));
    mGradient.setColour(2, c.withAlpha(a));
    g.setGradientFill(mGradient);
    g.fillPath(mFillPath);
    g.setColour(foreground);
    g.fillPath(mStrokePath);
}
} // namespace Quilvane::JuceQuilvaneLib

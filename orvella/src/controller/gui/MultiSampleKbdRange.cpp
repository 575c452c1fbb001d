#include "controller/gui/MultiSampleKbdRange.h"

#include "controller/gui/MultiSampleZoneView.h"

#include "controller/gui/NamedParams.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "MidiNoteNames.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
enum KeyRangeEntry : std::size_t
{
    kPlayableNotes,
    kKbdOffset,
    kTuningMode,
    kPlayedZone,
    kNotePressed
};

bool IsWhite(int note)
{
    return !IsBlackMidiNote(note);
}
} // namespace

std::string NoteName(int note)
{
    return MidiNoteName(note);
}

const std::vector<std::string>& MultiSampleKbdRange::ExpectedParams()
{
    static const std::vector<std::string> names = {"playable-notes", "kbd-offset", "tuning-mode", "played-zone",
                                                   "note-pressed"};
    return names;
}

const std::array<int, 13>& MultiSampleKbdRange::OffsetTable()
{
    static const std::array<int, 13> table = {-24, -19, -17, -12, -7, -5, 0, 5, 7, 12, 17, 19, 24};
    return table;
}

std::unique_ptr<MultiSampleKbdRange> MultiSampleKbdRange::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    std::vector<unsigned> ids = ReadNamedParams(element, name, shared, ExpectedParams());
    // Note n's pressed state is the parameter that follows the first by n.
    const unsigned firstPressed = ids[kNotePressed];
    for (unsigned n = 1; n < 128; ++n)
        ids.push_back(firstPressed == DeclarativeUI::IViewControlled::kInvalidParamId
                          ? DeclarativeUI::IViewControlled::kInvalidParamId
                          : firstPressed + n);
    auto range = std::make_unique<MultiSampleKbdRange>(name, shared.mParamGenerator, ids);
    RequireParameter(*range, name, kPlayableNotes, false);
    RequireParameter(*range, name, kKbdOffset, false);
    RequireParameter(*range, name, kTuningMode, false);
    if (!range->GetParamController(kPlayableNotes)->IsData())
        throw CException("[MultiSampleKbdRange] Parameter eNotesStateData should be a data.", "MultiSampleKbdRange",
                         __LINE__);
    if (range->GetParamController(kKbdOffset)->GetNbDiscreteValues() != static_cast<int>(OffsetTable().size()))
        throw CException("[MultiSampleKbdRange] Parameter eKbdOffset should be discrete.", "MultiSampleKbdRange",
                         __LINE__);
    if (range->GetParamController(kTuningMode)->GetNbDiscreteValues() != 2)
        throw CException("[MultiSampleKbdRange] Parameter eCoarseMode should be discrete.", "MultiSampleKbdRange",
                         __LINE__);
    // Keys that already sound when the strip is made (the editor opens while the
    // host holds notes) show at once, not only after their next change.
    for (std::size_t note = 0; note < range->mPressed.size(); ++note)
        if (const DeclarativeUI::IParameterController* pressed = range->GetParamController(kNotePressed + note))
            range->mPressed[note] = pressed->GetNormalizedValue() > 0.0f;
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (auto colour = AColour::FindColourAttribute("white-key-color", element, style, shared))
        range->mWhiteKey = *colour;
    if (auto colour = AColour::FindColourAttribute("black-key-color", element, style, shared))
        range->mBlackKey = *colour;
    if (auto colour = AColour::FindColourAttribute("zone-color", element, style, shared))
        range->mZoneColour = *colour;
    range->mRangeBoxSize = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("range-box-size", element, style, shared, 0.0, static_cast<double>(FLT_MAX)));
    return range;
}

MultiSampleKbdRange::MultiSampleKbdRange(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<unsigned>& paramIds)
    : DrawnSmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    setInterceptsMouseClicks(false, false);
}

MultiSampleKbdRange::~MultiSampleKbdRange() = default;

void MultiSampleKbdRange::UpdateRange()
{
    const DeclarativeUI::IParameterController* offset = GetParamController(kKbdOffset);
    const DeclarativeUI::IParameterController* mode = GetParamController(kTuningMode);
    const int offsetIndex = offset != nullptr ? offset->GetDiscreteIndex() : 6;
    const int modeIndex = mode != nullptr ? mode->GetDiscreteIndex() : 0;
    mKeyboardOffset = OffsetTable()[static_cast<std::size_t>(std::clamp(offsetIndex, 0, 12))] * modeIndex;
    mLowNote = 127;
    mHighNote = 127;
    mHasRange = false;
    // The zone the part played last, shifted as the range is.
    mZoneLow = mZoneHigh = mZoneRoot = -1;
    if (const DeclarativeUI::IParameterController* played = GetParamController(kPlayedZone))
    {
        const PlayedZone zone = PlayedZone::Read(played->GetDataAsString());
        if (!zone.samplePath.empty())
        {
            mZoneLow = std::clamp(zone.loKey - mKeyboardOffset, 0, 127);
            mZoneHigh = std::clamp(zone.hiKey - mKeyboardOffset, 0, 127);
            mZoneRoot = std::clamp(zone.keyCenter - mKeyboardOffset, 0, 127);
        }
    }
    const DeclarativeUI::IParameterController* notes = GetParamController(kPlayableNotes);
    if (notes == nullptr)
        return;
    // Bytes past the end of a shorter value count as not playable.
    const std::string bytes = notes->GetDataAsString();
    const auto playable = [&bytes](int n) {
        return static_cast<std::size_t>(n) < bytes.size() && bytes[static_cast<std::size_t>(n)] != 0;
    };
    int first = 0;
    while (first < 128 && !playable(first))
        ++first;
    if (first == 128)
        return;
    mHasRange = true;
    mLowNote = static_cast<std::uint8_t>(std::clamp(first - mKeyboardOffset, 0, 127));
    int after = first + 1;
    while (after < 128 && playable(after))
        ++after;
    if (after < 128)
        mHighNote = static_cast<std::uint8_t>(std::clamp(after - 1 - mKeyboardOffset, 0, 127));
}

void MultiSampleKbdRange::UpdateViewFromModel(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < kNotePressed)
        UpdateRange();
    else if (index >= static_cast<int>(kNotePressed))
    {
        const int note = index - static_cast<int>(kNotePressed);
        if (note < 128)
        {
            const DeclarativeUI::IParameterController* pressed = GetParamController(static_cast<std::size_t>(index));
            mPressed[static_cast<std::size_t>(note)] = pressed != nullptr && pressed->GetNormalizedValue() > 0.0f;
        }
    }
    repaint();
}

float MultiSampleKbdRange::BorderThickness() const
{
    return Vornak::DrawnBorderThickness(*this);
}

void MultiSampleKbdRange::resized()
{
    DrawnSmartComponent::resized();
    LayoutChildren();
}

void MultiSampleKbdRange::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float s = mRangeBoxSize * GetRenderScale();
    const float t = BorderThickness();
    const float e = t + s;
    const float pitch = (width - 2.0f * e + 1.0f) / 75.0f;
    const float whiteHeight = height - (t + s * 0.5f);
    float whiteX = e;
    float blackX = e - 0.5f + 0.7f * pitch;
    for (int note = 0; note < 128; ++note)
    {
        auto& key = mKeys[static_cast<std::size_t>(note)];
        if (IsWhite(note))
        {
            key = {whiteX, s * 0.5f, pitch - 1.0f, whiteHeight};
            whiteX += pitch;
        }
        else
        {
            key = {blackX, s * 0.5f, 0.6f * pitch, 0.65f * whiteHeight};
            blackX += (note % 12 == 3 || note % 12 == 10) ? 2.0f * pitch : pitch;
        }
    }
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> MultiSampleKbdRange::GetRangeLabels() const
{
    const float s = mRangeBoxSize * GetRenderScale();
    const juce::Font font = GetDrawable().GetTextPart().GetFont();
    const auto box = [&](int note) {
        return std::max(static_cast<float>(font.getStringWidthFloat(NoteName(note))) + 2.0f, s);
    };
    const float lowX = mKeys[mLowNote].getX();
    const float highX = mKeys[mHighNote].getRight();
    const float top = mKeys[mLowNote].getY() - s * 0.5f;
    const float lowBox = box(mLowNote);
    const float highBox = box(mHighNote);
    float lowLeft = lowX - lowBox / 2.0f;
    float highLeft = highX - highBox / 2.0f;
    if (lowLeft + lowBox > highLeft)
    {
        // A narrow range: the names stand beside each other, outside the edges.
        lowLeft = lowX - lowBox;
        highLeft = highX;
    }
    const auto width = static_cast<float>(getWidth());
    lowLeft = std::clamp(lowLeft, 0.0f, std::max(0.0f, width - lowBox - highBox));
    highLeft = std::clamp(highLeft, lowLeft + lowBox, std::max(lowLeft + lowBox, width - highBox));
    return std::make_pair(juce::Rectangle<float>(lowLeft, top, lowBox, s),
                          juce::Rectangle<float>(highLeft, top, highBox, s));
}

void MultiSampleKbdRange::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float s = mRangeBoxSize * GetRenderScale();
    const float t = BorderThickness();
    const ADrawable& drawable = GetDrawable();
    const juce::Colour background = drawable.GetBackground().GetColour();
    const juce::Colour foreground = drawable.GetForeground().GetColour();
    const juce::Font font = drawable.GetTextPart().GetFont();

    g.setColour(background);
    g.fillRect(juce::Rectangle<float>(s, s * 0.5f - t, std::max(0.0f, width - 2.0f * s),
                                      std::max(0.0f, height - (s * 0.5f - t))));
    for (int note = 0; note < 128; ++note)
    {
        g.setColour(mPressed[static_cast<std::size_t>(note)] ? foreground : (IsWhite(note) ? mWhiteKey : mBlackKey));
        g.fillRect(mKeys[static_cast<std::size_t>(note)]);
    }
    if (mZoneLow >= 0)
    {
        // The played zone's keys tinted, its root key marked at the foot.
        g.setColour(mZoneColour.withMultipliedAlpha(0.45f));
        for (int note = mZoneLow; note <= mZoneHigh; ++note)
            if (IsWhite(note) && !mPressed[static_cast<std::size_t>(note)])
                g.fillRect(mKeys[static_cast<std::size_t>(note)]);
        const juce::Rectangle<float>& root = mKeys[static_cast<std::size_t>(mZoneRoot)];
        const float dot = std::max(2.0f, std::min(root.getWidth() - 2.0f, 0.25f * root.getHeight()));
        g.setColour(mZoneColour);
        g.fillEllipse(root.getCentreX() - dot / 2.0f, root.getBottom() - dot - 2.0f * GetRenderScale(), dot, dot);
    }
    if (!mHasRange)
        return;
    const auto labels = GetRangeLabels();
    const juce::Rectangle<float>& low = mKeys[mLowNote];
    const juce::Rectangle<float>& high = mKeys[mHighNote];
    const float bandWidth = high.getRight() - low.getX();
    const int alpha = std::min(255, static_cast<int>(std::lround(foreground.getAlpha() * 0.15)));
    g.setColour(foreground.withAlpha(static_cast<juce::uint8>(alpha)));
    g.fillRect(juce::Rectangle<float>(low.getX(), low.getY(), bandWidth, height - low.getY()));
    g.setColour(foreground);
    g.fillRect(juce::Rectangle<float>(low.getX(), low.getY() - 2.5f * t, bandWidth, 1.5f * t));

    const juce::PathStrokeType stroke(t, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    const auto edgeAndLabel = [&](float x, float top, int note, const juce::Rectangle<float>& label) {
        if (t > 0.0f)
        {
            juce::Path edge;
            edge.startNewSubPath(x, top);
            edge.lineTo(x, height - 2.0f * t);
            g.setColour(foreground);
            g.strokePath(edge, stroke);
        }
        g.setColour(foreground);
        g.fillRect(label);
        g.setColour(mWhiteKey);
        g.setFont(font);
        g.drawText(NoteName(note), label, juce::Justification::centred, true);
    };
    edgeAndLabel(low.getX(), low.getY(), mLowNote, labels.first);
    edgeAndLabel(high.getRight(), low.getY(), mHighNote, labels.second);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak

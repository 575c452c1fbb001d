#include "controller/gui/MultiSampleZoneView.h"

#include "controller/gui/MultiSampleKbdRange.h"
#include "controller/gui/NamedParams.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
enum ZoneViewParam : std::size_t
{
    kZoneRecord,
};

constexpr std::size_t kPathBytes = 256;
constexpr std::size_t kRecordBytes = 320;

template <class T>
T FieldAt(const std::string& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
} // namespace

PlayedZone PlayedZone::Read(const std::string& bytes)
{
    PlayedZone zone;
    if (bytes.size() < kRecordBytes)
        return zone;
    const std::size_t length = std::find(bytes.begin(), bytes.begin() + kPathBytes, '\0') - bytes.begin();
    zone.samplePath.assign(bytes.data(), length);
    zone.sampleFrames = FieldAt<std::int64_t>(bytes, 256);
    zone.offset = FieldAt<std::int64_t>(bytes, 264);
    zone.end = FieldAt<std::int64_t>(bytes, 272);
    zone.loopStart = FieldAt<std::int64_t>(bytes, 280);
    zone.loopEnd = FieldAt<std::int64_t>(bytes, 288);
    zone.sampleRate = FieldAt<double>(bytes, 296);
    zone.loopMode = FieldAt<std::int32_t>(bytes, 304);
    zone.keyCenter = FieldAt<std::int32_t>(bytes, 308);
    zone.loKey = FieldAt<std::int32_t>(bytes, 312);
    zone.hiKey = FieldAt<std::int32_t>(bytes, 316);
    // A record that does not hold together shows no zone.
    if (zone.sampleFrames <= 0 || zone.keyCenter < 0 || zone.keyCenter > 127 || zone.loKey < 0 || zone.hiKey > 127 ||
        zone.loKey > zone.hiKey)
        return PlayedZone{};
    const std::int64_t last = zone.sampleFrames - 1;
    zone.offset = std::clamp<std::int64_t>(zone.offset, 0, last);
    zone.end = std::clamp<std::int64_t>(zone.end, zone.offset, last);
    zone.loopStart = std::clamp<std::int64_t>(zone.loopStart, 0, last);
    zone.loopEnd = std::clamp<std::int64_t>(zone.loopEnd, zone.loopStart, last);
    return zone;
}

const std::vector<std::string>& MultiSampleZoneView::ExpectedParams()
{
    static const std::vector<std::string> names = {"played-zone"};
    return names;
}

std::unique_ptr<MultiSampleZoneView> MultiSampleZoneView::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::MultiSampleMemory* memory,
                                                                        DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = ReadNamedParams(element, name, shared, ExpectedParams());
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    auto view = std::make_unique<MultiSampleZoneView>(name, shared.mParamGenerator, ids, memory, slot);
    RequireParameter(*view, name, kZoneRecord, false);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (auto colour = AColour::FindColourAttribute("marker-color", element, style, shared))
        view->mMarker = *colour;
    if (auto colour = AColour::FindColourAttribute("loop-color", element, style, shared))
        view->mLoop = *colour;
    view->UpdateViewFromModel(static_cast<int>(kZoneRecord));
    return view;
}

MultiSampleZoneView::MultiSampleZoneView(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<unsigned>& paramIds,
                                         DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot)
    : DrawnSmartComponent(name), IViewControlled(generator, paramIds, this, 0), Listener(memory, slot)
{
    setInterceptsMouseClicks(false, false);
}

MultiSampleZoneView::~MultiSampleZoneView() = default;

void MultiSampleZoneView::UpdateViewFromModel(int index)
{
    if (index != static_cast<int>(kZoneRecord))
        return;
    const DeclarativeUI::IParameterController* zone = GetParamController(kZoneRecord);
    mZone = PlayedZone::Read(zone != nullptr ? zone->GetDataAsString() : std::string());
    ReducePeaks();
    repaint();
}

void MultiSampleZoneView::OnSampleChanged(std::int64_t)
{
    ReducePeaks();
    repaint();
}

void MultiSampleZoneView::OnMemoryDeleted()
{
    mPeaks.clear();
}

void MultiSampleZoneView::resized()
{
    DrawnSmartComponent::resized();
    ReducePeaks();
}

juce::Rectangle<float> MultiSampleZoneView::WaveArea() const
{
    const float s = GetRenderScale();
    const juce::Font font = GetDrawable().GetTextPart().GetFont();
    // Three lines of text under the waveform.
    const float text = 3.0f * (font.getHeight() + 2.0f * s) + 4.0f * s;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    return {2.0f * s, 2.0f * s, std::max(0.0f, width - 4.0f * s), std::max(0.0f, height - text - 4.0f * s)};
}

float MultiSampleZoneView::FrameX(std::int64_t frame) const
{
    const juce::Rectangle<float> area = WaveArea();
    if (mZone.sampleFrames <= 1)
        return area.getX();
    return area.getX() + area.getWidth() * static_cast<float>(frame) / static_cast<float>(mZone.sampleFrames - 1);
}

void MultiSampleZoneView::ReducePeaks()
{
    mPeaks.clear();
    if (mMemory == nullptr || mZone.samplePath.empty() || mMemory->GetSamplePath(mSlot) != mZone.samplePath)
        return;
    const DeclarativeUI::MultiSampleMemory::SampleData* sample = mMemory->GetSample(mSlot);
    if (sample == nullptr || sample->channels == 0 || sample->left.empty())
        return;
    const auto columns = static_cast<std::size_t>(std::max(0.0f, std::floor(WaveArea().getWidth())));
    const auto frames = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(sample->left.size()), mZone.sampleFrames));
    if (columns == 0 || frames == 0)
        return;
    mPeaks.resize(columns, {0.0f, 0.0f});
    for (std::size_t c = 0; c < columns; ++c)
    {
        const std::size_t first = c * frames / columns;
        const std::size_t last = std::max(first + 1, (c + 1) * frames / columns);
        float low = 0.0f, high = 0.0f;
        for (std::size_t i = first; i < last && i < frames; ++i)
        {
            low = std::min(low, sample->left[i]);
            high = std::max(high, sample->left[i]);
            if (i < sample->right.size())
            {
                low = std::min(low, sample->right[i]);
                high = std::max(high, sample->right[i]);
            }
        }
        mPeaks[c] = {low, high};
    }
}

std::vector<std::string> MultiSampleZoneView::InfoLines() const
{
    if (mZone.samplePath.empty())
        return {"Play a note", "to see its zone"};
    const std::size_t slash = mZone.samplePath.find_last_of('/');
    const std::string file = slash == std::string::npos ? mZone.samplePath : mZone.samplePath.substr(slash + 1);
    const std::string keys = mZone.loKey == mZone.hiKey ? "Key " + NoteName(mZone.loKey)
                                                        : "Keys " + NoteName(mZone.loKey) + "-" + NoteName(mZone.hiKey);
    return {file, keys, "Root " + NoteName(mZone.keyCenter)};
}

void MultiSampleZoneView::paint(juce::Graphics& g)
{
    const float s = GetRenderScale();
    const ADrawable& drawable = GetDrawable();
    const juce::Colour background = drawable.GetBackground().GetColour();
    const juce::Colour foreground = drawable.GetForeground().GetColour();
    const juce::Colour textColour = drawable.GetTextPart().GetColour();
    const juce::Font font = drawable.GetTextPart().GetFont();
    const juce::Rectangle<float> area = WaveArea();
    g.setColour(background);
    g.fillRect(area);
    if (!mZone.samplePath.empty())
    {
        const float middle = area.getCentreY();
        const float half = area.getHeight() * 0.45f;
        if (mZone.Loops())
        {
            const float from = FrameX(mZone.loopStart);
            g.setColour(mLoop.withMultipliedAlpha(0.18f));
            g.fillRect(
                juce::Rectangle<float>(from, area.getY(), std::max(s, FrameX(mZone.loopEnd) - from), area.getHeight()));
        }
        g.setColour(foreground);
        for (std::size_t c = 0; c < mPeaks.size(); ++c)
        {
            const float top = middle - mPeaks[c].second * half;
            const float bottom = middle - mPeaks[c].first * half;
            g.fillRect(
                juce::Rectangle<float>(area.getX() + static_cast<float>(c), top, 1.0f, std::max(s, bottom - top)));
        }
        const auto line = [&](float x, juce::Colour colour) {
            g.setColour(colour);
            g.fillRect(juce::Rectangle<float>(std::min(x, area.getRight() - s), area.getY(), s, area.getHeight()));
        };
        if (mZone.Loops())
        {
            line(FrameX(mZone.loopStart), mLoop);
            line(FrameX(mZone.loopEnd), mLoop);
        }
        line(FrameX(mZone.offset), mMarker);
        if (mZone.end < mZone.sampleFrames - 1)
            line(FrameX(mZone.end), mMarker);
    }
    g.setColour(textColour);
    g.setFont(font);
    float y = area.getBottom() + 4.0f * s;
    const float lineHeight = font.getHeight() + 2.0f * s;
    for (const std::string& text : InfoLines())
    {
        g.drawFittedText(juce::String::fromUTF8(text.c_str()),
                         juce::Rectangle<float>(area.getX(), y, area.getWidth(), lineHeight).toNearestInt(),
                         juce::Justification::centredLeft, 1, 0.8f);
        y += lineHeight;
    }
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak

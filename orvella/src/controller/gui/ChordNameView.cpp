#include "controller/gui/ChordNameView.h"

#include "controller/gui/NamedParams.h"

#include "Utils/SShared.h"

#include <algorithm>
#include <array>
#include <set>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
constexpr std::array<const char*, 12> kPitchNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct ChordQuality
{
    std::set<int> mIntervals; // pitch classes above the root, the root (0) included
    const char* mName;
};

/** The chords named, by their pitch classes over the root; the first that fits names it. */
const std::vector<ChordQuality>& Qualities()
{
    static const std::vector<ChordQuality> qualities = {
        {{0, 4, 7}, "maj"},
        {{0, 3, 7}, "min"},
        {{0, 3, 6}, "dim"},
        {{0, 4, 8}, "aug"},
        {{0, 2, 7}, "sus2"},
        {{0, 5, 7}, "sus4"},
        {{0, 7}, "5"},
        {{0, 4, 7, 11}, "maj7"},
        {{0, 3, 7, 10}, "min7"},
        {{0, 4, 7, 10}, "7"},
        {{0, 3, 6, 10}, "min7b5"},
        {{0, 3, 6, 9}, "dim7"},
        {{0, 3, 7, 11}, "min maj7"},
        {{0, 5, 7, 10}, "7sus4"},
        {{0, 4, 7, 9}, "6"},
        {{0, 3, 7, 9}, "min6"},
        {{0, 2, 4, 7}, "add9"},
        {{0, 2, 3, 7}, "min add9"},
        {{0, 2, 4, 7, 11}, "maj9"},
        {{0, 2, 3, 7, 10}, "min9"},
        {{0, 2, 4, 7, 10}, "9"},
        {{0, 4, 8, 11}, "aug maj7"},
        {{0, 4, 8, 10}, "aug7"},
    };
    return qualities;
}

std::vector<std::string> KeyParamNames()
{
    std::vector<std::string> names;
    for (std::size_t k = 1; k <= ChordNameView::kKeys; ++k)
        names.push_back("key" + std::to_string(k));
    return names;
}
} // namespace

const std::vector<std::string>& ChordNameView::ExpectedParams()
{
    static const std::vector<std::string> names = KeyParamNames();
    return names;
}

std::string ChordNameView::NameOf(const std::vector<int>& keys)
{
    if (keys.empty())
        return "No keys";
    const int lowest = *std::min_element(keys.begin(), keys.end());
    std::set<int> classes;
    for (const int key : keys)
        classes.insert(((key % 12) + 12) % 12);
    // The lowest key's pitch first as the root, then the others upward from it.
    std::vector<int> roots = {lowest % 12};
    for (int step = 1; step < 12; ++step)
        if (classes.count((lowest + step) % 12) != 0)
            roots.push_back((lowest + step) % 12);
    for (const int root : roots)
    {
        std::set<int> intervals;
        for (const int pitch : classes)
            intervals.insert((pitch - root + 12) % 12);
        for (const ChordQuality& quality : Qualities())
        {
            if (quality.mIntervals != intervals)
                continue;
            std::string name = std::string(kPitchNames[static_cast<std::size_t>(root)]) + " " + quality.mName;
            if (root != lowest % 12)
                name += std::string("/") + kPitchNames[static_cast<std::size_t>(lowest % 12)];
            return name;
        }
    }
    // No chord of the table: the notes, lowest first.
    std::string notes;
    for (int step = 0; step < 12; ++step)
        if (classes.count((lowest + step) % 12) != 0)
            notes +=
                (notes.empty() ? "" : " ") + std::string(kPitchNames[static_cast<std::size_t>((lowest + step) % 12)]);
    return notes;
}

std::unique_ptr<ChordNameView> ChordNameView::CreateFromXml(const rapidxml::xml_node<>* element,
                                                            const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = ReadNamedParams(element, name, shared, ExpectedParams());
    auto view = std::make_unique<ChordNameView>(name, shared.mParamGenerator, ids);
    for (std::size_t k = 0; k < kKeys; ++k)
        RequireParameter(*view, name, k, true);
    return view;
}

ChordNameView::ChordNameView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds)
    : DrawnSmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    setInterceptsMouseClicks(false, false);
    mText = NameOf({});
}

ChordNameView::~ChordNameView() = default;

void ChordNameView::UpdateViewFromModel(int /*index*/)
{
    std::vector<int> down;
    for (std::size_t k = 0; k < kKeys; ++k)
        if (const DeclarativeUI::IParameterController* key = GetParamController(k);
            key != nullptr && key->GetNormalizedValue() >= 0.5f)
            down.push_back(static_cast<int>(k));
    const std::string text = NameOf(down);
    if (text == mText)
        return;
    mText = text;
    repaint();
}

void ChordNameView::paint(juce::Graphics& g)
{
    const ADrawable& drawable = GetDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds().toFloat());
    g.setColour(drawable.GetTextPart().GetColour());
    g.setFont(drawable.GetTextPart().GetFont());
    g.drawFittedText(juce::String::fromUTF8(mText.c_str()), getLocalBounds(), juce::Justification::centred, 1);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak

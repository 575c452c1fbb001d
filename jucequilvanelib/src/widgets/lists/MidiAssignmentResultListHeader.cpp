#include "widgets/lists/MidiAssignmentResultListHeader.h"

#include "Utils/SShared.h"

namespace Quilvane::JuceQuilvaneLib
{
const std::array<MidiAssignmentColumn, kMidiAssignmentColumnCount> kMidiAssignmentColumns{{
    {"Ch", 0.1f, juce::Justification::centred, juce::Justification::centred},
    {"CC", 0.15f, juce::Justification::centred, juce::Justification::centred},
    {"Control", 0.35f, juce::Justification::centredLeft, juce::Justification::centredLeft},
    {"Min", 0.2f, juce::Justification::centredLeft, juce::Justification::centred},
    {"Max", 0.2f, juce::Justification::centredLeft, juce::Justification::centred},
}};

namespace
{
/** The header paints the column titles only: no title line, no caption texts. */
SResultListInfos ColumnTitlesOnly(SResultListInfos infos)
{
    infos.mDisplayTitle = false;
    return infos;
}
} // namespace

MidiAssignmentResultListHeader::MidiAssignmentResultListHeader(const std::string& name, const SResultListInfos& infos)
    : ResultListHeader(name, ColumnTitlesOnly(infos))
{
    auto& columns = GetColumns();
    columns.clear();
    for (const MidiAssignmentColumn& source : kMidiAssignmentColumns)
    {
        SResultListColumn column;
        column.mTitle = source.mTitle;
        column.mOptions = {source.mTitle};
        column.mRelativeWidth = source.mRelativeWidth;
        column.mJustification = source.mHeaderJustification;
        columns.push_back(std::move(column));
    }
    SetTitle("");
    SetInfoText("");
}

void MidiAssignmentResultListHeader::resized()
{
    ResultListHeader::resized();
    LayoutChildren();
}

std::unique_ptr<MidiAssignmentResultListHeader>
MidiAssignmentResultListHeader::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& shared)
{
    const SResultListInfos infos =
        ResultList::ReadStyleAttributes(element, "midiassignmentresultlistheader " + name, shared);
    return std::make_unique<MidiAssignmentResultListHeader>(name, infos);
}
} // namespace Quilvane::JuceQuilvaneLib

#pragma once
// The column strip above the MIDI assignment list: channel, controller
// number, the parameter's name and the two ends of the controller's range.
// The list and its header share one column table.

#include "widgets/lists/ResultListHeader.h"

#include <array>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** One column of the assignment list: title, share of the width, where the
    header and the cells put their text. */
struct MidiAssignmentColumn
{
    const char* mTitle;
    float mRelativeWidth;
    int mHeaderJustification;
    int mCellJustification;
};

inline constexpr std::size_t kMidiAssignmentColumnCount = 5;
/** Ch, CC, Control, Min, Max. */
extern const std::array<MidiAssignmentColumn, kMidiAssignmentColumnCount> kMidiAssignmentColumns;

class MidiAssignmentResultListHeader : public ResultListHeader
{
public:
    /** The columns follow the width: the header paints their titles itself. */
    void resized() override;
    MidiAssignmentResultListHeader(const std::string& name, const SResultListInfos& infos);

    static std::unique_ptr<MidiAssignmentResultListHeader>
    Create(const rapidxml::xml_node<char>* element, const std::string& name, DeclarativeUI::SShared& shared);
};
} // namespace Quilvane::JuceQuilvaneLib

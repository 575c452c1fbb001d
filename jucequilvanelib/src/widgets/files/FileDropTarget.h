#pragma once
// A widget that accepts files or folders dragged from the desktop onto the
// editor: it decides per drag whether it is interested (file or folder, one or
// several, a name pattern), shows a drag colour and text while accepted files
// hover over it, and on drop emits the dropped paths through its signals
// "FileDropped", "FileDroppedCoords", "FileDroppedVoid" and
// "MultipleFilesDropped".

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

struct FileDropTargetAttributes
{
    bool mAcceptFile = true;
    bool mAcceptFolder = false;
    bool mAcceptMultiple = false;
    bool mUseBgColor = false;
    /** Case-insensitive; the whole path must match. */
    std::optional<std::regex> mPattern;
    juce::Colour mDragColour{0x00000000};
    std::string mDragText;

    /** The attributes of an element (predefined style as fallback). Both a
        "wildcard" and a "regex", or a pattern that does not compile, throw
        CException. */
    static FileDropTargetAttributes Read(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** The regular expression of a wildcard list: "*" any text, "?" one
        character, ";" between alternatives, other characters literal. */
    static std::string WildcardToRegex(const std::string& wildcard);
};

class FileDropTarget : public DeclarativeUI::SmartComponentOver,
                       public FileDropTargetAttributes,
                       public juce::FileDragAndDropTarget
{
public:
    FileDropTarget(const std::string& name, FileDropTargetAttributes attributes);

    /** "filedroptarget". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;

    void UpdateAfterChildrenLoading() override;
    void paintOverChildren(juce::Graphics& g) override;

    bool IsHighlighted() const { return mDragging; }

private:
    /** Whether one path may be dropped. */
    bool Accepts(const std::string& path) const;

    std::string mSavedText;
    bool mDragging = false;
    DeclarativeUI::SignalOf<void(const std::string&)> mFileDropped;
    DeclarativeUI::SignalOf<void(const std::string&, int, int)> mFileDroppedCoords;
    DeclarativeUI::SignalOf<void()> mFileDroppedVoid;
    DeclarativeUI::SignalOf<void(const std::string&)> mMultipleFilesDropped;
};

/** Registers "filedroptarget". */
void RegisterFileDropTarget(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib

#include "widgets/files/FileDropTarget.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <sys/stat.h>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::regex Compile(const std::string& expression, const std::string& what, const std::string& written)
{
    try
    {
        return std::regex(expression, std::regex::ECMAScript | std::regex::icase);
    }
    catch (const std::regex_error& error)
    {
        QUILVANE_THROW("Bad " + what + " in filedroptarget: \"" + written + "\" : " + error.what());
    }
}
} // namespace

std::string FileDropTargetAttributes::WildcardToRegex(const std::string& wildcard)
{
    std::string expression;
    for (const char c : wildcard)
    {
        switch (c)
        {
        case '*':
            expression += ".*";
            break;
        case '?':
            expression += '.';
            break;
        case ';':
            expression += '|';
            break;
        case '\\':
        case '^':
        case '.':
        case '$':
        case '(':
        case ')':
        case '[':
        case ']':
        case '+':
        case '/':
            expression += '\\';
            expression += c;
            break;
        default:
            expression += c;
        }
    }
    return expression;
}

FileDropTargetAttributes FileDropTargetAttributes::Read(const rapidxml::xml_node<>* element,
                                                        DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    FileDropTargetAttributes read;
    read.mAcceptFile = XMLUtils::GetBoolAttribute("accept-file", element, style, shared, true);
    read.mAcceptFolder = XMLUtils::GetBoolAttribute("accept-folder", element, style, shared, false);
    read.mAcceptMultiple = XMLUtils::GetBoolAttribute("accept-multiple", element, style, shared, false);
    read.mUseBgColor = XMLUtils::GetBoolAttribute("use-bg-color", element, style, shared, false);
    const std::string wildcard = XMLUtils::GetExpandedAttribute(element, "wildcard", shared, "", style);
    const std::string regex = XMLUtils::GetExpandedAttribute(element, "regex", shared, "", style);
    if (!wildcard.empty() && !regex.empty())
        QUILVANE_THROW("filedroptarget: pattern and regex are mutually exclusive.");
    if (!regex.empty())
        read.mPattern = Compile(regex, "regex", regex);
    else if (!wildcard.empty())
        read.mPattern = Compile(WildcardToRegex(wildcard), "wildcard", wildcard);
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("fg-color-drag", element, style))
        read.mDragColour = AColour::GetColourFromAttribute(colour, shared);
    read.mDragText = XMLUtils::GetExpandedAttribute(element, "drag-text", shared, "", style);
    return read;
}

FileDropTarget::FileDropTarget(const std::string& name, FileDropTargetAttributes attributes)
    : SmartComponentOver(name), FileDropTargetAttributes(std::move(attributes))
{
    using namespace DeclarativeUI;
    RegisterSignal("FileDropped", e_void_string, &mFileDropped);
    RegisterSignal("FileDroppedCoords", e_void_string_int_int, &mFileDroppedCoords);
    RegisterSignal("FileDroppedVoid", e_void_void, &mFileDroppedVoid);
    RegisterSignal("MultipleFilesDropped", e_void_string, &mMultipleFilesDropped);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
FileDropTarget::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return std::make_unique<FileDropTarget>(name, FileDropTargetAttributes::Read(element, shared));
}

void FileDropTarget::UpdateAfterChildrenLoading()
{
    mSavedText = GetText();
}

bool FileDropTarget::Accepts(const std::string& path) const
{
    struct stat info
    {
    };
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // A path whose kind cannot be told (other than by its absence) is refused.
    if (!exists && errno != ENOENT && errno != ENOTDIR)
        return false;
    const bool regular = exists && S_ISREG(info.st_mode);
    const bool directory = exists && S_ISDIR(info.st_mode);
    if (mAcceptFile && !mAcceptFolder && !regular)
        return false;
    if (mAcceptFolder && !mAcceptFile && !directory)
        return false;
    if (exists && !regular && !directory)
        return false;
    if (regular && mPattern && !std::regex_match(path, *mPattern))
        return false;
    return true;
}

bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    if (!mAcceptFile && !mAcceptFolder)
        return false;
    if (!mAcceptMultiple && files.size() > 1)
        return false;
    for (const juce::String& file : files)
        if (!Accepts(file.toStdString()))
            return false;
    return true;
}

void FileDropTarget::fileDragEnter(const juce::StringArray& /*files*/, int /*x*/, int /*y*/)
{
    mDragging = true;
    SetText(mDragText);
    repaint();
}

void FileDropTarget::fileDragExit(const juce::StringArray& /*files*/)
{
    mDragging = false;
    SetText(mSavedText);
    repaint();
}

void FileDropTarget::filesDropped(const juce::StringArray& files, int x, int y)
{
    fileDragExit(files);
    std::string all;
    for (const juce::String& file : files)
    {
        const std::string path = file.toStdString();
        mFileDropped(path);
        mFileDroppedCoords(path, x, y);
        if (!all.empty())
            all += ';';
        all += path;
    }
    mFileDroppedVoid();
    mMultipleFilesDropped(all);
}

void FileDropTarget::paintOverChildren(juce::Graphics& g)
{
    SmartComponentOver::paintOverChildren(g);
    if (!mDragging)
        return;
    g.setColour(mDragColour);
    if (mUseBgColor)
        g.fillAll();
    else
        g.drawRect(getLocalBounds(), 2);
    if (!GetText().empty())
        g.drawText(GetText(), getLocalBounds(), juce::Justification::centred);
}

void RegisterFileDropTarget(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("filedroptarget", {DeclarativeUI::WidgetRegistry::Adapt(&FileDropTarget::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib

#pragma once
// "file_navigator": picks a file, several files or a folder with the
// operating system's file chooser and hands the chosen paths to the GUI
// through signals; the folder of the last choice is kept in a data parameter
// so that the next chooser opens there. "webbrowser" is a placeholder that
// shows "Loading..." and has no web view.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/FileChoosers.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class FileNavigator : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    /** The size of the folder block written into the parameter. */
    static constexpr std::size_t kFolderBlockSize = 256;

    /** What a chooser is asked: its title, start location, patterns and
        chooser flags; it answers the chosen items (none when cancelled). */
    using ChooserRequest = FileChoosers::Request;
    using Chooser = std::function<juce::Array<juce::File>(const ChooserRequest&)>;

    /** Bound to the parameter ids given (none: the navigator keeps no folder). */
    FileNavigator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<unsigned>& paramIds, std::string patterns);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    bool OpenFileBrowser(bool notify);
    bool OpenMultiFileBrowser(bool notify);
    bool OpenFolderBrowser(bool notify);

    /** Replaces the editor's chooser (the modal native dialog, or a test host's answer). */
    void SetChooser(Chooser chooser) { mChooser = std::move(chooser); }

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    const juce::File& GetDefaultLocation() const { return mDefaultLocation; }
    const juce::File& GetCurrentLocation() const { return mCurrentLocation; }
    juce::File GetStartLocation() const { return mUseDefaultPath ? mDefaultLocation : mCurrentLocation; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    DeclarativeUI::SmartComponent* GetSelector() const { return mSelector; }

    /** The parent folder of a path: up to its last separator, without
        trailing separators ("" for a path without parent). */
    static std::string ParentFolder(const std::string& path);
    /** The folder as the parameter holds it: cut at 256 bytes, zero padded. */
    static std::string FolderBlock(const std::string& folder);

private:
    juce::Array<juce::File> Choose(const std::string& title, int chooserFlags);
    /** Writes the first chosen item's folder into the bound parameter. */
    void RememberFolder(const juce::Array<juce::File>& chosen);
    bool OpenSingle(const std::string& title, int chooserFlags, bool folder, bool notify);

    DeclarativeUI::SmartComponent* mSelector = nullptr;
    std::string mSelectorName;
    std::string mFileTitle = "Please select a file to load...";
    std::string mMultiFileTitle = "Please select one or multiple files to load...";
    std::string mFolderTitle = "Please select a folder to load...";
    juce::File mDefaultLocation;
    juce::File mCurrentLocation;
    std::string mPatterns;
    std::string mCurrentPath;
    DeclarativeUI::SignalOf<void(const std::string&)> mFileChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mMultiFileChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mFolderChanged;
    DeclarativeUI::SignalOf<void()> mFileChangedVoid;
    bool mUseDefaultPath = false;
    Chooser mChooser;
};

class WebBrowser : public DeclarativeUI::SmartComponent
{
public:
    WebBrowser(const std::string& name, std::string address);
    void paint(juce::Graphics& g) override;

private:
    std::string mAddress;
    DeclarativeUI::SignalOf<void(const std::string&)> mNewUrl;
    DeclarativeUI::SignalOf<void(const std::string&)> mNewUrlFinished;
};

/** "file_navigator" and "webbrowser". */
void RegisterFileNavigator(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib

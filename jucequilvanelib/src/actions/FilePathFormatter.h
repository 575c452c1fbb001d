#pragma once
// The file path formatter: turns a file path, held by a data parameter or
// received on the slot "FormatFilePath", into the full path, the file name
// with and without its extension and the name of the folder that holds it,
// each sent on its own signal.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI

class FilePathFormatter : public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::IViewControlled
{
public:
    using Node = rapidxml::xml_node<>;

    /** Throws when the bound parameter holds no data. */
    FilePathFormatter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      std::vector<unsigned> paramIds);
    ~FilePathFormatter() override;

    /** Creation function of "file-path-formatter". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Formats the path and sends the four texts. A path that cannot be
        examined is logged and formatted as a missing one. */
    void FormatFilePath(const std::string& text);
    void UpdateViewFromModel(int index) override;
    void OnGUIBuilt() override;

    std::string mEmptyPathFileName;
    std::string mEmptyPathParentFolderName;
    bool mCheckIfPathExists = true;

private:
    DeclarativeUI::SignalOf<void(const std::string&)> mFilePath;
    DeclarativeUI::SignalOf<void(const std::string&)> mFileNameWithExt;
    DeclarativeUI::SignalOf<void(const std::string&)> mFileName;
    DeclarativeUI::SignalOf<void(const std::string&)> mParentFolderName;
};

/** Registers "file-path-formatter". */
void RegisterFilePathFormatterActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib

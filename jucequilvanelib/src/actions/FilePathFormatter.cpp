#include "actions/FilePathFormatter.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "LogLocation.h"

#include <boost/filesystem.hpp>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;
namespace fs = boost::filesystem;

FilePathFormatter::FilePathFormatter(const std::string& name, ui::IParameterControllerGenerator* generator,
                                     std::vector<unsigned> paramIds)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr, 0)
{
    if (ui::IParameterController* controller = GetParamController(0))
    {
        if (!controller->HoldsData())
            QUILVANE_THROW("[FilePathFormatter] Parameter " + controller->GetName() + " is not a data.");
    }
    else
        RegisterSlot(
            "FormatFilePath", ui::e_void_string,
            ui::SlotFunction<void(const std::string&)>([this](const std::string& path) { FormatFilePath(path); }));
    RegisterSignal("FilePath", ui::e_void_string, &mFilePath);
    RegisterSignal("FileNameWithExt", ui::e_void_string, &mFileNameWithExt);
    RegisterSignal("FileName", ui::e_void_string, &mFileName);
    RegisterSignal("ParentFolderName", ui::e_void_string, &mParentFolderName);
}

FilePathFormatter::~FilePathFormatter() = default;

ui::ISmartComponentListener* FilePathFormatter::Create(const Node* element, const std::string& name,
                                                       ui::SShared& shared)
{
    std::vector<unsigned> ids;
    if (element->first_attribute("param") != nullptr)
    {
        const ui::ParametersAttributes parameter = ui::AddMultipleParameterNodes(element, name, shared, "param");
        if (parameter.mMainParamId < 0)
            QUILVANE_THROW(name + ": parameter " + parameter.mParamName + " not found");
        ids.push_back(static_cast<unsigned>(parameter.mMainParamId));
    }
    auto formatter =
        std::make_unique<FilePathFormatter>(name, ids.empty() ? nullptr : shared.mParamGenerator, std::move(ids));
    formatter->mEmptyPathFileName =
        XMLUtils::GetExpandedAttribute(element, "empty-path-file-name", shared, "", nullptr);
    formatter->mEmptyPathParentFolderName =
        XMLUtils::GetExpandedAttribute(element, "empty-path-parent-folder-name", shared, "", nullptr);
    formatter->mCheckIfPathExists = XMLUtils::GetBoolAttribute("check-if-path-exists", element, nullptr, shared, true);
    return formatter.release();
}

void FilePathFormatter::FormatFilePath(const std::string& text)
{
    fs::path path;
    boost::system::error_code error;
    if (!text.empty())
        path = fs::weakly_canonical(fs::path(text), error);
    if (!error && !path.empty() && mCheckIfPathExists)
    {
        const fs::file_status status = fs::status(path, error);
        if (status.type() == fs::file_not_found)
        {
            error.clear();
            path.clear();
        }
    }
    if (error)
    {
        // A path that may not be examined is shown as a missing one.
        QUILVANE_LOG_AT("gui", CLog::kError, "FormatFilePath", "[FilePathFormatter] ", mName, ": cannot examine ", text,
                        ": ", error.message());
        path.clear();
    }

    mFilePath(path.string());
    const std::string file = path.filename().string();
    mFileNameWithExt(file.empty() ? mEmptyPathFileName : file);
    std::string stem = file;
    if (const std::size_t dot = file.rfind('.'); dot != std::string::npos && file != "." && file != "..")
        stem = file.substr(0, dot);
    mFileName(file.empty() ? mEmptyPathFileName : stem);
    const fs::path parent = path.parent_path();
    mParentFolderName(parent.empty() ? mEmptyPathParentFolderName : parent.filename().string());
}

void FilePathFormatter::UpdateViewFromModel(int /*index*/)
{
    if (ui::IParameterController* controller = GetParamController(0))
    {
        const std::vector<std::uint8_t> bytes = controller->GetData();
        FormatFilePath(std::string(bytes.begin(), bytes.end()));
    }
}

void FilePathFormatter::OnGUIBuilt()
{
    if (GetParamController(0) != nullptr)
        UpdateViewFromModel(0);
}

void RegisterFilePathFormatterActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("file-path-formatter", &FilePathFormatter::Create);
}
} // namespace Quilvane::JuceQuilvaneLib

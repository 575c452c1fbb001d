#include "DeclarativeUI/BuilderResolutions.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"

#include "DeclarativeUI/IWindowResizer.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/DefaultFontScale.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"

#include "ALookAndFeel.h"
#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
/** A resolution name's value: the name without its last character read as
    strtol reads base 10 ("90%" gives 90, "90" gives 9); none when no digit is
    read. */
std::optional<int> ResolutionValue(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const std::string number = name.substr(0, name.size() - 1);
    const char* begin = number.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        return std::nullopt;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

/** An arithmetic attribute truncated toward zero (limited to the int range). */
int TruncatedAttribute(const rapidxml::xml_node<>* element, const char* name, const SShared& shared)
{
    const auto* attribute = element->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name);
    const double value = XMLUtils::GetDoubleConstant(std::string(attribute->value(), attribute->value_size()), shared);
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

using XMLUtils::TextOf;

/** The first resolution of that name (end when none). */
std::vector<BuilderResolutions::Resolution>::const_iterator
FindResolution(const std::vector<BuilderResolutions::Resolution>& list, const std::string& name)
{
    return std::find_if(list.begin(), list.end(),
                        [&](const BuilderResolutions::Resolution& resolution) { return resolution.mName == name; });
}

void LogInvalidName(const std::string& name)
{
    QUILVANE_LOG_AT("gui", CLog::kError, "UpdateRootCompSize", "Resolution ", name,
                    " Invalid name, should be of type 90% ");
}
} // namespace

IParameterController* BuilderResolutions::SizeParamController()
{
    if (mHost.GetShared().mSizeParamId == -1)
        return nullptr;
    if (mSizeParamController == nullptr)
        mSizeParamController =
            mHost.CreateParameterController(static_cast<unsigned>(mHost.GetShared().mSizeParamId), 0, nullptr);
    return mSizeParamController.get();
}

void BuilderResolutions::BuildResolutionsNode(rapidxml::xml_node<>* resolutions)
{
    // A document without the element keeps what a constants file declared.
    if (resolutions == nullptr)
        return;
    mResolutions.clear();
    const auto* referenceName = resolutions->first_attribute("reference");
    mReferenceResolution = referenceName != nullptr ? TextOf(referenceName) : std::string();
    for (rapidxml::xml_node<>* child = resolutions->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (std::string(child->name(), child->name_size()) == "xmlfile")
        {
            // The included file's resolutions replace these; what follows is not read.
            mHost.ReadConstantsFile(child);
            break;
        }
        const auto* name = child->first_attribute("name");
        XMLUtils::RequireAttribute(name, __FILE__, __LINE__, "name");
        const auto* path = child->first_attribute("path");
        Resolution resolution;
        resolution.mName = TextOf(name);
        resolution.mPath = path != nullptr ? TextOf(path) : resolution.mName;
        resolution.mWidth = TruncatedAttribute(child, "w", mHost.GetShared());
        resolution.mHeight = TruncatedAttribute(child, "h", mHost.GetShared());
        mResolutions.push_back(std::move(resolution));
    }

    IParameterController* size = SizeParamController();
    if (size == nullptr)
        return;
    const std::vector<std::string> names = size->GetValueNames();
    // The images of the size the GUI is laid out at, until a resolution is chosen.
    if (const Resolution* laidOut = GetReferenceResolution())
        QuilvaneImageManager::GetInstance()->SetImageSize(laidOut->mPath);
    if (names.size() != mResolutions.size())
        QUILVANE_THROW(
            "The resolutions node doesn't match the size parameter: The number of resolutions is not the same.");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] != mResolutions[i].mName)
            QUILVANE_THROW("The resolutions node doesn't match the size parameter: Got \"" + names[i] +
                           "\" in param, \"" + mResolutions[i].mName + "\" in resolution node.");
}

const BuilderResolutions::Resolution* BuilderResolutions::GetReferenceResolution() const
{
    if (mResolutions.empty())
        return nullptr;
    const auto found = FindResolution(mResolutions, mReferenceResolution);
    return found != mResolutions.end() ? &*found : &mResolutions.back();
}

void BuilderResolutions::SetResolution(const std::string& name)
{
    // A change made while one runs (the size parameter's own notification) is ignored.
    if (mChangingResolution)
        return;
    struct ChangeScope
    {
        bool& mFlag;
        explicit ChangeScope(bool& flag) : mFlag(flag) { mFlag = true; }
        ~ChangeScope() { mFlag = false; }
    } scope(mChangingResolution);

    mCurrentResolution = name;
    const auto found = FindResolution(mResolutions, name);
    if (found == mResolutions.end())
    {
        if (!name.empty())
            QUILVANE_LOG_AT("gui", CLog::kError, "SetResolution", "Resolution ", name, " not found in UIBuilder");
        if (const Resolution* reference = GetReferenceResolution();
            reference != nullptr && mHost.GetRootComponent() != nullptr)
        {
            SmartComponent* root = mHost.GetRootComponent();
            root->setBounds(root->getX(), root->getY(), reference->mWidth, reference->mHeight);
        }
        return;
    }

    if (mHost.GetSlot() == 0)
        if (IParameterController* size = SizeParamController())
        {
            const int count = size->GetNbDiscreteValues();
            const auto index = static_cast<float>(found - mResolutions.begin());
            const float target = count <= 1 ? 0.0f : index / static_cast<float>(count - 1);
            if (size->GetNormalizedValue() != target)
                size->SetNormalizedValue(target);
        }
    UpdateImageSet();
    mHost.UpdateRootCompSize();
    for (IWindowResizer* resizer : mResolutionListeners)
        if (resizer != nullptr)
            resizer->OnResolutionChanged();
}

void BuilderResolutions::SizeRoot()
{
    const auto found = FindResolution(mResolutions, mCurrentResolution);
    if (found == mResolutions.end())
        return;
    const std::optional<int> value = ResolutionValue(found->mName);
    if (!value)
    {
        LogInvalidName(mCurrentResolution);
        return;
    }
    if (mHost.GetSlot() != 0)
        return;
    // A reference that gives no value (or zero) would make the scale
    // meaningless: logged like the current name, nothing changes.
    const std::string& referenceName = GetReferenceResolution()->mName;
    const std::optional<int> reference = ResolutionValue(referenceName);
    if (!reference || *reference == 0)
    {
        LogInvalidName(referenceName);
        return;
    }
    mScaleFactor = static_cast<float>(*value) / static_cast<float>(*reference);
    if (SmartComponent* root = mHost.GetRootComponent())
    {
        if (QuilvaneContext* context = root->GetRenderingContext())
            context->mUiScale = mScaleFactor;
        root->SetSize(found->mWidth, found->mHeight);
    }
    DefaultFontScale::Set(mScaleFactor);
    CSingleton<ALookAndFeel>::GetInstance()->ScalePopupMenuFont(mScaleFactor);
}

void BuilderResolutions::UpdateImageSet()
{
    const auto found = FindResolution(mResolutions, mCurrentResolution);
    if (found == mResolutions.end())
        return;
    const std::optional<int> current = ResolutionValue(found->mName);
    if (!current)
        return;
    const std::optional<IResolutionsHost::DisplayArea> display = mHost.FindRootDisplay();
    if (!display || display->mScale <= 0.0f)
        return;
    std::string chosen = mResolutions.back().mPath;
    for (const Resolution& resolution : mResolutions)
    {
        // An image-set path that is no percentage counts as 0.
        const auto pathValue = static_cast<float>(ResolutionValue(resolution.mPath).value_or(0));
        if (static_cast<float>(*current) <= pathValue * (1.0f / display->mScale))
        {
            chosen = resolution.mPath;
            break;
        }
    }
    QuilvaneImageManager::GetInstance()->SetImageSize(chosen);
}

void BuilderResolutions::FitResolutionToDisplay()
{
    if (const std::optional<IResolutionsHost::DisplayArea> display = mHost.FindRootDisplay())
        ChooseResolutionForArea(display->mWidth, display->mHeight, display->mScale);
}

void BuilderResolutions::ChooseResolutionForArea(int width, int height, float scale)
{
    if (mResolutions.empty())
        return;
    if (IParameterController* size = SizeParamController())
    {
        const auto index = static_cast<std::size_t>(size->GetDiscreteIndex());
        if (index < mResolutions.size() && mResolutions[index].mWidth < width && mResolutions[index].mHeight < height)
        {
            SetResolution(mResolutions[index].mName);
            return;
        }
    }
    // Without a chosen size the GUI opens no larger than the size it is laid out at.
    const Resolution* choice = &mResolutions.front();
    const Resolution* reference = GetReferenceResolution();
    for (const Resolution& resolution : mResolutions)
    {
        if (static_cast<float>(resolution.mWidth) < static_cast<float>(width) * scale && resolution.mHeight < height)
            choice = &resolution;
        if (&resolution == reference)
            break;
    }
    SetResolution(std::string(choice->mName));
}

bool BuilderResolutions::NextResolution()
{
    const auto found = FindResolution(mResolutions, mCurrentResolution);
    if (found == mResolutions.end() || std::next(found) == mResolutions.end())
        return false;
    SetResolution(std::string(std::next(found)->mName));
    return true;
}

bool BuilderResolutions::PreviousResolution()
{
    // A name that is not listed counts as the position after the last entry.
    const auto found = FindResolution(mResolutions, mCurrentResolution);
    if (found == mResolutions.begin())
        return false;
    SetResolution(std::string(std::prev(found)->mName));
    return true;
}
BuilderResolutions::~BuilderResolutions()
{
    IWindowResizer::ListGone(mResolutionListeners);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

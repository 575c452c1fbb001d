#include "DeclarativeUI/UIBuilder.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderNames.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"

#include "ALookAndFeel.h"
#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
const std::string kBlockIndexName = "BLOCK_IDX";

using XMLUtils::TextOf;

/** The required attribute's raw text. */
std::string RequiredRawText(const rapidxml::xml_node<>* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return TextOf(attribute);
}

/** Whether a stored skin choice names a skin or a skin's sub-skin. */
bool NamesSkin(const std::vector<SkinRecord>& skins, const std::string& choice)
{
    return std::any_of(skins.begin(), skins.end(),
                       [&](const SkinRecord& skin) { return skin.mName == choice || skin.mSubSkinFile == choice; });
}

double Evaluate(const std::string& text, const SShared& shared)
{
    ArithmeticExpression::View view{text, 0};
    return ArithmeticExpression::Evaluate(view, shared.mNumericConstants);
}

/** Adds the time of one call to the builder's constants time, also when the
    call fails. */
class ConstantsTimer
{
public:
    explicit ConstantsTimer(std::int64_t& total) : mTotal(total), mStart(std::chrono::steady_clock::now()) {}
    ~ConstantsTimer() { mTotal += Elapsed(); }
    ConstantsTimer(const ConstantsTimer&) = delete;
    ConstantsTimer& operator=(const ConstantsTimer&) = delete;
    std::int64_t Elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - mStart).count();
    }

private:
    std::int64_t& mTotal;
    std::chrono::steady_clock::time_point mStart;
};
} // namespace

std::pair<bool, std::int64_t> UIBuilder::BuildConstantsAndMacrosNode(Node* constants, bool definePredefined)
{
    ConstantsTimer timer(mConstantsTime);
    if (definePredefined)
        DefinePredefinedConstants();
    bool ok = true;
    if (constants != nullptr)
        UIBuilderUtils::ExpandArrayNodes(
            constants, mShared, "", [this, &ok](Node* element) { ok = ReadConstantElement(element) && ok; }, 0);
    return {ok, timer.Elapsed()};
}

void UIBuilder::DefinePredefinedConstants()
{
    for (const std::string* name : kResetPositionNames)
        mShared.mNumericConstants[*name] = 0.0;
    if (mShared.mSlotIndex == 0 && mPresetManager != nullptr)
        if (const std::vector<std::string>* variations = mPresetManager->GetInstrumentVariations())
        {
            std::set<long> distinct{0};
            for (const std::string& entry : *variations)
                distinct.insert(std::strtol(entry.c_str(), nullptr, 10));
            XMLUtils::AddDoubleConstant(mShared, "INSTRUMENTS_NB", static_cast<double>(variations->size() + 1), true);
            XMLUtils::AddDoubleConstant(mShared, "VARIATIONS_NB", static_cast<double>(distinct.size()), true);
        }
    XMLUtils::AddDoubleConstant(mShared, "__HOSTED__", mHosted ? 1.0 : 0.0, true);
    const bool soundDesigner = mPresetManager != nullptr && mPresetManager->IsSoundDesignerMode();
    XMLUtils::AddDoubleConstant(mShared, "SOUND_DESIGN_MODE", soundDesigner ? 1.0 : 0.0, true);
    XMLUtils::AddStringConstant(mShared, "PRODUCT_NAME", GetProductIdentifier(), true);
}

bool UIBuilder::ReadConstantElement(Node* element)
{
    const std::string tag(element->name(), element->name_size());
    if (tag == "xmlfile")
    {
        ReadConstantsFile(element);
        return true;
    }
    const std::string name = RequiredRawText(element, "name");
    if (name.empty() || name.front() == '-' || (name.front() >= '0' && name.front() <= '9'))
        QUILVANE_THROW("Constants can't begin with a '-' or a number: " + name);
    const auto* ignoreAttribute = element->first_attribute("ignore-if-exists");
    const bool ignoreIfExists = name == "__SKIN__" || (ignoreAttribute != nullptr && TextOf(ignoreAttribute) == "1");

    // With "param", the "val" of the child at the parameter's current discrete
    // index (none when the parameter has no discrete values).
    auto selectedValue = [&]() -> std::optional<std::string> {
        const ParametersAttributes parameter = AddMultipleParameterNodes(element, name, mShared, "param");
        std::unique_ptr<IParameterController> controller;
        if (parameter.mMainParamId >= 0)
            controller = CreateParameterController(static_cast<unsigned>(parameter.mMainParamId), 0, nullptr);
        const int count = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
        std::vector<Node*> values;
        for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
            values.push_back(child);
        if (static_cast<int>(values.size()) != count)
            QUILVANE_THROW("Number of values node of constant " + name +
                           " doesn't match with nb of discrete values of param " + parameter.mParamName + " : " +
                           std::to_string(values.size()) + " vs " + std::to_string(count) + " ");
        for (const Node* value : values)
            XMLUtils::RequireAttribute(value->first_attribute("val"), __FILE__, __LINE__, "val");
        if (values.empty())
            return std::nullopt;
        return TextOf(values[static_cast<std::size_t>(controller->GetDiscreteIndex())]->first_attribute("val"));
    };
    const bool hasParam = element->first_attribute("param") != nullptr;

    if (tag == "double")
    {
        double value = 0.0;
        if (!hasParam)
            value = Evaluate(RequiredRawText(element, "value"), mShared);
        else if (const auto selected = selectedValue())
            value = Evaluate(*selected, mShared);
        XMLUtils::AddDoubleConstant(mShared, name, value, ignoreIfExists);
        return true;
    }
    if (tag == "color")
    {
        const juce::Colour colour = AColour::ParseColour(mShared, RequiredRawText(element, "value"));
        XMLUtils::AddColourConstant(mShared, name, colour.getARGB(), ignoreIfExists);
        return true;
    }
    if (tag != "string")
    {
        CLog::LogParts("gui", CLog::kError, "[XML] Constants Node not existing ", tag, " title = ", name);
        return false;
    }

    if (!mShared.mMacroSyntax &&
        (name.find(kBlockIndexName) != std::string::npos || kBlockIndexName.find(name) != std::string::npos))
        QUILVANE_THROW("Constant " + name + " conflicts with macro " + kBlockIndexName +
                       " reserved by ParamBlockSelector.");
    if (mShared.mMacroSyntax && name == kBlockIndexName)
        QUILVANE_THROW("Constant " + kBlockIndexName + " is reserved by ParamBlockSelector.");

    if (name == "__SKIN__")
    {
        if (mShared.mSkins.empty())
        {
            CLog::LogParts("gui", CLog::kNotice,
                           "[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it.");
            return true;
        }
        if (!mShared.mCurrentSkin.empty())
            return true;
        const std::string skin = mShared.Substitute(RequiredRawText(element, "value"));
        mShared.mCurrentSkin = skin;
        XMLUtils::AddStringConstant(mShared, "__SKIN__", skin, true);
        const auto& skins = mShared.mSkins;
        if (std::none_of(skins.begin(), skins.end(), [&](const SkinRecord& record) { return record.mName == skin; }))
            QUILVANE_THROW("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (" + skin + ")");
        // The choice is stored when none is, or when the stored one names a
        // skin that no longer exists (the skins step passed over it).
        std::string stored;
        if (mShared.mSlotIndex == 0 && mPresetManager != nullptr &&
            (!mPresetManager->GetSlotPreference(0, "__SKIN__", stored) || !NamesSkin(mShared.mSkins, stored)))
            mPresetManager->SetSlotPreference(0, "__SKIN__", skin, true);
        return true;
    }
    if (name == "__SIZE__")
    {
        if (!mShared.mSizeParamText.empty())
            return true;
        XMLUtils::RequireAttribute(element->first_attribute("param"), __FILE__, __LINE__, "param");
        mShared.mSizeParamId = AddMultipleParameterNodes(element, name, mShared, "param").mMainParamId;
        if (IParameterController* size = mShared.mSizeParamId >= 0 ? mResolutions.SizeParamController() : nullptr)
            mShared.mSizeParamText = size->GetValueText();
        return true;
    }

    std::string text;
    if (!hasParam)
        text = mShared.ExpandText(RequiredRawText(element, "value"));
    else if (const auto selected = selectedValue())
        text = mShared.Substitute(*selected);
    XMLUtils::AddStringConstant(mShared, name, text, ignoreIfExists);
    return true;
}

void UIBuilder::BuildConstantsFileContent(Node* root)
{
    if (root == nullptr)
        return;
    BuildConstantsAndMacrosNode(root->first_node("constants"), false);
    if (Node* resolutions = root->first_node("resolutions"))
        mResolutions.BuildResolutionsNode(resolutions);
    // A constants file may carry the look-and-feel too (first slot only).
    if (Node* look = root->first_node("lookandfeel"); look != nullptr && mShared.mSlotIndex == 0)
        CSingleton<ALookAndFeel>::GetInstance()->InitFromXML(look, mShared);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

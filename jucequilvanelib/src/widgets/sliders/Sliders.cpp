#include "widgets/sliders/Sliders.h"

#include "widgets/sliders/SliderCreation.h"
#include "widgets/sliders/SliderTags.h"
#include "widgets/sliders/common/ISlider.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <array>

namespace Quilvane::JuceQuilvaneLib
{
const std::string_view* GetSliderTypeNames()
{
#define QV_SLIDER_TYPE_NAME(Tag, typeName, ...) Tag::kTypeName,
    static constexpr std::array<std::string_view, kSliderTagCount> names = {
        QV_SLIDER_TAGS(QV_SLIDER_TYPE_NAME, QV_SLIDER_TYPE_NAME)};
#undef QV_SLIDER_TYPE_NAME
    return names.data();
}

const std::string_view* GetSliderViewNames()
{
#define QV_SLIDER_VIEW_NAME(View, viewName) viewName,
    static constexpr std::array<std::string_view, kSliderViewCount> names = {QV_SLIDER_VIEWS(QV_SLIDER_VIEW_NAME)};
#undef QV_SLIDER_VIEW_NAME
    return names.data();
}

const SliderViewTable* const* GetSliderViewTables()
{
#define QV_SLIDER_VIEW_TABLE(View, viewName) &GetSliderTable##View(),
    static const std::array<const SliderViewTable*, kSliderViewCount> tables = {QV_SLIDER_VIEWS(QV_SLIDER_VIEW_TABLE)};
#undef QV_SLIDER_VIEW_TABLE
    return tables.data();
}

const SliderCreator* SliderViewTable::Find(std::string_view typeName) const
{
    for (std::size_t index = 0; index < mCount; ++index)
        if (mCreators[index].mTypeName == typeName)
            return &mCreators[index];
    return nullptr;
}

namespace
{
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
using Node = rapidxml::xml_node<>;

const SliderViewTable* FindView(std::string_view viewName)
{
    const SliderViewTable* const* tables = GetSliderViewTables();
    for (std::size_t index = 0; index < kSliderViewCount; ++index)
        if (tables[index]->mViewName == viewName)
            return tables[index];
    return nullptr;
}

/** The registrations a slider made while it was built from XML; undone
    when the build fails after them, before the slider is deleted. */
class BuildRegistrations
{
public:
    explicit BuildRegistrations(ISlider& slider) : mSlider(slider) {}
    ~BuildRegistrations()
    {
        if (mKept)
            return;
        mSlider.GetMidiLearn().Release();
        if (mTooltipManager == nullptr)
            return;
        mSlider.RemoveListener(mTooltipManager);
        mTooltipManager->GetComponents().erase(&mSlider);
    }
    BuildRegistrations(const BuildRegistrations&) = delete;
    BuildRegistrations& operator=(const BuildRegistrations&) = delete;

    /** The parameter tooltip manager shows the slider's tooltips. */
    void RegisterTooltips(DeclarativeUI::ISmartComponentListener* manager)
    {
        if (manager == nullptr || !manager->GetComponents().insert(&mSlider).second)
            return;
        mSlider.AddListener(manager);
        mTooltipManager = manager;
    }
    void Keep() { mKept = true; }

private:
    ISlider& mSlider;
    DeclarativeUI::ISmartComponentListener* mTooltipManager = nullptr;
    bool mKept = false;
};

/** The element's attribute (style fallback) with the constants applied;
    false when neither has it. */
bool ReadResolved(const Node* element, const Node* style, const char* attribute, SShared& shared, std::string& text)
{
    if (XMLUtils::FindAttributeWithFallback(attribute, element, style) == nullptr)
        return false;
    text = XMLUtils::GetExpandedAttribute(element, attribute, shared, std::string(), style);
    return true;
}

/** The binding's own attributes: its macro parameter ("macro-param-id") and
    the title and colour of the slider's tooltip line ("param-tooltip-name",
    "param-tooltip-color"). A macro parameter that is not found is logged and
    none is bound. */
void ReadViewControlAttributes(const Node* element, const Node* style, SShared& shared, ISlider& slider)
{
    std::string macro;
    if (ReadResolved(element, style, "macro-param-id", shared, macro))
    {
        const int id = DeclarativeUI::ResolveParamName(shared, slider.GetName(), macro);
        if (id < 0 || !slider.SetMacroParamId(static_cast<unsigned>(id)))
            CLog::LogParts("gui", CLog::kError, slider.GetName(), ": macro parameter '", macro,
                           "' not found, no macro parameter is bound");
    }
    std::string title;
    if (ReadResolved(element, style, "param-tooltip-name", shared, title))
        slider.SetTooltipName(title);
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("param-tooltip-color", element, style))
        slider.SetTooltipColour(AColour::GetColourFromAttribute(colour, shared).getARGB());
}

/** Builds one composition from its element, in the fixed order: parameters,
    settings, construction, the binding's attributes, MIDI learn records,
    tooltip registration, the view's attributes, the features' attributes in
    list order, and a first model update. */
std::unique_ptr<SmartComponent> Build(const SliderCreator& creator, const Node* element, const std::string& name,
                                      DeclarativeUI::IMidiAssignmentLayout* midi, SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    if (params.mParamIds.empty() || params.mParamIds.front() != params.mMainParamId)
    {
        params.mParamIds.insert(params.mParamIds.begin(), params.mMainParamId);
        params.mParamTitles.insert(params.mParamTitles.begin(), std::string());
    }
    const std::vector<unsigned> ids(params.mParamIds.begin(), params.mParamIds.end());

    ISliderAttribute settings;
    ISliderAttribute::SetAttributes(element, shared, settings);

    std::unique_ptr<ISlider> slider = creator.mConstruct(name, settings, shared.mParamGenerator, ids);
    ReadViewControlAttributes(element, style, shared, *slider);
    {
        BuildRegistrations registrations(*slider);
        slider->InitMidiLearn(midi);
        if (params.mTooltip)
            registrations.RegisterTooltips(shared.mParamTooltipManager);
        slider->SetSpecificAttributes(element, shared);
        creator.mReadFeatures(*slider, element, name, shared, params);
        slider->UpdateViewFromModel(0);
        registrations.Keep();
    }
    return slider;
}

void RecordUse(SShared& shared, std::string_view viewName, std::string_view typeName)
{
    if (!shared.mRecordUsedTags)
        return;
    shared.mUsedTags.insert("ISlider");
    if (typeName.empty())
        shared.mUsedTags.insert(std::string(viewName));
    else
        shared.mUsedTags.insert(std::string(typeName) + "_" + std::string(viewName));
}
} // namespace

std::unique_ptr<SmartComponent> CreateTypedSlider(std::string_view viewName, std::string_view typeName,
                                                  const Node* element, const std::string& name,
                                                  DeclarativeUI::IMidiAssignmentLayout* midi, SShared& shared)
{
    const SliderViewTable* view = FindView(viewName);
    const SliderCreator* creator = view != nullptr && !typeName.empty() ? view->Find(typeName) : nullptr;
    return creator != nullptr ? Build(*creator, element, name, midi, shared) : nullptr;
}

std::unique_ptr<SmartComponent> CreateNoFeatureSlider(std::string_view viewName, std::string_view typeName,
                                                      const Node* element, const std::string& name,
                                                      DeclarativeUI::IMidiAssignmentLayout* midi, SShared& shared)
{
    const SliderViewTable* view = FindView(viewName);
    if (view == nullptr || !typeName.empty())
        return nullptr;
    return Build(view->mCreators[0], element, name, midi, shared);
}

std::unique_ptr<SmartComponent> CreateSliderFromXML(const Node* element, const std::string& name,
                                                    DeclarativeUI::IMidiAssignmentLayout* midi, SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    std::string viewName(element->name(), element->name_size());
    if (viewName == "slider")
        ReadResolved(element, style, "view", shared, viewName);
    std::string typeName;
    ReadResolved(element, style, "type", shared, typeName);

    std::unique_ptr<SmartComponent> slider;
    if (!typeName.empty() && typeName != "slider")
    {
        slider = CreateTypedSlider(viewName, typeName, element, name, midi, shared);
        if (slider == nullptr)
            QUILVANE_THROW("ISlider: slider unknown. view:'" + viewName + "', type='" + typeName + "'");
    }
    else
    {
        slider = CreateNoFeatureSlider(viewName, std::string_view(), element, name, midi, shared);
        if (slider == nullptr)
            QUILVANE_THROW("ISlider: view unknown:'" + viewName + "'");
    }
    RecordUse(shared, viewName, typeName);
    return slider;
}

std::unique_ptr<ISlider> CreateSliderFromNames(std::string_view viewName, std::string_view typeName,
                                               const ISliderAttribute& settings, const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<unsigned>& paramIds)
{
    const SliderViewTable* view = FindView(viewName);
    if (view == nullptr)
        return nullptr;
    if (typeName.empty())
        return view->mConstructView(name, settings, generator, paramIds);
    const SliderCreator* creator = view->Find(typeName);
    return creator != nullptr ? creator->mConstruct(name, settings, generator, paramIds) : nullptr;
}

bool IsSliderViewName(std::string_view name)
{
    return FindView(name) != nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib

#include "controller/gui/MultiSampleIconView.h"

#include "controller/gui/NamedParams.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "XMLUtils.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace fs = std::filesystem;

std::vector<std::string> FindIconFiles(const std::string& base)
{
    std::error_code error;
    if (fs::exists(base + ".svg", error))
        return {base + ".svg"};
    std::vector<std::string> files;
    for (int index = 0;; ++index)
    {
        const std::string file = base + "_" + std::to_string(index) + ".svg";
        if (!fs::exists(file, error))
            break;
        files.push_back(file);
    }
    return files;
}

std::vector<std::string> FindInstrumentIcons(const std::string& instrumentPath)
{
    std::error_code error;
    if (instrumentPath.empty() || !fs::exists(instrumentPath, error))
        return {};
    const fs::path path(instrumentPath);
    const fs::path folder = path.parent_path();
    std::vector<std::string> files = FindIconFiles((folder / path.stem()).string());
    if (files.empty())
        files = FindIconFiles((folder / "icon").string());
    return files;
}

std::unique_ptr<MultiSampleIconView> MultiSampleIconView::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    for (const char* required : {"icon-max-size", "icon-min-padding"})
        XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback(required, element, style), __FILE__, __LINE__,
                                   required, name);
    const int maxSize = XMLUtils::GetIntAttributeMax("icon-max-size", element, style, shared, 0, INT_MAX);
    const int padding = XMLUtils::GetIntAttributeMax("icon-min-padding", element, style, shared, 0, INT_MAX);
    auto view = std::make_unique<MultiSampleIconView>(name, shared.mParamGenerator,
                                                      declared.mMainParamId != -1
                                                          ? static_cast<unsigned>(declared.mMainParamId)
                                                          : DeclarativeUI::IViewControlled::kInvalidParamId,
                                                      static_cast<float>(maxSize), static_cast<float>(padding));
    const DeclarativeUI::IParameterController* path = view->GetParamController(0);
    if (path == nullptr || !path->IsData())
        throw CException("[MultiSampleIconView] Parameter should a data.", "MultiSampleIconView", __LINE__);
    return view;
}

MultiSampleIconView::MultiSampleIconView(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
                                         float iconMaxSize, float iconMinPadding)
    : DrawnSmartComponent(name), IViewControlled(generator, {paramId}, this, 0), mIconMaxSize(iconMaxSize),
      mIconMinPadding(iconMinPadding)
{
}

MultiSampleIconView::~MultiSampleIconView() = default;

void MultiSampleIconView::UpdateViewFromModel(int /*index*/)
{
    mIcons.clear();
    if (const DeclarativeUI::IParameterController* path = GetParamController(0))
    {
        std::string text = path->GetDataAsString();
        text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
        for (const std::string& file : FindInstrumentIcons(text))
            if (juce::Drawable* drawable = QuilvaneImageManager::GetInstance()->GetDrawable(file))
                mIcons.push_back(drawable);
    }
    repaint();
}

float MultiSampleIconView::StrokeThickness() const
{
    return Vornak::DrawnBorderThickness(*this);
}

juce::Rectangle<float> MultiSampleIconView::GetIconSquare(std::size_t i) const
{
    const auto n = static_cast<float>(mIcons.size());
    if (mIcons.empty())
        return {};
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float scale = GetRenderScale();
    const float t = StrokeThickness();
    const float size = std::min((width - (n - 1.0f) * mIconMinPadding * scale - 2.0f * t) / n, mIconMaxSize * scale);
    const float x = (2.0f * static_cast<float>(i) + 1.0f) * width / (2.0f * n) - size / 2.0f;
    return {x, (height - size) / 2.0f, size, size};
}

void MultiSampleIconView::paint(juce::Graphics& g)
{
    const ADrawable& drawable = GetDrawable();
    const float t = StrokeThickness();
    const juce::Colour text = drawable.GetTextPart().GetColour();
    for (std::size_t i = 0; i < mIcons.size(); ++i)
    {
        const juce::Rectangle<float> square = GetIconSquare(i);
        if (t > 0.0f)
        {
            g.setColour(drawable.GetBorder().GetColour());
            g.drawRect(square, t);
        }
        juce::Drawable* icon = mIcons[i];
        icon->replaceColour(juce::Colour(0xFF000000u), text);
        icon->drawWithin(g, square.reduced(square.getWidth() / 4.0f), juce::RectanglePlacement::centred, 1.0f);
        icon->replaceColour(text, juce::Colour(0xFF000000u));
    }
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak

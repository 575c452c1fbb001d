#include "widgets/frame/AboutPanel.h"

#include "DeclarativeUI/DeveloperTools.h"

#include <sys/utsname.h>

#include <functional>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
struct ProductFacts
{
    std::string mVersion;
    std::string mName;
};
ProductFacts& Facts()
{
    static ProductFacts facts;
    return facts;
}
} // namespace

void AboutPanel::SetProductFacts(std::string version, std::string productName)
{
    Facts() = {std::move(version), std::move(productName)};
}

AboutPanel::AboutPanel(const std::string& name, std::string version, std::string productName)
    : ATopLevelComponent(name, kOptions), mVersion(std::move(version)), mProductName(std::move(productName))
{
}

AboutPanel::~AboutPanel()
{
    if (mContent != nullptr)
        mContent->RemoveListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
AboutPanel::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto panel = std::make_unique<AboutPanel>(name, Facts().mVersion, Facts().mName);
    panel->SetSpecificAttributes(element, name, shared);
    return panel;
}

std::string AboutPanel::BuildArchitecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "(x64)";
#else
    utsname system{};
    if (::uname(&system) != 0)
        return "(unknown)";
    return "(" + std::string(system.machine) + ")";
#endif
}

std::string AboutPanel::BuildTime(const std::string& version)
{
    const std::size_t dot = version.rfind('.');
    const std::string number = dot == std::string::npos ? version : version.substr(dot + 1);
    return std::string(__DATE__) + "-" + __TIME__ + "_" + number;
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::string name = GetName();
    const std::pair<const char*, std::function<std::string()>> labels[] = {
        {"_Version", [this] { return mVersion; }},
        {"_Name", [this] { return mProductName; }},
        {"_BuildArch", [] { return BuildArchitecture(); }},
        {"_BuildTime", [this] { return BuildTime(mVersion); }}};
    for (const auto& [suffix, value] : labels)
    {
        auto* label = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(name + suffix, true));
        if (label == nullptr)
            continue;
        // A click on a label is a click on the content under it.
        label->setInterceptsMouseClicks(false, false);
        if (!label->GetText().empty())
            continue;
        const std::string text = value();
        if (!text.empty())
            label->SetText(text);
    }
    mContent = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild("AboutPanel_Content", false));
    mScrollableContent = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild("AboutPanel_ScrollableContent", true));
    for (DeclarativeUI::SmartComponent* content : {mContent, mScrollableContent})
        if (content != nullptr)
            content->AddListener(this);
}

void AboutPanel::Show()
{
    if (GetTopLevelParent() != nullptr)
    {
        ATopLevelComponent::Show();
        return;
    }
    setVisible(true);
    toFront(false);
}

void AboutPanel::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == &GetTransparentPanel() ||
        (component != nullptr && (component == mContent || component == mScrollableContent)))
        Hide();
}

void AboutPanel::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == mContent)
        mContent = nullptr;
    if (component == mScrollableContent)
        mScrollableContent = nullptr;
    ATopLevelComponent::OnComponentDeleted(component);
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void RegisterAboutPanel(DeveloperTools& tools)
{
    tools.mShowAboutPanel = [](SmartComponent& component) {
        auto* panel = dynamic_cast<AboutPanel*>(&component);
        if (panel == nullptr)
            return false;
        panel->Show();
        return true;
    };
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

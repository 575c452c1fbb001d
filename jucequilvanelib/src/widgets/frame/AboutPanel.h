#pragma once
// The about panel: a popup of the editor (a top-level component) whose
// labels show the product's version, name, build architecture and build
// time, so that a musician can quote them when reporting a fault. The labels
// and their layout come with the GUI XML; a click on the panel's content or
// beside it closes it, as does Escape.

#include "widgets/frame/ATopLevelComponent.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class AboutPanel : public ATopLevelComponent
{
public:
    /** The popup's options: closes on a click and on Escape, darkens its
        parent and is centred when it opens (the XML may change them). */
    static constexpr std::uint8_t kOptions = kCloseOnClick | kCloseOnEscape | kDarkeningParent | kCenterOnOpening;

    /** The version and the product name are the product's own; empty ones
        leave their labels as they are. */
    explicit AboutPanel(const std::string& name, std::string version = {}, std::string productName = {});
    ~AboutPanel() override;

    /** The product's version text (as hosts report it) and name, which the
        product's builder gives before it builds (message thread): the panels
        made after that show them. */
    static void SetProductFacts(std::string version, std::string productName);

    /** "aboutpanel": the panel with the product's facts. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The top-level's own step, then the labels name + "_Version", "_Name",
        "_BuildArch" and "_BuildTime" (at any depth) are given their value when
        they exist and have no text yet, and the content components
        "AboutPanel_Content" (a direct child) and "AboutPanel_ScrollableContent"
        (at any depth) are listened to. */
    void UpdateAfterChildrenLoading() override;
    /** As a top-level popup; a panel not attached to a parent yet is only made visible. */
    void Show() override;
    /** A click on the transparent panel or on a content component hides the panel. */
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** "(x64)" on x86-64; elsewhere the machine's name as uname gives it, in parentheses. */
    static std::string BuildArchitecture();
    /** The compiler's date and time of this build ("Mmm dd yyyy-hh:mm:ss"), "_"
        and the build number: the last part of the version. */
    static std::string BuildTime(const std::string& version);

private:
    std::string mVersion;
    std::string mProductName;
    DeclarativeUI::SmartComponent* mContent = nullptr;
    DeclarativeUI::SmartComponent* mScrollableContent = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib

#pragma once
// The "mousegroup" feature: the button counts as hovered while the pointer
// is over it or over any component nested inside it, so its hover look stays
// when the pointer moves onto a label or icon child.

#include "DeclarativeUI/MouseEnterGroup.h"
#include "widgets/buttons/common/IButton.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class WithMouseOverGroup : public PlainButtonFeature
{
public:
    /** Sets the button's forced hover while the pointer is over the group. */
    class MouseOverListener : public DeclarativeUI::MouseEnterGroup
    {
    public:
        explicit MouseOverListener(IButton& button) : MouseEnterGroup(button), mButton(button) {}

    protected:
        void OnGroupEnter(const juce::MouseEvent& event) override;
        void OnGroupExit(const juce::MouseEvent& event) override;

    private:
        void Set(bool hovered);
        IButton& mButton;
    };

protected:
    void SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& shared);

private:
    std::unique_ptr<MouseOverListener> mMouseOverListener;
};

struct MouseGroupButton
{
    static constexpr const char* kTypeName = "mousegroup";
};
using MouseGroupIButton = ButtonComposer<MouseGroupButton, WithMouseOverGroup>;
} // namespace Quilvane::JuceQuilvaneLib

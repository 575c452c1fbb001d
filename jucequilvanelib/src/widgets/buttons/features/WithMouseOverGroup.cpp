#include "widgets/buttons/features/WithMouseOverGroup.h"

namespace Quilvane::JuceQuilvaneLib
{
void WithMouseOverGroup::SetAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                       DeclarativeUI::SShared& /*shared*/)
{
    // The previous listener unregisters itself first.
    mMouseOverListener.reset();
    mMouseOverListener = std::make_unique<MouseOverListener>(GetButton());
}

void WithMouseOverGroup::MouseOverListener::Set(bool hovered)
{
    mButton.SetForcedHover(hovered);
}

void WithMouseOverGroup::MouseOverListener::OnGroupEnter(const juce::MouseEvent& /*event*/)
{
    Set(true);
}

void WithMouseOverGroup::MouseOverListener::OnGroupExit(const juce::MouseEvent& /*event*/)
{
    Set(false);
}
} // namespace Quilvane::JuceQuilvaneLib

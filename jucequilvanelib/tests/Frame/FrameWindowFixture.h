#pragma once
// The widget fixture of the frame's later widgets and actions: the builder
// of "Volume", "Pan", "Param0".."Param99" and "Data0".."Data99", a root that
// can be shown in a window for real pointer events, and a message loop run
// until a condition holds.

#include "../Widgets/ParamFixture.h"

#include "Utils/SShared.h"

#include "CException.h"

#include <gmock/gmock.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace framelasttest
{
using namespace widgetstest;

class FrameWindowFixture : public WidgetFixture
{
protected:
    /** Lets the message loop run until the condition holds (five seconds at most). */
    template <class Condition>
    bool PumpUntil(Condition condition)
    {
        for (int i = 0; i < 250 && !condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return condition();
    }

    /** The built action of that name, as its class (null when absent or another class). */
    template <class T>
    T* ActionAs(const std::string& name)
    {
        auto& actions = mBuilder->GetShared().mActions;
        const auto found = actions.find(name);
        return found != actions.end() ? dynamic_cast<T*>(found->second) : nullptr;
    }

    /** The pixel at (x, y) of a component's own painting. */
    static juce::Colour PixelOf(juce::Component& component, int x, int y)
    {
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        return image.getPixelAt(x, y);
    }
};
/** A widget node that its creation function must refuse, and a text the error holds. */
struct BadNode
{
    std::string mAttributes;
    std::string mMessage;
};

/** Each row's node `<tag title="R" attributes/>`, given to the creation
    function with a bare shared context, throws CException with its text. */
template <class Create>
void ExpectCreationErrors(const std::string& tag, Create create, const std::vector<BadNode>& rows)
{
    for (const BadNode& row : rows)
    {
        std::string xml = "<" + tag + " title=\"R\" " + row.mAttributes + "/>";
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        ui::SShared shared;
        try
        {
            create(document.first_node(), "R", shared);
            ADD_FAILURE() << row.mAttributes;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(row.mMessage));
        }
    }
}
} // namespace framelasttest

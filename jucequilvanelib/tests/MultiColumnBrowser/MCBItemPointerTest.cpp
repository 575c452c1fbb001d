// The column entry under the pointer, in a window on a virtual X server: its
// delete icon shows on hover and stays while the pointer is over it, a press
// switches it on (read from its pixels), and the second press of a double
// click changes nothing.

#include "../GuiToolkitEnvironment.h"

#include "BareXServer.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "Utils/SShared.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace MCBItemPointerTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using Item = lib::MCBBrowserItem;

const juce::Colour kOff(0xFF000000u);
const juce::Colour kOn(0xFF00C000u);

class ItemUnderPointer : public ::testing::Test
{
protected:
    ItemUnderPointer()
    {
        testsupport::CreateWindowManagerAtoms();
        mXml = R"(<MCBBrowsertextitem list-names="L" bg-color="0xFF000000" bg-active-color="0xFF00C000"/>)";
        mDocument.parse<0>(mXml.data());
        auto built = Item::CreateFromXML(mDocument.first_node(), "Item", mShared);
        mModel.reset(dynamic_cast<Item*>(built.release()));
        mModel->setBounds(0, 0, 100, 20);
        mModel->SetBackgroundColour(kOff);
        auto* remove = new ui::SmartComponent("Item_DeleteIcon");
        remove->setBounds(60, 2, 16, 16);
        remove->GetDrawable().SetBackgroundColour(juce::Colour(0xFFFF0000u));
        mModel->addChildComponent(remove);
        mModel->AdoptChild(std::unique_ptr<juce::Component>(remove));
        mModel->AddChildEntry(remove);
        mModel->UpdateAfterChildrenLoading();

        std::unique_ptr<lib::IMCBBrowserItem> clone = mModel->Clone("Bass");
        mEntry.reset(dynamic_cast<Item*>(clone.release()));
        mEntry->SetRowIndex(0);
        mEntry->SetProtected(false);
        mEntry->SetUpFromModel(*mModel, 0, {});
        mEntry->SetItemText("Bass");
        mEntry->CreateIcons(*mModel, true, true);

        mRoot = std::make_unique<ui::SmartComponent>("Root");
        mRoot->setBounds(0, 0, 300, 100);
        mRoot->addAndMakeVisible(*mEntry);
        mRoot->addToDesktop(0);
        mRoot->setVisible(true);
        Pump(50);
        juce::ComponentPeer& peer = *mRoot->getPeer();
        peer.grabFocus();
        for (int i = 0; i < 300 && !peer.isFocused(); ++i)
            Pump(10);
    }
    ~ItemUnderPointer() override
    {
        mRoot->removeFromDesktop();
        mEntry.reset();
        mRoot.reset();
    }

    static void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    void Pointer(juce::Point<float> at, juce::ModifierKeys mods, int step = 20)
    {
        mTime += step;
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, mTime);
    }
    void Move(juce::Point<float> at) { Pointer(at, {}); }
    void Press(juce::Point<float> at) { Pointer(at, juce::ModifierKeys::leftButtonModifier); }

    juce::Colour PixelAt(int x, int y)
    {
        return mEntry->createComponentSnapshot(mEntry->getLocalBounds()).getPixelAt(x, y);
    }

    ui::SShared mShared;
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    std::unique_ptr<Item> mModel;
    std::unique_ptr<Item> mEntry;
    std::unique_ptr<ui::SmartComponent> mRoot;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

TEST_F(ItemUnderPointer, TheDeleteIconShowsOnHoverAndStaysWhileThePointerIsOverIt)
{
    ui::SmartComponent* icon = mEntry->GetDeleteIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isVisible());
    Move({30.0f, 10.0f});
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(PixelAt(65, 10), juce::Colour(0xFFFF0000u));

    Move({65.0f, 10.0f}); // onto the entry's own icon
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(mEntry->IsHovered());

    Move({200.0f, 60.0f}); // out of the icon and the entry
    EXPECT_FALSE(icon->isVisible());
    EXPECT_FALSE(mEntry->IsHovered());
    EXPECT_EQ(PixelAt(65, 10), kOff);
}

TEST_F(ItemUnderPointer, APressSwitchesTheEntryOn)
{
    EXPECT_TRUE(mEntry->SendsClickOnMouseDown()); // copies toggle on the press as their model does
    EXPECT_EQ(PixelAt(10, 10), kOff);
    Move({10.0f, 10.0f});
    Press({10.0f, 10.0f});
    Move({10.0f, 10.0f});
    Pump(20);
    EXPECT_TRUE(mEntry->GetToggleState());
    EXPECT_EQ(PixelAt(10, 10), kOn);
}

TEST_F(ItemUnderPointer, TheSecondPressOfADoubleClickChangesNothing)
{
    Move({10.0f, 10.0f});
    Press({10.0f, 10.0f});
    Pointer({10.0f, 10.0f}, {}, 5);
    Press({10.0f, 10.0f});
    Pointer({10.0f, 10.0f}, {}, 5);
    Pump(20);
    // The first press switched the entry on and its release kept it on; a
    // second press counted as a flip would have switched it off again.
    EXPECT_TRUE(mEntry->GetToggleState());
    EXPECT_EQ(PixelAt(10, 10), kOn);
}
} // namespace MCBItemPointerTest

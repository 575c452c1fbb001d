// A right-button press on a widget bound to a host parameter opens the host's
// context menu of that parameter at the pointer, and the widget ignores the
// press and its release. Other presses, parameters the host does not know,
// hosts without such a menu and a controller without an editor view leave the
// press to the widget. The parameters tell MIDI learn whether it may assign
// them.

#include "ControllerModelSupport.h"

#include "GUI/DadarBaseView.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/buttons/ButtonControlled.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace
{
using controllertest::kProduct;

/** The host's menu: records where it was shown and whether it was released. */
class FakeMenu : public Vst::IContextMenu
{
public:
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API popup(UCoord x, UCoord y) override
    {
        mShownAt.emplace_back(x, y);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override { return --mRefs; }

    std::vector<std::pair<UCoord, UCoord>> mShownAt;
    uint32 mRefs = 0;
};

/** A component handler that may offer the host's parameter menus, recording each request. */
class MenuHandler : public Vst::IComponentHandler, public Vst::IComponentHandler3
{
public:
    struct Request
    {
        IPlugView* mView;
        std::optional<Vst::ParamID> mParam;
    };

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override
    {
        mEdits.push_back(id);
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue) override
    {
        mEdits.push_back(id);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override
    {
        mEdits.push_back(id);
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const Vst::ParamID* id) override
    {
        mRequests.push_back({view, id != nullptr ? std::optional<Vst::ParamID>(*id) : std::nullopt});
        if (!mGivesMenus)
            return nullptr;
        // The plug-in releases the menu it was handed.
        mMenu.addRef();
        return &mMenu;
    }
    tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(queried, Vst::IComponentHandler3::iid) && mOffersMenus)
        {
            *obj = static_cast<Vst::IComponentHandler3*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(queried, Vst::IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(queried, FUnknown::iid))
        {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    bool mOffersMenus = true;
    bool mGivesMenus = true;
    std::vector<Request> mRequests;
    std::vector<Vst::ParamID> mEdits;
    FakeMenu mMenu;
};

/** The pressed buttons as the toolkit holds them while it hands out a real press. */
class HeldButtons
{
public:
    explicit HeldButtons(juce::ModifierKeys held) : mBefore(juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = held;
    }
    ~HeldButtons() { juce::ModifierKeys::currentModifiers = mBefore; }
    HeldButtons(const HeldButtons&) = delete;
    HeldButtons& operator=(const HeldButtons&) = delete;

private:
    juce::ModifierKeys mBefore;
};

const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys kCtrlLeft(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kRightCtrl(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier);

class HostParamMenu : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "host-param-menu",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Pan\" defaultvalnorm=\"0.5\" midiassignable=\"0\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Level\" defaultvalnorm=\"0.5\" transmittedtoprocessor=\"0\"/>\n");
        std::string path;
        ASSERT_TRUE(Quilvane::Resources::GetInstance()->FindFile(
            Quilvane::stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml", path, false, true));
        std::ofstream(path) << Quilvane::stlutils::ReadFile(std::string(ORVELLA_TEST_DATA_DIR) +
                                                            "/editor/editor_gui.xml");
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Menu Host");
        mController->Edit().setComponentHandler(&mHandler);
    }
    void TearDown() override
    {
        if (mView != nullptr)
        {
            mView->release();
            EXPECT_TRUE(controllertest::WaitFor([&] { return mController->Face().GetPlugView() == nullptr; }));
        }
        mController->Edit().setComponentHandler(nullptr);
        mController.reset();
    }

    /** The editor view as the host asks for it, and the builder of its GUI. */
    void OpenEditor()
    {
        mView = dynamic_cast<DadarBaseView*>(mController->Edit().createView("editor"));
        ASSERT_NE(mView, nullptr);
        mBuilder = mController->UIBuilder();
        ASSERT_NE(mBuilder, nullptr);
    }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }

    /** Puts the pointer at a screen position and waits until the display reports it there. */
    static bool PointerAt(juce::Point<int> at)
    {
        juce::Desktop::setMousePosition(at);
        return controllertest::WaitFor([at] { return juce::Desktop::getMousePosition() == at; });
    }

    /** Whether a press with these buttons held (popup flag as widgets compute it) was taken. */
    bool Press(std::uint32_t id, juce::ModifierKeys held)
    {
        bool taken = false;
        CallOnMessageThread([&] {
            std::unique_ptr<ui::IParameterController> controller = mBuilder->CreateParameterController(id, 0, nullptr);
            ASSERT_NE(controller, nullptr);
            HeldButtons buttons(held);
            taken = controller->HandlePress(held.isRightButtonDown() || held.isCtrlDown());
        });
        return taken;
    }

    std::unique_ptr<controllertest::ModelController> mController;
    MenuHandler mHandler;
    DadarBaseView* mView = nullptr;
    DadarUIBuilder* mBuilder = nullptr;
};
} // namespace

TEST_F(HostParamMenu, ARightPressOnABoundButtonShowsTheHostsMenuOfItsParameterAtThePointer)
{
    OpenEditor();
    const std::uint32_t gain = Id("Gain");
    ASSERT_TRUE(PointerAt({37, 21}));
    CallOnMessageThread([&] {
        Quilvane::JuceQuilvaneLib::ButtonControlled button("Gain Button", true, mBuilder, gain);
        button.setBounds(0, 0, 40, 20);
        const juce::Point<int> pointer = juce::Point<int>(37, 21) - mView->getScreenPosition();
        const auto event = [&](juce::ModifierKeys mods) {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 0.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, &button, &button, juce::Time(), {5.0f, 5.0f}, juce::Time(), 1,
                                    false);
        };
        const bool before = button.GetToggleState();
        {
            HeldButtons held(kRight);
            button.mouseDown(event(kRight));
            button.mouseUp(event(kRight));
        }
        ASSERT_EQ(mHandler.mRequests.size(), 1u);
        EXPECT_EQ(mHandler.mRequests[0].mView, static_cast<IPlugView*>(mView));
        EXPECT_EQ(mHandler.mRequests[0].mParam, std::optional<Vst::ParamID>(gain));
        ASSERT_EQ(mHandler.mMenu.mShownAt.size(), 1u);
        EXPECT_EQ(mHandler.mMenu.mShownAt[0], std::make_pair(pointer.x, pointer.y));
        EXPECT_EQ(mHandler.mMenu.mRefs, 0u);
        // The button neither toggled nor wrote its parameter.
        EXPECT_EQ(button.GetToggleState(), before);
        EXPECT_TRUE(mHandler.mEdits.empty());
        EXPECT_EQ(mController->Edit().getParamNormalized(gain), 0.25);

        // A plain click still toggles the button and edits the parameter.
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        HeldButtons held(left);
        button.mouseDown(event(left));
        button.mouseUp(event(left));
        EXPECT_EQ(mHandler.mRequests.size(), 1u);
        EXPECT_NE(button.GetToggleState(), before);
        EXPECT_FALSE(mHandler.mEdits.empty());
    });
}

TEST_F(HostParamMenu, OnlyARightPressOnAHostParameterOfAnOfferingHostIsTaken)
{
    OpenEditor();
    struct Case
    {
        const char* mWhat;
        const char* mParam;
        juce::ModifierKeys mHeld;
        bool mOffersMenus;
        bool mGivesMenus;
        bool mTaken;
        std::size_t mRequests;
    };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    for (const Case& c : {
             Case{"right button", "Gain", kRight, true, true, true, 1},
             Case{"right button with ctrl", "Pan", kRightCtrl, true, true, true, 1},
             Case{"plain press", "Gain", left, true, true, false, 0},
             // Ctrl with the left button is the sliders' fine drag.
             Case{"ctrl with the left button", "Gain", kCtrlLeft, true, true, false, 0},
             Case{"internal parameter", "Level", kRight, true, true, false, 0},
             Case{"host without parameter menus", "Gain", kRight, false, true, false, 0},
             Case{"host that gives no menu", "Gain", kRight, true, false, false, 1},
         })
    {
        mHandler.mRequests.clear();
        mHandler.mMenu.mShownAt.clear();
        mHandler.mOffersMenus = c.mOffersMenus;
        mHandler.mGivesMenus = c.mGivesMenus;
        EXPECT_EQ(Press(Id(c.mParam), c.mHeld), c.mTaken) << c.mWhat;
        EXPECT_EQ(mHandler.mRequests.size(), c.mRequests) << c.mWhat;
        EXPECT_EQ(mHandler.mMenu.mShownAt.size(), c.mTaken ? 1u : 0u) << c.mWhat;
        EXPECT_EQ(mHandler.mMenu.mRefs, 0u) << c.mWhat;
    }
}

TEST_F(HostParamMenu, WithoutAnEditorViewNoMenuIsAsked)
{
    // Widgets over the builder alone, before the host asked for a view.
    CallOnMessageThread([&] { mBuilder = mController->CreateUIBuilder(); });
    ASSERT_NE(mBuilder, nullptr);
    EXPECT_FALSE(Press(Id("Gain"), kRight));
    EXPECT_TRUE(mHandler.mRequests.empty());
    CallOnMessageThread([&] { mController->ReleaseUIBuilder(); });
}

TEST_F(HostParamMenu, ParametersTellWhetherMidiLearnMayAssignThem)
{
    OpenEditor();
    for (const auto& [name, assignable] : {std::pair{"Gain", true}, std::pair{"Pan", false}, std::pair{"Level", false}})
    {
        CallOnMessageThread([&, name = name, assignable = assignable] {
            std::unique_ptr<ui::IParameterController> controller =
                mBuilder->CreateParameterController(Id(name), 0, nullptr);
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->IsMidiAssignable(), assignable) << name;
        });
    }
}

// The modulation source panel over a matrix of 2 sources by 3 destinations:
// its rows follow the source's amounts, a row's clear writes 0.5 and the row
// goes on a later turn of the message loop, and the source editor it listens
// to never calls it once it is gone.

#include "CollectionFixture.h"

#include "qz11common/src/gui/SourcePanel.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/modulation/SourceEditor.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"

#include "../../jucequilvanelib/tests/Builder/JournalingUndo.h"

#include "CException.h"

#include <boost/signals2.hpp>

namespace collectiontest
{
namespace
{
namespace qz = lib::QzCommon;

constexpr int kSources = 2;
constexpr int kDests = 3;

class SourcePanelTest : public CollectionFixture
{
protected:
    SourcePanelTest()
    {
        // The amount block, then the switch block, sources of a destination
        // side by side; their ids have the top bit set, as those of the
        // product's editor-side parameters.
        mModel.StartIdsAt(0x80000001u);
        for (const char* block : {"Amount", "On"})
            for (int d = 0; d < kDests; ++d)
                for (int s = 0; s < kSources; ++s)
                    mModel.Add(Cell(block, s, d), 0, block[0] == 'A' ? 0.5f : 1.0f);
        mModel.Add("Dests", kDests).mNames = {"Pitch", "Cutoff", "Pan"};
        mModel.Add("Loading", 2);
    }

    static std::string Cell(const std::string& block, int s, int d)
    {
        return block + "_D" + std::to_string(d) + "_S" + std::to_string(s);
    }

    static std::string Editor()
    {
        return R"(<source-editor-with-matrix title="Routes" x="0" y="300" w="100" h="80" nb-src="2" nb-dest="3")"
               R"( src-colors="ffff0000,ff00ff00">)"
               R"(<multiple_params param="Amount_D0_S0" title="first-amount"/>)"
               R"(</source-editor-with-matrix>)";
    }

    static std::string Panel(const std::string& destNames = "Dests", bool connected = true,
                             const std::string& extra = "")
    {
        return R"(<source-panel title="Panel" x="0" y="0" w="300" h="100" source-index="1" nb-dest="3")"
               R"( nb-src="2" source-editor-name="Routes">)"
               R"(<multiple_params param="Amount_D0_S0" title="first-amount"/>)"
               R"(<multiple_params param="On_D0_S0" title="first-activated"/>)"
               R"(<multiple_params param=")" +
               destNames +
               R"(" title="dest-names"/>)"
               R"(<multiple_params param="Loading" title="preset-loading"/>)"
               R"(<smartcomponent title="Panel Dest Container" x="0" y="0" w="300" h="20">)"
               R"(<ibutton title="Panel Dest OnOff" x="0" y="0" w="20" h="20"/>)"
               R"(<smartcomponent title="Panel Dest Name" x="20" y="0" w="80" h="20" text-color="ff123456"/>)"
               R"(<softbar title="Panel Dest Amount" x="100" y="0" w="150" h="20" horizontal="1"/>)"
               R"(<ibutton title="Panel Dest Clear" x="260" y="0" w="40" h="20"/>)"
               R"(<smartcomponent title="Panel Dest Line" x="0" y="19" w="300" h="1"/>)" +
               extra + R"(</smartcomponent>)" +
               std::string(connected ? R"(<content><connect src="Panel Dest Amount" signal="MouseWheelMove")"
                                       R"( dest="Panel Dest OnOff" slot="SetToggleState"/></content>)"
                                     : "") +
               "</source-panel>";
    }

    static std::vector<std::uint32_t> Listed(const qz::SourcePanel& panel)
    {
        std::vector<std::uint32_t> dests;
        for (const qz::SourcePanel::DestRow& row : panel.GetRows())
            dests.push_back(row.destIndex);
        return dests;
    }
};

TEST_F(SourcePanelTest, RowsFollowTheRoutesOfItsSource)
{
    mModel["Amount_D2_S1"].mValue = 0.7f;
    mModel["Amount_D1_S0"].mValue = 0.9f; // another source's route
    ASSERT_TRUE(Build(Editor() + Panel())) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    auto& editor = Built<lib::SourceEditorBase>("Routes");
    ShowInWindow();
    EXPECT_EQ(editor.GetListener(1), &panel);
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{2}));
    const qz::SourcePanel::DestRow& first = panel.GetRows()[0];
    EXPECT_EQ(first.destName, "Pan");
    ASSERT_NE(first.nameLabel, nullptr);
    EXPECT_EQ(first.nameLabel->GetText(), "Pan");
    EXPECT_EQ(first.container->GetName(), "Panel Dest ContainerPan");
    bool found = false;
    EXPECT_EQ(first.amountParamId, static_cast<int>(mModel.IdOf("Amount_D2_S1", found)));
    EXPECT_EQ(first.activatedParamId, static_cast<int>(mModel.IdOf("On_D2_S1", found)));
    EXPECT_TRUE(first.container->isVisible());
    EXPECT_GT(first.container->getHeight(), 0);

    // A route made elsewhere is appended; the next rebuild sorts.
    mModel.Change("Amount_D0_S1", 0.625f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2, 0}));
    // Back at 0.5 the row stays until the editor closes.
    mModel.Change("Amount_D0_S1", 0.5f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2, 0}));
    editor.Hide();
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(panel.GetChildEntries().size(), 2u) << "the template and one row";

    // A drop on destination 1 lists it once.
    panel.SourceDropped(1);
    panel.SourceDropped(1);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2, 1}));
    mModel.Change("Amount_D1_S1", 0.625f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2, 1}));
    mModel.Change("Amount_D0_S1", 0.3f);
    panel.RebuildRows();
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 1, 2}));

    // The other source's routes.
    panel.SetSourceIndex(0);
    EXPECT_EQ(panel.GetSourceIndex(), 0u);
    EXPECT_EQ(editor.GetListener(0), &panel);
    EXPECT_EQ(editor.GetListener(1), nullptr);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{1}));
    mModel.Change("Amount_D2_S1", 0.5f);
    mModel.Change("Amount_D2_S0", 0.2f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(SourcePanelTest, EachRowClonesTheWholeTemplateAndIsWiredOnItsOwn)
{
    mModel["Amount_D0_S1"].mValue = 0.6f;
    mModel["Amount_D2_S1"].mValue = 0.4f;
    ASSERT_TRUE(Build(Editor() + Panel())) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    ShowInWindow();
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 2}));
    const qz::SourcePanel::DestRow& pitch = panel.GetRows()[0];
    const qz::SourcePanel::DestRow& pan = panel.GetRows()[1];
    // A decorative child is copied with its size; the label keeps the template's look.
    juce::Component* line = pitch.container->FindChild("Panel Dest LinePitch", false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getBounds(), juce::Rectangle<int>(0, 19, 300, 1));
    const auto& colour = pitch.nameLabel->GetAttributesMap().FindAttribute("text-color");
    EXPECT_EQ(colour.mGetter(*pitch.nameLabel).ToColour(), 0xff123456u);
    EXPECT_GT(pan.container->getY(), pitch.container->getY()) << "rows are stacked";

    // The connection joins the amount and the switch of the same row only.
    ui::SignalInfo wheel;
    ASSERT_TRUE(pitch.amountSlider->GetSignal("MouseWheelMove", wheel));
    ASSERT_NE(pitch.onOffButton, nullptr);
    ASSERT_NE(pan.onOffButton, nullptr);
    pitch.onOffButton->SetToggleState(false);
    pan.onOffButton->SetToggleState(false);
    (*boost::any_cast<ui::SignalOf<void(int)>*>(wheel.mObject))(1);
    EXPECT_TRUE(pitch.onOffButton->GetToggleState());
    EXPECT_FALSE(pan.onOffButton->GetToggleState());
}

TEST_F(SourcePanelTest, EachRowShowsItsAmountAsASignedPercentAndABipolarRing)
{
    // The text's rounding and sign, ends and centre, out of range clamped.
    for (const auto& [value, text] : std::vector<std::pair<float, std::string>>{{0.5f, "0 %"},
                                                                                {0.625f, "+25 %"},
                                                                                {0.2f, "-60 %"},
                                                                                {1.0f, "+100 %"},
                                                                                {0.0f, "-100 %"},
                                                                                {0.5024f, "0 %"},
                                                                                {0.5026f, "+1 %"},
                                                                                {1.5f, "+100 %"},
                                                                                {-1.0f, "-100 %"}})
        EXPECT_EQ(qz::SourcePanel::AmountText(value), text) << value;

    mModel["Amount_D0_S1"].mValue = 0.625f;
    mModel["Amount_D2_S1"].mValue = 0.2f;
    ASSERT_TRUE(Build(Editor() + Panel("Dests", true,
                                       R"(<softknob title="Panel Dest AmountRing" x="250" y="0" w="20" h="20")"
                                       R"( bipolar="true"/>)"
                                       R"(<smartcomponent title="Panel Dest AmountText" x="270" y="0" w="30")"
                                       R"( h="20" text-color="ff654321"/>)")))
        << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    ShowInWindow();
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 2}));
    const qz::SourcePanel::DestRow& pitch = panel.GetRows()[0];
    const qz::SourcePanel::DestRow& pan = panel.GetRows()[1];
    bool found = false;
    for (const auto* row : {&pitch, &pan})
    {
        ASSERT_NE(row->amountRing, nullptr);
        ASSERT_NE(row->amountText, nullptr);
        // The ring is a second view of the row's own amount.
        EXPECT_EQ(row->amountRing->GetEntryParamId(0), row->amountParamId);
        EXPECT_EQ(row->amountText->getBounds(), juce::Rectangle<int>(270, 0, 30, 20));
        const auto& colour = row->amountText->GetAttributesMap().FindAttribute("text-color");
        EXPECT_EQ(colour.mGetter(*row->amountText).ToColour(), 0xff654321u);
    }
    EXPECT_EQ(pitch.amountRing->GetEntryParamId(0), static_cast<int>(mModel.IdOf("Amount_D0_S1", found)));
    EXPECT_EQ(pitch.amountText->GetText(), "+25 %");
    EXPECT_EQ(pan.amountText->GetText(), "-60 %");
    // An edit of the route (here from the host) is read at once, in its row only.
    mModel.Change("Amount_D2_S1", 0.95f);
    EXPECT_EQ(pan.amountText->GetText(), "+90 %");
    EXPECT_EQ(pitch.amountText->GetText(), "+25 %");
    // A route made elsewhere gets its row with its text.
    mModel.Change("Amount_D1_S1", 0.375f);
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 2, 1}));
    ASSERT_NE(panel.GetRows()[2].amountText, nullptr);
    EXPECT_EQ(panel.GetRows()[2].amountText->GetText(), "-25 %");
}

TEST_F(SourcePanelTest, AClearWritesHalfAndTheRowGoesOnALaterTurn)
{
    mModel["Amount_D1_S1"].mValue = 0.8f;
    ASSERT_TRUE(Build(Editor() + Panel())) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    juce::ComponentPeer& peer = ShowInWindow();
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{1}));
    lib::IButton* clear = panel.GetRows()[0].clearButton;
    ASSERT_NE(clear, nullptr);
    const juce::Point<float> centre = mRoot->getLocalArea(clear, clear->getLocalBounds()).getCentre().toFloat();
    const int edits = mModel["Amount_D1_S1"].mEdits;
    Pointer(peer, centre, false);
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    EXPECT_EQ(mModel["Amount_D1_S1"].mValue, 0.5f);
    EXPECT_EQ(mModel["Amount_D1_S1"].mEdits, edits + 1);
    EXPECT_EQ(mModel["Amount_D1_S1"].mBegins, 1);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{1})) << "removed inside its own click";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(Listed(panel).empty());
    EXPECT_EQ(panel.GetChildEntries().size(), 1u);
}

TEST_F(SourcePanelTest, TheEditorNeverCallsADestroyedPanel)
{
    ASSERT_TRUE(Build(Editor())) << BuildError();
    auto& editor = Built<lib::SourceEditorBase>("Routes");
    // Made alone: no template children, so no row connections either.
    XmlElement element(Panel("Dests", false));
    std::unique_ptr<ui::SmartComponent> made = qz::CreateCommonWidget(element.Node(), "Panel", Shared());
    auto* panel = dynamic_cast<qz::SourcePanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    panel->InitAfterAllGUILoaded(Shared());
    ASSERT_EQ(editor.GetListener(1), panel);
    made.reset();
    EXPECT_EQ(editor.GetListener(1), nullptr);
    // Closing the editor tells its listeners: none is left.
    editor.Hide();
}

TEST_F(SourcePanelTest, ASourceTheEditorLacksKeepsTheRegistration)
{
    mModel["Amount_D0_S1"].mValue = 0.75f;
    ASSERT_TRUE(Build(Editor() + Panel())) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    auto& editor = Built<lib::SourceEditorBase>("Routes");
    ShowInWindow();
    for (int source : {2, 200})
    {
        SCOPED_TRACE(source);
        panel.SetSourceIndex(source);
        EXPECT_EQ(panel.GetSourceIndex(), 1u);
        EXPECT_EQ(editor.GetListener(1), &panel);
        EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0}));
    }
    // The rows still follow the source.
    mModel.Change("Amount_D2_S1", 0.6f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 2}));
}

TEST_F(SourcePanelTest, ARebuildLaysItsRowsOutOnceAndShowsEachInThePanel)
{
    for (int d = 0; d < kDests; ++d)
        mModel[Cell("Amount", 1, d)].mValue = 0.25f + 0.1f * static_cast<float>(d);
    ASSERT_TRUE(Build(Editor() + Panel())) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    ShowInWindow();
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 1, 2}));
    std::vector<int> heights;
    ui::SignalInfo info;
    ASSERT_TRUE(panel.GetSignal("HeightChanged", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&heights](int h) { heights.push_back(h); });
    panel.RebuildRows();
    // Rows going one by one each laid the others out again.
    EXPECT_EQ(heights.size(), 1u);
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 1, 2}));
    int top = -1;
    for (const qz::SourcePanel::DestRow& row : panel.GetRows())
    {
        SCOPED_TRACE(row.destName);
        EXPECT_EQ(row.container->getParentComponent(), &panel);
        EXPECT_TRUE(row.container->isShowing());
        EXPECT_GT(row.container->getY(), top) << "rows are stacked in destination order";
        top = row.container->getY();
        const auto& colour = row.nameLabel->GetAttributesMap().FindAttribute("text-color");
        EXPECT_EQ(colour.mGetter(*row.nameLabel).ToColour(), 0xff123456u);
    }
    EXPECT_EQ(panel.GetChildEntries().size(), 4u) << "the template and three rows";
    // The rows left after the editor closes are laid out once too.
    heights.clear();
    for (int d = 0; d < kDests; ++d)
        mModel.Change(Cell("Amount", 1, d), 0.5f);
    Built<lib::SourceEditorBase>("Routes").Hide();
    EXPECT_TRUE(Listed(panel).empty());
    EXPECT_EQ(heights.size(), 1u);
}

/** The journal of the transactions, with each change kept to replay it. */
class RecordingUndo : public buildertest::JournalingUndo
{
public:
    struct Change
    {
        std::function<bool()> mRedo;
        std::function<bool()> mUndo;
        std::string mDescription;
    };
    void AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& description) override
    {
        mJournal.push_back("change " + description);
        mChanges.push_back({std::move(redo), std::move(undo), description});
    }

    std::vector<Change> mChanges;
};

TEST_F(SourcePanelTest, ItsEditsReachTheEditHistory)
{
    HistoryPresets<RecordingUndo> presets;
    mPresetManager = &presets;
    RecordingUndo& undo = presets.mUndo;
    mModel["Amount_D0_S1"].mValue = 0.6f;
    ASSERT_TRUE(Build(Editor() + Panel())) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    ShowInWindow();

    // A route made elsewhere: undo takes its row away, redo brings it back.
    mModel.Change("Amount_D2_S1", 0.7f);
    ASSERT_EQ(undo.mChanges.size(), 1u);
    undo.mChanges[0].mUndo();
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0}));
    undo.mChanges[0].mRedo();
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 2}));

    // Clearing every route is one transaction around the amounts' edits.
    undo.mJournal.clear();
    panel.ClearModulations();
    EXPECT_EQ(undo.mJournal, (std::vector<std::string>{"begin Clear all modulations", "change ", "end"}));
    EXPECT_EQ(mModel["Amount_D0_S1"].mValue, 0.5f);
    EXPECT_EQ(mModel["Amount_D2_S1"].mValue, 0.5f);
    EXPECT_TRUE(Listed(panel).empty());
    // With no row left it still makes its transaction.
    undo.mJournal.clear();
    panel.ClearModulations();
    EXPECT_EQ(undo.mJournal, (std::vector<std::string>{"begin Clear all modulations", "change ", "end"}));

    // A row's clear.
    mModel.Change("Amount_D1_S1", 0.9f);
    ASSERT_EQ(Listed(panel), (std::vector<std::uint32_t>{1}));
    undo.mJournal.clear();
    lib::IButton* clear = panel.GetRows()[0].clearButton;
    for (ui::ISmartComponentListener* listener : clear->GetListeners())
        listener->OnClick(clear);
    EXPECT_EQ(undo.mJournal, (std::vector<std::string>{"change Removed modulation assignation"}));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(Listed(panel).empty());
}

TEST_F(SourcePanelTest, ARangeTemplateWithoutTheConstrainerIsRefusedAtBuild)
{
    for (const char* role : {"MinRange", "MaxRange"})
    {
        SCOPED_TRACE(role);
        const std::string range =
            std::string(R"(<softbar title="Panel Dest )") + role + R"(" x="0" y="0" w="40" h="20" horizontal="1"/>)";
        EXPECT_FALSE(Build(Editor() + Panel("Dests", true, range)));
        EXPECT_NE(BuildError().find(std::string(role).substr(0, 3) +
                                    " Range Slider requires constrainer feature. (component: Panel Dest " + role + ")"),
                  std::string::npos)
            << BuildError();
    }
}

TEST_F(SourcePanelTest, HiddenDestinationsGetNoRowAndALoadedPresetRebuilds)
{
    std::string xml = Panel();
    xml.replace(xml.find("source-editor-name"), 0, "allow-hiding-dests=\"1\" ");
    mModel["Amount_D2_S1"].mValue = 0.7f;
    ASSERT_TRUE(Build(Editor() + xml)) << BuildError();
    auto& panel = Built<qz::SourcePanel>("Panel");
    ShowInWindow();
    ui::SignalInfo hide;
    ASSERT_TRUE(panel.GetSlot("HideDest", hide));
    // Indices outside the destinations are refused.
    for (int dest : {-1, 3, 1000})
        panel.HideDest(dest, 1);
    panel.HideDest(1, 1);
    panel.SourceDropped(1);
    mModel.Change("Amount_D0_S1", 0.6f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2, 0}));
    mModel.Change("Amount_D1_S1", 0.6f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{2, 0}));
    // The end of a preset load lists the routes in destination order.
    mModel.Change("Loading", 1.0f);
    mModel.Change("Loading", 0.0f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 2}));
    panel.HideDest(1, 0);
    mModel.Change("Loading", 1.0f);
    mModel.Change("Loading", 0.0f);
    EXPECT_EQ(Listed(panel), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST_F(SourcePanelTest, DestinationNamesMustMatchTheDestinationCount)
{
    mModel.Add("TwoDests", 2).mNames = {"Pitch", "Cutoff"};
    ASSERT_TRUE(Build(Editor())) << BuildError();
    XmlElement element(Panel("TwoDests"));
    EXPECT_THROW(qz::CreateCommonWidget(element.Node(), "Panel", Shared()), Quilvane::CException);
}
} // namespace
} // namespace collectiontest

// The browser's combobox built from GUI XML over a real preset database: the
// banks menu (user banks, all banks in the sound-design mode, the current one
// ticked), the types menu (a sub-menu per type with its subtypes and
// " + New"), typing a new subtype and giving up on it, the arrow keys and the
// build errors of a missing "item-type" or a text child of the wrong kind.

#include "BrowserInfoTestSupport.h"

#include "widgets/text/PopupControls.h"

namespace browserinfotest
{
namespace
{
/** One menu level as lines: ">" marks a submenu, "*" a tick. */
std::vector<std::string> Lines(const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line = item.text.toStdString();
        if (item.subMenu != nullptr)
            line = "> " + line;
        if (item.isTicked)
            line += " *";
        lines.push_back(line);
    }
    return lines;
}

/** The items of a sub-menu with their ids ("id text"). */
std::vector<std::string> SubMenuItems(const juce::PopupMenu& menu, const std::string& title)
{
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text.toStdString() == title)
            for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                items.push_back(std::to_string(sub.getItem().itemID) + " " + sub.getItem().text.toStdString());
    return items;
}

/** Records what the combobox tells its listeners. */
class Listener : public ui::ISmartComponentListener
{
public:
    Listener() : ISmartComponentListener("test") {}
    void OnTextEditingEnded(ui::SmartComponent* component, bool validated) override
    {
        mEnded.push_back(component->GetName() + (validated ? " validated" : " escaped"));
    }
    std::vector<std::string> mEnded;
};

class BrowserComboboxTest : public BrowserInfoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("browser-info.xml")) << mBuilder->GetBuildError();
        mPacks = &Find<qj::BrowserCombobox>("Preset Pack Selector");
        mTypes = &Find<qj::BrowserCombobox>("Preset Type Selector");
    }
    qj::BrowserCombobox* mPacks = nullptr;
    qj::BrowserCombobox* mTypes = nullptr;
};
} // namespace

TEST_F(BrowserComboboxTest, TheBanksMenuListsTheUserBanksOrAllBanksAndTicksTheShownOne)
{
    EXPECT_EQ(mPacks->GetItemType(), qj::BrowserCombobox::kPacks);
    mPacks->SetText("My Bank");
    EXPECT_EQ(Lines(mPacks->BuildMenu()), (std::vector<std::string>{"My Bank *"}));
    mManager.mSoundDesign = true;
    EXPECT_EQ(Lines(mPacks->BuildMenu()), (std::vector<std::string>{"Factory", "My Bank *", "Tidal Glass"}));
}

TEST_F(BrowserComboboxTest, ABankChosenFromTheMenuIsCommittedAndTickedNextTime)
{
    Listener listener;
    mPacks->AddListener(&listener);
    mManager.mSoundDesign = true;
    mPacks->BuildMenu();
    mPacks->ApplyMenuResult(3);
    EXPECT_EQ(mPacks->GetText(), "Tidal Glass");
    EXPECT_EQ(mPacks->GetSelectedIndex(), 2);
    EXPECT_EQ(listener.mEnded, std::vector<std::string>{"Preset Pack Selector validated"});
    EXPECT_EQ(Lines(mPacks->BuildMenu()), (std::vector<std::string>{"Factory", "My Bank", "Tidal Glass *"}));
    mPacks->ApplyMenuResult(0);
    EXPECT_EQ(mPacks->GetText(), "Tidal Glass");
    mPacks->RemoveListener(&listener);
}

TEST_F(BrowserComboboxTest, TheTypesMenuHasASubMenuPerTypeEndingWithNewAndAChoiceSetsTheType)
{
    const juce::PopupMenu menu = mTypes->BuildMenu();
    const std::vector<std::string> lines = Lines(menu);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("> ", 0), 0u) << line;
    const std::vector<std::string>& types = mTypes->GetItems();
    ASSERT_NE(std::find(types.begin(), types.end(), "Pad"), types.end());
    const std::vector<std::string> pads = SubMenuItems(menu, "Pad");
    ASSERT_GE(pads.size(), 2u);
    EXPECT_NE(pads.back().find(" + New"), std::string::npos);

    // A subtype's id leads to its text and its type.
    const std::vector<std::string>& subtypes = mTypes->GetSubtypeList();
    const auto evolving = std::find(subtypes.begin(), subtypes.end(), "Evolving Pad");
    ASSERT_NE(evolving, subtypes.end());
    const int id = static_cast<int>(evolving - subtypes.begin()) + 1;
    EXPECT_NE(std::find(pads.begin(), pads.end(), std::to_string(id) + " Evolving Pad"), pads.end());
    mTypes->ApplyMenuResult(id);
    EXPECT_EQ(mTypes->GetText(), "Evolving Pad");
    EXPECT_EQ(mTypes->GetCurrentType(), "Pad");
    EXPECT_FALSE(mTypes->IsNewEntry());
}

TEST_F(BrowserComboboxTest, GivingUpANewSubtypeBringsThePreviousTypeBack)
{
    mTypes->SetCurrentType("Bass");
    const juce::PopupMenu menu = mTypes->BuildMenu();
    const int total = static_cast<int>(mTypes->GetSubtypeList().size());
    const auto& types = mTypes->GetItems();
    const int pad = static_cast<int>(std::find(types.begin(), types.end(), "Pad") - types.begin());
    mTypes->ApplyMenuResult(total + pad + 1);
    EXPECT_TRUE(mTypes->IsNewEntry());
    EXPECT_EQ(mTypes->GetCurrentType(), "Pad");
    EXPECT_EQ(mTypes->GetPreviousType(), "Bass");
    EXPECT_EQ(mTypes->GetText(), "");
    EXPECT_TRUE(mTypes->GetTextBox()->IsEditing());

    mTypes->OnTextEditingEnded(mTypes->GetTextBox(), true);
    EXPECT_EQ(mTypes->GetCurrentType(), "Bass");
    EXPECT_FALSE(mTypes->IsNewEntry());
    EXPECT_FALSE(mTypes->GetTextBox()->IsEditing());
}

TEST_F(BrowserComboboxTest, AComboboxOfAnotherItemTypeHasAnEmptyMenu)
{
    mPacks->SetItemType(qj::BrowserCombobox::kNone);
    EXPECT_EQ(mPacks->BuildMenu().getNumItems(), 0);
}

TEST_F(BrowserComboboxTest, DownOpensTheMenuAndUpDoesNot)
{
    EXPECT_TRUE(mPacks->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(mPacks->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST(BrowserComboboxBuildTest, WithoutControllerTheComboboxCannotBeMade)
{
    EditorPresetManager manager;
    try
    {
        qj::BrowserCombobox combobox("Packs", &manager, false);
        FAIL() << "made without a controller";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
    }
}

class BrowserComboboxErrorsTest : public BrowserInfoFixture
{
};

TEST_F(BrowserComboboxErrorsTest, AMissingItemTypeOrATextChildOfAnotherKindFailsTheBuild)
{
    const std::pair<const char*, const char*> cases[] = {
        {"combobox-without-item-type.xml", "item-type"},
        {"combobox-label-as-text.xml", "[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox"}};
    for (const auto& [file, text] : cases)
    {
        EXPECT_FALSE(Build(file)) << file;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace browserinfotest

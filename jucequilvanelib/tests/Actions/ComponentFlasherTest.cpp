// The component flasher: the colour attribute of each registered component
// glides to the flash colour and back tick by tick, its own colour comes
// back at the end, and attributes that are not writable colours are refused.

#include "BlockFixture.h"

#include "Utils/AttributesMap.h"
#include "actions/ComponentFlasher.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::HasSubstr;
using Kind = ui::AttributesMap::Kind;

/** A component with a colour attribute "bg-color" and a text attribute "caption". */
class Swatch : public ui::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    const ui::AttributesMap& GetAttributesMap() const override
    {
        static const ui::AttributesMap map = [] {
            ui::AttributesMap attributes("swatch");
            attributes.Define<Swatch>(
                "bg-color", Kind::kColour, ui::AttributeValue(ui::AttributeValue::Colour{0u}),
                [](const Swatch& swatch) { return ui::AttributeValue::Colour{swatch.mFill}; },
                [](Swatch& swatch, const ui::AttributeValue& value) { swatch.mFill = value.ToColour(); });
            attributes.Define<Swatch>(
                "caption", Kind::kText, ui::AttributeValue(""), [](const Swatch& swatch) { return swatch.mCaption; },
                [](Swatch& swatch, const ui::AttributeValue& value) { swatch.mCaption = value.ToString(); });
            return attributes;
        }();
        return map;
    }
    std::uint32_t mFill = 0xFF000000u;
    std::string mCaption;
};

class Flasher : public BlockFixture
{
protected:
    Flasher() : BlockFixture(0)
    {
        mFirst = &AddWidget<Swatch>("S1");
        mSecond = &AddWidget<Swatch>("S2");
    }
    ComponentFlasher& Build(const std::string& children)
    {
        RemoveAction("F");
        const std::string error = BuildActions(ParseActions(
            R"(<actions><component-flasher title="F" color="FFFFFFFF" fade-in="1" hold="1" fade-out="1">)" + children +
            "</component-flasher></actions>"));
        EXPECT_EQ(error, "");
        auto* flasher = dynamic_cast<ComponentFlasher*>(Action("F"));
        if (flasher == nullptr)
            throw std::runtime_error("no flasher: " + error);
        return *flasher;
    }
    static int Red(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFFu); }

    Swatch* mFirst = nullptr;
    Swatch* mSecond = nullptr;
};

TEST_F(Flasher, AFlashFadesInHoldsFadesOutAndRestoresTheColour)
{
    auto& flasher = Build(R"(<component name="S1"/><component name="S2" color="80FFFFFF"/>)");
    flasher.Flash(mFirst);
    EXPECT_NEAR(Red(mFirst->mFill), 128, 2); // fade-in: half way
    EXPECT_EQ(mSecond->mFill, 0xFF000000u);  // not flashed
    flasher.Tick();
    EXPECT_EQ(mFirst->mFill, 0xFFFFFFFFu); // hold
    flasher.Tick();
    EXPECT_NEAR(Red(mFirst->mFill), 128, 2); // fade-out
    flasher.Tick();
    EXPECT_EQ(mFirst->mFill, 0xFF000000u);
    EXPECT_FALSE(flasher.IsFlashing());

    // A colour with half alpha flashes half as far.
    CallSlot<void(int)>(flasher, "FlashIndex", 1);
    flasher.Tick();
    EXPECT_NEAR(Red(mSecond->mFill), 128, 2);
}

TEST_F(Flasher, StoppingOrDeletingTheFlasherGivesTheColourBack)
{
    mFirst->mFill = 0xFF204060u;
    auto& flasher = Build(R"(<component name="S1"/>)");
    CallSlot<void()>(flasher, "Flash");
    flasher.Tick();
    EXPECT_EQ(mFirst->mFill, 0xFFFFFFFFu);
    CallSlot<void()>(flasher, "Stop");
    EXPECT_EQ(mFirst->mFill, 0xFF204060u);
    flasher.FlashAll();
    RemoveAction("F");
    EXPECT_EQ(mFirst->mFill, 0xFF204060u);
}

TEST_F(Flasher, OnlyAWritableColourAttributeCanFlash)
{
    EXPECT_THAT(
        BuildActions(ParseActions(
            R"(<actions><component-flasher title="G"><component name="S1" attribute="caption"/></component-flasher></actions>)")),
        HasSubstr("S1 has no writable colour caption"));
    EXPECT_THAT(
        BuildActions(ParseActions(
            R"(<actions><component-flasher title="H"><component name="S1" attribute="nope"/></component-flasher></actions>)")),
        HasSubstr("S1 has no writable colour nope"));
    EXPECT_THAT(BuildActions(ParseActions(
                    R"(<actions><component-flasher title="I"><component name="S9"/></component-flasher></actions>)")),
                HasSubstr("component S9 not found"));
}
} // namespace

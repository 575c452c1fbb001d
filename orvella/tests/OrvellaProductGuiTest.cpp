// The product's own editor widgets, each over parameters of its kind (data,
// discrete lists, plain values) as the plug-in's parameter model offers them:
// the layer parts organiser with its places and routing parameters, the
// background's picture choice, the unison detune enabler, the keyboard
// range, the multi-sample icons and the product's sample memory.

#include "controller/gui/ChordNameView.h"
#include "controller/gui/LayerPartsOrganizer.h"
#include "controller/gui/MultiSampleIconView.h"
#include "controller/gui/MultiSampleKbdRange.h"
#include "controller/gui/MultiSampleZoneView.h"
#include "controller/gui/SourceHistoryView.h"
#include "controller/gui/UnisonDetuneEnabler.h"
#include "controller/gui/VornakBg.h"
#include "controller/gui/VornakMultiSampleMemory.h"

#include "Utils/SShared.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../jucequilvanelib/tests/GuiToolkitEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
namespace vornak = Quilvane::JuceQuilvaneLib::Vornak;

/** One parameter of the model: a value (with its list of value names) or a
    block of bytes of a declared size. Changes from outside reach the bound
    widget through its callback; the widget's own edits are recorded. */
class FakeParam : public ui::IParameterController
{
public:
    FakeParam(unsigned id, int values, int dataSize) : mId(id), mValues(values), mDataSize(dataSize) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return mValues; }
    float GetNormalizedValue() const override { return mValue; }
    std::vector<std::string> GetValueNames() const override { return std::vector<std::string>(mValues, "v"); }
    std::string GetName() const override { return "p" + std::to_string(mId); }
    std::string GetValueText() const override { return std::to_string(mValue); }
    void SetNormalizedValue(float value) override { mValue = value; }
    void BeginEdit() override { ++mGestures; }
    void PerformEdit(float value) override { mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return mDataSize > 0; }
    int GetDataSize() const override { return mDataSize; }
    std::string GetDataAsString() const override { return mData; }
    void SetData(const std::string& bytes, bool /*notify*/) override { mData = bytes; }

    unsigned mId;
    int mValues;
    int mDataSize;
    float mValue = 0.0f;
    std::string mData;
    int mGestures = 0;
    std::function<void()> mCallback;
};

/** The model's parameters by id; a controller reads and writes the one of its id. */
class FakeModel : public ui::IParameterControllerGenerator
{
public:
    void Add(unsigned id, const std::string& name, int values, int dataSize = 0)
    {
        mParams[id] = std::make_unique<FakeParam>(id, values, dataSize);
        mIds[name] = id;
    }

    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            return nullptr;
        return std::make_unique<Handle>(*found->second);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}

    FakeParam& operator[](const std::string& name) { return *mParams.at(mIds.at(name)); }
    /** A change from outside: the value, then the widgets hear of it. */
    void Change(const std::string& name, float value)
    {
        FakeParam& param = (*this)[name];
        param.mValue = value;
        Notify(param);
    }
    void ChangeData(const std::string& name, const std::string& bytes)
    {
        FakeParam& param = (*this)[name];
        param.mData = bytes;
        Notify(param);
    }

    /** Fills the shared builder context with this model and its names. */
    void Serve(ui::SShared& shared)
    {
        shared.mParamGenerator = this;
        shared.mParamIdResolver = [this](const std::string&, const std::string& name, bool& found) {
            const auto id = mIds.find(name);
            found = id != mIds.end();
            return found ? id->second : ~0u;
        };
    }

private:
    /** A controller over a model parameter (several may share one). */
    class Handle : public ui::IParameterController
    {
    public:
        explicit Handle(FakeParam& param) : mParam(param) {}
        ~Handle() override { mParam.mCallback = nullptr; }
        unsigned GetParamId() const override { return mParam.GetParamId(); }
        int GetNbDiscreteValues() const override { return mParam.GetNbDiscreteValues(); }
        float GetNormalizedValue() const override { return mParam.GetNormalizedValue(); }
        std::vector<std::string> GetValueNames() const override { return mParam.GetValueNames(); }
        std::string GetName() const override { return mParam.GetName(); }
        std::string GetValueText() const override { return mParam.GetValueText(); }
        void SetNormalizedValue(float value) override { mParam.SetNormalizedValue(value); }
        void BeginEdit() override { mParam.BeginEdit(); }
        void PerformEdit(float value) override { mParam.PerformEdit(value); }
        void EndEdit() override { mParam.EndEdit(); }
        void SetChangeCallback(std::function<void()> callback) override { mParam.mCallback = std::move(callback); }
        bool IsData() const override { return mParam.IsData(); }
        int GetDataSize() const override { return mParam.GetDataSize(); }
        std::string GetDataAsString() const override { return mParam.GetDataAsString(); }
        void SetData(const std::string& bytes, bool notify) override { mParam.SetData(bytes, notify); }

    private:
        FakeParam& mParam;
    };

    static void Notify(FakeParam& param)
    {
        if (param.mCallback)
            param.mCallback();
    }

    std::map<unsigned, std::unique_ptr<FakeParam>> mParams;
    std::map<std::string, unsigned> mIds;
};

/** A GUI XML element parsed from text (kept alive by the fixture). */
class XmlElement
{
public:
    explicit XmlElement(const std::string& text) : mText(text) { mDocument.parse<0>(mText.data()); }
    rapidxml::xml_node<>* Node() { return mDocument.first_node(); }

private:
    std::string mText;
    rapidxml::xml_document<> mDocument;
};

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// ---------------------------------------------------------------------------
// The layer parts organiser

class LayerPartsOrganizerTest : public ::testing::Test
{
protected:
    LayerPartsOrganizerTest()
    {
        mModel.Add(1, "Order", 0, 4);
        const char* routings[] = {"Sample1Place", "Sample2Place", "Synth1Place", "Synth2Place"};
        for (unsigned i = 0; i < 4; ++i)
            mModel.Add(2 + i, routings[i], 4);
        mModel.Serve(mShared);
    }

    std::string Declarations(bool withRoutings = true) const
    {
        std::string text = R"(<multiple_params param="Order" title="layer-part-organization"/>)";
        if (withRoutings)
            text += R"(<multiple_params param="Sample1Place" title="multisample1-routing"/>)"
                    R"(<multiple_params param="Sample2Place" title="multisample2-routing"/>)"
                    R"(<multiple_params param="Synth1Place" title="synth1-routing"/>)"
                    R"(<multiple_params param="Synth2Place" title="synth2-routing"/>)";
        return text;
    }

    /** The organiser with its four places and four panels as built children. */
    std::unique_ptr<vornak::LayerPartsOrganizer> Make(bool withRoutings = true)
    {
        XmlElement element("<layer-parts-organizer>" + Declarations(withRoutings) + "</layer-parts-organizer>");
        auto organizer = vornak::LayerPartsOrganizer::CreateFromXml(element.Node(), "Parts", mShared);
        organizer->setSize(400, 200);
        for (int k = 0; k < 4; ++k)
        {
            auto place = std::make_unique<vornak::LayerPartPlaceholder>(
                std::string("Parts") + vornak::LayerPartsOrganizer::PlaceNames()[static_cast<std::size_t>(k)]);
            place->setBounds((k % 2) * 200, (k / 2) * 100, 200, 100);
            organizer->addAndMakeVisible(place.get());
            organizer->AddChildEntry(place.get());
            organizer->AdoptChild(std::move(place));
            auto panel = std::make_unique<ui::SmartComponent>(
                std::string("Parts") + vornak::LayerPartsOrganizer::PartNames()[static_cast<std::size_t>(k)]);
            panel->setBounds(0, 0, 200, 100);
            organizer->addAndMakeVisible(panel.get());
            organizer->AddChildEntry(panel.get());
            organizer->AdoptChild(std::move(panel));
        }
        organizer->UpdateAfterChildrenLoading();
        return organizer;
    }

    /** The part shown in each place. */
    static std::vector<int> Shown(const vornak::LayerPartsOrganizer& organizer)
    {
        std::vector<int> parts;
        for (int place = 0; place < 4; ++place)
            for (int part = 0; part < 4; ++part)
                if (organizer.GetPartPanel(part)->getParentComponent() == organizer.GetPlaceholder(place))
                    parts.push_back(part);
        return parts;
    }

    FakeModel mModel;
    ui::SShared mShared;
};

TEST_F(LayerPartsOrganizerTest, AReversedOrderMovesThePanelsAndSetsEachPartsPlace)
{
    auto organizer = Make();
    EXPECT_EQ(Shown(*organizer), (std::vector<int>{0, 1, 2, 3}));
    mModel.ChangeData("Order", Bytes({3, 2, 1, 0}));
    EXPECT_EQ(Shown(*organizer), (std::vector<int>{3, 2, 1, 0}));
    // The last synth part sits in A1 ... the first sample part in B2.
    EXPECT_EQ(mModel["Synth2Place"].mValue, 0.0f);
    EXPECT_EQ(mModel["Synth1Place"].mValue, 0.33333334f);
    EXPECT_EQ(mModel["Sample2Place"].mValue, 0.6666667f);
    EXPECT_EQ(mModel["Sample1Place"].mValue, 1.0f);
    // Each routing write is one host edit; the panel fills its place.
    EXPECT_EQ(mModel["Sample1Place"].mGestures, 1);
    EXPECT_EQ(organizer->GetPartPanel(3)->getBounds(), organizer->GetPlaceholder(0)->getLocalBounds());
}

TEST_F(LayerPartsOrganizerTest, InvalidOrdersAreIgnored)
{
    auto organizer = Make();
    mModel.ChangeData("Order", Bytes({1, 0, 3, 2}));
    mModel["Sample1Place"].mGestures = 0;
    for (const std::string& bytes : {Bytes({0, 0, 1, 2}), Bytes({0, 1, 2, 4}), Bytes({0, 1, 2}), std::string()})
    {
        mModel.ChangeData("Order", bytes);
        EXPECT_EQ(Shown(*organizer), (std::vector<int>{1, 0, 3, 2})) << bytes.size();
    }
    EXPECT_EQ(mModel["Sample1Place"].mGestures, 0);
}

TEST_F(LayerPartsOrganizerTest, ADragPreviewsTheMoveRestoresOnLeavingAndWritesTheOrderOnDrop)
{
    auto organizer = Make();
    organizer->BeginDragOfPart(2, {10, 10});
    organizer->PreviewMove(organizer->GetPlaceholder(0));
    EXPECT_EQ(organizer->GetWorkingOrder(), (std::vector<std::uint8_t>{2, 0, 1, 3}));
    EXPECT_EQ(Shown(*organizer), (std::vector<int>{2, 0, 1, 3}));
    organizer->RestoreCurrentOrder(organizer->GetPlaceholder(0));
    EXPECT_EQ(Shown(*organizer), (std::vector<int>{0, 1, 2, 3}));

    organizer->PreviewMove(organizer->GetPlaceholder(3));
    organizer->CommitWorkingOrder(organizer->GetPlaceholder(3));
    EXPECT_EQ(mModel["Order"].mData, Bytes({0, 1, 3, 2}));
    EXPECT_EQ(Shown(*organizer), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(mModel["Synth1Place"].mValue, 1.0f);
}

TEST_F(LayerPartsOrganizerTest, PlacesAcceptOnlyTheirOrganisersDrags)
{
    auto organizer = Make();
    vornak::LayerPartPlaceholder* place = organizer->GetPlaceholder(1);
    juce::Component source;
    EXPECT_TRUE(place->isInterestedInDragSource({juce::var("Parts"), &source, {}}));
    EXPECT_FALSE(place->isInterestedInDragSource({juce::var("Other"), &source, {}}));
    vornak::LayerPartPlaceholder stranger("Stranger");
    EXPECT_FALSE(stranger.isInterestedInDragSource({juce::var("Parts"), &source, {}}));
}

TEST_F(LayerPartsOrganizerTest, PlacesForgetTheirOrganiserBeforeADragUnderWayEnds)
{
    // A drag still under way when the editor goes ends in the toolkit's
    // container part of the organiser, which goes after the organiser's own
    // members: the container tells the place under the drag that the drag
    // left it. By then the places must have forgotten the organiser, so the
    // leave touches nothing of it. The last panel goes first of the children,
    // while the places are still whole: its deletion is the moment to look.
    auto organizer = Make();
    organizer->BeginDragOfPart(1, {5, 5});
    organizer->PreviewMove(organizer->GetPlaceholder(0));
    struct Watch : juce::ComponentListener
    {
        void componentBeingDeleted(juce::Component&) override
        {
            juce::Component source;
            const juce::DragAndDropTarget::SourceDetails drag{juce::var("Parts"), &source, {}};
            for (vornak::LayerPartPlaceholder* place : places)
            {
                forgotten = forgotten && place->GetOrganizer() == nullptr;
                interested = interested || place->isInterestedInDragSource(drag);
            }
            looked = true;
        }
        std::vector<vornak::LayerPartPlaceholder*> places;
        bool looked = false;
        bool forgotten = true;
        bool interested = false;
    } watch;
    for (int k = 0; k < 4; ++k)
        watch.places.push_back(organizer->GetPlaceholder(k));
    organizer->GetPartPanel(3)->addComponentListener(&watch);
    organizer.reset();
    ASSERT_TRUE(watch.looked);
    EXPECT_TRUE(watch.forgotten);
    EXPECT_FALSE(watch.interested);
}

TEST_F(LayerPartsOrganizerTest, WithoutRoutingParametersTheOrderIsStillShown)
{
    auto organizer = Make(false);
    mModel.ChangeData("Order", Bytes({2, 3, 0, 1}));
    EXPECT_EQ(Shown(*organizer), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(mModel["Sample1Place"].mGestures, 0);
}

TEST_F(LayerPartsOrganizerTest, CreationChecksItsParameters)
{
    mModel.Add(10, "Value", 0);
    mModel.Add(11, "Wide", 0, 8);
    mModel.Add(12, "Three", 3);
    const struct
    {
        const char* declarations;
        const char* text;
    } cases[] = {
        {R"(<multiple_params param="Sample1Place" title="multisample1-routing"/>)",
         "Parts: Missing required parameter 0."},
        {R"(<multiple_params param="Value" title="layer-part-organization"/>)",
         "LayerPartsOrganizer : parameter should be a data."},
        {R"(<multiple_params param="Wide" title="layer-part-organization"/>)",
         "LayerPartsOrganizer : wrong data size. Should be 4 bytes."},
        {R"(<multiple_params param="Order" title="layer-part-organization"/>)"
         R"(<multiple_params param="Three" title="synth1-routing"/>)",
         "LayerPartsOrganizer : wrong discrete value nb for part size."},
        {R"(<multiple_params param="Order" title="layer-part-order"/>)",
         "Parts : unsupported parameter layer-part-order"},
    };
    for (const auto& c : cases)
    {
        XmlElement element(std::string("<layer-parts-organizer>") + c.declarations + "</layer-parts-organizer>");
        try
        {
            vornak::LayerPartsOrganizer::CreateFromXml(element.Node(), "Parts", mShared);
            ADD_FAILURE() << "no error for " << c.declarations;
        }
        catch (const std::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
        }
    }
}

TEST_F(LayerPartsOrganizerTest, AMissingPlaceFailsTheBuild)
{
    XmlElement element("<layer-parts-organizer>" + Declarations() + "</layer-parts-organizer>");
    auto organizer = vornak::LayerPartsOrganizer::CreateFromXml(element.Node(), "Parts", mShared);
    try
    {
        organizer->UpdateAfterChildrenLoading();
        ADD_FAILURE() << "no error";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("[SmartComponent] Mandatory child Parts A1 Placeholder not found"),
                  std::string::npos)
            << error.what();
    }
}

// ---------------------------------------------------------------------------
// The background picture

TEST(VornakBackgroundKey, FollowsThePartOrderAndTheBypassSwitches)
{
    using Order = std::array<std::uint8_t, 4>;
    using Bypass = std::array<bool, 4>;
    const struct
    {
        Order order;
        Bypass bypassed;
        const char* key;
    } cases[] = {
        {{0, 1, 2, 3}, {false, false, false, false}, "AnalogA_DigitalB"},
        {{0, 1, 2, 3}, {false, false, true, true}, "Analog"},
        {{0, 2, 1, 3}, {false, false, false, false}, "Mix"},
        {{0, 2, 1, 3}, {false, false, false, true}, "eMixA_AnalogB"},
        {{0, 2, 1, 3}, {true, true, false, false}, "Digital"},
        {{2, 3, 0, 1}, {true, true, false, false}, "DigitalA_AnalogB"},
        {{2, 3, 0, 1}, {false, false, true, true}, "Analog"},
        {{0, 1, 2, 3}, {true, true, false, false}, "AnalogA_DigitalB"},
        {{2, 0, 3, 1}, {false, true, false, false}, "MixA_DigitalB"},
        {{2, 0, 1, 3}, {false, false, false, false}, "Mix"},
        {{2, 3, 0, 1}, {false, false, false, false}, "DigitalA_AnalogB"},
        {{0, 1, 2, 3}, {true, true, true, true}, "Analog"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vornak::ChooseBackgroundKey(c.order, c.bypassed), c.key) << c.key;
}

// ---------------------------------------------------------------------------
// The unison detune enabler

class UnisonDetuneEnablerTest : public ::testing::Test
{
protected:
    UnisonDetuneEnablerTest()
    {
        unsigned id = 1;
        for (const std::string& name : vornak::UnisonDetuneEnabler::ExpectedParams())
        {
            const bool voices = name.find("voices") != std::string::npos;
            mModel.Add(id++, name, voices ? 0 : (name == "engine-type" ? 5 : 3));
        }
        mModel.Serve(mShared);
        std::string text = "<unison_detune_enabler>";
        for (const std::string& name : vornak::UnisonDetuneEnabler::ExpectedParams())
            text += R"(<multiple_params param=")" + name + R"(" title=")" + name + R"("/>)";
        XmlElement element(text + "</unison_detune_enabler>");
        mEnabler = vornak::UnisonDetuneEnabler::CreateFromXml(element.Node(), "Unison", mShared);
        mEnabler->GetEnableSignal().connect([this](int on) { mEmitted.push_back(on); });
    }

    /** The normalised value of a value index of a list of n. */
    static float Index(int index, int n) { return (static_cast<float>(index) + 0.5f) / static_cast<float>(n); }

    FakeModel mModel;
    ui::SShared mShared;
    std::unique_ptr<vornak::UnisonDetuneEnabler> mEnabler;
    std::vector<int> mEmitted;
};

TEST_F(UnisonDetuneEnablerTest, EnablesDetuneOnlyWhenTheChosenEnginesUnisonIsIn)
{
    // Virtual analog, unison on, mode 0, voices at their minimum: off.
    mModel.Change("engine-type", Index(0, 5));
    mModel.Change("va-unison-on", Index(1, 3));
    mModel.Change("va-unison-mode", Index(0, 3));
    mModel.Change("va-unison-voices", 0.0f);
    EXPECT_EQ(mEmitted.back(), 0);
    mModel.Change("va-unison-voices", 0.5f);
    EXPECT_EQ(mEmitted.back(), 1);
    mModel.Change("va-unison-mode", Index(1, 3));
    EXPECT_EQ(mEmitted.back(), 0);
    // A wavetable change while the engine is virtual analog: still the "va-" answer.
    mModel.Change("va-unison-mode", Index(0, 3));
    const std::size_t before = mEmitted.size();
    mModel.Change("wt-unison-on", Index(0, 3));
    ASSERT_EQ(mEmitted.size(), before + 1);
    EXPECT_EQ(mEmitted.back(), 1);

    // Granular: the effect type 1 decides, with its mode and voices.
    mModel.Change("engine-type", Index(2, 5));
    mModel.Change("sg-fx-type", Index(1, 3));
    mModel.Change("sg-unison-mode", Index(2, 3));
    mModel.Change("sg-unison-voices", 0.2f);
    EXPECT_EQ(mEmitted.back(), 1);
    mModel.Change("sg-fx-type", Index(0, 3));
    EXPECT_EQ(mEmitted.back(), 0);

    // Any other engine: always on.
    mModel.Change("engine-type", Index(3, 5));
    EXPECT_EQ(mEmitted.back(), 1);
}

TEST_F(UnisonDetuneEnablerTest, AnUnexpectedNameFailsCreation)
{
    XmlElement element(R"(<unison_detune_enabler><multiple_params param="engine-type" title="ht-unison-on"/>)"
                       "</unison_detune_enabler>");
    EXPECT_THROW(vornak::UnisonDetuneEnabler::CreateFromXml(element.Node(), "Unison", mShared), std::exception);
}

// ---------------------------------------------------------------------------
// The keyboard range

class KbdRangeTest : public ::testing::Test
{
protected:
    KbdRangeTest()
    {
        mModel.Add(1, "Notes", 0, 128);
        mModel.Add(2, "Offset", 13);
        mModel.Add(3, "Mode", 2);
        mModel.Add(4, "Offset12", 12);
        mModel.Add(5, "Zone", 0, 320);
        for (unsigned n = 0; n < 128; ++n)
            mModel.Add(100 + n, "Pressed" + std::to_string(n), 2);
        mModel.Serve(mShared);
    }

    std::unique_ptr<vornak::MultiSampleKbdRange> Make(const char* offset = "Offset", bool zone = false)
    {
        const std::string played = zone ? R"(<multiple_params param="Zone" title="played-zone"/>)" : "";
        XmlElement element(std::string(R"(<multisample-kbd-range range-box-size="10" white-key-color="FFEEEEEE">)"
                                       R"(<multiple_params param="Notes" title="playable-notes"/>)"
                                       R"(<multiple_params param=")") +
                           offset +
                           R"(" title="kbd-offset"/>)"
                           R"(<multiple_params param="Mode" title="tuning-mode"/>)" +
                           played +
                           R"(<multiple_params param="Pressed0" title="note-pressed"/></multisample-kbd-range>)");
        return vornak::MultiSampleKbdRange::CreateFromXml(element.Node(), "Range", mShared);
    }

    void Playable(std::initializer_list<std::pair<int, int>> runs)
    {
        std::string notes(128, '\0');
        for (const auto& [first, last] : runs)
            for (int n = first; n <= last; ++n)
                notes[static_cast<std::size_t>(n)] = 1;
        mModel.ChangeData("Notes", notes);
    }

    static float Index(int index, int n) { return (static_cast<float>(index) + 0.5f) / static_cast<float>(n); }

    FakeModel mModel;
    ui::SShared mShared;
};

TEST_F(KbdRangeTest, ShowsThePlayableRangeShiftedInCoarseTuningMode)
{
    auto range = Make();
    EXPECT_EQ(range->GetLowNote(), 0);
    mModel.Change("Offset", Index(6, 13));
    EXPECT_FALSE(range->HasRange()) << "nothing is playable yet";
    Playable({{36, 96}});
    EXPECT_TRUE(range->HasRange());
    EXPECT_EQ(range->GetLowNote(), 36);
    EXPECT_EQ(range->GetHighNote(), 96);
    EXPECT_EQ(vornak::NoteName(range->GetLowNote()), "C1");
    EXPECT_EQ(vornak::NoteName(range->GetHighNote()), "C6");

    mModel.Change("Offset", Index(9, 13));
    EXPECT_EQ(range->GetLowNote(), 36) << "tuning mode 0 keeps the notes";
    mModel.Change("Mode", Index(1, 2));
    EXPECT_EQ(range->GetLowNote(), 24);
    EXPECT_EQ(range->GetHighNote(), 84);

    mModel.Change("Offset", Index(0, 13));
    Playable({{0, 10}});
    EXPECT_EQ(range->GetLowNote(), 24);
    EXPECT_EQ(range->GetHighNote(), 34);

    mModel.Change("Mode", Index(0, 2));
    Playable({{10, 20}, {40, 50}});
    EXPECT_EQ(range->GetLowNote(), 10);
    EXPECT_EQ(range->GetHighNote(), 20);
    Playable({});
    EXPECT_FALSE(range->HasRange());
    EXPECT_EQ(range->GetLowNote(), 127);
    EXPECT_EQ(vornak::NoteName(range->GetHighNote()), "G8");
}

/** The engine's record of a played zone: its sample's path, the sample's
    frames and the zone's keys and root key. */
std::string ZoneRecord(const std::string& path, int low, int high, int root)
{
    std::string bytes(320, '\0');
    bytes.replace(0, path.size(), path);
    const std::int64_t frames = 44100;
    std::memcpy(&bytes[256], &frames, sizeof(frames));
    const std::int32_t keys[] = {root, low, high};
    std::memcpy(&bytes[308], keys, sizeof(keys));
    return bytes;
}

// The zone the part played last tints its keys and marks its root, shifted
// with the range in coarse tuning mode; none before a note, none from a
// record that does not hold together.
TEST_F(KbdRangeTest, ThePlayedZonesKeysAndRootShowShiftedWithTheRange)
{
    auto range = Make("Offset", true);
    range->setSize(600, 32);
    mModel.Change("Offset", Index(6, 13));
    Playable({{0, 127}});
    EXPECT_EQ(range->GetZoneLow(), -1);
    EXPECT_EQ(range->GetZoneRoot(), -1);
    mModel.ChangeData("Zone", ZoneRecord("/s/Keys-C4.wav", 58, 63, 60));
    EXPECT_EQ(range->GetZoneLow(), 58);
    EXPECT_EQ(range->GetZoneHigh(), 63);
    EXPECT_EQ(range->GetZoneRoot(), 60);
    // Drawn: the zone's white keys tinted, the keys beside it as they were.
    const juce::Image image = range->createComponentSnapshot(range->getLocalBounds(), false, 1.0f);
    const auto colourAt = [&](int note) {
        const juce::Rectangle<float>& key = range->GetKeyRect(note);
        return image.getPixelAt(static_cast<int>(key.getCentreX()), static_cast<int>(key.getY() + 3.0f));
    };
    EXPECT_NE(colourAt(59).toString(), juce::Colour(0xFFEEEEEEu).toString());
    EXPECT_EQ(colourAt(57).toString(), juce::Colour(0xFFEEEEEEu).toString());
    EXPECT_EQ(colourAt(65).toString(), juce::Colour(0xFFEEEEEEu).toString());
    mModel.Change("Mode", Index(1, 2));
    mModel.Change("Offset", Index(9, 13)); // 12 semitones up: the keys stand an octave lower
    EXPECT_EQ(range->GetZoneLow(), 46);
    EXPECT_EQ(range->GetZoneRoot(), 48);
    mModel.ChangeData("Zone", ZoneRecord("/s/a.wav", 70, 60, 65));
    EXPECT_EQ(range->GetZoneLow(), -1) << "a zone whose keys run backwards";
    mModel.ChangeData("Zone", std::string(10, '\1'));
    EXPECT_EQ(range->GetZoneLow(), -1) << "a short record";
}

// The sample view reads the engine's record: the zone's frames placed over
// its width, its texts naming the sample, the keys and the root; before a
// note, and for a record that does not hold together, it asks for a note.
TEST_F(KbdRangeTest, TheSampleViewReadsThePlayedZonesRecord)
{
    XmlElement element(R"(<multisample-zone-view listen-slot="0" text-fontsize="9">)"
                       R"(<multiple_params param="Zone" title="played-zone"/></multisample-zone-view>)");
    auto view = vornak::MultiSampleZoneView::CreateFromXml(element.Node(), "View", nullptr, mShared);
    view->setSize(136, 196);
    EXPECT_EQ(view->InfoLines(), (std::vector<std::string>{"Play a note", "to see its zone"}));
    std::string record = ZoneRecord("/samples/Keys/Keys-C4.wav", 58, 63, 60);
    const std::int64_t bounds[] = {4410, 44099, 11025, 33074}; // start, end, loop start, loop end
    std::memcpy(&record[264], bounds, sizeof(bounds));
    const std::int32_t mode = 2;
    std::memcpy(&record[304], &mode, sizeof(mode));
    mModel.ChangeData("Zone", record);
    const vornak::PlayedZone& zone = view->GetZone();
    EXPECT_EQ(zone.samplePath, "/samples/Keys/Keys-C4.wav");
    EXPECT_EQ(zone.offset, 4410);
    EXPECT_EQ(zone.loopEnd, 33074);
    EXPECT_TRUE(zone.Loops());
    EXPECT_EQ(view->InfoLines(), (std::vector<std::string>{"Keys-C4.wav", "Keys A#2-D#3", "Root C3"}));
    const juce::Rectangle<float> area = view->WaveArea();
    EXPECT_NEAR(view->FrameX(0), area.getX(), 1e-3);
    EXPECT_NEAR(view->FrameX(44099), area.getRight(), 1e-3);
    EXPECT_NEAR(view->FrameX(zone.offset), area.getX() + area.getWidth() * 0.1f, 0.01f);
    mModel.ChangeData("Zone", ZoneRecord("/samples/a.wav", 60, 60, 60));
    EXPECT_EQ(view->InfoLines()[1], "Key C3");
    EXPECT_FALSE(view->GetZone().Loops());
    mModel.ChangeData("Zone", ZoneRecord("/samples/a.wav", 60, 60, 200));
    EXPECT_TRUE(view->GetZone().samplePath.empty()) << "a root key past the keyboard";
}

// A source's preview takes its eight samples of each snapshot (0..255 for
// -1..1), once per snapshot, and keeps the newest of its history.
TEST_F(KbdRangeTest, TheSourcePreviewKeepsItsSourcesSamplesOfEachSnapshot)
{
    mModel.Add(6, "Snapshot", 0, 1576);
    XmlElement element(R"(<source-history-view source-index="7" history="16">)"
                       R"(<multiple_params param="Snapshot" title="snapshot"/></source-history-view>)");
    auto view = vornak::SourceHistoryView::CreateFromXml(element.Node(), "Random", mShared);
    EXPECT_TRUE(view->GetHistory().empty());
    const auto snapshot = [](unsigned char first) {
        std::string bytes(1576, '\x80');
        for (int t = 0; t < 8; ++t)
            bytes[static_cast<std::size_t>(7 * 8 + t)] = static_cast<char>(first + t);
        bytes[6 * 8] = '\xFF'; // another source's
        return bytes;
    };
    mModel.ChangeData("Snapshot", snapshot(0));
    ASSERT_EQ(view->GetHistory().size(), 8u);
    EXPECT_FLOAT_EQ(view->GetHistory().front(), -1.0f);
    EXPECT_NEAR(view->GetHistory()[7], 7.0f / 127.5f - 1.0f, 1e-6f);
    mModel.ChangeData("Snapshot", snapshot(0));
    EXPECT_EQ(view->GetHistory().size(), 8u) << "the same snapshot told again";
    mModel.ChangeData("Snapshot", snapshot(248));
    mModel.ChangeData("Snapshot", snapshot(100));
    ASSERT_EQ(view->GetHistory().size(), 16u) << "the newest 16 kept";
    EXPECT_NEAR(view->GetHistory().front(), 248.0f / 127.5f - 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(view->GetHistory()[7], 1.0f);
    mModel.ChangeData("Snapshot", std::string(40, '\0'));
    EXPECT_EQ(view->GetHistory().size(), 16u) << "a short block is no snapshot";
    XmlElement missing(
        R"(<source-history-view><multiple_params param="Snapshot" title="snapshot"/></source-history-view>)");
    EXPECT_THROW(vornak::SourceHistoryView::CreateFromXml(missing.Node(), "Random", mShared), std::exception);
}

// The chord keys' name: the chord the keys down make over the played C, its
// root found among them when the lowest key is not the root.
TEST_F(KbdRangeTest, TheChordNameNamesTheChordOfTheKeysDown)
{
    const struct
    {
        std::vector<int> keys;
        const char* name;
    } cases[] = {
        {{}, "No keys"},
        {{0, 4, 7}, "C maj"},
        {{0, 4, 7, 11}, "C maj7"},
        {{0, 3, 7}, "C min"},
        {{0, 4, 7, 10}, "C 7"},
        {{0, 3, 7, 10}, "C min7"},
        {{0, 7}, "C 5"},
        {{2, 5, 9}, "D min"},
        {{0, 4, 9}, "A min/C"},     // an inversion: its root above its lowest key
        {{4, 7, 12}, "C maj/E"},    // the root an octave up
        {{0, 12, 16, 19}, "C maj"}, // doubled notes count once
        {{0, 1, 2}, "C C# D"},      // no chord of the table: the notes
        {{7, 11, 14, 17}, "G 7"},   // across the octave
        {{0, 2, 4, 7}, "C add9"},
        {{3, 6, 9, 12}, "D# dim7"}, // a symmetric chord: named from its lowest key
        {{5}, "F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vornak::ChordNameView::NameOf(c.keys), c.name) << c.name;

    // Bound to the keys' switches, the view follows them.
    std::string declarations;
    for (int k = 1; k <= 25; ++k)
    {
        mModel.Add(static_cast<unsigned>(100 + k), "Key" + std::to_string(k), 2);
        declarations +=
            "<multiple_params param=\"Key" + std::to_string(k) + "\" title=\"key" + std::to_string(k) + "\"/>";
    }
    XmlElement element("<chord-name-view>" + declarations + "</chord-name-view>");
    auto view = vornak::ChordNameView::CreateFromXml(element.Node(), "Chord", mShared);
    EXPECT_EQ(view->GetText(), "No keys");
    for (const int key : {3, 6, 10})
        mModel.Change("Key" + std::to_string(key), 1.0f);
    EXPECT_EQ(view->GetText(), "D min");
    mModel.Change("Key6", 0.0f);
    mModel.Change("Key7", 1.0f);
    EXPECT_EQ(view->GetText(), "D maj");
    XmlElement missing(R"(<chord-name-view><multiple_params param="Key1" title="key1"/></chord-name-view>)");
    EXPECT_THROW(vornak::ChordNameView::CreateFromXml(missing.Node(), "Chord", mShared), std::exception);
}

// The end names stand in the row above the keys: drawn for a range, none at
// all while nothing is playable (no "G8" tags at the last key).
TEST_F(KbdRangeTest, NothingPlayableDrawsNoRangeNorEndNames)
{
    auto range = Make();
    range->setSize(600, 32);
    mModel.Change("Offset", Index(6, 13));
    // The pixels drawn in the names' row, above the keys (which start half a
    // name's height down).
    const auto drawnAbove = [&range] {
        const juce::Image image = range->createComponentSnapshot(range->getLocalBounds(), false, 1.0f);
        int drawn = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                drawn += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return drawn;
    };
    Playable({{36, 96}});
    EXPECT_GT(drawnAbove(), 20) << "the two end names";
    Playable({});
    EXPECT_EQ(drawnAbove(), 0);
    Playable({{127, 127}});
    EXPECT_GT(drawnAbove(), 20) << "a range of the last key alone still shows its names";
}

// The two end names of the playable range: centred on their edges for a wide
// range, side by side for a narrow one (and with nothing playable, when both
// ends rest on the last key), never over each other or outside the strip.
TEST_F(KbdRangeTest, TheEndNamesNeverOverlapAndStayInsideTheStrip)
{
    auto range = Make();
    range->setSize(600, 32);
    mModel.Change("Offset", Index(6, 13));

    struct Case
    {
        int first;
        int last;
        bool centred;
    };
    for (const Case& c :
         {Case{36, 96, true}, Case{60, 60, false}, Case{60, 61, false}, Case{0, 0, false}, Case{0, 1, false},
          Case{127, 127, false}, Case{126, 127, false}, Case{0, 127, false}, Case{-1, -1, false}})
    {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        if (c.first < 0)
            Playable({});
        else
            Playable({{c.first, c.last}});
        const auto [low, high] = range->GetRangeLabels();
        EXPECT_FALSE(low.intersects(high)) << low.toString() << " / " << high.toString();
        EXPECT_LE(low.getRight(), high.getX());
        for (const auto& label : {low, high})
        {
            EXPECT_GE(label.getX(), 0.0f);
            EXPECT_LE(label.getRight(), 600.0f);
        }
        if (c.centred)
        {
            EXPECT_FLOAT_EQ(low.getCentreX(), range->GetKeyRect(c.first).getX());
            EXPECT_FLOAT_EQ(high.getCentreX(), range->GetKeyRect(c.last).getRight());
        }
    }
}

TEST_F(KbdRangeTest, PressedKeysFollowTheirParameters)
{
    auto range = Make();
    mModel.Change("Pressed60", 1.0f);
    EXPECT_TRUE(range->IsPressed(60));
    EXPECT_FALSE(range->IsPressed(61));
    mModel.Change("Pressed60", 0.0f);
    EXPECT_FALSE(range->IsPressed(60));
}

TEST_F(KbdRangeTest, KeysAlreadyPressedWhenTheStripIsMadeShowAtOnce)
{
    mModel.Change("Pressed0", 0.5f);
    mModel.Change("Pressed64", 1.0f);
    auto range = Make();
    EXPECT_TRUE(range->IsPressed(0));
    EXPECT_TRUE(range->IsPressed(64));
    EXPECT_FALSE(range->IsPressed(63));
    EXPECT_FALSE(range->IsPressed(65));
    mModel.Change("Pressed64", 0.0f);
    EXPECT_FALSE(range->IsPressed(64));
}

TEST_F(KbdRangeTest, KeysTileTheWidthAndAnOffsetListOfTwelveFails)
{
    auto range = Make();
    range->setSize(1521, 60);
    // 75 white keys with a pitch of (1521 - 20 + 1) / 75 = 20.03 pixels.
    const float pitch = (1521.0f - 20.0f + 1.0f) / 75.0f;
    EXPECT_FLOAT_EQ(range->GetKeyRect(0).getX(), 10.0f);
    EXPECT_FLOAT_EQ(range->GetKeyRect(0).getWidth(), pitch - 1.0f);
    EXPECT_FLOAT_EQ(range->GetKeyRect(2).getX(), 10.0f + pitch);
    EXPECT_FLOAT_EQ(range->GetKeyRect(1).getX(), 10.0f - 0.5f + 0.7f * pitch);
    EXPECT_NEAR(range->GetKeyRect(127).getRight(), 10.0f + 75.0f * pitch - 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(range->GetKeyRect(0).getY(), 5.0f);
    try
    {
        Make("Offset12");
        ADD_FAILURE() << "no error";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("[MultiSampleKbdRange] Parameter eKbdOffset should be discrete."),
                  std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// The multi-sample icons

class IconFilesTest : public ::testing::Test
{
protected:
    IconFilesTest() : mFolder(testsupport::FreshScratchFolder("orvella-icons")) {}
    void Touch(const std::string& name) const
    {
        std::ofstream(mFolder + "/" + name)
            << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)";
    }
    std::vector<std::string> Names(const std::string& instrument) const
    {
        std::vector<std::string> names;
        for (const std::string& file : vornak::FindInstrumentIcons(mFolder + "/" + instrument))
            names.push_back(std::filesystem::path(file).filename().string());
        return names;
    }
    std::string mFolder;
};

TEST_F(IconFilesTest, FindsTheInstrumentsIconsBesideIt)
{
    Touch("Vibes.sfz");
    EXPECT_TRUE(Names("Vibes.sfz").empty());
    Touch("icon.svg");
    EXPECT_EQ(Names("Vibes.sfz"), (std::vector<std::string>{"icon.svg"}));
    Touch("Vibes_0.svg");
    Touch("Vibes_2.svg");
    EXPECT_EQ(Names("Vibes.sfz"), (std::vector<std::string>{"Vibes_0.svg"})) << "the series stops at Vibes_1";
    Touch("Vibes_1.svg");
    EXPECT_EQ(Names("Vibes.sfz"), (std::vector<std::string>{"Vibes_0.svg", "Vibes_1.svg", "Vibes_2.svg"}));
    Touch("Vibes.svg");
    EXPECT_EQ(Names("Vibes.sfz"), (std::vector<std::string>{"Vibes.svg"}));
    EXPECT_TRUE(Names("Gone.sfz").empty());
}

TEST_F(IconFilesTest, ThreeIconsAreCentredInThreeColumns)
{
    Touch("Vibes.sfz");
    for (const char* name : {"Vibes_0.svg", "Vibes_1.svg", "Vibes_2.svg"})
        Touch(name);
    FakeModel model;
    model.Add(1, "Path", 0, 256);
    vornak::MultiSampleIconView view("Icons", &model, 1, 200.0f, 10.0f);
    view.setSize(300, 120);
    model.ChangeData("Path", mFolder + "/Vibes.sfz");
    ASSERT_EQ(view.GetIconCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(view.GetIconSquare(i).getWidth(), 93.333f, 0.01f);
        EXPECT_NEAR(view.GetIconSquare(i).getCentreX(), 50.0f + 100.0f * static_cast<float>(i), 0.01f);
    }
    model.ChangeData("Path", "");
    EXPECT_EQ(view.GetIconCount(), 0u);
}

// ---------------------------------------------------------------------------
// The product's sample memory

class SampleMemoryTest : public ::testing::Test
{
protected:
    SampleMemoryTest() : mFolder(testsupport::FreshScratchFolder("orvella-sample-memory")) {}

    /** A sound file made by sox: channels, rate, seconds. */
    std::string Make(const std::string& name, int channels, int rate, double seconds) const
    {
        const std::string path = mFolder + "/" + name + ".wav";
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 " + testsupport::ShellQuote(path) + " synth " + std::to_string(seconds) +
                                    " sine 440 2>/dev/null";
        EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
        return path;
    }

    /** What soxi reports with the option (-s frames, -r rate). */
    static long Soxi(const std::string& option, const std::string& path)
    {
        const std::string out = Output("soxi " + option + " " + testsupport::ShellQuote(path));
        return std::stol(out);
    }
    static std::string Output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[256];
            while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
                text += buffer;
            pclose(pipe);
        }
        return text;
    }

    vornak::VornakMultiSampleMemory Memory(int maxDuration) const
    {
        return vornak::VornakMultiSampleMemory("Samples", nullptr, {}, {}, 0, static_cast<std::uint64_t>(maxDuration),
                                               nullptr);
    }

    std::string mFolder;
};

TEST_F(SampleMemoryTest, AWavRenamedToTheProductsExtensionLoadsFromMemoryAsSoxiReadsIt)
{
    SKIP_WITHOUT_TOOL("sox");
    SKIP_WITHOUT_TOOL("soxi");
    const std::string wav = Make("stereo", 2, 48000, 3.0);
    const std::string vexx = mFolder + "/stereo.vexx";
    std::filesystem::rename(wav, vexx);
    auto memory = Memory(0);
    vornak::VornakMultiSampleMemory::SampleData sample;
    std::string error;
    ASSERT_TRUE(memory.ReadSampleFile(vexx, sample, error)) << error;
    EXPECT_EQ(sample.channels, 2);
    EXPECT_EQ(static_cast<long>(sample.frames), Soxi("-s", vexx));
    EXPECT_EQ(static_cast<long>(sample.sampleRate), Soxi("-r", vexx));
    EXPECT_EQ(sample.right.size(), sample.left.size());
    // The decoded signal is the sine, not silence.
    float peak = 0.0f;
    for (const float value : sample.left)
        peak = std::max(peak, std::abs(value));
    EXPECT_GT(peak, 0.5f);

    // At most a second of it with a limit of 1000 ms.
    auto limited = Memory(1000);
    vornak::VornakMultiSampleMemory::SampleData part;
    ASSERT_TRUE(limited.ReadSampleFile(vexx, part, error)) << error;
    EXPECT_EQ(part.frames, 48000u);
}

TEST_F(SampleMemoryTest, TheExtensionCountsOnlyAtTheEndOfTheFileName)
{
    EXPECT_TRUE(vornak::IsProductSampleFile("/a/b.vexx"));
    EXPECT_TRUE(vornak::IsProductSampleFile("/a/b.VEXX"));
    EXPECT_FALSE(vornak::IsProductSampleFile("/a/b.vexx.bak"));
    EXPECT_FALSE(vornak::IsProductSampleFile("/a.vexx/b.wav"));
    EXPECT_FALSE(vornak::IsProductSampleFile("/a/.vexx"));
    SKIP_WITHOUT_TOOL("sox");
    // A renamed WAV with another name after the extension is read from disk.
    const std::string wav = Make("mono", 1, 44100, 0.5);
    const std::string bak = mFolder + "/mono.vexx.bak";
    std::filesystem::rename(wav, bak);
    auto memory = Memory(0);
    vornak::VornakMultiSampleMemory::SampleData sample;
    std::string error;
    ASSERT_TRUE(memory.ReadSampleFile(bak, sample, error)) << error;
    EXPECT_EQ(sample.channels, 1);
    EXPECT_EQ(sample.frames, 22050u);
}

TEST_F(SampleMemoryTest, FilesThatCannotBeShownFailWithAMessage)
{
    SKIP_WITHOUT_TOOL("sox");
    auto memory = Memory(0);
    vornak::VornakMultiSampleMemory::SampleData sample;
    std::string error;

    const std::string three = mFolder + "/three.vexx";
    std::filesystem::rename(Make("three", 3, 44100, 0.1), three);
    error.clear();
    EXPECT_FALSE(memory.ReadSampleFile(three, sample, error));
    EXPECT_EQ(error, "") << "other channel counts are refused without a message";

    const std::string empty = mFolder + "/empty.vexx";
    std::ofstream(empty).close();
    EXPECT_FALSE(memory.ReadSampleFile(empty, sample, error));
    EXPECT_NE(error.find(empty), std::string::npos);

    const std::string garbage = mFolder + "/garbage.vexx";
    std::ofstream(garbage) << std::string(1000, 'x');
    EXPECT_FALSE(memory.ReadSampleFile(garbage, sample, error));
    EXPECT_EQ(error, "The sample " + garbage + " is not a valid audio file.");

    const std::string tiny = mFolder + "/tiny.vexx";
    std::filesystem::rename(Make("tiny", 1, 44100, 0.0005), tiny);
    EXPECT_FALSE(memory.ReadSampleFile(tiny, sample, error));
    EXPECT_EQ(error.rfind(tiny, 0), 0u) << error;

    EXPECT_FALSE(memory.ReadSampleFile(mFolder + "/missing.wav", sample, error));
    EXPECT_NE(error.find("The file may be missing or is not a valid audio file."), std::string::npos);
    EXPECT_EQ(sample.channels, 0) << "a failed load leaves the record as it was";
}

TEST_F(SampleMemoryTest, AShortReadFailsInsteadOfDecodingZeros)
{
    // A kernel attribute file reports a size of a page and yields a few bytes.
    const std::string attribute = "/sys/devices/system/cpu/online";
    std::error_code code;
    if (std::filesystem::file_size(attribute, code) <= 64 || code)
        GTEST_SKIP() << "no attribute file that reads short";
    const std::string link = mFolder + "/short.vexx";
    std::filesystem::create_symlink(attribute, link);
    auto memory = Memory(0);
    vornak::VornakMultiSampleMemory::SampleData sample;
    std::string error;
    EXPECT_FALSE(memory.ReadSampleFile(link, sample, error));
    EXPECT_EQ(error, "The sample " + link + " could not be read to its end.");
}

TEST_F(SampleMemoryTest, ASlotFollowsItsPathParameter)
{
    SKIP_WITHOUT_TOOL("sox");
    FakeModel model;
    model.Add(1, "Path", 0, 256);
    vornak::VornakMultiSampleMemory memory("Samples", &model, {1}, {1}, 0, 60000, nullptr);
    const std::string vexx = mFolder + "/slot.vexx";
    std::filesystem::rename(Make("slot", 1, 22050, 0.2), vexx);
    model.ChangeData("Path", vexx);
    // The decoding is handed over on the message thread.
    for (int i = 0; i < 2000 && memory.GetPendingLoads() > 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_FALSE(memory.IsSlotEmpty(0));
    EXPECT_EQ(memory.GetSample(0)->frames, 4410);
    EXPECT_EQ(memory.GetSamplePath(0), vexx);
    model.ChangeData("Path", "");
    EXPECT_TRUE(memory.IsSlotEmpty(0));
    EXPECT_EQ(memory.GetSamplePath(0), "");
}
} // namespace

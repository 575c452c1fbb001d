// The controller's parameters as the host, the widgets and the preset code
// meet them: creation per slot with the reserved ids resolved by name, the
// slot parameter services, the interface query, host automation and edit
// gestures, and termination. The product has no engine: nothing here renders.

#include "../../basictools/tests/LogLinesCapture.h"
#include "SlotRecordsTestAccess.h"
#include "ControllerModelSupport.h"

#include "Params/GuiParamController.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/VstParam.h"
#include "Processing/IProcessDataController.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/ControllerMidiState.h"
#include "VST3/ControllerSlotPreferences.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/ParameterGroups.h"
#include "VST3/ReservedParameters.h"
#include "VST3/SlotData.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerProcessorHosting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using controllertest::FakeHost;
using controllertest::RecordingHandler;
using controllertest::WaitFor;

namespace
{
using controllertest::kProduct;

/** The MIDI helper kind "VST3_PitchBend" with its own and its 16 per-channel parameters. */
std::string PitchBendHelpers()
{
    std::string xml = "<param name=\"VST3_PitchBend\"/>\n";
    for (int channel = 1; channel <= 16; ++channel)
        xml += "<param name=\"Channel" + std::to_string(channel) + "_VST3_PitchBend\"/>\n";
    return xml;
}

/** A listener that records the values it hears. */
class ParametersRecorder : public IParamListener
{
public:
    void ParamChanged(std::uint32_t, const ParamValue& value, std::int32_t source) override
    {
        mSources.push_back(source);
        mLast = value;
    }
    std::vector<std::int32_t> mSources;
    ParamValue mLast;
};

/** The controller's parameters as the host, the widgets and the preset code reach them:
    each call this file makes, through the face or collaborator that answers it. */
class ParamsController
{
public:
    explicit ParamsController(const char* hostName)
        : mModel(std::make_unique<controllertest::ModelController>(hostName))
    {
    }
    /** Not yet initialised. */
    ParamsController() : mModel(std::make_unique<controllertest::ModelController>()) {}
    virtual ~ParamsController() = default;
    ParamsController(const ParamsController&) = delete;
    ParamsController& operator=(const ParamsController&) = delete;

    // The host's interfaces.
    tresult initialize(FUnknown* context) const { return mModel->Edit().initialize(context); }
    tresult terminate() const { return mModel->Edit().terminate(); }
    tresult queryInterface(const TUID iid, void** object) const { return mModel->Edit().queryInterface(iid, object); }
    uint32 release() const { return mModel->Edit().release(); }
    tresult setComponentHandler(Vst::IComponentHandler* handler) const
    {
        return mModel->Edit().setComponentHandler(handler);
    }
    int32 getParameterCount() const { return mModel->Edit().getParameterCount(); }
    tresult getParameterInfo(int32 index, Vst::ParameterInfo& info) const
    {
        return mModel->Edit().getParameterInfo(index, info);
    }
    Vst::ParamValue getParamNormalized(Vst::ParamID id) const { return mModel->Edit().getParamNormalized(id); }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel->Edit().setParamNormalized(id, value);
    }
    tresult getUnitByBus(Vst::MediaType type, Vst::BusDirection direction, int32 bus, int32 channel,
                         Vst::UnitID& unit) const
    {
        return mModel->Units().getUnitByBus(type, direction, bus, channel, unit);
    }
    int32 getUnitCount() const { return mModel->Units().getUnitCount(); }
    tresult getUnitInfo(int32 index, Vst::UnitInfo& info) const { return mModel->Units().getUnitInfo(index, info); }
    int32 getProgramListCount() const { return mModel->Units().getProgramListCount(); }

    // The faces the editor's parts and the collaborators call.
    ControllerHostParams& HostParams() const { return mModel->Face().HostParams(); }
    PresetManager* GetPresetManager() const { return mModel->Face().GetPresetManager(); }
    bool IsLoading() const { return mModel->Face().IsLoading(); }
    float GetParamFloat(std::uint32_t id) const { return mModel->Face().GetParamFloat(id); }
    void BeginEdit(std::int32_t source, std::int32_t id) const { mModel->Face().BeginEdit(source, id); }
    void EndEdit(std::int32_t source, std::int32_t id) const { mModel->Face().EndEdit(source, id); }
    bool SendParamToEngine(std::uint32_t id, const ParamValue& value) const
    {
        return mModel->Face().HostParams().SendParamToEngine(id, value);
    }
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel->Face().ReservedIds().GetReservedInternalParamId(kind, slot, id);
    }
    std::optional<std::uint32_t> GetGeneralParamId(std::int32_t index, std::int32_t slot) const
    {
        return mModel->Face().ReservedIds().GetGeneralParamId(index, slot);
    }
    std::int32_t RegisterController(std::uint32_t id, GuiParamController* controller) const
    {
        return mModel->Face().HostParams().RegisterController(id, controller);
    }
    void UnregisterController(std::uint32_t id, GuiParamController* controller) const
    {
        mModel->Face().HostParams().UnregisterController(id, controller);
    }
    void ChangeRegisteredController(GuiParamController* controller, std::uint32_t oldId, std::uint32_t newId) const
    {
        mModel->Face().HostParams().ChangeRegisteredController(controller, oldId, newId);
    }
    std::optional<std::uint32_t> GetReservedParamId(const std::string& name) const
    {
        return mModel->ProcessData().GetReservedParamId(name);
    }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel->SlotEngines().Context(slot); }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel->HostParamsHost().SlotEngines(), slot);
    }
    const ReservedParamTables& GetReservedTables(bool alternate) const
    {
        return mModel->SlotEngines().ReservedTablesForUpdate(alternate);
    }
    ReservedParamTables& GetReservedTablesForUpdate(bool alternate) const
    {
        return mModel->SlotEngines().ReservedTablesForUpdate(alternate);
    }
    BaseParameter& GetParamInterface(std::uint32_t id) const
    {
        return mModel->Face().HostParams().LookupParamInterface(id);
    }
    PlugInsManager* GetPlugInsManager() const
    {
        return mModel->HostParamsHost().ProcessorHosting().GetPlugInsManager();
    }
    bool SaveSlotPreferences(std::int32_t slot, std::optional<std::uint32_t> id) const
    {
        return mModel->SlotPreferences().SaveSlotPreferences(slot, id);
    }
    void ApplySlotPreferences(std::int32_t slot) const { mModel->SlotPreferences().ApplySlotPreferences(slot); }
    BaseParameter& LookupParamInterface(std::uint32_t id) const { return HostParams().LookupParamInterface(id); }
    void UnregisterFromParam(std::uint32_t id, IParamListener* listener) const
    {
        HostParams().UnregisterFromParam(id, listener);
    }
    bool IsMidiHelperParam(std::uint32_t id) const { return HostParams().IsMidiHelperParam(id); }
    ControllerLifecycle& Lifecycle() const { return mModel->Lifecycle(); }
    ControllerMidiControl& MidiControl() const { return mModel->MidiControl(); }
    bool IsAAXHost() const { return mModel->Lifecycle().Facts().IsAAXHost(); }

    // The controller's own slot parameter services.
    bool CreateParameters(const SlotData& context, ReservedParamTables& reserved, std::uint32_t instrumentId) const
    {
        return mModel->CreateSlotParameters(context, reserved, instrumentId);
    }
    float GetParamFloatAndTouched(std::uint32_t id, bool& touched) const
    {
        return mModel->ParamFloatAndTouched(id, touched);
    }
    bool GetInternalParamData(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data, bool& touched) const
    {
        return mModel->InternalParamDataAndTouched(id, size, data, touched);
    }
    controllertest::ParamBytes GetParamData(std::uint32_t id) const { return mModel->ParamData(id); }
    std::optional<float> FindParamFloat(std::uint32_t id, const SlotData& context) const
    {
        return mModel->FindParamFloat(id, context);
    }
    void SetParamName(std::uint32_t id, const std::string& name) const { mModel->SetParamName(id, name); }
    void SetParamUnits(std::uint32_t id, const std::string& units) const { mModel->SetParamUnits(id, units); }
    void SetParamDefault(std::uint32_t id, float value) const { mModel->SetParamDefault(id, value); }
    bool HasNamedParam(const std::string& reference, std::uint32_t instrumentId) const
    {
        return mModel->HasNamedParam(reference, instrumentId);
    }
    bool GetNamedParamFlag1(const std::string& reference, std::uint32_t instrumentId, float* defaultValue) const
    {
        return mModel->NamedParamFlag1(reference, instrumentId, defaultValue);
    }
    bool GetNamedParamFlag2(const std::string& reference, std::uint32_t instrumentId, float* defaultValue) const
    {
        return mModel->NamedParamFlag2(reference, instrumentId, defaultValue);
    }
    bool GetNamedParamFlag100(const std::string& reference, std::uint32_t instrumentId) const
    {
        return mModel->NamedParamFlag100(reference, instrumentId);
    }
    bool GetNamedParamFlag400(const std::string& reference, std::uint32_t instrumentId, float* defaultValue) const
    {
        return mModel->NamedParamFlag400(reference, instrumentId, defaultValue);
    }
    std::pair<BaseParameter*, bool> GetParamInterfaceFor(std::uint32_t id, IParamListener* listener) const
    {
        return mModel->ParamInterfaceFor(id, listener);
    }
    std::vector<ParameterGroup> GetParameterGroups() const { return mModel->ParameterGroups(); }
    void ClearUnitsAndProgramLists() const { mModel->ClearUnitsAndProgramLists(); }
    bool ApplyStoredValue(const SlotData& context, const ParameterDescriptor& descriptor, std::int32_t source,
                          std::uint32_t id, ParamValue&& value) const
    {
        return mModel->ApplyStoredValue(context, descriptor, source, id, std::move(value));
    }
    bool UpdateMpeState(std::uint32_t id) const { return mModel->UpdateMpeState(id); }
    void NotifyAllParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback) const
    {
        mModel->NotifyAllParamValues(slot, mode, callback);
    }
    void RequestParamBroadcast(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback) const
    {
        mModel->RequestParamBroadcast(slot, mode, callback);
    }

    // The controller as one of its other faces.
    Vst::IMidiMapping& MidiMapping() const { return mModel->MidiMapping(); }
    nks::INKS1Plugin& NKSPlugin() const { return mModel->NKSPlugin(); }
    IParamManager* ParamManager() const { return &mModel->Face().HostParams(); }

protected:
    explicit ParamsController(controllertest::ControllerHooks hooks)
        : mModel(std::make_unique<controllertest::ModelController>(std::move(hooks)))
    {
    }
    /** Terminates and releases the controller while the owner of the hooks it runs lives. */
    void ReleaseController() { mModel.reset(); }

private:
    std::unique_ptr<controllertest::ModelController> mModel;
};

/** A controller whose hardware controller name a test chooses. */
class NamedParamsController : public ParamsController
{
public:
    NamedParamsController() : ParamsController(Hooks()) {}
    ~NamedParamsController() override { ReleaseController(); }
    NamedParamsController(const NamedParamsController&) = delete;
    NamedParamsController& operator=(const NamedParamsController&) = delete;
    virtual std::string GetCurrentMidiControllerName() const { return mName; }
    std::string mName;

private:
    controllertest::ControllerHooks Hooks()
    {
        controllertest::ControllerHooks hooks;
        hooks.mCurrentMidiControllerName = [this] { return GetCurrentMidiControllerName(); };
        return hooks;
    }
};

class ControllerParameters : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controller-parameters",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\" unit=\"dB\"/>\n"
            "<param name=\"Mode\"><item text=\"a\"/><item text=\"b\"/><item text=\"c\"/></param>\n"
            "<param name=\"Single\"><item text=\"only\"/></param>\n"
            "<param name=\"SlotActive1\"/>\n<param name=\"Saved Once\" optimizesave=\"1\" defaultvalnorm=\"0.75\"/>\n"
            "<param name=\"Remembered\" savedinpreffile=\"1\" defaultvalnorm=\"0.1\"/>\n"
            "<param name=\"Remembered If Changed\" savedinpreffile=\"1\" optimizesave=\"1\" defaultvalnorm=\"0.2\"/>\n"
            "<param name=\"MPE_Enabled\" savedinpreffile=\"1\"/>\n<param name=\"MPE_SlideCC\" savedinpreffile=\"1\"/>\n"
            "<param name=\"Skipped On Load\" ignoreonload=\"1\"/>\n" +
                PitchBendHelpers(),
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Level\" defaultvalnorm=\"0.5\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    using ControllerPtr = std::unique_ptr<ParamsController>;

    static ControllerPtr Initialised(const char* hostName = "Parameter Host")
    {
        return std::make_unique<ParamsController>(hostName);
    }

    static std::uint32_t Index(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return index;
    }
};
} // namespace

TEST_F(ControllerParameters, SlotsGetTheirIdsAndReservedIdsByName)
{
    ControllerPtr controller = Initialised();
    const ReservedParamTables& tables = controller->GetReservedTables(false);
    const std::int32_t hostCount = controller->getParameterCount();

    // Slot 0: the general table and the MIDI helper entries (bare indexes, numbered from channel 1).
    EXPECT_EQ(tables.mTableA[0][2], static_cast<std::int32_t>(Index("SlotActive1")));
    EXPECT_EQ(tables.mTableA[0][9], -1); // "Mono" is not declared
    EXPECT_EQ(tables.mTableC[0][9], static_cast<std::int32_t>(Index("Hardware Display")));
    const auto& pitchBend = tables.mMidiHelpers[0];
    EXPECT_TRUE(pitchBend[0].mPresent);
    EXPECT_EQ(pitchBend[0].mIndex, Index("VST3_PitchBend"));
    EXPECT_EQ(pitchBend[1].mIndex, Index("Channel1_VST3_PitchBend"));
    EXPECT_EQ(pitchBend[16].mIndex, Index("Channel16_VST3_PitchBend"));
    for (std::size_t channel = 0; channel < kMidiHelperEntryCount; ++channel)
        EXPECT_TRUE(pitchBend[channel].mPresent) << channel;
    EXPECT_EQ(MidiHelperParamName(13, 16), "Channel16_VST3_CtrlPolyModeOn");
    // By kind name, from whichever table holds the kind (the processing's channel filter
    // asks for "MIDI Channel").
    const struct
    {
        const char* mName;
        std::int32_t mId;
    } byName[] = {
        {"SlotActive1", tables.mTableA[0][2]},
        {"Hardware Display", tables.mTableC[0][9]},
        {"MIDI Channel", tables.mTableC[0][5]},
        {"VST_ProgramChange_0", tables.mTableB[0][3]},
    };
    for (const auto& kind : byName)
    {
        ASSERT_NE(kind.mId, -1) << kind.mName;
        EXPECT_EQ(controller->GetReservedParamId(kind.mName), std::optional<std::uint32_t>(kind.mId)) << kind.mName;
    }
    EXPECT_EQ(controller->GetReservedParamId("Mono"), std::nullopt); // a kind the contents do not declare
    EXPECT_EQ(controller->GetReservedParamId("No Such Kind"), std::nullopt);

    // Slot 1 with the same instrument: ids carry the slot, the host sees nothing new.
    ReservedParamTables slot1Tables;
    const SlotData slot1 = controller->GetSlotContext(1);
    ASSERT_TRUE(controller->CreateParameters(slot1, slot1Tables, kProduct));
    EXPECT_EQ(controller->getParameterCount(), hostCount);
    ASSERT_GT(slot1.mSlot->mInternalParameters.size(), 5u);
    EXPECT_EQ(slot1.mSlot->mInternalParameters[5]->GetId(), 0x80000000u + 1000000u + 5u);
    EXPECT_EQ(slot1.mSlot->mParameters.size(),
              InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(kProduct).GetVstParamCount());
    EXPECT_EQ(slot1Tables.mTableA[1][2], static_cast<std::int32_t>(1000000 + Index("SlotActive1")));
    EXPECT_FALSE(slot1Tables.mMidiHelpers[0][0].mPresent); // helpers are slot 0's only
    struct Steps
    {
        const char* mName;
        int32 mSteps;
    };
    for (const Steps& steps : {Steps{"Mode", 2}, Steps{"Single", 0}, Steps{"Gain", 0}})
    {
        const VstParam* parameter = controller->HostParams().GetParameter(1000000 + Index(steps.mName));
        ASSERT_NE(parameter, nullptr) << steps.mName;
        EXPECT_EQ(parameter->getInfo().stepCount, steps.mSteps) << steps.mName;
    }

    // The same instrument again changes nothing, not even the reserved record.
    const BaseParameter* before = slot1.mSlot->mInternalParameters[0];
    slot1Tables.mTableA[1][2] = 12345;
    EXPECT_TRUE(controller->CreateParameters(slot1, slot1Tables, kProduct));
    EXPECT_EQ(slot1.mSlot->mInternalParameters[0], before);
    EXPECT_EQ(slot1Tables.mTableA[1][2], 12345);

    // An instrument without descriptors is refused by the descriptor lookup.
    ReservedParamTables scratch;
    EXPECT_THROW(controller->CreateParameters(controller->GetSlotContext(2), scratch, 999), std::out_of_range);

    // Instrument 0 empties slot 1 and forgets its listeners.
    ParametersRecorder recorder;
    const std::uint32_t levelInSlot1 = MakeInternalParamId(1, Index("Level") & ~kInternalParamFlag);
    controller->HostParams().GetListenerRegistry().AddListener(levelInSlot1, &recorder);
    EXPECT_TRUE(controller->CreateParameters(slot1, slot1Tables, 0));
    EXPECT_TRUE(recorder.mRegistrations.empty());
    EXPECT_EQ(controller->HostParams().GetListenerRegistry().GetListenerCount(levelInSlot1), 0u);
    EXPECT_TRUE(slot1.mSlot->mInternalParameters.empty());
    EXPECT_TRUE(slot1.mSlot->mParameters.empty());
    EXPECT_EQ(slot1.mSlot->mInstrumentIndex, 0);
    for (const auto* row :
         {slot1Tables.mTableA[1].data(), slot1Tables.mTableB[1].data(), slot1Tables.mTableC[1].data()})
        EXPECT_EQ(row[0], -1);
    EXPECT_EQ(std::set<std::int32_t>(slot1Tables.mTableA[1].begin(), slot1Tables.mTableA[1].end()),
              std::set<std::int32_t>{-1});

    // Instrument 0 on slot 0 empties the host's list and every helper entry.
    ReservedParamTables& current = controller->GetReservedTablesForUpdate(false);
    EXPECT_TRUE(controller->CreateParameters(controller->GetSlotContext(0), current, 0));
    EXPECT_EQ(controller->getParameterCount(), 0);
    EXPECT_TRUE(controller->GetSlotRecord(0).mInternalParameters.empty());
    for (const auto& kind : current.mMidiHelpers)
        for (const MidiHelperEntry& entry : kind)
            EXPECT_FALSE(entry.mPresent);
    EXPECT_EQ(std::set<std::int32_t>(current.mTableC[0].begin(), current.mTableC[0].end()), std::set<std::int32_t>{-1});
}

TEST_F(ControllerParameters, SlotServicesReadAndChangeParameters)
{
    ControllerPtr controller = Initialised();
    RecordingHandler handler;
    controller->setComponentHandler(&handler);
    const std::uint32_t gain = Index("Gain");
    const std::uint32_t blob = Index("Blob");
    const std::uint32_t level = Index("Level");

    // Value reads.
    {
        testsupport::LogLinesCapture capture({"internal"});
        EXPECT_EQ(controller->GetParamFloat(kInvalidParamId), -1.0f);
        EXPECT_EQ(controller->GetParamFloat(gain), 0.25f);
        EXPECT_EQ(controller->GetParamFloat(blob), 0.0f);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("GetFloat called on a ParamValue containing data.").size(), 1u);
        }
    }
    bool touched = true;
    EXPECT_EQ(controller->GetParamFloatAndTouched(level, touched), 0.5f);
    EXPECT_FALSE(touched);
    std::uint32_t size = 0;
    const std::uint8_t* bytes = nullptr;
    controller->GetInternalParamData(level, size, bytes, touched);
    ASSERT_EQ(size, 4u);
    float stored = 0.0f;
    std::memcpy(&stored, bytes, 4);
    EXPECT_EQ(stored, 0.5f);
    controller->GetInternalParamData(0x80000000u + 999999u, size, bytes, touched);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(controller->GetParamData(blob).mSize, 8u);
    EXPECT_TRUE(controller->GetParamData(blob).mIsData);
    EXPECT_FALSE(controller->GetParamData(gain).mIsData);
    EXPECT_FALSE(controller->FindParamFloat(blob, controller->GetSlotContext(0)).has_value());
    EXPECT_EQ(controller->FindParamFloat(gain, controller->GetSlotContext(0)), 0.25f);
    try
    {
        controller->GetParamInterface(777777);
        ADD_FAILURE();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "ParamInterface 777777 not found");
    }

    // Names: the same name asks nothing; an empty text restores the descriptor's name
    // and asks the host once for new titles; during a preset load the host is not asked.
    controller->SetParamName(gain, "Gain");
    EXPECT_TRUE(handler.mRestarts.empty());
    controller->SetParamName(gain, "Volume");
    EXPECT_EQ(controller->GetParamInterface(gain).GetName(), "Volume");
    controller->SetParamName(gain, "");
    EXPECT_EQ(controller->GetParamInterface(gain).GetName(), "Gain");
    EXPECT_EQ(handler.mRestarts, (std::vector<int32>{Vst::kParamTitlesChanged, Vst::kParamTitlesChanged}));
    controller->GetPresetManager()->mLoading = true;
    EXPECT_TRUE(controller->IsLoading());
    controller->SetParamName(gain, "Loading");
    EXPECT_EQ(handler.mRestarts.size(), 2u);
    controller->GetPresetManager()->mLoading = false;
    controller->SetParamName(gain, "");
    controller->SetParamName(level | 0u, "Internal rename"); // internal: the host's titles do not change
    EXPECT_EQ(handler.mRestarts.size(), 3u);

    // Units and default reach the parameter and (units) its descriptor.
    controller->SetParamUnits(gain, "Hz");
    EXPECT_EQ(controller->GetParamInterface(gain).GetUnit(), "Hz");
    EXPECT_EQ(InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(kProduct).GetDescriptor(gain).mUnit, "Hz");
    controller->SetParamUnits(gain, "dB");
    controller->SetParamDefault(gain, 0.125f);
    EXPECT_EQ(controller->GetParamInterface(gain).GetDefault(), 0.125f);
    controller->SetParamUnits(kInvalidParamId, "nothing"); // logged, never raised

    // Loading flags.
    EXPECT_FALSE(controller->IsLoading());
    controller->GetSlotRecord(2).mLoading = true;
    EXPECT_TRUE(controller->IsLoading());
    controller->GetSlotRecord(2).mLoading = false;

    // By-name queries.
    float defaultValue = -1.0f;
    EXPECT_TRUE(controller->HasNamedParam("Gain", kProduct));
    EXPECT_FALSE(controller->HasNamedParam("No Such Param", kProduct));
    EXPECT_TRUE(controller->GetNamedParamFlag1("Saved Once", kProduct, &defaultValue));
    EXPECT_EQ(defaultValue, 0.75f);
    EXPECT_TRUE(controller->GetNamedParamFlag400("Saved Once", kProduct, nullptr));
    EXPECT_FALSE(controller->GetNamedParamFlag400("Gain", kProduct, nullptr));
    EXPECT_TRUE(controller->GetNamedParamFlag2("Gain", kProduct, &defaultValue));
    EXPECT_EQ(defaultValue, 0.25f);
    defaultValue = -1.0f;
    EXPECT_FALSE(controller->GetNamedParamFlag1("No Such Param", kProduct, &defaultValue));
    EXPECT_EQ(defaultValue, -1.0f);
    EXPECT_FALSE(controller->GetNamedParamFlag100("Gain", kProduct));
    EXPECT_FALSE(controller->IsAAXHost());
    controller->setComponentHandler(nullptr);
}

TEST_F(ControllerParameters, InterfaceQueriesAnswerTheFacesAndRefuseTheConnection)
{
    ControllerPtr controller = Initialised();
    struct Query
    {
        const TUID* mIid;
        tresult mResult;
    };
    TUID nearNks;
    nks::INKS1Plugin::iid.toTUID(nearNks);
    nearNks[15] = static_cast<char>(nearNks[15] ^ 1);
    const Query queries[] = {
        {&Vst::IConnectionPoint::iid.toTUID(), kNoInterface}, {&nks::INKS1Plugin::iid.toTUID(), kResultOk},
        {&nks::INKSMetadataPlugin::iid.toTUID(), kResultOk},  {&Vst::IComponent::iid.toTUID(), kResultOk},
        {&Vst::IAudioProcessor::iid.toTUID(), kResultOk},     {&Vst::IMidiMapping::iid.toTUID(), kResultOk},
        {&Vst::IEditController::iid.toTUID(), kResultOk},     {&nearNks, kNoInterface},
    };
    // Through the controller and through one of its other faces alike.
    for (FUnknown* face :
         {static_cast<FUnknown*>(&controller->MidiMapping()), static_cast<FUnknown*>(&controller->NKSPlugin())})
        for (const Query& query : queries)
        {
            void* object = reinterpret_cast<void*>(1);
            EXPECT_EQ(face->queryInterface(*query.mIid, &object), query.mResult);
            if (query.mResult != kResultOk)
            {
                EXPECT_EQ(object, nullptr);
                continue;
            }
            EXPECT_NE(object, nullptr);
            static_cast<FUnknown*>(object)->release();
        }
    // Units: one per MIDI input channel; the parameter groups start with "Master".
    Vst::UnitID unit = -5;
    EXPECT_EQ(controller->getUnitByBus(Vst::kEvent, Vst::kInput, 0, 15, unit), kResultOk);
    EXPECT_EQ(unit, 16);
    unit = -5;
    EXPECT_EQ(controller->getUnitByBus(Vst::kEvent, Vst::kInput, 0, 16, unit), kResultFalse);
    EXPECT_EQ(controller->getUnitByBus(Vst::kAudio, Vst::kInput, 0, 0, unit), kResultFalse);
    EXPECT_EQ(controller->getUnitByBus(Vst::kEvent, Vst::kOutput, 0, 0, unit), kResultFalse);
    EXPECT_EQ(unit, -5);
    const std::vector<ParameterGroup> groups = controller->GetParameterGroups();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0].mName, "Master");
    const auto& mainEntries = groups[0].mPages.at(0).mEntries;
    EXPECT_NE(std::find(mainEntries.begin(), mainEntries.end(), std::make_pair(Index("Gain"), std::string("Gain"))),
              mainEntries.end());
    // The groups are the host's units from 17 on: "Master" has a single page, so its
    // parameters sit in the group's unit itself.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].mPages.size(), 1u);
    std::map<Vst::UnitID, std::pair<Vst::UnitID, std::u16string>> units;
    for (int32 i = 0; i < controller->getUnitCount(); ++i)
    {
        Vst::UnitInfo info{};
        ASSERT_EQ(controller->getUnitInfo(i, info), kResultOk);
        units[info.id] = {info.parentUnitId, std::u16string(reinterpret_cast<const char16_t*>(info.name))};
    }
    EXPECT_EQ(units.at(0), std::make_pair(Vst::kNoParentUnitId, std::u16string(u"Root")));
    EXPECT_EQ(units.at(17), std::make_pair(Vst::kRootUnitId, std::u16string(u"Master")));
    EXPECT_EQ(units.count(18), 0u);
    for (const auto& [index, name] : mainEntries)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(index), info), kResultOk);
        EXPECT_EQ(info.unitId, 17) << name;
    }
    controller->ClearUnitsAndProgramLists();
    EXPECT_EQ(controller->getUnitCount(), 0);
    EXPECT_EQ(controller->getProgramListCount(), 0);

    void* nks = nullptr;
    ASSERT_EQ(controller->queryInterface(nks::INKS1Plugin::iid, &nks), kResultOk);
    EXPECT_EQ(nks, &controller->NKSPlugin());
    controller->release();
    EXPECT_EQ(Quilvane::WrapperLib::kProcessorClassId,
              FUID::fromTUID(reinterpret_cast<const TUID&>(*"QlvnDUZIZQRTProc")));
}

TEST_F(ControllerParameters, HostValuesFollowTheRangeEqualityAndGestureRules)
{
    ControllerPtr controller = Initialised();
    RecordingHandler handler;
    controller->setComponentHandler(&handler);
    const std::uint32_t gain = Index("Gain");
    const std::uint32_t mode = Index("Mode");
    ParametersRecorder recorder;
    controller->HostParams().GetListenerRegistry().AddListener(gain, &recorder);

    struct HostValue
    {
        double mValue;
        tresult mResult;
    };
    for (const HostValue& value :
         {HostValue{-1.0, kResultOk}, HostValue{std::numeric_limits<double>::quiet_NaN(), kResultOk},
          HostValue{1.5, kResultFalse}, HostValue{-0.5, kResultFalse}, HostValue{0.25, kResultOk}})
        EXPECT_EQ(controller->setParamNormalized(gain, value.mValue), value.mResult) << value.mValue;
    // None of those changed the value (0.25 is the current one), so nobody heard anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(recorder.mSources.empty());
    EXPECT_EQ(controller->getParamNormalized(gain), 0.25);

    // A new value reaches the listeners on the message thread with source 0; no echo to the host.
    EXPECT_EQ(controller->setParamNormalized(gain, 0.5), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return !recorder.mSources.empty(); }));
    EXPECT_EQ(recorder.mSources.front(), 0);
    EXPECT_EQ(controller->getParamNormalized(gain), 0.5);
    EXPECT_TRUE(handler.mPerformed.empty());

    // While a widget edits the parameter, the host's values for it are ignored.
    controller->BeginEdit(10, static_cast<std::int32_t>(gain));
    EXPECT_EQ(controller->HostParams().GetParamIdUnderEdition(), static_cast<std::int32_t>(gain));
    EXPECT_EQ(controller->setParamNormalized(gain, 0.9), kResultOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(controller->getParamNormalized(gain), 0.5);

    // A second gesture replaces the first with an error; ending the first still closes it.
    {
        testsupport::LogLinesCapture capture({"parameters"});
        controller->BeginEdit(10, static_cast<std::int32_t>(mode));
        EXPECT_EQ(controller->HostParams().GetParamIdUnderEdition(), static_cast<std::int32_t>(mode));
        controller->EndEdit(10, static_cast<std::int32_t>(gain));
        EXPECT_EQ(controller->HostParams().GetParamIdUnderEdition(), -1);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("[BeginEdit] Currently editing param ").size(), 1u);
            EXPECT_EQ(capture.LinesWith("[EndEdit] Trying to end parameter ").size(), 1u);
        }
    }
    EXPECT_EQ(handler.mBegun, (std::vector<Vst::ParamID>{gain, mode}));
    EXPECT_EQ(handler.mEnded, (std::vector<Vst::ParamID>{gain}));
    controller->EndEdit(10, static_cast<std::int32_t>(gain)); // nothing open: the host hears nothing
    EXPECT_EQ(handler.mEnded.size(), 1u);

    // While a preset loads every host value is refused.
    controller->GetPresetManager()->mLoading = true;
    EXPECT_EQ(controller->setParamNormalized(gain, 0.75), kResultFalse);
    controller->GetPresetManager()->mLoading = false;
    EXPECT_EQ(controller->getParamNormalized(Index("Blob")), 0.0);
    EXPECT_EQ(controller->HostParams().GetParameter(Index("Blob")), nullptr);
    EXPECT_EQ(controller->HostParams().GetParameter(kInvalidParamId), nullptr);
    // A direct engine value goes into slot 0's input queue; data the engine does not take
    // stays with the controller, as such a value does, and is no error.
    EXPECT_TRUE(controller->SendParamToEngine(gain, ParamValue(0.5f)));
    const std::uint8_t bytes[3] = {1, 2, 3};
    {
        testsupport::LogLinesCapture capture({"parameters"});
        EXPECT_TRUE(controller->SendParamToEngine(Index("Blob"), ParamValue(bytes, sizeof bytes)));
        if (capture.Active())
        {
            EXPECT_TRUE(capture.LinesWith("could not process internal paramdata").empty());
        }
    }
    controller->setComponentHandler(nullptr);
}

// A widget that moves two parameters at once holds a joint gesture of each:
// the host hears both begins, then both ends, with no error; the host's own
// values for either are ignored meanwhile; the single gesture keeps its
// rule beside them.
TEST_F(ControllerParameters, JointGesturesStayOpenTogetherAndEachEndsOnce)
{
    ControllerPtr controller = Initialised();
    RecordingHandler handler;
    controller->setComponentHandler(&handler);
    const std::uint32_t gain = Index("Gain");
    const std::uint32_t mode = Index("Mode");
    const auto id = [](std::uint32_t index) { return static_cast<std::int32_t>(index); };
    ControllerHostParams& params = controller->HostParams();
    {
        testsupport::LogLinesCapture capture({"parameters"});
        params.BeginJointEdit(20, id(gain));
        params.BeginJointEdit(20, id(mode));
        params.BeginJointEdit(20, id(gain)); // already open: the host hears nothing more
        EXPECT_TRUE(params.IsUnderEdition(id(gain)));
        EXPECT_TRUE(params.IsUnderEdition(id(mode)));
        EXPECT_EQ(params.GetParamIdUnderEdition(), -1) << "no single gesture is open";
        const double before = controller->getParamNormalized(gain);
        EXPECT_EQ(controller->setParamNormalized(gain, before == 0.9 ? 0.1 : 0.9), kResultOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(controller->getParamNormalized(gain), before) << "the host's value waits for the gesture's end";
        params.EndEdit(20, id(gain));
        params.EndEdit(20, id(mode));
        if (capture.Active())
        {
            EXPECT_TRUE(capture.LinesWith("Currently editing param").empty());
            EXPECT_TRUE(capture.LinesWith("Trying to end parameter").empty());
        }
    }
    EXPECT_EQ(handler.mBegun, (std::vector<Vst::ParamID>{gain, mode}));
    EXPECT_EQ(handler.mEnded, (std::vector<Vst::ParamID>{gain, mode}));
    EXPECT_FALSE(params.IsUnderEdition(id(gain)));
    params.EndEdit(20, id(mode)); // nothing open: the host hears nothing
    EXPECT_EQ(handler.mEnded.size(), 2u);

    // A single gesture beside a joint one: each ends its own.
    params.BeginJointEdit(20, id(gain));
    controller->BeginEdit(10, id(mode));
    EXPECT_EQ(params.GetParamIdUnderEdition(), id(mode));
    controller->EndEdit(10, id(mode));
    params.EndEdit(20, id(gain));
    EXPECT_EQ(handler.mBegun, (std::vector<Vst::ParamID>{gain, mode, gain, mode}));
    EXPECT_EQ(handler.mEnded, (std::vector<Vst::ParamID>{gain, mode, mode, gain}));
    EXPECT_EQ(params.GetParamIdUnderEdition(), -1);
    controller->setComponentHandler(nullptr);
}

TEST_F(ControllerParameters, TerminationTellsThePocora3AndTakesEverythingDown)
{
    struct Case
    {
        const char* mController;
        bool mToldToLeave;
    };
    for (const Case& test : {Case{"Pocora 3", true}, Case{"Pocora", false}, Case{"Pocora mkII", false}})
    {
        FakeHost host("Parameter Host");
        std::unique_ptr<NamedParamsController> controller(new NamedParamsController());
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        controller->mName = test.mController;
        std::uint32_t display = 0;
        ASSERT_TRUE(controller->GetReservedInternalParamId(9, 0, display));
        ParametersRecorder recorder;
        controller->HostParams().GetListenerRegistry().AddListener(display, &recorder);
        const std::size_t runningBefore = RunningControllers::Count();

        ASSERT_EQ(controller->terminate(), kResultOk);
        if (test.mToldToLeave)
        {
            ASSERT_TRUE(recorder.mLast.IsData()) << test.mController;
            // The text alone: the display parameter holds what is to be sent, nothing more.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(recorder.mLast.GetData()), recorder.mLast.GetSize()),
                      "_Q");
        }
        else
            EXPECT_TRUE(recorder.mSources.empty()) << test.mController;
        EXPECT_TRUE(recorder.mRegistrations.empty());
        EXPECT_FALSE(controller->Lifecycle().IsInitialized());
        EXPECT_TRUE(controller->Lifecycle().IsTerminating());
        EXPECT_EQ(controller->GetPresetManager(), nullptr);
        EXPECT_EQ(controller->GetPlugInsManager(), nullptr);
        EXPECT_EQ(controller->getParameterCount(), 0);
        for (std::int32_t slot = 0; slot < IControllerFace::kSlotCount; ++slot)
        {
            EXPECT_TRUE(controller->GetSlotRecord(slot).mInternalParameters.empty());
            EXPECT_EQ(controller->GetSlotRecord(slot).mInstrumentIndex, 0);
        }
        EXPECT_EQ(RunningControllers::Count(), runningBefore - 1);
        // Slot 0's preferences were written before its parameters went.
        EXPECT_TRUE(std::filesystem::exists(controller->GetSlotRecord(0).mPreferences.GetFilePath()));
        // Initialise again after terminate: the terminating flag is cleared.
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        EXPECT_FALSE(controller->Lifecycle().IsTerminating());
        EXPECT_GT(controller->getParameterCount(), 0);
    }
}

TEST_F(ControllerParameters, OnlyTheLastTerminatingInstanceShutsTheGuiDown)
{
    if (RunningControllers::Count() != 0)
        GTEST_SKIP() << "another controller of this process is running";
    FakeHost host("Parameter Host");
    std::unique_ptr<ParamsController> first(new ParamsController());
    std::unique_ptr<ParamsController> second(new ParamsController());
    ASSERT_EQ(first->initialize(&host), kResultOk);
    ASSERT_EQ(second->initialize(&host), kResultOk);
    ASSERT_EQ(RunningControllers::Count(), 2u);
    {
        testsupport::LogLinesCapture capture({"gui"});
        ASSERT_EQ(first->terminate(), kResultOk);
        EXPECT_EQ(RunningControllers::Count(), 1u);
        EXPECT_TRUE(RunningControllers::Contains(&second->Lifecycle()));
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("JUCE shutdowned asked, still 1 running.").size(), 1u);
            EXPECT_TRUE(capture.LinesWith("JUCE SHUTDOWN GUI").empty());
        }
    }
    {
        testsupport::LogLinesCapture capture({"gui"});
        ASSERT_EQ(second->terminate(), kResultOk);
        EXPECT_EQ(RunningControllers::Count(), 0u);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("JUCE SHUTDOWN GUI 0 instance").size(), 1u);
            EXPECT_TRUE(capture.LinesWith("JUCE shutdowned asked").empty());
        }
        // A second terminate of a controller that left already changes nothing.
        ASSERT_EQ(second->terminate(), kResultOk);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("JUCE SHUTDOWN GUI").size(), 1u);
        }
    }
}

TEST_F(ControllerParameters, AFailingTerminationStepStopsTheTeardownButReleasesTheHostSide)
{
    struct FailingController : NamedParamsController
    {
        std::string GetCurrentMidiControllerName() const override
        {
            if (mFail)
                throw std::runtime_error("device gone");
            return NamedParamsController::GetCurrentMidiControllerName();
        }
        bool mFail = false;
    };
    FakeHost host("Parameter Host");
    std::unique_ptr<FailingController> controller(new FailingController());
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    ASSERT_GT(controller->getParameterCount(), 0);
    const std::uint32_t remembered = Index("Remembered");
    controller->GetParamInterface(remembered).UpdateValue(ParamValue(0.6f), 1, BaseParameter::kNotifyNever);
    ASSERT_TRUE(controller->SaveSlotPreferences(0, std::nullopt));
    controller->mFail = true;
    {
        testsupport::LogLinesCapture capture({"internal"});
        EXPECT_EQ(controller->terminate(), kResultFalse);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("could not terminate with exception : device gone").size(), 1u);
        }
    }
    // The later steps did not run: the preset manager, the engines and the slots' parameters remain.
    EXPECT_NE(controller->GetPresetManager(), nullptr);
    EXPECT_NE(controller->GetPlugInsManager(), nullptr);
    EXPECT_FALSE(controller->GetSlotRecord(0).mInternalParameters.empty());
    EXPECT_TRUE(controller->Lifecycle().IsInitialized());
    // The host's side is released all the same.
    EXPECT_EQ(controller->getParameterCount(), 0);
    EXPECT_FALSE(RunningControllers::Contains(&controller->Lifecycle()));
    // A second terminate completes the teardown; the preferences it saves without the
    // host's parameters keep what the user left rather than "no parameter" values.
    controller->mFail = false;
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_FALSE(controller->Lifecycle().IsInitialized());
    Preferences& written = controller->GetSlotRecord(0).mPreferences;
    ASSERT_TRUE(written.Load()); // the file as saved
    std::map<std::string, float> values;
    for (const Preferences::FloatValue& entry : written.GetParamValues())
        values[entry.mName] = entry.mValue;
    EXPECT_EQ(values.at("Remembered"), 0.6f);
    EXPECT_EQ(values.count("Remembered If Changed"), 0u);
}

namespace
{
/** A widget's parameter controller that counts what it is shown. */
class CountingWidget : public GuiParamController
{
public:
    CountingWidget(IParamManager* manager, std::uint32_t id) : GuiParamController(manager, id, -100) {}
    void OnParamChanged(const ParamValue&) override { ++mShown; }
    int mShown = 0;
};
} // namespace

TEST_F(ControllerParameters, GuiControllersRegisterOnceAndDrawTheirOwnSources)
{
    ControllerPtr controller = Initialised();
    const std::uint32_t gain = Index("Gain");
    const std::uint32_t mode = Index("Mode");
    ParamListenerRegistry& registry = controller->HostParams().GetListenerRegistry();
    {
        CountingWidget widget(controller->ParamManager(), gain);
        // Two registrations for one id add the widget once but draw two numbers; -1 registers nothing.
        const std::int32_t first = controller->RegisterController(gain, &widget);
        EXPECT_EQ(controller->RegisterController(gain, &widget), first + 1);
        EXPECT_EQ(controller->RegisterController(kInvalidParamId, &widget), first + 2);
        EXPECT_EQ(controller->RegisterController(gain, nullptr), first + 3);
        EXPECT_EQ(registry.GetListenerCount(gain), 1u);
        controller->GetParamInterface(gain).UpdateValue(ParamValue(0.75f), 2, BaseParameter::kNotifyAlways);
        EXPECT_EQ(widget.mShown, 1);

        // Moving to another parameter: only the new one is followed.
        controller->ChangeRegisteredController(&widget, gain, mode);
        EXPECT_EQ(registry.GetListenerCount(gain), 0u);
        EXPECT_TRUE(registry.IsRegistered(mode, &widget));
        controller->ChangeRegisteredController(&widget, kInvalidParamId, gain);
        EXPECT_TRUE(registry.IsRegistered(gain, &widget));
        controller->UnregisterController(gain, &widget);
        EXPECT_FALSE(registry.IsRegistered(gain, &widget));
        {
            testsupport::LogLinesCapture capture({"internal"});
            controller->UnregisterController(3999999, &widget);
            if (capture.Active())
            {
                EXPECT_EQ(capture.LinesWith("UnregisterController").size(), 1u);
            }
        }
        controller->UnregisterFromParam(mode, &widget);
        EXPECT_TRUE(widget.mRegistrations.empty());
    }

    // The listener form tells whether the registration is new; unknown ids throw.
    ParametersRecorder recorder;
    EXPECT_TRUE(controller->GetParamInterfaceFor(gain, &recorder).second);
    const auto again = controller->GetParamInterfaceFor(gain, &recorder);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, &controller->GetParamInterface(gain));
    try
    {
        controller->LookupParamInterface(kInvalidParamId);
        ADD_FAILURE();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "ParamInterface 4294967295 not found");
    }
    EXPECT_THROW(controller->GetParamInterfaceFor(5000000, &recorder), std::out_of_range);

    // MIDI helper ids: slot 0's helper parameters only.
    EXPECT_TRUE(controller->IsMidiHelperParam(Index("Channel3_VST3_PitchBend")));
    EXPECT_TRUE(controller->IsMidiHelperParam(Index("VST3_PitchBend")));
    EXPECT_FALSE(controller->IsMidiHelperParam(gain));
    EXPECT_FALSE(controller->IsMidiHelperParam(kInvalidParamId));
}

TEST_F(ControllerParameters, AControlThatOutlivesAClearedRegistryLeavesQuietly)
{
    // The termination clears the registry before the editor's controls go.
    ControllerPtr controller = Initialised();
    const std::uint32_t gain = Index("Gain");
    testsupport::LogLinesCapture capture({"internal"});
    REQUIRE_LOG_LINES(capture);
    {
        CountingWidget widget(controller->ParamManager(), gain);
        controller->RegisterController(gain, &widget);
        controller->HostParams().GetListenerRegistry().Clear();
        EXPECT_TRUE(widget.mRegistrations.empty());
    }
    // One still registered leaves its registry.
    {
        CountingWidget widget(controller->ParamManager(), gain);
        controller->RegisterController(gain, &widget);
        EXPECT_EQ(controller->HostParams().GetListenerRegistry().GetListenerCount(gain), 1u);
    }
    EXPECT_EQ(controller->HostParams().GetListenerRegistry().GetListenerCount(gain), 0u);
    EXPECT_TRUE(capture.LinesWith("could not find listener").empty());
}

TEST_F(ControllerParameters, PreferencesSurviveFromOneControllerToTheNext)
{
    const std::uint32_t remembered = Index("Remembered");
    const std::uint32_t ifChanged = Index("Remembered If Changed");
    const std::uint32_t mpe = Index("MPE_Enabled");
    const std::uint32_t slide = Index("MPE_SlideCC");
    {
        ControllerPtr first = Initialised();
        SlotRecord& record = first->GetSlotRecord(0);
        first->GetParamInterface(remembered).UpdateValue(ParamValue(0.6f), 1, BaseParameter::kNotifyNever);
        first->GetParamInterface(mpe).UpdateValue(ParamValue(1.0f), 1, BaseParameter::kNotifyNever);
        first->GetParamInterface(slide).UpdateValue(ParamValue(0.5f), 1, BaseParameter::kNotifyNever);
        ASSERT_TRUE(first->SaveSlotPreferences(0, std::nullopt));
        // A parameter saved only when changed writes no entry at its default.
        float stored = 0.0f;
        for (const Preferences::FloatValue& entry : record.mPreferences.GetParamValues())
        {
            EXPECT_NE(entry.mName, "Remembered If Changed");
            if (entry.mName == "Remembered")
                stored = entry.mValue;
        }
        EXPECT_EQ(stored, 0.6f);
        // Slots 1 and 2 without an instrument save nothing.
        EXPECT_FALSE(first->SaveSlotPreferences(1, std::nullopt));
    }

    ControllerPtr second = Initialised();
    second->GetParamInterface(remembered).UpdateValue(ParamValue(0.0f), 1, BaseParameter::kNotifyNever);
    ASSERT_TRUE(second->GetSlotRecord(0).mPreferences.Load());
    second->ApplySlotPreferences(0);
    bool touched = false;
    EXPECT_EQ(second->GetParamFloatAndTouched(remembered, touched), 0.6f);
    EXPECT_TRUE(touched);
    EXPECT_EQ(second->GetParamFloat(ifChanged), 0.2f);
    EXPECT_TRUE(second->MidiControl().GetState().mMpeOn);
    EXPECT_EQ(second->MidiControl().GetState().mMpeSlideController, 60);
    // The MPE settings follow their parameters; other ids change nothing.
    second->GetParamInterface(mpe).UpdateValue(ParamValue(0.2f), 1, BaseParameter::kNotifyNever);
    EXPECT_TRUE(second->UpdateMpeState(mpe));
    EXPECT_FALSE(second->MidiControl().GetState().mMpeOn);
    EXPECT_FALSE(second->UpdateMpeState(mpe));
    EXPECT_FALSE(second->UpdateMpeState(remembered));
    // A stored value of the wrong kind or size is refused.
    const ParameterDescriptor& descriptor =
        InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(kProduct).GetDescriptor(remembered);
    const std::uint8_t bytes[2] = {1, 2};
    EXPECT_FALSE(second->ApplyStoredValue(second->GetSlotContext(0), descriptor, 4, remembered, ParamValue(bytes, 2)));
    EXPECT_TRUE(second->ApplyStoredValue(second->GetSlotContext(0), descriptor, 4, remembered, ParamValue(0.3f)));
    EXPECT_EQ(second->GetParamFloat(remembered), 0.3f);
}

namespace
{
/** Writes "<name>:<source>" into a shared log for every value it hears. */
class OrderRecorder : public IParamListener
{
public:
    OrderRecorder(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void ParamChanged(std::uint32_t, const ParamValue& value, std::int32_t source) override
    {
        mLog.push_back(mName + ":" + std::to_string(source) +
                       (value.IsFloat() ? "=" + std::to_string(value.GetFloat()) : ""));
    }
    std::vector<std::string>& mLog;
    std::string mName;
};
} // namespace

TEST_F(ControllerParameters, TheHostsMidiMappingQueriesOnItsThreadMeetTheMpeSettingsChanging)
{
    // The MPE settings follow their parameters on the message thread while the host asks
    // for the controllers' assignments on its own thread.
    const std::uint32_t mpe = Index("MPE_Enabled");
    const std::uint32_t slide = Index("MPE_SlideCC");
    ControllerPtr controller = Initialised();
    Steinberg::Vst::ParamID before = 0;
    ASSERT_EQ(controller->MidiControl().GetMidiControllerAssignment(0, 3, 7, before), Steinberg::kResultOk);
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    std::thread host([&] {
        while (!done.load())
            for (std::int16_t channel = 0; channel < 16; ++channel)
            {
                Steinberg::Vst::ParamID id = 0;
                if (controller->MidiControl().GetMidiControllerAssignment(0, channel, 7, id) != Steinberg::kResultOk)
                    refused.fetch_add(1);
            }
    });
    for (int i = 0; i < 200; ++i)
    {
        controller->GetParamInterface(mpe).UpdateValue(ParamValue(i % 2 == 0 ? 1.0f : 0.0f), 1,
                                                       BaseParameter::kNotifyNever);
        controller->GetParamInterface(slide).UpdateValue(ParamValue(static_cast<float>(i % 10) / 10.0f), 1,
                                                         BaseParameter::kNotifyNever);
        EXPECT_TRUE(controller->UpdateMpeState(mpe));
        controller->UpdateMpeState(slide);
    }
    done = true;
    host.join();
    // The lower zone of fifteen note channels holds every channel: no query was refused.
    EXPECT_EQ(refused.load(), 0);
    EXPECT_FALSE(controller->MidiControl().GetState().mMpeOn);
    Steinberg::Vst::ParamID after = 0;
    ASSERT_EQ(controller->MidiControl().GetMidiControllerAssignment(0, 3, 7, after), Steinberg::kResultOk);
    EXPECT_EQ(after, before);
}
TEST_F(ControllerParameters, BroadcastsTellTheListenersTheirValuesByMode)
{
    ControllerPtr controller = Initialised();
    ParamListenerRegistry& registry = controller->HostParams().GetListenerRegistry();
    std::vector<std::string> log;
    OrderRecorder host(log, "gain"), internal(log, "level"), skipped(log, "skipped"), prefOnly(log, "pref");
    registry.AddListener(Index("Gain"), &host);
    registry.AddListener(Index("Level"), &internal);
    registry.AddListener(Index("Skipped On Load"), &skipped);
    registry.AddListener(Index("Remembered"), &prefOnly);
    const auto heard = [&](const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line.substr(0, line.find('=')));
        return found;
    };

    // Internal parameters first, then the callback, then the host parameters; ignored-on-load never.
    controller->NotifyAllParamValues(0, 2, [&] { log.push_back("callback"); });
    const auto callback = std::find(log.begin(), log.end(), "callback");
    ASSERT_NE(callback, log.end());
    EXPECT_LT(std::find(log.begin(), log.end(), "level:2=0.500000"), callback);
    EXPECT_GT(std::find(log.begin(), log.end(), "gain:2=0.250000"), callback);
    EXPECT_TRUE(heard("skipped").empty());
    EXPECT_EQ(heard("pref"), (std::vector<std::string>{"pref:2"}));

    // A restore's broadcast (mode 4) keeps to what presets save.
    log.clear();
    controller->NotifyAllParamValues(0, 4, nullptr);
    EXPECT_EQ(heard("gain"), (std::vector<std::string>{"gain:4"}));
    EXPECT_EQ(heard("level"), (std::vector<std::string>{"level:4"}));
    EXPECT_TRUE(heard("pref").empty());

    // A requested broadcast of slot 0 runs for every pending slot that has an instrument.
    log.clear();
    controller->RequestParamBroadcast(0, 3, nullptr);
    EXPECT_EQ(heard("gain"), (std::vector<std::string>{"gain:3"}));
    EXPECT_FALSE(controller->GetSlotRecord(0).mValuesBroadcastPending);
    EXPECT_TRUE(controller->GetSlotRecord(1).mValuesBroadcastPending); // no instrument there

    // Slot 1 raises its "PresetLoading" around the broadcast.
    ASSERT_TRUE(controller->CreateParameters(controller->GetSlotContext(1),
                                             controller->GetReservedTablesForUpdate(false), kProduct));
    const std::optional<std::uint32_t> loading = controller->GetGeneralParamId(4, 1);
    ASSERT_TRUE(loading.has_value());
    OrderRecorder flag(log, "loading");
    registry.AddListener(*loading, &flag);
    log.clear();
    controller->NotifyAllParamValues(1, 2, nullptr);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "loading:8=1.000000");
    EXPECT_EQ(log.back(), "loading:8=0.000000");
}

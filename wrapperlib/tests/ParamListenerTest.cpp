// Parameter listeners: registration, notification order, listeners leaving
// while being notified or destroyed, the GUI-side listener of one parameter and
// the value texts of the hardware-controller listeners.

#include "ParamTestSupport.h"

#include "Params/GuiParamController.h"
#include "Params/IMidiControllerParamListener.h"
#include "Params/IParamManager.h"
#include "Params/NumberText.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
/** Records its calls in a shared journal, as "<name>:<id>:<source>". */
class JournalListener : public IParamListener
{
public:
    JournalListener(std::string name, std::vector<std::string>& journal) : mName(std::move(name)), mJournal(journal) {}
    void ParamChanged(std::uint32_t id, const ParamValue&, std::int32_t source) override
    {
        mJournal.push_back(mName + ":" + std::to_string(id) + ":" + std::to_string(source));
        if (mOnChange)
            mOnChange();
    }
    std::string mName;
    std::vector<std::string>& mJournal;
    std::function<void()> mOnChange;
};

/** The controller face the GUI listener unregisters through. */
class Manager : public IParamManager
{
public:
    explicit Manager(ParamListenerRegistry& registry) : mRegistry(registry) {}
    void RemoveParamListener(std::uint32_t id, IParamListener* listener) override
    {
        mRemoved.push_back(id);
        mRegistry.RemoveListener(id, listener);
    }
    ParamListenerRegistry& mRegistry;
    std::vector<std::uint32_t> mRemoved;
};

class Widget : public GuiParamController
{
public:
    using GuiParamController::GuiParamController;
    void OnParamChanged(const ParamValue& value) override { mChanged.push_back(value.GetFloat()); }
    void OnParamChangedFromSource6(const ParamValue& value) override { mFromSource6.push_back(value.GetFloat()); }
    std::vector<float> mChanged;
    std::vector<float> mFromSource6;
};

/** A hardware-controller listener over one descriptor. */
class Screen : public IMidiControllerParamListener
{
public:
    explicit Screen(const ParameterDescriptor& descriptor) : mDescriptor(descriptor) {}
    void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override {}

protected:
    const ParameterDescriptor& GetParamDescriptor(std::uint32_t) const override { return mDescriptor; }

private:
    const ParameterDescriptor& mDescriptor;
};
} // namespace

TEST(ParamListenerRegistry, NotifiesInRegistrationOrder)
{
    std::vector<std::string> journal;
    ParamListenerRegistry registry;
    JournalListener a("a", journal);
    JournalListener b("b", journal);
    const std::uint32_t internal = MakeInternalParamId(1, 4);
    registry.AddListener(7, &a);
    registry.AddListener(7, &b);
    registry.AddListener(7, &a); // once only
    registry.AddListener(internal, &b);
    EXPECT_EQ(2u, registry.GetListenerCount(7));
    EXPECT_EQ(&registry, a.mRegistrations.at(7));

    registry.Notify(7, ParamValue(0.5f), 2);
    registry.Notify(internal, ParamValue(0.1f), 3);
    registry.Notify(8, ParamValue(0.1f), 3); // no listener
    EXPECT_EQ((std::vector<std::string>{"a:7:2", "b:7:2", "b:" + std::to_string(internal) + ":3"}), journal);

    registry.RemoveListener(7, &a);
    EXPECT_EQ(0u, a.mRegistrations.count(7));
    EXPECT_FALSE(registry.IsRegistered(7, &a));
    EXPECT_TRUE(registry.IsRegistered(7, &b));
}

TEST(ParamListenerRegistry, RemovingAnUnknownListenerWarns)
{
    testsupport::LogLinesCapture capture({"internal"});
    std::vector<std::string> journal;
    ParamListenerRegistry registry;
    JournalListener a("a", journal);
    registry.RemoveListener(2000001, &a);
    if (capture.Active())
    {
        const auto lines = capture.LinesWith("Param 2000001:could not find listener to remove ");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("warning"));
        EXPECT_NE(std::string::npos, lines[0].find("[RemoveListener]"));
    }
}

TEST(ParamListenerRegistry, DestroyedListenerLeavesEveryRegistry)
{
    std::vector<std::string> journal;
    ParamListenerRegistry first;
    ParamListenerRegistry second;
    auto listener = std::make_unique<JournalListener>("l", journal);
    JournalListener other("o", journal);
    first.AddListener(3, listener.get());
    first.AddListener(MakeVstParamId(1, 3), listener.get());
    second.AddListener(MakeInternalParamId(2, 9), listener.get());
    first.AddListener(3, &other);
    ASSERT_EQ(3u, listener->mRegistrations.size());

    listener.reset();
    EXPECT_EQ(1u, first.GetListenerCount(3));
    EXPECT_EQ(0u, first.GetListenerCount(MakeVstParamId(1, 3)));
    EXPECT_EQ(0u, second.GetListenerCount(MakeInternalParamId(2, 9)));
    first.Notify(3, ParamValue(1.0f), 2);
    EXPECT_EQ((std::vector<std::string>{"o:3:2"}), journal);
}

TEST(ParamListenerRegistry, ListenersLeavingDuringANotification)
{
    std::vector<std::string> journal;
    ParamListenerRegistry registry;
    auto first = std::make_unique<JournalListener>("first", journal);
    auto second = std::make_unique<JournalListener>("second", journal);
    auto third = std::make_unique<JournalListener>("third", journal);
    for (auto* listener : {first.get(), second.get(), third.get()})
        registry.AddListener(1, listener);

    // The first listener unregisters itself and destroys the second: the second
    // is not called, the third still is.
    first->mOnChange = [&] {
        registry.RemoveListener(1, first.get());
        second.reset();
    };
    registry.Notify(1, ParamValue(0.5f), 2);
    EXPECT_EQ((std::vector<std::string>{"first:1:2", "third:1:2"}), journal);
    EXPECT_EQ(1u, registry.GetListenerCount(1));
    EXPECT_FALSE(registry.IsBusy());

    // A listener that registers another during the call: the newcomer hears the next change.
    journal.clear();
    JournalListener late("late", journal);
    third->mOnChange = [&] { registry.AddListener(1, &late); };
    registry.Notify(1, ParamValue(0.5f), 2);
    third->mOnChange = nullptr;
    registry.Notify(1, ParamValue(0.5f), 2);
    EXPECT_EQ((std::vector<std::string>{"third:1:2", "third:1:2", "late:1:2"}), journal);
}

// Ids of every kind where the registry files them apart: the first slots and a far one, VST and
// internal ids, the first and the last index of a slot, and ids that share an index in other
// slots or kinds. Registrations come and go (one by one, by slot, all at once) and every id is
// notified after each step: exactly the listeners a plain record of the registrations names hear
// it, in registration order.
TEST(ParamListenerRegistry, EveryIdReachesExactlyItsListenersAsRegistrationsComeAndGo)
{
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t slot : {0u, 1u, 2u, 3u, 4u, 41u})
        for (const std::uint32_t index : {0u, 1u, 7u, 13083u, kSlotIdStride - 1})
        {
            ids.push_back(slot * kSlotIdStride + index);
            ids.push_back(kInternalParamFlag | (slot * kSlotIdStride + index));
        }
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<JournalListener>> listeners;
    for (const char* name : {"a", "b", "c"})
        listeners.push_back(std::make_unique<JournalListener>(name, journal));
    ParamListenerRegistry registry;
    std::map<std::uint32_t, std::vector<JournalListener*>> expected;

    const auto check = [&](const std::string& step) {
        for (const std::uint32_t id : ids)
        {
            journal.clear();
            registry.Notify(id, ParamValue(0.25f), 3);
            std::vector<std::string> heard;
            for (const JournalListener* listener : expected[id])
                heard.push_back(listener->mName + ":" + std::to_string(id) + ":3");
            EXPECT_EQ(heard, journal) << step << ", id " << id;
            EXPECT_EQ(heard.size(), registry.GetListenerCount(id)) << step << ", id " << id;
        }
    };
    const auto add = [&](std::uint32_t id, JournalListener* listener) {
        registry.AddListener(id, listener);
        std::vector<JournalListener*>& names = expected[id];
        if (std::find(names.begin(), names.end(), listener) == names.end())
            names.push_back(listener);
    };
    const auto remove = [&](std::uint32_t id, JournalListener* listener) {
        registry.RemoveListener(id, listener);
        std::vector<JournalListener*>& names = expected[id];
        names.erase(std::remove(names.begin(), names.end(), listener), names.end());
    };

    check("empty");
    for (std::size_t i = 0; i < ids.size(); i += 3)
        add(ids[i], listeners[0].get());
    for (std::size_t i = 1; i < ids.size(); i += 2)
        add(ids[i], listeners[1].get());
    add(ids[0], listeners[2].get());
    add(ids[0], listeners[0].get()); // once only
    check("registered");
    for (std::size_t i = 0; i < ids.size(); i += 6)
        remove(ids[i], listeners[0].get());
    check("some removed");
    for (std::size_t i = 0; i < ids.size(); i += 6)
        add(ids[i], listeners[1].get());
    check("registered again");
    for (const std::uint32_t slot : {1u, 41u})
    {
        registry.ClearSlot(slot);
        for (const std::uint32_t id : ids)
            if (SlotOfParamId(id) == slot)
                expected[id].clear();
    }
    check("two slots cleared");
    add(ids[12], listeners[2].get()); // a slot that was cleared fills again
    add(ids.back(), listeners[2].get());
    check("cleared slots filled again");
    registry.Clear();
    expected.clear();
    check("all cleared");
    add(ids[5], listeners[0].get());
    check("after the clear");
}

TEST(ParamListenerRegistry, RegistryGoneBeforeItsListeners)
{
    std::vector<std::string> journal;
    JournalListener listener("l", journal);
    {
        ParamListenerRegistry registry;
        registry.AddListener(5, &listener);
        ParamListenerRegistry kept;
        kept.AddListener(6, &listener);
        kept.RemoveListener(6, &listener);
    }
    EXPECT_TRUE(listener.mRegistrations.empty()); // nothing left pointing at the destroyed registry
}

TEST(GuiParamController, FiltersBySourceAndParameter)
{
    ParamListenerRegistry registry;
    Manager manager(registry);
    const struct
    {
        std::uint32_t id;
        std::int32_t source;
        int changed;
        int fromSource6;
    } cases[] = {
        {42, 2, 0, 0},                                              // its own change does not come back
        {42, 3, 1, 0}, {42, 0, 1, 0}, {42, 6, 0, 1}, {43, 3, 0, 0}, // another parameter
        {43, 6, 0, 0},
    };
    for (const auto& c : cases)
    {
        Widget widget(&manager, 42, 2);
        widget.ParamChanged(c.id, ParamValue(0.25f), c.source);
        EXPECT_EQ(c.changed, static_cast<int>(widget.mChanged.size())) << c.id << "/" << c.source;
        EXPECT_EQ(c.fromSource6, static_cast<int>(widget.mFromSource6.size())) << c.id << "/" << c.source;
    }
}

TEST(GuiParamController, LeavesItsParameterWhenDestroyed)
{
    ParamListenerRegistry registry;
    Manager manager(registry);
    auto widget = std::make_unique<Widget>(&manager, 42, 2);
    registry.AddListener(42, widget.get());
    registry.AddListener(77, widget.get()); // an extra registration
    registry.Notify(42, ParamValue(0.5f), 3);
    EXPECT_EQ(1u, widget->mChanged.size());

    widget.reset();
    EXPECT_EQ((std::vector<std::uint32_t>{42}), manager.mRemoved);
    EXPECT_EQ(0u, registry.GetListenerCount(42));
    EXPECT_EQ(0u, registry.GetListenerCount(77));
}

TEST(IMidiControllerParamListener, ValueTexts)
{
    ParamItemList items;
    items.mTexts = {"Low", "Mid", "High", "Max"};
    items.mProcessorValues = {0, 1, 2, 3};
    ParameterDescriptor list;
    list.mIsList = true;
    list.mItemList = &items;
    list.mMapping.SetInverted(true); // items are not flipped
    const Screen listScreen(list);
    EXPECT_EQ("Max", listScreen.GetValueText(1, ParamValue(1.0f), false));
    EXPECT_EQ("Low", listScreen.GetValueText(1, ParamValue(0.1f), false));
    EXPECT_EQ("Mid", listScreen.GetValueText(1, ParamValue(0.26f), false));

    ParameterDescriptor level;
    level.mUnit = "dB";
    level.mMapping.SetRange(0.0f, 100.0f);
    level.mMapping.SetInverted(true);
    const Screen levelScreen(level);
    EXPECT_EQ("75.0", levelScreen.GetValueText(2, ParamValue(0.25f), false));
    EXPECT_EQ("75.0 dB", levelScreen.GetValueText(2, ParamValue(0.25f), true));
    EXPECT_EQ("100.0", levelScreen.GetValueText(2, ParamValue(-1.0f), false)); // levels: one decimal, as the host

    level.mMapping.SetUserValues(1, 1); // a fixed precision
    EXPECT_EQ("25.0", Screen(level).GetValueText(2, ParamValue(0.75f), false));

    list.mUnit = "st";
    EXPECT_EQ("Max st", Screen(list).GetValueText(1, ParamValue(0.9f), true));
}

TEST(IMidiControllerParamListener, ValueTextsAreTheHostsInMusiciansUnits)
{
    // A hardware screen reads what the host's lane and the editor read: the kinds whose
    // text carries its unit never get it twice.
    const struct
    {
        const char* mUnit;
        const char* mName;
        float mMinimum;
        float mMaximum;
        float mPosition;
        const char* mText;
        const char* mWithUnit;
    } cases[] = {
        {"Hz", "Cutoff", 20.0f, 20000.0f, 1.0f, "20.0 kHz", "20.0 kHz"},
        {"Hz", "Cutoff", 20.0f, 20000.0f, 0.02f, "420 Hz", "420 Hz"},
        {"s", "Attack", 0.0f, 1.0f, 0.25f, "250 ms", "250 ms"},
        {"s-ms", "Release", 0.0f, 10.0f, 0.12f, "1.20 s", "1.20 s"},
        {"st", "Tune", -24.0f, 24.0f, 0.5f, "0 st", "0 st"},
        {"%", "Part 1 Pan", -100.0f, 100.0f, 0.5f, "C", "C"},
        {"%", "Part 2 Pan", -100.0f, 100.0f, 0.25f, "L 50", "L 50"},
        {"%", "Macro 1", 0.0f, 100.0f, 0.35f, "35", "35 %"},
        {"dB", "Volume", -70.0f, 12.0f, 0.0f, "-70.0", "-70.0 dB"},
        {"deg", "Phase", 0.0f, 360.0f, 0.5f, "180\u00B0", "180\u00B0"},
    };
    for (const auto& entry : cases)
    {
        ParameterDescriptor descriptor;
        descriptor.mUnit = entry.mUnit;
        descriptor.mDisplayName = entry.mName;
        descriptor.mMapping.SetRange(entry.mMinimum, entry.mMaximum);
        const Screen screen(descriptor);
        EXPECT_EQ(screen.GetValueText(3, ParamValue(entry.mPosition), false), entry.mText) << entry.mName;
        EXPECT_EQ(screen.GetValueText(3, ParamValue(entry.mPosition), true), entry.mWithUnit) << entry.mName;
    }
}

TEST(FormatValue, DecimalsByMagnitude)
{
    const struct
    {
        float value;
        int precision;
        const char* text;
    } cases[] = {
        {0.0f, -1, "0.00"},      {0.0004f, -1, "0.00"}, {0.5f, -1, "0.500"}, {-0.5f, -1, "-0.500"},
        {5.25f, -1, "5.25"},     {42.25f, -1, "42.3"},  {142.5f, -1, "143"}, {-142.7f, -1, "-143"},
        {3.14159f, 4, "3.1416"}, {2.5f, 0, "3"},        {12.0f, 2, "12.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Quilvane::FormatValue(c.value, c.precision)) << c.value << "/" << c.precision;
}

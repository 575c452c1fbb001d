// Host parameter objects: what the host sees of a parameter (titles, units,
// steps, flags), normalised, plain and text forms both ways, and how values
// pass between the host side and the wrapper side.

#include "ParamTestSupport.h"

#include "Params/IParamListener.h"
#include "Params/InternalParam.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/VstParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using Quilvane::MappingTools::PotardMapping;

namespace
{
/** A VstParam that counts the host change notifications. */
class CountingParam : public VstParam
{
public:
    using VstParam::VstParam;
    void changed(std::int32_t) override { ++mNotifications; }
    int mNotifications = 0;
};

PotardMapping Linear(float minimum, float maximum, bool flipped = false)
{
    PotardMapping mapping;
    mapping.SetRange(minimum, maximum);
    mapping.SetInverted(flipped);
    return mapping;
}

std::unique_ptr<CountingParam> ListParam(const std::vector<std::string>* items, float defaultValue = 0.0f)
{
    return std::make_unique<CountingParam>(5, true, "Mode", "", 1, defaultValue, items, 0, PotardMapping(), nullptr);
}

std::unique_ptr<CountingParam> ContinuousParam(const PotardMapping& mapping, const std::string& unit = "",
                                               ParamListenerRegistry* registry = nullptr)
{
    return std::make_unique<CountingParam>(1000007, false, "Cutoff", unit, 1, 0.5f, nullptr, 0, mapping, registry);
}

std::string Text(const VstParam& param, double normalized)
{
    String128 text;
    param.toString(normalized, text);
    return String128ToUtf8(text);
}

class RecordingListener : public IParamListener
{
public:
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t source) override
    {
        mCalls.push_back({id, value.GetFloat(), source});
    }
    struct Call
    {
        std::uint32_t id;
        float value;
        std::int32_t source;
    };
    std::vector<Call> mCalls;
};
} // namespace

TEST(VstParam, WhatTheHostSees)
{
    const std::vector<std::string> items = {"Saw", "Square", "Sine", "Noise", "Off"};
    const auto param = ListParam(&items, 0.25f);
    const HostParameterInfo& info = param->getInfo();
    EXPECT_EQ(5u, info.id);
    EXPECT_EQ("Mode", String128ToUtf8(info.title));
    EXPECT_EQ("Mode", String128ToUtf8(info.shortTitle));
    EXPECT_EQ(4, info.stepCount);
    EXPECT_EQ(0.25, info.defaultNormalizedValue);
    EXPECT_EQ(1, info.flags);
    EXPECT_EQ(4, param->getPrecision());
    EXPECT_EQ(0.25, param->getNormalized());
    EXPECT_TRUE(param->GetValue().EqualsFloat(0.25f));
    EXPECT_EQ(0, param->mNotifications);

    const struct
    {
        std::size_t itemCount;
        std::int32_t steps;
    } steps[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}, {128, 127}};
    for (const auto& c : steps)
    {
        const std::vector<std::string> list(c.itemCount, "x");
        EXPECT_EQ(c.steps, ListParam(&list)->getInfo().stepCount) << c.itemCount;
    }

    const struct
    {
        const char* unit;
        const char* shown;
        const char* text; // at the default position 0.5 of the 0..1 mapping
    } units[] = {{"s-ms", "", "500 ms"},    {"s-ms-x", "", "500 ms"}, {"ms-s", "", "0.5 ms"}, {"ms-sec", "", "0.5 ms"},
                 {"msec", "msec", "0.500"}, {"", "", "0.500"},        {"dB", "dB", "0.5"},    {"s", "", "500 ms"},
                 {"s-m", "s-m", "0.500"},   {"ms-", "ms-", "0.500"},  {"Hz", "", "0.500 Hz"}, {"st", "", "+0.50 st"}};
    for (const auto& c : units)
    {
        const auto p = ContinuousParam(PotardMapping(), c.unit);
        EXPECT_EQ(c.shown, String128ToUtf8(p->getInfo().units)) << c.unit;
        EXPECT_EQ(c.unit, p->GetUnit()) << c.unit; // the wrapper keeps the unit as given
        // A unit the host's field leaves out is in the value's text.
        EXPECT_EQ(c.text, Text(*p, 0.5)) << c.unit;
    }
}

TEST(VstParam, TheHostsRecordKeepsTheDefaultItWasMadeWithAndReadsTheRestFromTheParameter)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float made;
        double shown;
    } defaults[] = {{0.1f, static_cast<double>(0.1f)},
                    {1e-30f, static_cast<double>(1e-30f)},
                    {1.0f, 1.0},
                    {-0.5f, 0.0},
                    {1.5f, 1.0},
                    {nan, 0.0},
                    {0.999999f, static_cast<double>(0.999999f)}};
    for (const auto& c : defaults)
    {
        // An id of slot 2 (slot x 1000000 + index).
        const auto p =
            std::make_unique<VstParam>(2000017, false, "Level", "dB", 1, c.made, nullptr, 0, PotardMapping(), nullptr);
        const HostParameterInfo info = p->getInfo();
        EXPECT_EQ(c.shown, info.defaultNormalizedValue) << c.made;
        EXPECT_EQ(c.shown, p->getNormalized()) << c.made;
        EXPECT_EQ(2000017u, info.id);
        EXPECT_EQ(2000017u, p->getId());
        EXPECT_EQ(p->GetId(), p->getId());

        // A later default of the wrapper's and a unit number leave the record's default as made.
        p->SetDefault(0.75f);
        p->setUnitID(9);
        EXPECT_EQ(c.shown, p->getInfo().defaultNormalizedValue) << c.made;
        EXPECT_EQ(9, p->getInfo().unitId);
        EXPECT_EQ(0.75f, p->GetDefault());
    }

    // The steps follow the item list and the title the current name.
    const std::vector<std::string> items = {"Off", "On", "Auto"};
    const auto list = ListParam(&items);
    list->SetName("Switch");
    const HostParameterInfo info = list->getInfo();
    EXPECT_EQ(2, info.stepCount);
    EXPECT_EQ("Switch", String128ToUtf8(info.title));
    EXPECT_EQ(5u, info.id);
    double last = -1.0;
    EXPECT_TRUE(list->fromString(u"2", last));
    EXPECT_EQ(1.0, last);
    double normalized = -1.0;
    EXPECT_FALSE(list->fromString(u"3", normalized));
    EXPECT_EQ(-1.0, normalized);
}

TEST(VstParam, TheHostsOwnRecordIsFilledWholeOverWhatItHeld)
{
    const struct
    {
        std::string name;
        const char* unit;
        std::u16string title;
        std::u16string units;
    } cases[] = {
        {"Cutoff", "s-ms", u"Cutoff", u""}, // the time's text carries its unit
        {"", "", u"", u""},
        {std::string(200, 'a'), "dB", std::u16string(127, u'a'), u"dB"},
        {"Dur\xC3\xA9\x65 \xF0\x9F\x8E\xB9", "msec", u"Dur\u00E9e \U0001F3B9", u"msec"},
        {"Bad \xFF byte", "", u"Bad \uFFFD byte", u""},
        // A pair cut at the field's end leaves both of its places zero, as does a cut after the ASCII lead.
        {std::string(126, 'a') + "\xF0\x9F\x8E\xB9", "", std::u16string(126, u'a'), u""},
        {std::string(130, 'a') + "\xC3\xA9", "", std::u16string(127, u'a'), u""},
    };
    const auto expectWhole = [](const TChar* text, const std::u16string& expected, const std::string& name) {
        for (std::size_t unit = 0; unit < 128; ++unit)
            EXPECT_EQ(text[unit], unit < expected.size() ? expected[unit] : u'\0') << name << " unit " << unit;
    };
    for (const auto& c : cases)
    {
        const auto p =
            std::make_unique<VstParam>(2000017, false, c.name, c.unit, 1, 0.1f, nullptr, 0, PotardMapping(), nullptr);
        p->setUnitID(9);
        HostParameterInfo record;
        std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
        p->fillInfo(record);
        expectWhole(record.title, c.title, c.name);
        expectWhole(record.shortTitle, c.title, c.name);
        expectWhole(record.units, c.units, c.name);
        EXPECT_EQ(record.id, 2000017u) << c.name;
        EXPECT_EQ(record.stepCount, 0) << c.name;
        EXPECT_EQ(record.defaultNormalizedValue, static_cast<double>(0.1f)) << c.name;
        EXPECT_EQ(record.unitId, 9) << c.name;
        EXPECT_EQ(record.flags, p->getInfo().flags) << c.name;
    }
}

TEST(VstParam, LongAndNonAsciiTitles)
{
    const std::string longName(200, 'a');
    const auto p = std::make_unique<VstParam>(0, false, longName, "", 1, 0.0f, nullptr, 0, PotardMapping(), nullptr);
    EXPECT_EQ(std::string(127, 'a'), String128ToUtf8(p->getInfo().title));

    const std::string accented = "Dur\xC3\xA9\x65 \xF0\x9F\x8E\xB9"; // "Durée" and a keyboard emoji
    const auto q = std::make_unique<VstParam>(0, false, accented, "", 1, 0.0f, nullptr, 0, PotardMapping(), nullptr);
    EXPECT_EQ(accented, String128ToUtf8(q->getInfo().title));
    EXPECT_EQ(u'\xE9', q->getInfo().title[3]);
}

TEST(VstParam, HostTextsWriteTheirCharactersAndTerminatorOnly)
{
    // Texts of 'a' with, at one place, nothing, an accented letter (two bytes,
    // one character) or an invalid byte (one replacement character), of every
    // length around the field's 127 characters. Each character is one unit, so
    // the expected field is the units cut at 127, the terminator, and the
    // places after it as they were.
    constexpr char16_t kUntouched = 0x7777;
    const struct
    {
        const char* bytes;
        char16_t unit;
    } marks[] = {{"", 0}, {"\xC3\xA9", u'\xE9'}, {"\xFF", u'\xFFFD'}};
    std::size_t checked = 0;
    for (const auto& mark : marks)
        for (std::size_t length = 0; length <= 140; ++length)
            for (std::size_t at = 0; at <= length; at += (mark.unit == 0 ? length + 1 : 1))
            {
                std::string text(length, 'a');
                std::u16string units(length, u'a');
                if (mark.unit != 0)
                {
                    text.insert(at, mark.bytes);
                    units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), mark.unit);
                }
                String128 field;
                std::fill(std::begin(field), std::end(field), kUntouched);
                CopyToString128(text, field);
                const std::size_t count = std::min<std::size_t>(units.size(), 127);
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(units[i], field[i]) << length << " " << at << " " << i;
                ASSERT_EQ(0, field[count]) << length << " " << at;
                for (std::size_t i = count + 1; i < 128; ++i)
                    ASSERT_EQ(kUntouched, field[i]) << length << " " << at << " " << i;
                ++checked;
            }
    EXPECT_EQ(141u + 2u * (141u * 142u / 2u), checked);
}

TEST(VstParam, ListPlainValues)
{
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const auto param = ListParam(&five);
    const struct
    {
        double normalized;
        double plain;
    } cases[] = {{0.0, 0}, {0.19, 0}, {0.2, 1},  {0.99, 4},
                 {1.0, 4}, {1.5, 4},  {-0.3, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.plain, param->toPlain(c.normalized)) << c.normalized;

    EXPECT_EQ(0.0, param->toNormalized(0));
    EXPECT_FLOAT_EQ(0.25f, static_cast<float>(param->toNormalized(1)));
    EXPECT_EQ(1.0, param->toNormalized(4));
    EXPECT_EQ(1.0, param->toNormalized(9));  // stays within 0 to 1
    EXPECT_EQ(0.0, param->toNormalized(-2)); // stays within 0 to 1

    const std::vector<std::string> one = {"only"};
    const auto single = ListParam(&one);
    for (const double v : {0.0, 0.5, 1.0})
        EXPECT_EQ(0.0, single->toPlain(v));
    EXPECT_EQ(0.0, single->toNormalized(0));
    EXPECT_EQ(0.0, single->toNormalized(3));
    EXPECT_EQ("only", Text(*single, 0.7));

    const auto empty = ListParam(nullptr);
    EXPECT_EQ(0.0, empty->toPlain(0.7));
    EXPECT_EQ(0.0, empty->toNormalized(2));
    EXPECT_EQ("", Text(*empty, 0.7));
}

TEST(VstParam, ContinuousPlainValues)
{
    const auto cutoff = ContinuousParam(Linear(20.0f, 20000.0f));
    EXPECT_FLOAT_EQ(10010.0f, static_cast<float>(cutoff->toPlain(0.5)));
    EXPECT_EQ(20.0, cutoff->toPlain(-1.0));
    EXPECT_EQ(20000.0, cutoff->toPlain(2.0));
    EXPECT_EQ(1.0, cutoff->toNormalized(30000));
    EXPECT_EQ(0.0, cutoff->toNormalized(10));
    EXPECT_FLOAT_EQ(0.5f, static_cast<float>(cutoff->toNormalized(10010)));
    EXPECT_EQ(0.0, cutoff->toNormalized(std::numeric_limits<double>::quiet_NaN()));

    const auto flipped = ContinuousParam(Linear(0.0f, 1.0f, true));
    EXPECT_EQ(1.0, flipped->toPlain(0.0));
    EXPECT_EQ(0.0, flipped->toPlain(1.0));
    EXPECT_FLOAT_EQ(0.75f, static_cast<float>(flipped->toNormalized(0.25)));

    const auto flat = ContinuousParam(Linear(3.0f, 3.0f));
    EXPECT_EQ(0.0, flat->toNormalized(3.0));
}

TEST(VstParam, ValueTexts)
{
    // Normalised values of a linear -500..500 parameter that give the plain values wanted.
    const auto param = ContinuousParam(Linear(-500.0f, 500.0f));
    const auto normalizedFor = [](double plain) { return (plain + 500.0) / 1000.0; };
    const struct
    {
        double plain;
        const char* text;
    } cases[] = {{150.4, "150"},    {-150.6, "-151"}, {12.34, "12.3"}, {1.234, "1.23"},
                 {0.1234, "0.123"}, {-0.5, "-0.500"}, {0.0, "0.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Text(*param, normalizedFor(c.plain))) << c.plain;

    const std::vector<std::string> items = {"Off", "On"};
    const auto list = ListParam(&items);
    EXPECT_EQ("Off", Text(*list, 0.2));
    EXPECT_EQ("On", Text(*list, 0.8));
    list->toString(0.5, nullptr); // nothing to write into
}

TEST(VstParam, TextToValue)
{
    const std::vector<std::string> items = {"Off", "On", "\xC3\x89t\xC3\xA9"}; // "Été"
    const auto list = ListParam(&items);
    const struct
    {
        std::u16string text;
        bool accepted;
        double normalized;
    } listCases[] = {
        {u"On", true, 0.5}, {u"1", true, 0.5}, {u"2", true, 1.0},  {u" +1", true, 0.5}, {u"\u00C9t\u00E9", true, 1.0},
        {u"5", false, 0},   {u"3", false, 0},  {u"abc", false, 0}, {u"", false, 0},     {u"-1", false, 0},
        {u"on", false, 0},
    };
    for (const auto& c : listCases)
    {
        double normalized = -7.0;
        EXPECT_EQ(c.accepted, list->fromString(c.text.c_str(), normalized))
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.accepted ? c.normalized : -7.0, normalized) << std::string(c.text.begin(), c.text.end());
    }

    const auto unit = ContinuousParam(Linear(0.0f, 1.0f));
    const auto range = ContinuousParam(Linear(20.0f, 20000.0f));
    const struct
    {
        const VstParam* param;
        std::u16string text;
        bool accepted;
        double normalized;
    } numberCases[] = {
        {unit.get(), u"0,5", true, 0.5}, {unit.get(), u"0.25", true, 0.25}, {unit.get(), u"x0.75 dB", true, 0.75},
        {unit.get(), u"7", true, 1.0},   {unit.get(), u"-7", true, 0.0},    {range.get(), u"20000 Hz", true, 1.0},
        {unit.get(), u"abc", false, 0},  {unit.get(), u"", false, 0},       {unit.get(), u"nan", false, 0},
        {unit.get(), u"inf", false, 0},
    };
    for (const auto& c : numberCases)
    {
        double normalized = -7.0;
        EXPECT_EQ(c.accepted, c.param->fromString(c.text.c_str(), normalized))
            << std::string(c.text.begin(), c.text.end());
        if (c.accepted)
        {
            EXPECT_FLOAT_EQ(static_cast<float>(c.normalized), static_cast<float>(normalized))
                << std::string(c.text.begin(), c.text.end());
        }
    }
    double untouched = 0.0;
    EXPECT_FALSE(unit->fromString(nullptr, untouched));

    // Every value's text reads back as the same value.
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const auto fiveItems = ListParam(&five);
    for (int i = 0; i < 5; ++i)
    {
        const double normalized = fiveItems->toNormalized(i);
        String128 text;
        fiveItems->toString(normalized, text);
        double back = -1.0;
        ASSERT_TRUE(fiveItems->fromString(text, back));
        EXPECT_EQ(normalized, back);
    }
}

TEST(VstParam, HostSideNormalisedValue)
{
    const auto param = ContinuousParam(Linear(0.0f, 1.0f));
    EXPECT_TRUE(param->setNormalized(1.7));
    EXPECT_EQ(1.0, param->getNormalized());
    EXPECT_EQ(1, param->mNotifications);
    EXPECT_FALSE(param->setNormalized(1.0));
    EXPECT_EQ(1, param->mNotifications);
    EXPECT_TRUE(param->setNormalized(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(0.0, param->getNormalized());
    EXPECT_FALSE(param->setNormalized(-3.0));

    param->SetNormalizedAndMirror(0.3);
    EXPECT_EQ(0.3, param->getNormalized());
    EXPECT_TRUE(param->GetValue().EqualsFloat(0.3f));
    param->SetNormalizedAndMirror(4.0);
    EXPECT_TRUE(param->GetValue().EqualsFloat(1.0f));
}

TEST(VstParam, WrapperValuesReachTheHost)
{
    ParamListenerRegistry registry;
    RecordingListener listener;
    const auto param = ContinuousParam(Linear(0.0f, 1.0f), "", &registry);
    param->AddListener(&listener);
    const int before = param->mNotifications;

    // Sources 0 and 1: stored silently (and kept within 0 to 1).
    param->UpdateValue(ParamValue(0.2f), 1, BaseParameter::kNotifyNever);
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(param->getNormalized()));
    param->UpdateValue(ParamValue(1.4f), 0, BaseParameter::kNotifyNever);
    EXPECT_EQ(1.0, param->getNormalized());
    EXPECT_EQ(before, param->mNotifications);
    EXPECT_TRUE(listener.mCalls.empty());

    // Source 3 (the engine): through setNormalized, with the host notified.
    param->UpdateValue(ParamValue(0.6f), 3, BaseParameter::kNotifyIfChanged);
    EXPECT_FLOAT_EQ(0.6f, static_cast<float>(param->getNormalized()));
    EXPECT_EQ(before + 1, param->mNotifications);
    ASSERT_EQ(1u, listener.mCalls.size());
    EXPECT_EQ(1000007u, listener.mCalls[0].id);
    EXPECT_EQ(0.6f, listener.mCalls[0].value);
    EXPECT_EQ(3, listener.mCalls[0].source);

    // Mode 2 notifies only a change; mode 1 always.
    param->UpdateValue(ParamValue(0.6f), 3, BaseParameter::kNotifyIfChanged);
    EXPECT_EQ(1u, listener.mCalls.size());
    param->UpdateValue(ParamValue(0.6f), 2, BaseParameter::kNotifyAlways);
    EXPECT_EQ(2u, listener.mCalls.size());
    // A data value always counts as a change (and reads as 0.0 on the host side).
    ParamValue data;
    data.SetData("xyz", 3);
    param->UpdateValue(std::move(data), 3, BaseParameter::kNotifyIfChanged);
    EXPECT_EQ(3u, listener.mCalls.size());
    EXPECT_TRUE(data.EqualsFloat(0.0f)); // NOLINT(bugprone-use-after-move): the given value is left as 0.0
    EXPECT_EQ(0.0, param->getNormalized());
}

TEST(VstParam, Renaming)
{
    const auto param = ContinuousParam(PotardMapping());
    param->SetName("Brightness");
    EXPECT_EQ("Brightness", param->GetName());
    EXPECT_EQ("Brightness", String128ToUtf8(param->getInfo().title));
    EXPECT_EQ("Brightness", String128ToUtf8(param->getInfo().shortTitle));
    param->SetName("");
    EXPECT_EQ("Undefined", param->GetName());
    EXPECT_EQ("Undefined", String128ToUtf8(param->getInfo().title));
    EXPECT_EQ(0, param->mNotifications);
    // Through the wrapper's face too.
    BaseParameter& base = *param;
    base.SetName("Tone");
    EXPECT_EQ("Tone", String128ToUtf8(param->getInfo().shortTitle));
}

TEST(VstParam, NewUnitsReachTheHostInTheirShownForm)
{
    const auto param = ContinuousParam(PotardMapping());
    const struct
    {
        const char* unit;
        const char* shown;
    } cases[] = {{"ms-s", ""}, // the texts of times and frequencies carry their units
                 {"Hz", ""},
                 {"s-ms", ""},
                 {"dB", "dB"},
                 {"", ""},
                 {"a longer units text than most", "a longer units text than most"}};
    for (const auto& c : cases)
    {
        BaseParameter& base = *param;
        base.SetUnit(c.unit);
        EXPECT_EQ(c.unit, param->GetUnit());
        EXPECT_EQ(c.shown, String128ToUtf8(param->getInfo().units)) << c.unit;
    }
}

TEST(InternalParam, KeepsItsValueOnly)
{
    ParamListenerRegistry registry;
    RecordingListener listener;
    ParamValue start;
    start.SetData("abcdefghijklmnopqrstuvwxyz", 26);
    InternalParam param(0x80000003u, "Path", false, nullptr, "", start, &registry);
    EXPECT_EQ(start, param.GetValue());
    EXPECT_EQ(0.0f, param.GetDefault());
    EXPECT_EQ(0u, param.GetItemCount());
    param.AddListener(&listener);
    param.UpdateValue(ParamValue(0.5f), 4, BaseParameter::kNotifyIfChanged);
    ASSERT_EQ(1u, listener.mCalls.size());
    EXPECT_EQ(0x80000003u, listener.mCalls[0].id);
    EXPECT_TRUE(param.GetValue().EqualsFloat(0.5f));
}

TEST(InternalParam, ARenamedParameterStillReachesItsListenersThroughItsRegistry)
{
    // Listeners registered before and after a rename, and a registry of none.
    ParamListenerRegistry registry;
    RecordingListener before;
    RecordingListener after;
    InternalParam param(0x80000004u, "Cutoff", false, nullptr, "", ParamValue(0.0f), &registry);
    param.AddListener(&before);
    param.SetName("Brightness");
    param.AddListener(&after);
    EXPECT_TRUE(registry.IsRegistered(0x80000004u, &after));
    param.UpdateValue(ParamValue(0.25f), 2, BaseParameter::kNotifyIfChanged);
    param.SetName("Tone");
    param.UpdateValue(ParamValue(0.75f), 3, BaseParameter::kNotifyAlways);
    ASSERT_EQ(2u, before.mCalls.size());
    ASSERT_EQ(2u, after.mCalls.size());
    EXPECT_EQ(0x80000004u, after.mCalls[1].id);
    EXPECT_EQ("Tone", param.GetName());

    InternalParam alone(0x80000005u, "Cutoff", false, nullptr, "", ParamValue(0.0f), nullptr);
    alone.SetName("Brightness");
    alone.AddListener(&before);
    alone.UpdateValue(ParamValue(0.5f), 2, BaseParameter::kNotifyAlways);
    EXPECT_EQ(2u, before.mCalls.size());
    EXPECT_EQ("Brightness", alone.GetName());
}

TEST(InternalParam, SharesItsDescriptorsNameUntilRenamedAndNeverChangesIt)
{
    const InternedText kept("Osc1_Wavetable_Position_Shared");
    InternalParam param(0x80000001u, kept, false, nullptr, "", ParamValue(0.0f), nullptr);
    InternalParam other(0x80000002u, kept, false, nullptr, "", ParamValue(0.0f), nullptr);
    EXPECT_EQ(&kept.str(), &param.GetName());
    param.SetName(kept.str());
    EXPECT_EQ(&kept.str(), &param.GetName());

    // A rename is the parameter's own: the shared text and the other
    // parameter made from it keep the descriptor's name.
    param.SetName("Typed by a user");
    EXPECT_EQ("Typed by a user", param.GetName());
    param.SetName("Typed again");
    EXPECT_EQ("Typed again", param.GetName());
    EXPECT_EQ("Osc1_Wavetable_Position_Shared", kept.str());
    EXPECT_EQ("Osc1_Wavetable_Position_Shared", other.GetName());
    EXPECT_EQ(InternedText("Osc1_Wavetable_Position_Shared"), kept);
    param.SetName(kept.str());
    EXPECT_EQ(kept.str(), param.GetName());
}

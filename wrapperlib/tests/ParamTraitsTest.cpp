// What every instance's parameter holds alike (name as made, units, items,
// defaults, host flags, mapping) is kept once per process: parameters made
// alike share one record, a record differing in any one value is another, and
// a parameter's edit of its units, default or mapping stays its own.

#include "Params/InternalParam.h"
#include "Params/ParamTraits.h"
#include "Params/VstParam.h"

#include "PotardMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
using Quilvane::MappingTools::PotardMapping;

namespace
{
PotardMapping Range(float minimum, float maximum)
{
    PotardMapping mapping;
    mapping.SetRange(minimum, maximum);
    return mapping;
}

const std::vector<std::string>& Waves()
{
    static const std::vector<std::string> items = {"Saw", "Square", "Sine"};
    return items;
}

/** One instance's parameters as a slot's descriptors make them. */
struct Instance
{
    Instance()
    {
        mHost.push_back(
            std::make_unique<VstParam>(7, false, "Cutoff", "Hz", 1, 0.5f, nullptr, 3, Range(20.0f, 200.0f), nullptr));
        mHost.push_back(
            std::make_unique<VstParam>(8, true, "Wave", "", 1, 0.25f, &Waves(), 0, PotardMapping(), nullptr));
        mInternal =
            std::make_unique<InternalParam>(0x80000001u, "Path", false, nullptr, "", ParamValue(0.125f), nullptr);
    }
    std::vector<std::unique_ptr<VstParam>> mHost;
    std::unique_ptr<InternalParam> mInternal;
};

/** Everything the host and the wrapper read of a parameter that its record holds. */
struct TraitsSeen
{
    std::string units;
    std::string unit;
    double hostDefault;
    float defaultValue;
    std::int32_t flags;
    std::int32_t steps;
    double plain;
    double normalized;
    std::string text;
    std::string name;

    static TraitsSeen Of(const VstParam& param)
    {
        const HostParameterInfo info = param.getInfo();
        String128 text;
        param.toString(0.5, text);
        return {String128ToUtf8(info.units),
                param.GetUnit(),
                info.defaultNormalizedValue,
                param.GetDefault(),
                info.flags,
                info.stepCount,
                param.toPlain(0.5),
                param.toNormalized(110.0),
                String128ToUtf8(text),
                String128ToUtf8(info.title)};
    }
    bool operator==(const TraitsSeen& o) const
    {
        return units == o.units && unit == o.unit && hostDefault == o.hostDefault && defaultValue == o.defaultValue &&
               flags == o.flags && steps == o.steps && plain == o.plain && normalized == o.normalized &&
               text == o.text && name == o.name;
    }
};
} // namespace

TEST(ParamTraits, ParametersMadeAlikeShareOneRecordAndEachEditStaysWithItsParameter)
{
    Instance first;
    Instance second;
    for (std::size_t i = 0; i < first.mHost.size(); ++i)
        EXPECT_EQ(&first.mHost[i]->Traits(), &second.mHost[i]->Traits()) << i;
    EXPECT_EQ(&first.mInternal->Traits(), &second.mInternal->Traits());
    EXPECT_EQ(0.125f, first.mInternal->GetDefault());
    EXPECT_NE(&first.mHost[0]->Traits(), &first.mHost[1]->Traits());

    VstParam& edited = *first.mHost[0];
    const VstParam& other = *second.mHost[0];
    const TraitsSeen made = TraitsSeen::Of(other);
    // A frequency's text carries its unit: the host's units field stays empty.
    EXPECT_EQ("", made.units);
    EXPECT_EQ("Hz", made.unit);
    EXPECT_EQ(110.0, made.plain);
    EXPECT_EQ(0.5, made.hostDefault);

    const struct
    {
        const char* what;
        std::function<void(VstParam&)> edit;
        std::function<void(VstParam&)> undo;
        std::function<void(const TraitsSeen&)> check;
    } edits[] = {
        {"units", [](VstParam& p) { static_cast<BaseParameter&>(p).SetUnit("dB"); },
         [](VstParam& p) { static_cast<BaseParameter&>(p).SetUnit("Hz"); },
         [](const TraitsSeen& s) {
             EXPECT_EQ("dB", s.units);
             EXPECT_EQ("dB", s.unit);
             EXPECT_EQ("110.0", s.text); // a level with one decimal
         }},
        {"time units", [](VstParam& p) { static_cast<BaseParameter&>(p).SetUnit("s-ms"); },
         [](VstParam& p) { static_cast<BaseParameter&>(p).SetUnit("Hz"); },
         [](const TraitsSeen& s) {
             EXPECT_EQ("", s.units);
             EXPECT_EQ("s-ms", s.unit);
             EXPECT_EQ("110 s", s.text);
         }},
        // A later default is the wrapper's; the host's record keeps the one made.
        {"default", [](VstParam& p) { p.SetDefault(0.75f); }, [](VstParam& p) { p.SetDefault(0.5f); },
         [](const TraitsSeen& s) {
             EXPECT_EQ(0.75f, s.defaultValue);
             EXPECT_EQ(0.5, s.hostDefault);
         }},
        {"mapping", [](VstParam& p) { p.SetMapping(Range(0.0f, 10.0f)); },
         [](VstParam& p) { p.SetMapping(Range(20.0f, 200.0f)); },
         [](const TraitsSeen& s) {
             EXPECT_EQ(5.0, s.plain);
             EXPECT_EQ("5.00 Hz", s.text);
             EXPECT_EQ(1.0, s.normalized);
         }},
    };
    for (const auto& c : edits)
    {
        SCOPED_TRACE(c.what);
        c.edit(edited);
        const ParamTraits* const changed = &edited.Traits();
        EXPECT_NE(&other.Traits(), changed);
        c.check(TraitsSeen::Of(edited));
        EXPECT_FALSE(TraitsSeen::Of(edited) == made);
        // The other instance's parameter reads what it was made with.
        EXPECT_TRUE(TraitsSeen::Of(other) == made);
        // The same edit again finds the record kept for it.
        c.edit(edited);
        EXPECT_EQ(changed, &edited.Traits());
        // Taken back, the parameter shares the record again.
        c.undo(edited);
        EXPECT_EQ(&other.Traits(), &edited.Traits());
        EXPECT_TRUE(TraitsSeen::Of(edited) == made);
    }

    // A rename is the parameter's own and leaves the shared record alone.
    edited.SetName("Brightness");
    EXPECT_EQ("Brightness", TraitsSeen::Of(edited).name);
    EXPECT_EQ("Cutoff", TraitsSeen::Of(other).name);
    EXPECT_EQ(&other.Traits(), &edited.Traits());

    // The internal parameter's units are its own too.
    first.mInternal->SetUnit("dB");
    EXPECT_EQ("dB", first.mInternal->GetUnit());
    EXPECT_EQ("", second.mInternal->GetUnit());
    EXPECT_EQ("Path", second.mInternal->GetName());
}

TEST(ParamTraits, RecordsDifferingInAnyOneValueAreKeptApart)
{
    const std::vector<std::string> sameTexts = Waves();
    ParamTraits base;
    base.mName = "Cutoff";
    base.mUnit = "Hz";
    base.mItems = &Waves();
    base.mMapping = Range(20.0f, 200.0f);
    base.mDefault = 0.0f;
    base.mHostDefault = 0.5f;
    base.mHostFlags = 1;
    base.mIsList = true;
    const ParamTraits* const kept = ParamTraits::Keep(base);
    EXPECT_EQ(kept, ParamTraits::Keep(ParamTraits(base)));

    const struct
    {
        const char* what;
        std::function<void(ParamTraits&)> change;
    } changes[] = {
        {"name", [](ParamTraits& t) { t.mName = "Cutoff2"; }},
        {"unit", [](ParamTraits& t) { t.mUnit = "kHz"; }},
        {"items alike in another list", [&sameTexts](ParamTraits& t) { t.mItems = &sameTexts; }},
        {"no items", [](ParamTraits& t) { t.mItems = nullptr; }},
        {"mapping", [](ParamTraits& t) { t.mMapping = Range(20.0f, 201.0f); }},
        {"default -0", [](ParamTraits& t) { t.mDefault = -0.0f; }},
        {"default NaN", [](ParamTraits& t) { t.mDefault = std::numeric_limits<float>::quiet_NaN(); }},
        {"default next float", [](ParamTraits& t) { t.mDefault = std::nextafter(0.0f, 1.0f); }},
        {"host default", [](ParamTraits& t) { t.mHostDefault = 0.25f; }},
        {"host flags", [](ParamTraits& t) { t.mHostFlags = 3; }},
        {"list flag", [](ParamTraits& t) { t.mIsList = false; }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        ParamTraits variant = base;
        c.change(variant);
        const ParamTraits* const apart = ParamTraits::Keep(variant);
        EXPECT_NE(kept, apart);
        EXPECT_EQ(apart, ParamTraits::Keep(variant));
        EXPECT_EQ(variant.mName, apart->mName);
        EXPECT_EQ(variant.mUnit, apart->mUnit);
        EXPECT_EQ(variant.mItems != nullptr ? variant.mItems : &ParamTraits::NoItems(), apart->mItems);
        EXPECT_EQ(&variant.mMapping.get(), &apart->mMapping.get());
        EXPECT_EQ(std::signbit(variant.mDefault), std::signbit(apart->mDefault));
        EXPECT_EQ(std::isnan(variant.mDefault), std::isnan(apart->mDefault));
        if (!std::isnan(variant.mDefault))
        {
            EXPECT_EQ(variant.mDefault, apart->mDefault);
        }
        EXPECT_EQ(variant.mHostDefault, apart->mHostDefault);
        EXPECT_EQ(variant.mHostFlags, apart->mHostFlags);
        EXPECT_EQ(variant.mIsList, apart->mIsList);
        // The base record reads as it was kept.
        EXPECT_EQ(base.mName, kept->mName);
        EXPECT_EQ(0.0f, kept->mDefault);
        EXPECT_FALSE(std::signbit(kept->mDefault));
        EXPECT_EQ(1, kept->mHostFlags);
        EXPECT_TRUE(kept->mIsList);
    }

    // Many records (the table grows several times over): each is found again at
    // its place, and none is taken for another.
    std::vector<const ParamTraits*> many;
    for (std::int32_t i = 0; i < 6000; ++i)
    {
        ParamTraits t = base;
        t.mHostFlags = 1000 + i;
        many.push_back(ParamTraits::Keep(t));
        EXPECT_EQ(1000 + i, many.back()->mHostFlags);
    }
    for (std::int32_t i = 0; i < 6000; ++i)
    {
        ParamTraits t = base;
        t.mHostFlags = 1000 + i;
        ASSERT_EQ(many[static_cast<std::size_t>(i)], ParamTraits::Keep(t)) << i;
    }
    EXPECT_EQ(kept, ParamTraits::Keep(base));
}

TEST(ParamTraits, ThreadsKeepingTheSameRecordsTogetherAreHandedTheSameCopies)
{
    constexpr int kThreads = 4;
    constexpr int kRecords = 2999; // a prime: every thread's order is a permutation
    std::vector<std::vector<const ParamTraits*>> found(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([thread, &found] {
            for (int i = 0; i < kRecords; ++i)
            {
                // Each thread walks the records in its own order.
                const int index = (i * (2 * thread + 1)) % kRecords;
                ParamTraits t;
                t.mName = "Thread record";
                t.mHostFlags = -1 - index;
                found[static_cast<std::size_t>(thread)].push_back(ParamTraits::Keep(t));
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int thread = 0; thread < kThreads; ++thread)
        for (int i = 0; i < kRecords; ++i)
        {
            const int index = (i * (2 * thread + 1)) % kRecords;
            const ParamTraits* got = found[static_cast<std::size_t>(thread)][static_cast<std::size_t>(i)];
            ASSERT_EQ(-1 - index, got->mHostFlags);
            ParamTraits t;
            t.mName = "Thread record";
            t.mHostFlags = -1 - index;
            ASSERT_EQ(ParamTraits::Keep(t), got) << thread << " " << index;
        }
}

TEST(ParamTraits, RecordsOfOneNameAskedInTurnsAndNamesInAnyOrderAreEachTheOneCopyKept)
{
    // Names kept here for the first time, so that their numbers lie past every earlier one.
    constexpr int kNames = 2500;
    std::vector<ParamTraits> made;
    for (int i = 0; i < kNames; ++i)
    {
        ParamTraits t;
        t.mName = "Asked in turns " + std::to_string(i);
        t.mDefault = static_cast<float>(i % 7) / 8.0f;
        t.mHostFlags = i % 3;
        made.push_back(t);
    }
    std::vector<const ParamTraits*> kept;
    for (const ParamTraits& t : made)
        kept.push_back(ParamTraits::Keep(t));
    // In the order they were kept (as a further instance makes its parameters), and backwards.
    for (int i = 0; i < kNames; ++i)
        ASSERT_EQ(kept[static_cast<std::size_t>(i)], ParamTraits::Keep(made[static_cast<std::size_t>(i)])) << i;
    for (int i = kNames - 1; i >= 0; --i)
        ASSERT_EQ(kept[static_cast<std::size_t>(i)], ParamTraits::Keep(made[static_cast<std::size_t>(i)])) << i;

    // Records of one name differing in one value each, asked in turns: the record last
    // asked for that name is never taken for another of them.
    const struct
    {
        const char* what;
        std::function<void(ParamTraits&, int)> vary;
    } fields[] = {
        {"default", [](ParamTraits& t, int k) { t.mDefault = 0.1f * static_cast<float>(k); }},
        {"host default", [](ParamTraits& t, int k) { t.mHostDefault = 0.1f * static_cast<float>(k); }},
        {"unit", [](ParamTraits& t, int k) { t.mUnit = k == 0 ? "" : "unit " + std::to_string(k); }},
        {"host flags", [](ParamTraits& t, int k) { t.mHostFlags = 100 + k; }},
        {"mapping", [](ParamTraits& t, int k) { t.mMapping = Range(0.0f, 1.0f + static_cast<float>(k)); }},
        {"list flag and items",
         [](ParamTraits& t, int k) {
             t.mIsList = k % 2 == 1;
             t.mItems = k % 2 == 1 ? &Waves() : nullptr;
         }},
    };
    for (const auto& field : fields)
        for (const char* name : {"One name in turns", ""})
        {
            SCOPED_TRACE(std::string(field.what) + " / name '" + name + "'");
            std::vector<ParamTraits> variants;
            for (int k = 0; k < 2; ++k)
            {
                ParamTraits t;
                t.mName = name;
                field.vary(t, k);
                variants.push_back(t);
            }
            const ParamTraits* const first = ParamTraits::Keep(variants[0]);
            const ParamTraits* const second = ParamTraits::Keep(variants[1]);
            ASSERT_NE(first, second);
            for (int turn = 0; turn < 6; ++turn)
            {
                const std::size_t k = static_cast<std::size_t>(turn % 2);
                const ParamTraits* const got = ParamTraits::Keep(variants[k]);
                EXPECT_EQ(k == 0 ? first : second, got) << turn;
                // Another name asked between them changes nothing for this one.
                EXPECT_EQ(kept[static_cast<std::size_t>(turn)],
                          ParamTraits::Keep(made[static_cast<std::size_t>(turn)]));
            }
        }
    // Every name's record is still the one first kept for it.
    for (int i = 0; i < kNames; ++i)
        ASSERT_EQ(kept[static_cast<std::size_t>(i)], ParamTraits::Keep(made[static_cast<std::size_t>(i)])) << i;

    // Names numbered past the 2^18 the pool remembers by number are found in the table alone,
    // records of one name in turns among them.
    InternedText far;
    for (int i = 0; far.number() < (1u << 18) + 2; ++i)
        far = "Numbered far " + std::to_string(i);
    ParamTraits farFirst;
    farFirst.mName = far;
    ParamTraits farSecond = farFirst;
    farSecond.mDefault = 0.5f;
    const ParamTraits* const keptFirst = ParamTraits::Keep(farFirst);
    const ParamTraits* const keptSecond = ParamTraits::Keep(farSecond);
    ASSERT_NE(keptFirst, keptSecond);
    for (int turn = 0; turn < 4; ++turn)
    {
        EXPECT_EQ(keptFirst, ParamTraits::Keep(farFirst)) << turn;
        EXPECT_EQ(keptSecond, ParamTraits::Keep(farSecond)) << turn;
    }
    EXPECT_EQ(kept.front(), ParamTraits::Keep(made.front()));
}

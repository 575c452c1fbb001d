// The handler's flat parameter tables: built record by record, they answer
// like the maps they stand for, a repeated name takes the later id, a repeated
// id keeps the later record and is reported, and every kept record's name
// points at the index's own copy.

#include "Processing/ParameterTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
struct Record
{
    std::string mName;
    std::int32_t mId;
    float mMaximum;
};

using Reported = std::vector<std::tuple<std::int32_t, std::string, std::uint32_t>>;

struct Built
{
    NameIndex mNames;
    ParameterInfos mInfos;
    std::vector<bool> mFresh;
    Reported mDuplicates;
};

void Build(Built& built, const std::vector<Record>& records, std::size_t announced)
{
    ParameterTablesBuilder builder(built.mNames, built.mInfos, announced);
    for (const Record& record : records)
    {
        ParameterFacts facts;
        facts.maximum = record.mMaximum;
        built.mFresh.push_back(builder.Add(record.mName, record.mId, facts));
    }
    builder.Finish([&](std::int32_t id, std::string_view name, std::uint32_t index) {
        built.mDuplicates.emplace_back(id, std::string(name), index);
    });
}
} // namespace

TEST(ParameterTables, AnswerLikeMapsOfTheEnumeration)
{
    // Announced counts below, at and above the records given.
    for (const std::size_t announced : {0u, 3u, 4u, 100u})
    {
        Built built;
        Build(built,
              {{"Cutoff", 12, 1.0f}, {"", 3, 2.0f}, {"Resonance", 40, 3.0f}, {"A much longer parameter name", 7, 4.0f}},
              announced);
        EXPECT_EQ(built.mFresh, std::vector<bool>(4, true));
        EXPECT_TRUE(built.mDuplicates.empty());
        ASSERT_EQ(built.mNames.size(), 4u);
        ASSERT_EQ(built.mInfos.size(), 4u);
        EXPECT_EQ(built.mNames.at("Cutoff"), 12);
        EXPECT_EQ(built.mNames.at(""), 3);
        EXPECT_EQ(built.mNames.at(std::string("A much longer parameter name")), 7);
        EXPECT_EQ(built.mNames.count("Resonance"), 1u);
        EXPECT_EQ(built.mNames.count("Reso"), 0u);
        EXPECT_EQ(built.mNames.find("Missing"), built.mNames.end());
        EXPECT_THROW(built.mNames.at("Missing"), std::out_of_range);
        EXPECT_EQ(built.mInfos.at(40).maximum, 3.0f);
        EXPECT_STREQ(built.mInfos.at(7).name, "A much longer parameter name");
        EXPECT_STREQ(built.mInfos.at(3).name, "");
        EXPECT_EQ(built.mInfos.count(13), 0u);
        EXPECT_EQ(built.mInfos.find(-1), built.mInfos.end());
        EXPECT_THROW(built.mInfos.at(41), std::out_of_range);
        // Every kept record's name is the index's copy, and iteration pairs names with ids.
        for (const auto& [name, id] : built.mNames)
            EXPECT_EQ(built.mInfos.at(id).name, name.data()) << name;
        std::int32_t previous = -1;
        for (const auto& [id, facts] : built.mInfos)
        {
            EXPECT_LT(previous, id);
            previous = id;
            EXPECT_EQ(built.mNames.at(facts.name), id);
        }
    }
}

TEST(ParameterTables, RepeatedNamesTakeTheLaterIdAndRepeatedIdsKeepTheLaterRecord)
{
    Built built;
    Build(built,
          {{"A", 1, 1.0f},
           {"B", 2, 2.0f},
           {"A", 3, 3.0f},
           {"C", 2, 4.0f},
           {"D", 5, 5.0f},
           {"E", 2, 6.0f},
           {"F", 1, 7.0f}},
          7);
    EXPECT_EQ(built.mFresh, (std::vector<bool>{true, true, false, true, true, true, true}));
    EXPECT_EQ(built.mNames.size(), 6u);
    EXPECT_EQ(built.mNames.at("A"), 3);
    EXPECT_EQ(built.mNames.at("C"), 2);
    // Ids 1, 2, 3, 5: the last record of each.
    ASSERT_EQ(built.mInfos.size(), 4u);
    EXPECT_EQ(built.mInfos.at(1).maximum, 7.0f);
    EXPECT_STREQ(built.mInfos.at(1).name, "F");
    EXPECT_EQ(built.mInfos.at(2).maximum, 6.0f);
    EXPECT_STREQ(built.mInfos.at(2).name, "E");
    EXPECT_STREQ(built.mInfos.at(3).name, "A");
    // Each later record of an id is reported with its name and enumeration index, in id order.
    const Reported expected{{1, "F", 6}, {2, "C", 3}, {2, "E", 5}};
    EXPECT_EQ(built.mDuplicates, expected);
}

TEST(ParameterTables, ManyRecordsBeyondTheAnnouncedCount)
{
    Built built;
    std::vector<Record> records;
    for (std::int32_t id = 0; id < 5000; ++id)
        records.push_back({"Layer " + std::to_string(id % 7) + " parameter " + std::to_string(id), 20000 - id, 0.0f});
    Build(built, records, 10);
    ASSERT_EQ(built.mNames.size(), records.size());
    ASSERT_EQ(built.mInfos.size(), records.size());
    for (const Record& record : records)
    {
        ASSERT_EQ(built.mNames.at(record.mName), record.mId);
        ASSERT_STREQ(built.mInfos.at(record.mId).name, record.mName.c_str());
    }
}

TEST(ParameterTables, IdsWithRunsAndGapsAreFoundExactly)
{
    // Runs without gaps from the first id, gaps, and the extremes of the id range: every id
    // probed is found exactly when it was given, as its own record.
    const std::vector<std::vector<std::int32_t>> sets = {{0, 1, 2, 3, 4},
                                                         {5, 6, 7, 9, 10, 30},
                                                         {-3, -2, 0, 1, 2, 3, 10, 11, 12, 100},
                                                         {INT32_MIN, INT32_MIN + 1, -1, 0, 2, INT32_MAX - 1, INT32_MAX},
                                                         {42}};
    for (const std::vector<std::int32_t>& ids : sets)
    {
        Built built;
        std::vector<Record> records;
        for (const std::int32_t id : ids)
            records.push_back({"p" + std::to_string(id), id, static_cast<float>(id % 1000)});
        Build(built, records, ids.size());
        std::vector<std::int32_t> probes = {INT32_MIN,     INT32_MIN + 1, INT32_MIN + 2,
                                            INT32_MAX - 2, INT32_MAX - 1, INT32_MAX};
        for (std::int32_t id = -12; id <= 120; ++id)
            probes.push_back(id);
        for (const std::int32_t probe : probes)
        {
            const bool given = std::find(ids.begin(), ids.end(), probe) != ids.end();
            const auto found = built.mInfos.find(probe);
            ASSERT_EQ(found != built.mInfos.end(), given) << probe;
            if (given)
            {
                EXPECT_EQ(found->first, probe);
                EXPECT_STREQ(found->second.name, ("p" + std::to_string(probe)).c_str());
            }
        }
    }
}

TEST(ParameterTables, EmptyTablesFindNothing)
{
    const NameIndex names;
    const ParameterInfos infos;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(names.find("A"), names.end());
    EXPECT_EQ(infos.find(0), infos.end());
    Built built;
    Build(built, {}, 0);
    EXPECT_TRUE(built.mNames.empty());
    EXPECT_EQ(built.mNames.find(""), built.mNames.end());
}

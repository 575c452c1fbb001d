// The texts the browser's result queries are made of, and a result query
// assembled from them, run by our code and by the sqlite3 tool.

#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetBrowserModelQueries.h"

#include "PresetDbTestSupport.h"
#include "Preset/PresetData.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quilvane::JuceQuilvaneLib;
using presetdbtest::FreshDatabasePath;
using presetdbtest::Sqlite3;
using Model = PresetBrowserModel;

TEST(ResultQueryTexts, SortExpressionsAndOrderBy)
{
    EXPECT_EQ(Model::GetSortExpression(1, false), "LOWER(pi.name) ASC ");
    EXPECT_EQ(Model::GetSortExpression(2, true), "LOWER(t.name) DESC , LOWER(st.name) DESC ");
    EXPECT_EQ(Model::GetSortExpression(3, false), "LOWER(sd.name) ASC ");
    EXPECT_EQ(Model::GetSortExpression(4, false),
              "(CASE WHEN pi.instrument_key_part1 != 0 THEN LOWER(v1.name) ELSE (CASE WHEN pi.instrument_key_part2 != "
              "0 THEN LOWER(v2.name) ELSE LOWER(i.name) END) END) ASC ");
    EXPECT_EQ(Model::GetSortExpression(5, true),
              "(CASE WHEN pi.patchwell_factory > 0 THEN LOWER('Patchwell Factory') ELSE LOWER(p.name) END) DESC ");
    EXPECT_EQ(Model::GetSortExpression(6, false), "f.featured_idx DESC, LOWER(pi.name) ASC ");
    EXPECT_EQ(Model::GetSortExpression(7, false), "");

    EXPECT_EQ(Model::BuildOrderBy(true, true, 0, false, 1, false, true), "");
    EXPECT_EQ(Model::BuildOrderBy(false, true, 1, false, 0, false, false),
              " ORDER BY f.featured_idx DESC, LOWER(pi.name) ASC ");
    EXPECT_EQ(Model::BuildOrderBy(true, false, 1, false, 0, false, true), " ORDER BY LOWER(pi.name) ASC ");
    EXPECT_EQ(Model::BuildOrderBy(false, false, 2, true, 0, false, false),
              " ORDER BY LOWER(t.name) DESC , LOWER(st.name) DESC ");
    EXPECT_EQ(Model::BuildOrderBy(true, false, 3, false, 1, false, true),
              " ORDER BY  cast(search_found as text) ASC,  favorite DESC, LOWER(sd.name) ASC , LOWER(pi.name) ASC ");
}

TEST(ResultQueryTexts, HeadsAndJoinsAreTheSharedTexts)
{
    SqlValues values;
    EXPECT_EQ(Model::BuildResultSelect("", values),
              "SELECT DISTINCT(pi.key_id), pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, "
              "pi.file_path AS pPath, sd.name AS sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, "
              "pi.key_id AS pID, pi.instrument_key, pi.favorite, p.factory, pi.mode, f.featured_idx, v.variation_idx, "
              "pi.instrument_key_part1, pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, "
              "pi.instrument_version, pi.instrument_version_part1, pi.instrument_version_part2, pi.patchwell_factory, "
              "a.name AS artistName FROM Preset_Id pi ");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(PresetQueries::kAllJoins,
              "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = "
              "pi.subtype_v2 INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Packs p ON p.key_id = "
              "pi.pack INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations "
              "v1 ON v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
              "pi.instrument_variation_part2_key_id LEFT JOIN Artists a ON a.key_id = pi.artist INNER JOIN "
              "Sound_Designers sd ON sd.key_id = pi.sound_designer LEFT OUTER JOIN Featured f ON f.preset_key = "
              "pi.key_id AND f.instrument_key = ");
    EXPECT_EQ(
        PresetQueries::kPresetInfoHead,
        "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name AS "
        "sdName, t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, "
        "pi.mode, pi.time_last_save, pi.instrument_variation_key_id,pi.hide_in_browser, st.name AS subtypeName, "
        "COALESCE(a.name, '') AS artistName,pi.instrument_key_part1, pi.instrument_key_part2 FROM Preset_Id pi "
        "INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
        "INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON sd.key_id = "
        "pi.sound_designer INNER JOIN Packs p ON p.key_id = pi.pack LEFT JOIN Artists a ON a.key_id = pi.artist ");
}

TEST(ResultQueryTexts, SearchColumnBindsItsPatternTwice)
{
    SqlValues values;
    EXPECT_EQ(Model::BuildSearchRankColumn("", values), "");
    EXPECT_TRUE(values.empty());
    const std::string column = Model::BuildSearchRankColumn("It's BIG", values);
    EXPECT_NE(column.find(" AS search_found"), std::string::npos);
    EXPECT_EQ(column.find("It's"), std::string::npos);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::get<std::string>(values[0]), "%it's big%");
    EXPECT_EQ(std::get<std::string>(values[1]), "%it's big%");
}

TEST(ResultQueryTexts, ConditionsAndJoins)
{
    std::ostringstream where;
    Model::AppendCondition(where, "a = 1");
    Model::AppendCondition(where, "");
    Model::AppendCondition(where, "b = 2");
    EXPECT_EQ(where.str(), " WHERE a = 1 AND b = 2");
    EXPECT_EQ(Model::JoinTransformed(", ", {"x", "y", "z"}, [](const std::string&) { return std::string("?"); }),
              "?, ?, ?");
    EXPECT_EQ(Model::JoinTransformed(", ", {}, [](const std::string& s) { return s; }), "");
}

namespace
{
struct ResultRows
{
    std::vector<std::string> lines;
};

int CollectRow(void* data, int columnCount, char** values, char**)
{
    std::string line;
    for (int c = 0; c < columnCount; ++c)
        line += (c == 0 ? "" : "|") + std::string(values[c] != nullptr ? values[c] : "");
    static_cast<ResultRows*>(data)->lines.push_back(line);
    return 0;
}

/** The tool's rendering of a query with its one text parameter filled in. */
std::string ToolRows(const std::string& path, const std::string& sql, const std::string& parameter)
{
    return Sqlite3(path, ".parameter init\n.parameter set ?1 " + parameter + "\n.parameter set ?2 " + parameter + "\n" +
                             sql + ";\n");
}
} // namespace

TEST(ResultQuery, AssembledQueryGivesTheSameRowsHereAndInTheTool)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("result-query");
    PresetBrowserModel model;
    ASSERT_TRUE(model.OpenDatabase(path));
    model.InsertInstruments({101});
    const std::string folder = testsupport::FreshScratchFolder("result-files");
    const std::vector<std::pair<std::string, std::string>> presets = {
        {"beta Lead", "x"}, {"Alpha", "lead in the comment"}, {"gamma", "nothing"}, {"Delta lead", ""}};
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        PresetDataId id;
        id.name = presets[i].first;
        id.comment = presets[i].second;
        id.packName = i % 2 == 0 ? "Bank A" : "Bank B";
        id.instrumentIndex = 101;
        id.variationIndex = 0;
        id.soundDesigner = "Designer";
        id.type = "Keys";
        id.subtype = "Piano";
        id.isFavorite = i == 3;
        const std::string file = folder + "/" + std::to_string(i) + ".preset";
        testsupport::WriteFileBytes(file, "x");
        model.AddOrUpdatePreset(id, file, 100 + i);
    }
    ASSERT_EQ(Sqlite3(path, "SELECT count(*) FROM Preset_Id;"), "4\n");
    SqlValues values;
    std::ostringstream where;
    Model::AppendCondition(where, PresetQueries::kVisibilityCondition);
    Model::AppendCondition(where, " search_found ");
    const std::string sql = Model::BuildResultSelect("LEAD", values) + PresetQueries::kAllJoins + "101" + where.str() +
                            Model::BuildOrderBy(true, false, 1, false, 3, false, true);
    ResultRows ours;
    ASSERT_EQ(model.GetDatabase().ExecuteBound(sql, values, CollectRow, &ours), 0);
    ASSERT_EQ(ours.lines.size(), 3u);
    // Name matches first, liked first within them, then by name; the comment match last.
    EXPECT_EQ(ours.lines[0].substr(ours.lines[0].find('|') + 1, 10), "Delta lead");
    EXPECT_EQ(ours.lines[1].substr(ours.lines[1].find('|') + 1, 9), "beta Lead");
    EXPECT_EQ(ours.lines[2].substr(ours.lines[2].find('|') + 1, 5), "Alpha");
    std::string expected;
    for (const std::string& line : ours.lines)
        expected += line + "\n";
    EXPECT_EQ(ToolRows(path, sql, "'%lead%'"), expected);
    // 26 columns and the search column.
    EXPECT_EQ(std::count(ours.lines[0].begin(), ours.lines[0].end(), '|'), 26);

    // The information head reads back into identities.
    std::vector<PresetDataId> ids;
    ASSERT_EQ(model.GetDatabase().Execute(PresetQueries::kPresetInfoHead + " ORDER BY pi.name",
                                          Model::AppendPresetIdRow, &ids),
              0);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0].name, "Alpha");
    EXPECT_EQ(ids[0].packName, "Bank B");
    EXPECT_EQ(ids[0].instrumentIndex, 101);
    EXPECT_EQ(ids[0].lastSaveTime, 101u);
    EXPECT_EQ(ids[0].comment, "lead in the comment");
    EXPECT_TRUE(ids[1].isFavorite);
    EXPECT_EQ(ids[1].name, "Delta lead");
}

TEST(ResultQuery, PresetRowReaderConversions)
{
    std::string texts[18] = {"7",  "Name", "101",        "2",  "sd", "type", "pack", "01", "1",
                             "cm", "1",    "2208988800", "42", "1",  "sub",  "",     "3",  "4"};
    char* row[18];
    for (int i = 0; i < 18; ++i)
        row[i] = texts[i].data();
    row[15] = nullptr;
    std::vector<PresetDataId> ids;
    EXPECT_EQ(Model::AppendPresetIdRow(&ids, 18, row, nullptr), 0);
    EXPECT_EQ(Model::AppendPresetIdRow(nullptr, 18, row, nullptr), 0);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(ids[0].isFavorite);
    EXPECT_TRUE(ids[0].isFactory);
    EXPECT_EQ(ids[0].lastSaveTime, 2208988800u);
    EXPECT_EQ(ids[0].variationIndex, 42);
    EXPECT_EQ(ids[0].playlistPreset, 1);
    EXPECT_EQ(ids[0].artist, "");
    EXPECT_EQ(ids[0].instrumentPart1, 3u);
    EXPECT_EQ(ids[0].instrumentPart2, 4u);
}

TEST(ResultQuery, ModelReadersKeepTheirRules)
{
    const auto row = [](std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        return pointers;
    };
    Model::TextAndFlag textAndFlag;
    std::vector<std::string> zero{"k", "0"};
    Model::ReadTextAndFlag(&textAndFlag, 2, row(zero).data(), nullptr);
    EXPECT_FALSE(textAndFlag.flag);
    std::vector<std::string> empty{"k", ""};
    Model::ReadTextAndFlag(&textAndFlag, 2, row(empty).data(), nullptr);
    EXPECT_TRUE(textAndFlag.flag);

    Model::NameFlagKeys packs;
    for (const char* flag : {"1", "10", "0", "2"})
    {
        std::vector<std::string> texts{std::string("p") + flag, flag, "5"};
        Model::ReadNameFlagToKey(&packs, 3, row(texts).data(), nullptr);
    }
    EXPECT_EQ(packs.count({"p1", true}), 1u);
    EXPECT_EQ(packs.count({"p10", false}), 1u);
    EXPECT_EQ(packs.count({"p2", false}), 1u);

    Model::IntAndText intAndText;
    std::vector<std::string> digits{"12abc", "name"};
    Model::ReadIntAndText(&intAndText, 2, row(digits).data(), nullptr);
    EXPECT_EQ(intAndText.number, 12);
    std::vector<std::string> letters{"abc", "n"};
    Model::ReadIntAndText(&intAndText, 2, row(letters).data(), nullptr);
    EXPECT_EQ(intAndText.number, 0);

    std::set<std::string> set;
    for (const char* name : {"b", "a", "b"})
    {
        std::vector<std::string> texts{name};
        Model::ReadTextSet(&set, 1, row(texts).data(), nullptr);
    }
    EXPECT_EQ(set, (std::set<std::string>{"a", "b"}));

    Model::NameKeys names;
    std::vector<std::string> bad{"n", "x"};
    EXPECT_THROW(Model::ReadNameToKey(&names, 2, row(bad).data(), nullptr), std::invalid_argument);

    // Pairs only from two-column rows; stamps keep the first row of a path.
    Model::TextPairs pairs;
    std::vector<std::string> pair{"a", "b"};
    std::vector<std::string> triple{"p", "1", "x"};
    Model::ReadTextPairs(&pairs, 2, row(pair).data(), nullptr);
    Model::ReadTextPairs(&pairs, 3, row(triple).data(), nullptr);
    EXPECT_EQ(pairs, (Model::TextPairs{{"a", "b"}}));
    Model::PathStamps stamps;
    std::vector<std::string> later{"p", "2", "y"};
    Model::ReadPathStamps(&stamps, 3, row(triple).data(), nullptr);
    Model::ReadPathStamps(&stamps, 3, row(later).data(), nullptr);
    Model::ReadPathStamps(&stamps, 2, row(pair).data(), nullptr);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps["p"], (std::pair<std::string, std::string>{"1", "x"}));

    SqlValues values;
    EXPECT_EQ(Model::PackValuesRow("It's", true, values), "?,1");
    EXPECT_EQ(Model::KeyNumberValuesRow("42", 7), "42,7");
    EXPECT_EQ(Model::KeyTextPairValuesRow("3", {"n", "v"}, values), "3,?,?");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(std::get<std::string>(values[0]), "It's");
}

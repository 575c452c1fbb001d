#pragma once
// Likes over the preset database and the preset files: a like is stored in the
// preset's file first (a factory preset's in its favourite side file, the factory
// file stays as installed), then in its row and its result row. The browser that
// owns the likes shows them (the view's mark, the toolbar, the announcement).

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;
struct PresetData;

class PresetLikes
{
public:
    /** The model outlives the likes. */
    explicit PresetLikes(PresetBrowserModel& model);

    /** The file and the whole record, as stored, of the preset of the key: nothing but the
        like may change in the file. False (logged) without a file or when it cannot be read. */
    bool ReadRecord(const std::string& key, std::string& path, PresetData& record) const;
    /** Writes the like into the file of the record read by ReadRecord; false (logged) when it
        cannot be written, and then nothing else changes. Else, with `updateDatabase`, the row
        of the key, and the result row: `row` when it is one, otherwise the row of the key;
        `row` becomes that row's index, -1 when the key has no result row. */
    bool Store(const std::string& key, const std::string& path, PresetData& record, bool liked, bool updateDatabase,
               std::int32_t& row);
    /** Stores the like of a preset in its file: a factory preset's in its favourite side
        file (the factory file stays as installed), a user preset's in the preset file. */
    static bool WriteLikeToFile(const std::string& path, PresetData& record, bool liked);
    /** Writes the likes the database holds for one instrument into its preset files (each
        whole record is read first, so nothing but the like changes); the number written. */
    std::int32_t WriteFavoritesToFiles(std::int32_t catalogIndex);
    /** Once per presets folder (a marker file under "FactoryEdit" says it was done): the
        product's likes of the database go into its preset files. */
    void WriteFavoritesBack(const std::string& presetsFolder, std::int32_t catalogIndex);

private:
    PresetBrowserModel& mModel;
};
} // namespace Quilvane::JuceQuilvaneLib

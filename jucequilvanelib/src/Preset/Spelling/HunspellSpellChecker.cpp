#include "Preset/Spelling/HunspellSpellChecker.h"

#include "CLog.h"

#include <hunspell/hunspell.hxx>

#include <boost/filesystem/operations.hpp>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::Load(const std::string& folder, const std::string& language)
{
    const std::string aff = folder + "/" + language + ".aff";
    const std::string dic = folder + "/" + language + ".dic";
    if (!boost::filesystem::is_regular_file(aff) || !boost::filesystem::is_regular_file(dic))
    {
        CLog::LogParts("common", CLog::kWarning, "No spelling dictionary ", language, " in ", folder,
                       ": the comment spelling check is skipped");
        return nullptr;
    }
    return std::unique_ptr<HunspellSpellChecker>(
        new HunspellSpellChecker(std::make_unique<Hunspell>(aff.c_str(), dic.c_str())));
}

HunspellSpellChecker::HunspellSpellChecker(std::unique_ptr<Hunspell> hunspell) : mHunspell(std::move(hunspell))
{
}

HunspellSpellChecker::~HunspellSpellChecker() = default;

bool HunspellSpellChecker::Spell(const std::string& word)
{
    return mHunspell->spell(word);
}

std::vector<std::string> HunspellSpellChecker::Suggest(const std::string& word)
{
    return mHunspell->suggest(word);
}
} // namespace Quilvane::JuceQuilvaneLib

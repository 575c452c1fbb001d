#include "Preset/Spelling/HunspellSpellChecker.h"

#include "CLog.h"
#include "Resources.h"

#include <hunspell/hunspell.hxx>

#include <boost/filesystem/operations.hpp>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::Load(const std::string& folder, const std::string& language)
{
    return LoadFiles(folder + "/" + language + ".aff", folder + "/" + language + ".dic");
}

std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::LoadFiles(const std::string& aff, const std::string& dic)
{
    boost::system::error_code ignored;
    if (!boost::filesystem::is_regular_file(aff, ignored) || !boost::filesystem::is_regular_file(dic, ignored))
    {
        CLog::LogParts("common", CLog::kWarning, "No spelling dictionary ", dic, ": the spelling check is skipped");
        return nullptr;
    }
    return std::unique_ptr<HunspellSpellChecker>(
        new HunspellSpellChecker(std::make_unique<Hunspell>(aff.c_str(), dic.c_str())));
}

std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::LoadInstalled()
{
    Resources* resources = Resources::GetInstance();
    std::string aff;
    std::string dic;
    std::string words;
    std::unique_ptr<HunspellSpellChecker> checker;
    if (resources->FindFile("dictionary/en_US.aff", aff, false, false) &&
        resources->FindFile("dictionary/en_US.dic", dic, false, false))
        checker = LoadFiles(aff, dic);
    if (checker != nullptr && resources->FindFile("dictionary/en_US_quilvane.dic", words, false, false))
        checker->AddWordList(words);
    return checker;
}

HunspellSpellChecker::HunspellSpellChecker(std::unique_ptr<Hunspell> hunspell) : mHunspell(std::move(hunspell))
{
}

HunspellSpellChecker::~HunspellSpellChecker() = default;

bool HunspellSpellChecker::Spell(const std::string& word)
{
    return mHunspell->spell(word);
}

bool HunspellSpellChecker::AddWordList(const std::string& dicPath)
{
    boost::system::error_code ignored;
    if (!boost::filesystem::is_regular_file(dicPath, ignored))
    {
        CLog::LogParts("common", CLog::kWarning, "No word list ", dicPath, ": its words are not added");
        return false;
    }
    // The library's own answer: 0 when the list was read.
    return mHunspell->add_dic(dicPath.c_str()) == 0;
}

std::vector<std::string> HunspellSpellChecker::Suggest(const std::string& word)
{
    return mHunspell->suggest(word);
}
} // namespace Quilvane::JuceQuilvaneLib

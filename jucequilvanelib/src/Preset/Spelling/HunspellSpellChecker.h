#pragma once
// The spell checker of the preset comment check: libhunspell with a
// dictionary installed by the system (Debian's hunspell-en-us by default).

#include "Preset/SpellChecker.h"

#include <memory>
#include <string>

class Hunspell;

namespace Quilvane::JuceQuilvaneLib
{
class HunspellSpellChecker : public ISpellChecker
{
public:
    /** The system's dictionary folder. */
    static constexpr const char* kDictionaryFolder = "/usr/share/hunspell";

    /** Loads "<language>.aff" and "<language>.dic" from the folder; none (logged) when
        either file is missing, so the caller skips the spelling check. */
    static std::unique_ptr<HunspellSpellChecker> Load(const std::string& folder = kDictionaryFolder,
                                                      const std::string& language = "en_US");
    /** Loads the dictionary of the two files; none (logged) when either is missing. */
    static std::unique_ptr<HunspellSpellChecker> LoadFiles(const std::string& affPath, const std::string& dicPath);
    /** The product's checker: the en_US dictionary installed with it ("dictionary/" of
        its resources), else the system's, with the product's own words
        ("dictionary/en_US_quilvane.dic") added when installed; none (logged) when no
        dictionary loads. */
    static std::unique_ptr<HunspellSpellChecker> LoadInstalled();
    ~HunspellSpellChecker() override;

    bool Spell(const std::string& word) override;
    std::vector<std::string> Suggest(const std::string& word) override;
    bool AddWordList(const std::string& dicPath) override;

private:
    explicit HunspellSpellChecker(std::unique_ptr<Hunspell> hunspell);

    std::unique_ptr<Hunspell> mHunspell;
};
} // namespace Quilvane::JuceQuilvaneLib

#pragma once
// What the comment check asks of a spell checker. The sound-designer mode
// loads one (Spelling/HunspellSpellChecker.h) once and lends it to the checks.

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ISpellChecker
{
public:
    virtual ~ISpellChecker() = default;
    /** Whether the word is spelled correctly. */
    virtual bool Spell(const std::string& word) = 0;
    /** Replacements for a misspelled word, best first; may be empty. */
    virtual std::vector<std::string> Suggest(const std::string& word) = 0;
    /** Adds the words of a further word list (a hunspell ".dic" file: a count
        line, then one word a line) to those accepted; false when it cannot be
        read. */
    virtual bool AddWordList(const std::string& /*dicPath*/) { return false; }
};
} // namespace Quilvane::JuceQuilvaneLib

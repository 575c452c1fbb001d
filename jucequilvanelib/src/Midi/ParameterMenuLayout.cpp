#include "Midi/ParameterMenuLayout.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Words = std::vector<std::string>;

struct Named
{
    std::int32_t mIndex;
    Words mWords;
};

bool SticksToPrevious(const std::string& word)
{
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return (!word.empty() && std::all_of(word.begin(), word.end(), digit)) ||
           (word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0])) != 0);
}

Words WordsOf(const std::string& name)
{
    Words words;
    std::size_t at = 0;
    while (at < name.size())
    {
        const std::size_t start = name.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(name.find(' ', start), name.size());
        std::string word = name.substr(start, end - start);
        if (!words.empty() && SticksToPrevious(word))
            words.back() += " " + word;
        else
            words.push_back(std::move(word));
        at = end;
    }
    return words;
}

std::string JoinWords(const Words& words, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < std::min(to, words.size()); ++i)
        text += (text.empty() ? "" : " ") + words[i];
    return text;
}

ParameterMenuEntry ItemOf(const Named& named, std::size_t depth)
{
    ParameterMenuEntry item;
    item.mText = JoinWords(named.mWords, depth, named.mWords.size());
    // A name that is all title (a module's own switch) is shown whole.
    if (item.mText.empty())
        item.mText = JoinWords(named.mWords, 0, named.mWords.size());
    item.mIndex = named.mIndex;
    return item;
}

std::vector<ParameterMenuEntry> LayOut(const std::vector<const Named*>& names, std::size_t depth,
                                       std::size_t maxEntries, bool top)
{
    std::vector<ParameterMenuEntry> entries;
    if (names.size() <= maxEntries)
    {
        for (const Named* named : names)
            entries.push_back(ItemOf(*named, depth));
        return entries;
    }
    // The names by their next word, in the order the words first come.
    std::vector<std::vector<const Named*>> groups;
    std::map<std::string, std::size_t> groupOfWord;
    for (const Named* named : names)
    {
        if (named->mWords.size() <= depth)
        {
            groups.push_back({named});
            continue;
        }
        const auto [found, added] = groupOfWord.emplace(named->mWords[depth], groups.size());
        if (added)
            groups.emplace_back();
        groups[found->second].push_back(named);
    }
    for (const std::vector<const Named*>& group : groups)
    {
        if (group.size() == 1)
        {
            entries.push_back(ItemOf(*group.front(), depth));
            continue;
        }
        // The title: every word the group's names share.
        std::size_t end = depth + 1;
        const Words& first = group.front()->mWords;
        while (std::all_of(group.begin(), group.end(), [&](const Named* named) {
            return named->mWords.size() > end && first.size() > end && named->mWords[end] == first[end];
        }))
            ++end;
        // Names alike are items side by side, not a menu of their own.
        if (std::all_of(group.begin(), group.end(), [&](const Named* named) { return named->mWords.size() == end; }))
        {
            for (const Named* named : group)
                entries.push_back(ItemOf(*named, depth));
            continue;
        }
        ParameterMenuEntry menu;
        menu.mText = JoinWords(first, depth, end);
        menu.mEntries = LayOut(group, end, maxEntries, false);
        entries.push_back(std::move(menu));
    }
    if (entries.size() <= maxEntries)
        return entries;
    // The top menu keeps every module in view: its lone parameters go into parts after them.
    std::vector<ParameterMenuEntry> parts;
    if (top)
    {
        const auto modules = std::stable_partition(entries.begin(), entries.end(),
                                                   [](const ParameterMenuEntry& entry) { return entry.mIndex < 0; });
        const auto first = static_cast<std::size_t>(modules - entries.begin());
        parts.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(modules));
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(first));
    }
    for (std::size_t start = 0; start < entries.size(); start += maxEntries)
    {
        const std::size_t end = std::min(start + maxEntries, entries.size());
        if (end - start == 1)
        {
            parts.push_back(std::move(entries[start]));
            continue;
        }
        ParameterMenuEntry part;
        part.mText = entries[start].mText + " - " + entries[end - 1].mText;
        part.mEntries.assign(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(start)),
                             std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(end)));
        parts.push_back(std::move(part));
    }
    return parts;
}
} // namespace

std::vector<ParameterMenuEntry> LayOutParameterMenu(const std::vector<std::string>& names, std::size_t maxEntries)
{
    std::vector<Named> named;
    named.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        named.push_back({static_cast<std::int32_t>(i), WordsOf(names[i])});
    std::vector<const Named*> all;
    all.reserve(named.size());
    for (const Named& entry : named)
        all.push_back(&entry);
    return LayOut(all, 0, std::max<std::size_t>(maxEntries, 1), true);
}
} // namespace Quilvane::JuceQuilvaneLib

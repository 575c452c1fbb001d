#pragma once
// A text kept once per process: equal texts share one copy in a pool that
// lives as long as the process, so a record holding many texts that repeat
// across records (units, group names, processor names) costs the four bytes of
// the text's number in the pool. The value reads as a const std::string;
// assigning interns the new text.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
class InternedText
{
public:
    InternedText() = default;
    InternedText(std::string_view text) : mText(Number(text)) {}
    InternedText(const std::string& text) : mText(Number(text)) {}
    InternedText(const char* text) : mText(Number(text)) {}

    InternedText& operator=(std::string_view text)
    {
        mText = Number(text);
        return *this;
    }
    InternedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    InternedText& operator=(const char* text) { return *this = std::string_view(text); }

    const std::string& str() const { return Kept(mText); }
    operator const std::string&() const { return Kept(mText); }
    operator std::string_view() const { return Kept(mText); }

    /** Only the empty text has number 0 (kept texts are numbered from 1). */
    bool empty() const { return mText == 0; }
    /** The text's number in the pool: equal texts have one number, and the numbers run
        from 1 up in the order the texts were first kept (0 for the empty text). */
    std::uint32_t number() const { return mText; }
    std::size_t size() const { return Kept(mText).size(); }
    const char* c_str() const { return Kept(mText).c_str(); }
    const char* data() const { return Kept(mText).data(); }

    friend bool operator==(const InternedText& a, const InternedText& b) { return a.mText == b.mText; }
    friend bool operator!=(const InternedText& a, const InternedText& b) { return a.mText != b.mText; }
    friend bool operator==(const InternedText& a, std::string_view b) { return Kept(a.mText) == b; }
    friend bool operator!=(const InternedText& a, std::string_view b) { return Kept(a.mText) != b; }
    friend bool operator==(std::string_view a, const InternedText& b) { return a == Kept(b.mText); }
    friend bool operator!=(std::string_view a, const InternedText& b) { return a != Kept(b.mText); }
    friend bool operator==(const InternedText& a, const std::string& b) { return Kept(a.mText) == b; }
    friend bool operator!=(const InternedText& a, const std::string& b) { return Kept(a.mText) != b; }
    friend bool operator==(const std::string& a, const InternedText& b) { return a == Kept(b.mText); }
    friend bool operator!=(const std::string& a, const InternedText& b) { return a != Kept(b.mText); }
    friend bool operator==(const InternedText& a, const char* b) { return Kept(a.mText) == b; }
    friend bool operator!=(const InternedText& a, const char* b) { return Kept(a.mText) != b; }
    friend bool operator==(const char* a, const InternedText& b) { return a == Kept(b.mText); }
    friend bool operator!=(const char* a, const InternedText& b) { return a != Kept(b.mText); }
    friend std::string operator+(const std::string& a, const InternedText& b) { return a + Kept(b.mText); }
    friend std::string operator+(const char* a, const InternedText& b) { return a + Kept(b.mText); }
    friend std::string operator+(const InternedText& a, const std::string& b) { return Kept(a.mText) + b; }
    friend std::string operator+(const InternedText& a, const char* b) { return Kept(a.mText) + b; }
    friend std::ostream& operator<<(std::ostream& out, const InternedText& text) { return out << Kept(text.mText); }

private:
    /** The number of the pool's copy of a text (0 for the empty text); any thread.
        Many texts read are empty: they never reach the pool. */
    static std::uint32_t Number(std::string_view text) { return text.empty() ? 0 : Intern(text); }
    static std::uint32_t Intern(std::string_view text);

    /** Texts are kept in blocks of this many; a block never moves. Blocks of a
        thousand texts leave little of the last one unused. */
    static constexpr std::uint32_t kBlockBits = 10;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    static constexpr std::uint32_t kMaxBlocks = 4096;
    /** The blocks; an entry is set before any number in its block is handed out. */
    static const std::string* sBlocks[kMaxBlocks];

    static const std::string& Kept(std::uint32_t text)
    {
        return text == 0 ? Empty() : sBlocks[text >> kBlockBits][text & (kBlockSize - 1)];
    }
    /** The empty text, readable during static initialisation too. */
    static const std::string& Empty();

    std::uint32_t mText = 0;
};
} // namespace Quilvane::WrapperLib

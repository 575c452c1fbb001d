#pragma once
// A text kept once per process: equal texts share one copy in a pool that
// lives as long as the process, so a record holding many texts that repeat
// across records (units, group names, processor names) costs one pointer per
// text. The value reads as a const std::string; assigning interns the new text.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
class InternedText
{
public:
    InternedText() = default;
    InternedText(std::string_view text) : mText(Intern(text)) {}
    InternedText(const std::string& text) : mText(Intern(text)) {}
    InternedText(const char* text) : mText(Intern(text)) {}

    InternedText& operator=(std::string_view text)
    {
        mText = Intern(text);
        return *this;
    }
    InternedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    InternedText& operator=(const char* text) { return *this = std::string_view(text); }

    const std::string& str() const { return *mText; }
    operator const std::string&() const { return *mText; }
    operator std::string_view() const { return *mText; }

    bool empty() const { return mText->empty(); }
    std::size_t size() const { return mText->size(); }
    const char* c_str() const { return mText->c_str(); }
    const char* data() const { return mText->data(); }

    friend bool operator==(const InternedText& a, const InternedText& b) { return a.mText == b.mText; }
    friend bool operator!=(const InternedText& a, const InternedText& b) { return a.mText != b.mText; }
    friend bool operator==(const InternedText& a, std::string_view b) { return *a.mText == b; }
    friend bool operator!=(const InternedText& a, std::string_view b) { return *a.mText != b; }
    friend bool operator==(std::string_view a, const InternedText& b) { return a == *b.mText; }
    friend bool operator!=(std::string_view a, const InternedText& b) { return a != *b.mText; }
    friend bool operator==(const InternedText& a, const std::string& b) { return *a.mText == b; }
    friend bool operator!=(const InternedText& a, const std::string& b) { return *a.mText != b; }
    friend bool operator==(const std::string& a, const InternedText& b) { return a == *b.mText; }
    friend bool operator!=(const std::string& a, const InternedText& b) { return a != *b.mText; }
    friend bool operator==(const InternedText& a, const char* b) { return *a.mText == b; }
    friend bool operator!=(const InternedText& a, const char* b) { return *a.mText != b; }
    friend bool operator==(const char* a, const InternedText& b) { return a == *b.mText; }
    friend bool operator!=(const char* a, const InternedText& b) { return a != *b.mText; }
    friend std::string operator+(const std::string& a, const InternedText& b) { return a + *b.mText; }
    friend std::string operator+(const char* a, const InternedText& b) { return a + *b.mText; }
    friend std::string operator+(const InternedText& a, const std::string& b) { return *a.mText + b; }
    friend std::string operator+(const InternedText& a, const char* b) { return *a.mText + b; }
    friend std::ostream& operator<<(std::ostream& out, const InternedText& text) { return out << *text.mText; }

private:
    /** The pool's copy of a text (the empty text included); any thread. */
    static const std::string* Intern(std::string_view text);

    const std::string* mText = Empty();
    static const std::string* Empty();
};
} // namespace Quilvane::WrapperLib

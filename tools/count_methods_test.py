#!/usr/bin/env python3
"""Tests tools/count_methods.py on small headers that hold what real class bodies hold."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import count_methods  # noqa: E402

HEADER = r'''
#pragma once
#define MAKE(x) \
    void x();
namespace outer { namespace inner {
template <class T> class Holder { public: T Get() const { return mValue; } T mValue; };
class JUCE_API Widget final : public Base<Widget>, private Other
{
public:
    Widget();                                   // 1
    explicit Widget (int size) : mSize { size }, mName ("w") {}   // 2
    ~Widget() override;                         // 3
    Widget (const Widget&) = delete;
    Widget& operator= (const Widget&) = delete;
    Widget& operator= (Widget&&) noexcept;     // 4
    bool operator< (const Widget& other) const { return mSize < other.mSize; }   // 5
    void operator() (int) {}                    // 6
    explicit operator bool() const;             // 7
    auto Size() const -> int { return mSize; }  // 8
    template <typename F> void Each (F&& f);    // 9
    [[nodiscard]] virtual std::vector<std::pair<int, float>> Pairs() const = 0;   // 10
    tresult PLUGIN_API initialize (FUnknown* context) override;   // 11
    static constexpr int kLimit = 3;
    std::function<void (int)> onChange;
    std::function<int()> onAsk = [] { return 1; };
    void (*mCallback) (int) = nullptr;
    int mValues[4] {};
    juce::Rectangle<int> mArea { 0, 0, 10, 10 };
    friend class Helper;
    friend bool operator== (const Widget&, const Widget&);
    using Base::Base;
    enum class Kind { A, B = 2 };
    enum { kCount = 4 };
    union { float f; int i; } mBits;
    struct Entry { int a; int b() const; } mEntry;   // a nested class of its own
    struct Later;
    struct timeval mTime;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Widget)
    DECLARE_FUNKNOWN_METHODS
private:
    void Paint (const char* text = "a ( b { c ; d") /* ) } ; */ ;   // 12
    int mSize = 0;
    std::string mName;
};
} }
extern "C" { struct Plain { void Run(); }; }
inline int Free() { struct Local { void x(); void y(); }; return 0; }
'''


class CountsTheMethodsOfEachClass(unittest.TestCase):
    def counts(self, text):
        found = []
        count_methods.classes_in(count_methods.strip_text(text), found)
        return dict(found)

    def test_a_class_body_with_every_kind_of_member(self):
        counts = self.counts(HEADER)
        self.assertEqual(counts["Widget"], 12)
        self.assertEqual(counts["Widget::Entry"], 1)
        self.assertEqual(counts["Holder"], 1)
        self.assertEqual(counts["Plain"], 1)
        self.assertNotIn("Local", counts)  # inside a function body
        self.assertNotIn("Later", counts)
        self.assertNotIn("timeval", counts)


class ChecksTheLimits(unittest.TestCase):
    def tree(self, classes, limits):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root]))
        os.makedirs(os.path.join(root, "lib", "src"))
        os.makedirs(os.path.join(root, "lib", "tests"))
        os.makedirs(os.path.join(root, "tools"))
        with open(os.path.join(root, "CMakeLists.txt"), "w") as out:
            out.write("add_subdirectory(lib)\nadd_subdirectory(tools)\n")
        for name, methods in classes.items():
            with open(os.path.join(root, "lib", "src", name + ".h"), "w") as out:
                out.write("class %s {\n%s};\n" % (name, "".join("  void M%d();\n" % k for k in range(methods))))
        with open(os.path.join(root, "lib", "tests", "Big.h"), "w") as out:
            out.write("class TestOnly {\n%s};\n" % "".join("  void M%d();\n" % k for k in range(400)))
        with open(os.path.join(root, "tools", "method_limits.txt"), "w") as out:
            out.write("# class ceiling\n" + "".join("%s %d\n" % item for item in limits.items()))
        return root

    def run_check(self, root):
        return subprocess.run([sys.executable, count_methods.__file__, root], capture_output=True, text=True)

    def test_cases(self):
        cases = [
            ("small classes pass", {"A": 100, "B": 3}, {}, 0, []),
            ("an unlisted class above 100", {"A": 101}, {}, 1, ["A declares 101 methods"]),
            ("a listed class within its ceiling", {"A": 160}, {"A": 160}, 0, []),
            ("a listed class grown past its ceiling", {"A": 161}, {"A": 160}, 1, ["grown past its ceiling 160"]),
            ("five large classes", {c: 120 for c in "ABCDE"}, {c: 120 for c in "ABCD"}, 1,
             ["E declares 120", "5 classes declare more than 100"]),
            ("a ceiling for a class that is gone", {"A": 3}, {"Gone": 120}, 1, ["Gone, which no header declares"]),
        ]
        for title, classes, limits, code, messages in cases:
            with self.subTest(title):
                result = self.run_check(self.tree(classes, limits))
                self.assertEqual(result.returncode, code, result.stdout)
                for message in messages:
                    self.assertIn(message, result.stdout)


if __name__ == "__main__":
    unittest.main()

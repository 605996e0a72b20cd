/*
 * Pins down how CString behaves, using table-driven gtest cases. The areas covered are capacity at
 * construction and exact growth, bounds-checked indexing, searching, ASCII-only case folding, and
 * the single derived string that Substring and the case conversions return by reference. Each case
 * builds a fresh CString from a literal through T, calls the method under test, and compares the
 * result with the expected column. The last two tests use AllocFailure to refuse allocations. They
 * check how a string left without a buffer reads afterwards, and how such a string reads when
 * passed as an argument.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "alloc_failure.h"
#include "classlib/strings.h"

// Lets string literals be passed where the CString methods take a non-const char*.
static char* T(const char* s) { return const_cast<char*>(s); }

TEST(CString, FreshStrings)
{
    // The default constructor reserves a capacity of 128 and holds the empty text, so the char*
    // conversion yields a real pointer rather than null.
    CString d;
    EXPECT_EQ(d.GetLength(), 0);
    EXPECT_EQ(d.IsEmpty(), 1);
    EXPECT_EQ(d.GetCapacity(), 128u);
    ASSERT_NE((char*)d, nullptr);
    EXPECT_STREQ((char*)d, "");

    CString e(T(""));
    // Built from a literal, the capacity equals the source length, here 0, so any non-empty append
    // has to grow the block.
    EXPECT_EQ(e.GetCapacity(), 0u);
    char* before = e;
    e.Append(T("x"));                      // the first non-empty append reallocates
    EXPECT_NE((char*)e, before);
    // Growth is exact: the new capacity is the new length, 0 + 1 = 1, with no rounding up.
    EXPECT_EQ(e.GetCapacity(), 1u);

    CString t(T("hello"));
    EXPECT_EQ(t.GetLength(), 5);
    // The capacity matches the length of "hello", 5, exactly.
    EXPECT_EQ(t.GetCapacity(), 5u);
}

TEST(CString, GrowthIsExact)
{
    // Starts at capacity 2, and each append grows to exactly the combined length: 2 + 2 = 4, then
    // 4 + 1 = 5.
    CString s(T("ab"));
    s += T("cd");
    EXPECT_EQ(s.GetCapacity(), 4u);
    s.Append(T("e"));
    EXPECT_EQ(s.GetCapacity(), 5u);
    EXPECT_STREQ((char*)s, "abcde");

    // Shorter assignments and Empty keep the block.
    char* block = s;
    s = T("xy");
    // Two characters fit in the capacity-5 block, so the same block is reused.
    EXPECT_EQ((char*)s, block);
    EXPECT_EQ(s.GetCapacity(), 5u);
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
    // Filling the capacity exactly (5 characters into 5) still reuses the block; only the sixth
    // character forces a reallocation, to capacity 6.
    s = T("12345");
    EXPECT_EQ((char*)s, block);
    s = T("123456");
    EXPECT_EQ(s.GetCapacity(), 6u);

    // The default reserve takes a long path without reallocating.
    CString p;
    // The joined path below is 37 characters, well within the 128 reserved by the default
    // constructor, so the pointer must stay the same.
    char* reserve = p;
    p = T("C:\\Program Files\\Zorva");
    p += T("\\DATA\\zorva.ini");
    EXPECT_EQ((char*)p, reserve);

    p = p;                                  // self-assignment changes nothing
    EXPECT_STREQ((char*)p, "C:\\Program Files\\Zorva\\DATA\\zorva.ini");
    CString q(T("other"));
    // After assigning one CString to another, operator== reports the two texts equal.
    q = p;
    EXPECT_TRUE(q == p);
}

TEST(CString, Indexing)
{
    CString s(T("abc"));
    // Indices outside 0..length-1, negative or past the end, read as 0 instead of failing; index 3
    // on "abc" is the terminator position and also reads 0.
    struct Case { int i; char c; } cases[] = {{-1, 0}, {0, 'a'}, {2, 'c'}, {3, 0}, {99, 0}};
    for (const Case& c : cases) {
        // GetAt and operator[] are checked against the same table, so they must agree on every
        // index.
        EXPECT_EQ(s.GetAt(c.i), c.c) << c.i;
        EXPECT_EQ(s[c.i], c.c) << c.i;
    }
}

TEST(CString, Searches)
{
    // index is the expected first occurrence and last the expected last occurrence; -1 means not
    // found.
    struct Case {
        const char* text;
        const char* what;
        int index;
        int last;
    } cases[] = {
        {"abcabc", "c", 2, 5},
        {"abcabc", "bc", 1, 4},
        {"aaa", "aa", 0, 1},        // overlapping occurrences count
        {"abc", "x", -1, -1},
        {"abc", "abcd", -1, -1},
        {"", "a", -1, -1},
    };
    for (const Case& c : cases) {
        CString s(T(c.text));
        EXPECT_EQ(s.IndexOf(T(c.what)), c.index) << c.text << " / " << c.what;
        EXPECT_EQ(s.LastIndexOf(T(c.what)), c.last) << c.text << " / " << c.what;
        CString w(T(c.what));
        EXPECT_EQ(s.IndexOf(w), c.index);
        // Every pattern in the table is non-empty, so what[1] is inside the literal; when it is 0
        // the pattern is one character and the char overloads are checked too.
        if (c.what[1] == 0) {
            EXPECT_EQ(s.IndexOf(c.what[0]), c.index);
            EXPECT_EQ(s.LastIndexOf(c.what[0]), c.last);
        }
    }
    CString s(T("abc"));
    EXPECT_EQ(s.IndexOf('\0'), 3);          // the terminator is found
    // The empty pattern matches at position 0 of a non-empty text.
    EXPECT_EQ(s.IndexOf(T("")), 0);
    CString high(T("a\xE4z"));
    // A byte above 0x7F is searched by its char value, which is negative where char is signed;
    // IndexOf must still find it at 1.
    EXPECT_EQ(high.IndexOf((char)0xE4), 1);
}

TEST(CString, Comparisons)
{
    // equals, ignoreCase and startsWith hold the expected 0 or 1 answers of Equals,
    // EqualsIgnoreCase and StartsWith for a against b.
    struct Case {
        const char* a;
        const char* b;
        int equals;
        int ignoreCase;
        int startsWith;
    } cases[] = {
        {"abc", "abc", 1, 1, 1},
        {"ABC", "abc", 0, 1, 0},
        {"\xC4", "\xE4", 0, 0, 0},  // only ASCII letters fold
        {"abc", "", 0, 0, 1},       // the empty prefix always matches
        {"ab", "abc", 0, 0, 0},     // a longer prefix does not
        {"abcd", "ab", 0, 0, 1},
        {"Zorva[1]", "zORVA[1]", 0, 1, 0},
    };
    for (const Case& c : cases) {
        CString s(T(c.a));
        CString o(T(c.b));
        // Each comparison is checked with both a char* argument and a CString argument, and the
        // two forms must give the same answer.
        EXPECT_EQ(s.Equals(T(c.b)), c.equals) << c.a << " / " << c.b;
        EXPECT_EQ(s == o, c.equals);
        EXPECT_EQ(s.EqualsIgnoreCase(T(c.b)), c.ignoreCase) << c.a << " / " << c.b;
        EXPECT_EQ(s.EqualsIgnoreCase(o), c.ignoreCase);
        EXPECT_EQ(s.StartsWith(T(c.b)), c.startsWith) << c.a << " / " << c.b;
        EXPECT_EQ(s.StartsWith(o), c.startsWith);
    }
}

TEST(CString, Substrings)
{
    // begin and end form a half-open range [begin, end). The table expects an end below a
    // non-negative begin, as in [2,1) on "abcd", to give the rest from begin ("cd"). A negative
    // bound, or an end past the length, gives the empty text.
    struct Case {
        const char* text;
        int begin;
        int end;  // -2: the one-argument form
        const char* expected;
    } cases[] = {
        {"abc", 2, -2, "c"},     {"abc", 3, -2, ""},     {"abc", -1, -2, ""},
        {"abc", 0, -2, "abc"},   {"abcd", 1, 3, "bc"},   {"abcd", 0, 4, "abcd"},
        {"abcd", 0, 5, ""},      {"abcd", 2, 1, "cd"},   {"abcd", 2, 2, ""},
        {"abcd", -1, 2, ""},     {"abcd", 1, -1, ""},    {"abcd", 4, 4, ""},
    };
    for (const Case& c : cases) {
        CString s(T(c.text));
        // Both forms return a reference to a string held by the owner, not a new object.
        CString& r = c.end == -2 ? s.Substring(c.begin) : s.Substring(c.begin, c.end);
        EXPECT_STREQ((char*)r, c.expected) << c.text << " [" << c.begin << "," << c.end << ")";
        EXPECT_STREQ((char*)s, c.text);   // the owner is unchanged
    }
}

TEST(CString, DerivedResultIsShared)
{
    // The text mixes case, punctuation, digits and a byte above 0x7F, so it can be seen that the
    // conversions change only ASCII letters.
    CString s(T("Hello, World 42 \xE4"));
    CString& first = s.Substring(0, 5);
    EXPECT_STREQ((char*)first, "Hello");
    CString& second = s.Substring(7);
    EXPECT_EQ(&first, &second);            // one derived string per owner
    // Because both calls return the same object, the second Substring overwrote the first result:
    // first now reads the text from index 7 on.
    EXPECT_STREQ((char*)first, "World 42 \xE4");

    // ToUpperCase writes into that same derived string and leaves the owner s untouched; the high
    // byte passes through unchanged.
    CString& up = s.ToUpperCase();
    EXPECT_EQ(&up, &first);
    EXPECT_STREQ((char*)up, "HELLO, WORLD 42 \xE4");
    EXPECT_STREQ((char*)s, "Hello, World 42 \xE4");
    // The result is read straight from the returned reference, before any later derived call could
    // overwrite it.
    EXPECT_STREQ((char*)s.ToLowerCase(), "hello, world 42 \xE4");

    // A long result grows the derived string like any other.
    std::string big(300, 'Q');
    CString b(T(big.c_str()));
    EXPECT_EQ(std::string((char*)b.ToLowerCase()), std::string(300, 'q'));
}

TEST(CString, WithoutBuffer)
{
    {
        AllocFailure fail(0);
        CString s;                          // the constructor's buffer is refused
        // With allocation refused in this scope, exactly one request is expected to fail: the
        // default constructor's block.
        EXPECT_EQ(fail.Failed(), 1);
        // A string without a buffer converts to a null pointer, yet still reports length 0 and
        // empty.
        EXPECT_EQ((char*)s, nullptr);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.IsEmpty(), 1);
        // Construction from text is refused too, leaving t without a buffer.
        CString t(T("abc"));
        EXPECT_EQ((char*)t, nullptr);
    }
    CString s(T("abc"));
    {
        AllocFailure fail(0);
        s.Append(T("def"));                 // growth is refused: the text is lost
    }
    // After the refused growth the old block is not kept: the pointer is null and the length is 0.
    EXPECT_EQ((char*)s, nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.IsEmpty(), 1);
    EXPECT_EQ(s.GetAt(0), 0);
    EXPECT_EQ(s[0], 0);
    // A bufferless string neither equals nor starts with even the empty text, and every search
    // answers -1. That includes the empty pattern, which otherwise matches at 0.
    EXPECT_EQ(s.Equals(T("")), 0);
    EXPECT_EQ(s.EqualsIgnoreCase(T("")), 0);
    EXPECT_EQ(s.StartsWith(T("")), 0);
    EXPECT_EQ(s.IndexOf('a'), -1);
    EXPECT_EQ(s.IndexOf(T("")), -1);
    EXPECT_EQ(s.LastIndexOf('a'), -1);
    EXPECT_EQ(s.LastIndexOf(T("a")), -1);
    s = T("xyz");                            // ignored from now on
    s += T("xyz");
    s.Empty();
    EXPECT_EQ((char*)s, nullptr);
    // Substring on a bufferless owner still yields a readable empty text rather than null.
    EXPECT_STREQ((char*)s.Substring(0), "");

    CString a(T("abc"));
    {
        AllocFailure fail(0);
        // An assignment longer than the current capacity of 3 needs a new block. When that is
        // refused, the string ends up without a buffer, just as with a refused Append.
        a = T("a text longer than three");
    }
    EXPECT_EQ((char*)a, nullptr);
}

// A string without buffer passed as an argument, like a null text, reads as
// the empty text.
TEST(CString, ALostArgumentIsTheEmptyText)
{
    // Builds a bufferless string, by refusing the growth of an Append, to pass as the argument in
    // the cases below.
    CString lost(T("abc"));
    {
        AllocFailure fail(0);
        lost.Append(T("def"));
    }
    ASSERT_EQ((char*)lost, nullptr);
    char* none = nullptr;
    // op runs the method under test on a fresh string built from text; result is its expected
    // return, and after is the text the string must hold afterwards.
    struct Case {
        const char* what;
        const char* text;  // of the string the operation is called on
        std::function<int(CString&)> op;
        int result;
        const char* after;  // the string's text afterwards
    } cases[] = {
        {"CopyFrom(CString&)", "abc", [&](CString& s) { s.CopyFrom(lost); return 0; }, 0, ""},
        {"operator=(CString&)", "abc", [&](CString& s) { s = lost; return 0; }, 0, ""},
        {"CopyFrom(null)", "abc", [&](CString& s) { s.CopyFrom(none); return 0; }, 0, ""},
        {"Append(CString&)", "abc", [&](CString& s) { s.Append(lost); return 0; }, 0, "abc"},
        {"operator+=(CString&)", "abc", [&](CString& s) { s += lost; return 0; }, 0, "abc"},
        {"Append(null)", "abc", [&](CString& s) { s.Append(none); return 0; }, 0, "abc"},
        {"Equals(CString&)", "", [&](CString& s) { return s.Equals(lost); }, 1, ""},
        {"operator==(CString&)", "abc", [&](CString& s) { return s == lost; }, 0, "abc"},
        {"Equals(null)", "", [&](CString& s) { return s.Equals(none); }, 1, ""},
        {"EqualsIgnoreCase(CString&)", "", [&](CString& s) { return s.EqualsIgnoreCase(lost); }, 1, ""},
        {"EqualsIgnoreCase(null)", "abc", [&](CString& s) { return s.EqualsIgnoreCase(none); }, 0, "abc"},
        {"StartsWith(CString&)", "abc", [&](CString& s) { return s.StartsWith(lost); }, 1, "abc"},
        {"StartsWith(null)", "abc", [&](CString& s) { return s.StartsWith(none); }, 1, "abc"},
        {"IndexOf(CString&)", "abc", [&](CString& s) { return s.IndexOf(lost); }, 0, "abc"},
        {"IndexOf(null)", "abc", [&](CString& s) { return s.IndexOf(none); }, 0, "abc"},
        {"LastIndexOf(CString&)", "abc", [&](CString& s) { return s.LastIndexOf(lost); }, -1, "abc"},
        {"LastIndexOf(null)", "abc", [&](CString& s) { return s.LastIndexOf(none); }, -1, "abc"},
        {"AssignExact(null, 3)", "abc", [&](CString& s) { return s.AssignExact(none, 3); }, 1, ""},
    };
    // As the table shows, a lost or null argument reads as the empty text. Copying it empties the
    // string, appending it changes nothing, and StartsWith and IndexOf match at 0, while
    // LastIndexOf answers -1. The string called on always keeps its own buffer.
    for (const Case& c : cases) {
        CString s(T(c.text));
        EXPECT_EQ(c.op(s), c.result) << c.what;
        ASSERT_NE((char*)s, nullptr) << c.what;
        EXPECT_STREQ((char*)s, c.after) << c.what;
        EXPECT_EQ(s.GetLength(), (int)strlen(c.after)) << c.what;
    }
    // Constructing from a null pointer gives the empty text with a real buffer, unlike a refused
    // allocation.
    CString fromNull(none);
    ASSERT_NE((char*)fromNull, nullptr);
    EXPECT_STREQ((char*)fromNull, "");
}

// The error list of online operations: its capacity, the takeover of a
// sub-operation's errors, the choice of the message and the JSON form.
#include <gtest/gtest.h>

#include <string>

#include "Process/TOVOnlineOperationError.h"
#include "base/simplememoryfilesystem.h"
#include "string_table.h"

namespace {

// Copies by length and not up to a terminator, so a stray character at the end would show in a
// comparison.
std::u16string U(const BufferedUcs2& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.units()), static_cast<size_t>(text.length()));
}

// The length is counted without the closing zero, so the text holds just the visible characters.
BufferedUcs2 BufferedText(const char16_t* text)
{
    BufferedUcs2 out;
    out.set(reinterpret_cast<const Qv::u16*>(text), static_cast<Qv::s32>(std::char_traits<char16_t>::length(text)));
    return out;
}

// A strict little JSON checker: true when the whole text is one valid value.
class JsonCheck {
public:
    explicit JsonCheck(const std::string& text) : m_text(text) {}
    bool Valid()
    {
        // Valid only if nothing but blanks follows the value. The comma makes Skip run first, so
        // m_at stands behind the blanks when it is compared with the size.
        return Value() && (Skip(), m_at == m_text.size());
    }

private:
    void Skip()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t'))
            ++m_at;
    }
    // Takes the character only if it comes next after blanks. On false nothing but blanks has been
    // passed, so the caller can try another character at the same place.
    bool Eat(char c)
    {
        Skip();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool String()
    {
        if (!Eat('"'))
            return false;
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            // JSON allows control characters only in escaped form, so a raw line break within a
            // string fails here.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (m_at >= m_text.size())
                    return false;
                const char e = m_text[m_at++];
                if (e == 'u') {
                    // Makes sure that four characters follow the u before they are passed over;
                    // whether they are hex digits is not looked at.
                    if (m_at + 4 > m_text.size())
                        return false;
                    m_at += 4;
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    // Knows strings, arrays and objects. Numbers, true, false and null count as invalid, which
    // suits the list's output because it writes its codes and flags as strings too.
    bool Value()
    {
        Skip();
        if (m_at >= m_text.size())
            return false;
        if (m_text[m_at] == '"')
            return String();
        if (Eat('[')) {
            // The empty array needs its own test, since the loop below demands a value first. The
            // same loop refuses a comma with nothing behind it.
            if (Eat(']'))
                return true;
            do {
                if (!Value())
                    return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (Eat('{')) {
            if (Eat('}'))
                return true;
            do {
                if (!String() || !Eat(':') || !Value())
                    return false;
            } while (Eat(','));
            return Eat('}');
        }
        return false;
    }

    std::string m_text;
    size_t m_at = 0;
};

class ErrorList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The string table is reached through a global pointer. It is exchanged for a table with
        // just three texts, so the expected messages do not depend on the product's own strings.
        m_saved = StringTable::sInstance;
        m_list = "<UTF-8>\n[UNEXPECTED_ERROR] {Oops}\n[QGS_SIGNIN_ERROR] {No sign-in}\n[NEED_INTERNET] {Go online}\n";
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("errors_eng.lst"), m_list.data(), Qv::s32(m_list.size()));
        m_table.addFile(files, Qv::PureString("errors"), true, false);
        StringTable::sInstance = &m_table;
    }
    // Has to happen before the fixture goes: m_table is a member, and the global pointer would
    // otherwise be left pointing at a destroyed table.
    void TearDown() override { StringTable::sInstance = m_saved; }

    StringTable* m_saved = nullptr;
    StringTable m_table;
    std::string m_list;
};

TEST_F(ErrorList, FullListDropsTheOldestEntry)
{
    sTLXErrorObject list;
    // One more than the list holds: entry 33 pushes out code 1, so codes 2 to 33 remain in order.
    for (int i = 1; i <= 33; ++i)
        list.AddError(5, i, BufferedUcs2(), false);
    ASSERT_EQ(list.m_Entries.getCount(), 32);
    EXPECT_EQ(list.m_Entries[0].Code, 2);
    EXPECT_EQ(list.m_Entries[31].Code, 33);
    EXPECT_FALSE(list.FindError(5, 1));
    EXPECT_TRUE(list.FindError(5, 33));
}

TEST_F(ErrorList, TakeoverKeepsEverythingAndTakesTheMessage)
{
    sTLXErrorObject here;
    sTLXErrorObject other;
    here.AddError(0, -4, BufferedText(u"own"), true);
    other.AddError(2, 70, BufferedUcs2(), false);
    other.AddError(0, -21, BufferedText(u"child says"), true);
    // The result is the list's own entry, the two taken over in their order, and a marker with
    // source 0 and code -10. The marker counts as a message, and the other list's text replaces
    // the list's own.
    here.AddErrors(other);
    ASSERT_EQ(here.m_Entries.getCount(), 4);
    EXPECT_EQ(here.m_Entries[0].Code, -4);
    EXPECT_EQ(here.m_Entries[1].Code, 70);
    EXPECT_EQ(here.m_Entries[2].Code, -21);
    EXPECT_EQ(here.m_Entries[3].Source, 0);
    EXPECT_EQ(here.m_Entries[3].Code, -10);
    EXPECT_TRUE(here.m_Entries[3].IsMessage);
    EXPECT_EQ(U(here.GetErrorMsg()), u"child says");
}

TEST_F(ErrorList, TwentyIntoTwentyLeavesThirtyTwo)
{
    sTLXErrorObject here;
    sTLXErrorObject other;
    // 20 + 20 + 1 marker makes 41, which is 9 too many, so codes 1 to 9 go. Codes 10 to 20 fill
    // places 0 to 10, 101 to 120 fill places 11 to 30, and the marker takes 31.
    for (int i = 1; i <= 20; ++i) {
        here.AddError(5, i, BufferedUcs2(), false);
        other.AddError(7, 100 + i, BufferedUcs2(), false);
    }
    here.AddErrors(other);
    ASSERT_EQ(here.m_Entries.getCount(), 32);
    EXPECT_EQ(here.m_Entries[0].Code, 10); // the 9 oldest went
    EXPECT_EQ(here.m_Entries[11].Code, 101);
    EXPECT_EQ(here.m_Entries[30].Code, 120);
    EXPECT_EQ(here.m_Entries[31].Code, -10);
}

TEST_F(ErrorList, ThirtyOneOrThirtyTwoEmptyTheListFirst)
{
    // 31 entries and the marker fill the 32 places exactly, so 101 stays first. With 32 entries
    // the marker makes 33 and pushes 101 out, leaving 102 first. The list's own entry is gone in
    // both cases.
    for (int taken : {31, 32}) {
        SCOPED_TRACE(taken);
        sTLXErrorObject here;
        sTLXErrorObject other;
        here.AddError(5, 1, BufferedUcs2(), false);
        for (int i = 1; i <= taken; ++i)
            other.AddError(7, 100 + i, BufferedUcs2(), false);
        here.AddErrors(other);
        ASSERT_EQ(here.m_Entries.getCount(), 32);
        EXPECT_FALSE(here.FindError(5, 1));
        EXPECT_EQ(here.m_Entries[0].Code, taken == 31 ? 101 : 102);
        EXPECT_EQ(here.m_Entries[31].Code, -10);
    }
}

TEST_F(ErrorList, ClearMarksOrRemoves)
{
    sTLXErrorObject list;
    list.AddError(0, -3, BufferedText(u"said"), true);
    list.AddError(2, 13, BufferedUcs2(), false);
    // The result is a position in the list, not a code; -1 below means that none was found.
    EXPECT_EQ(list.FindLastErrorFrom(0), 0);
    // With true the entries stay but are marked, so both searches pass over them although the
    // count is still 2. The message is dropped as well.
    list.Clear(true);
    EXPECT_TRUE(list.m_Message.isNull());
    EXPECT_EQ(list.m_Entries.getCount(), 2);
    EXPECT_FALSE(list.FindError(0, -3));
    EXPECT_EQ(list.FindLastErrorFrom(0), -1);
    EXPECT_EQ(list.FindLastErrorFrom(2), -1);
    list.Clear(false);
    EXPECT_EQ(list.m_Entries.getCount(), 0);
}

TEST_F(ErrorList, MessageChoice)
{
    sTLXErrorObject empty;
    // With no entry at all there is no source or code to add, so the general text stands alone.
    EXPECT_EQ(U(empty.GetErrorMsg()), u"Oops");

    // Only a cleared entry: the generic form with its source and code.
    sTLXErrorObject cleared;
    cleared.AddError(2, 13, BufferedUcs2(), false);
    cleared.Clear(true);
    // The brackets hold the source and the code as eight hex digits: 13 is 0x0000000d.
    EXPECT_EQ(U(cleared.GetErrorMsg()), u"Oops\n\n(2 - 0x0000000d)");

    // A download-step message is never chosen.
    sTLXErrorObject download;
    download.AddError(1, 4, BufferedText(u"download step"), false);
    // Marked as a message on purpose, to show that source 1 is passed over even then.
    download.m_Entries[0].IsMessage = true;
    EXPECT_EQ(U(download.GetErrorMsg()), u"Oops\n\n(1 - 0x00000004)");
    download.AddError(0, -3, BufferedUcs2(), false);
    download.AddError(1, 5, BufferedText(u"later step"), false);
    download.m_Entries[2].IsMessage = true;
    // The numbers are those of the newest entry, 1 and 5, although an entry of another source lies
    // between the two download steps.
    EXPECT_EQ(U(download.GetErrorMsg()), u"Oops\n\n(1 - 0x00000005)");

    // A source-0 sign-in failure without text.
    sTLXErrorObject signIn;
    signIn.AddError(0, -21, BufferedUcs2(), false);
    // This error has a text of its own in the table, so only the code is added, without the
    // source. As 32 bits, -21 is 0xffffffeb.
    EXPECT_EQ(U(signIn.GetErrorMsg()), u"No sign-in\n\n(0xffffffeb)");

    // The newest uncleared entry's message wins over an older one.
    sTLXErrorObject two;
    two.AddError(0, -3, BufferedText(u"first"), false);
    two.AddError(2, 70, BufferedText(u"second"), false);
    two.m_Entries[1].IsMessage = true;
    EXPECT_EQ(U(two.GetErrorMsg()), u"second");
    // A diagnostic text is never the message.
    sTLXErrorObject diagnostic;
    diagnostic.AddError(0, -3, BufferedText(u"Error [0;-3] in function f"), false);
    // Falls back to the general text with source 0 and code -3, which is 0xfffffffd; the entry's
    // own text does not appear.
    EXPECT_EQ(U(diagnostic.GetErrorMsg()), u"Oops\n\n(0 - 0xfffffffd)");
}

TEST_F(ErrorList, MessageForOneError)
{
    struct Case {
        int source;
        int code;
        // Decides what an error without a text of its own gives. The pairs 2/70 and 0/-3 are
        // listed with both settings: null with true, a general text with the code with false. That
        // text is the sign-in one for source 2 and the unexpected-error one for sources 0 and 7.
        bool emptyIfUnmatched;
        const char16_t* expected; // nullptr: null text
    };
    const Case cases[] = {
        {2, 2, true, u"No sign-in\n\n(0x00000002)"},
        {2, 13, true, u"No sign-in\n\n(0x0000000d)"},
        {2, 208, false, u"No sign-in\n\n(0x000000d0)"},
        {2, 31, true, u"Go online"},
        {0, -21, true, u"No sign-in\n\n(0xffffffeb)"},
        {2, 70, true, nullptr},
        {2, 70, false, u"No sign-in\n\n(0x00000046)"},
        {0, -3, true, nullptr},
        {0, -3, false, u"Oops\n\n(0xfffffffd)"},
        {7, 5, false, u"Oops\n\n(0x00000005)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.code));
        const BufferedUcs2 text = sTLXErrorObject::GetErrorMsgFor(c.source, c.code, c.emptyIfUnmatched);
        if (c.expected == nullptr) {
            EXPECT_TRUE(text.isNull());
        } else {
            EXPECT_EQ(U(text), c.expected);
        }
    }
}

TEST_F(ErrorList, JsonForm)
{
    sTLXErrorObject empty;
    EXPECT_EQ(std::string(empty.ToJSON().view().chars(), size_t(empty.ToJSON().length())), "{ \"Events\": [  ] }");

    sTLXErrorObject list;
    list.AddError(2, 13, BufferedUcs2(), false);
    list.AddError(0, -21, BufferedText(u"caf\u00e9 \"q\" \\ \n"), true);
    // Falls between the second and the third entry, so the first two are written as cleared and
    // the last one is not. Only the entry with a text gets a Desc.
    list.Clear(true);
    list.AddError(0, -3, BufferedUcs2(), false);
    const BufferedString json = list.ToJSON();
    const std::string text(json.chars(), size_t(json.length()));
    EXPECT_EQ(text, "{ \"Events\": [  {  \"Source\": \"2\", \"Code\": \"13\", \"Cleared\": \"True\"  } "
                    ", {  \"Source\": \"0\", \"Code\": \"-21\", \"Cleared\": \"True\" , \"Desc\": "
                    "\"caf* \\\"q\\\" \\\\ \\u000a\"  } "
                    ", {  \"Source\": \"0\", \"Code\": \"-3\", \"Cleared\": \"False\"  }  ] }");
    // Checks the form apart from the exact text, so a changed expectation above cannot let broken
    // JSON through.
    EXPECT_TRUE(JsonCheck(text).Valid()) << text;
    EXPECT_TRUE(JsonCheck(std::string(empty.ToJSON().chars(), size_t(empty.ToJSON().length()))).Valid());
}

} // namespace

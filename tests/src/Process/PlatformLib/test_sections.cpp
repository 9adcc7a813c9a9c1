/*
 * Pins down how sections turn into bytes, text and hashes, and how a serializer creates, finds and
 * loads them. Small helpers carry the data: a section is written to a byte vector, bytes or text
 * are copied into a ReadBuffer, and text passes through a ConfigFile. Tests compare the results
 * with literal bytes and strings, or feed a written record into a second section and write that
 * one again. Where a load fails, the tests also check which members changed and how far the reader
 * moved. The tests share no mutable state, but within a test the order of steps often matters,
 * since later checks build on values left by earlier loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/LoggerSection.h"
#include "Process/PlatformLib/Serializer.h"
#include "section_test_records.h"
#include "support/testsupport.h"

using PlatformLib::ConfigFile;
using PlatformLib::DataBuffer;
using PlatformLib::LoggerSection;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::Section;
using PlatformLib::Serializer;
using PlatformLib::WriteBuffer;
using sectiontest::KitchenSinkSection;
using sectiontest::PlainSection;
using sectiontest::PointSection;
using sectiontest::VersionedSection;

namespace {

using SecBytes = std::vector<unsigned char>;

// Several tests share this text and depend on its content: the 13 expected bytes of the first
// logger test, the section name L and the count of two channels. In a channel entry the colon
// separates the name from the level.
const char kSecLoggerText[] =
    "L:Logger = { UseLogFile = \"true\" Level = \"Release\" Channels = [ \"a:Full\" \"b:Off\" ] }";

SecBytes secBytesOf(const DataBuffer& buffer)
{
    // The range ends at GetLength, the bytes written so far, not at the capacity of the buffer.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.GetData());
    return SecBytes(p, p + buffer.GetLength());
}

// The record's binary form, written into a buffer of exactly its size.
SecBytes secWrite(const Section& section)
{
    // The exact size tests GetDataSize from both sides. If it were too small, Write would refuse
    // for lack of room; if it were too large, the written length would stay below it and the
    // second check would fail.
    RCOReference<WriteBuffer> buffer(new WriteBuffer(section.GetDataSize()));
    EXPECT_TRUE(section.Write(*buffer));
    EXPECT_EQ(buffer->GetLength(), section.GetDataSize());
    return secBytesOf(*buffer);
}

// The bytes are copied into a DataBuffer that the reader holds, so the vector may be a temporary,
// as in secReader({7, 8}), and be gone before the reader is used.
ReadBuffer secReader(const SecBytes& bytes)
{
    return ReadBuffer(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}

// The length comes from size(), so no terminating zero becomes part of the parsed text.
ReadBuffer secTextReader(const std::string& text)
{
    return ReadBuffer(DataBuffer::Copy(text.data(), static_cast<int>(text.size())));
}

// An empty view gives an empty string without its character pointer being used.
std::string secStr(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// The text a section or serializer saves.
std::string secSavedText(const Serializer& serializer)
{
    // The output buffer has to be set before saving, because the text is collected there. The
    // string is then built from pointer and length, so it needs no terminator.
    ConfigFile config;
    config.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    serializer.SaveToConfig(config);
    return std::string(config.GetOutput()->GetData(), static_cast<size_t>(config.GetOutput()->GetLength()));
}

// Loads a section from the first entry of a text; the load's result.
bool secLoadText(Section& section, const std::string& text)
{
    // The ConfigFile lives only for this call. Whatever the section keeps from the text must stay
    // valid after the parser and its reader are gone, which the view tests rely on.
    ConfigFile config;
    config.Parse(secTextReader(text));
    return section.LoadFromConfig(config.GetRoot().GetFirstChild());
}

// The text must name its section L, or the look-up gives null. The load is expected to succeed
// even for a section with a bad member, as ChannelLevelNamesAreExact shows. The reference returned
// is to the section held by the serializer.
RCOReference<LoggerSection> secLoggerFromText(Serializer& serializer, const std::string& text)
{
    EXPECT_TRUE(serializer.LoadFromConfigMemory(secTextReader(text)));
    return serializer.GetSection<LoggerSection>("L");
}

} // namespace

// ---------------------------------------------------------------------------
// The logger section

TEST(PlatformLoggerSection, TextGivesTheDocumentedBytesWhichReadBack)
{
    Serializer serializer;
    RCOReference<LoggerSection> logger = secLoggerFromText(serializer, kSecLoggerText);
    ASSERT_TRUE(logger);
    EXPECT_EQ(serializer.getCount(), 1);
    EXPECT_EQ(secStr(logger->GetName()), "L");
    EXPECT_EQ(secStr(logger->GetTypeName()), "Logger");

    // Read from the left: version 1, flag 1, level 0 in one byte, the channel count 2 in four
    // bytes with the high byte first, then "a" with its terminator and level 3, and "b" with its
    // terminator and level 0. That is 1 + 1 + 1 + 4 + 3 + 3 = 13 bytes.
    const SecBytes expected = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x61, 0x00, 0x03, 0x62, 0x00, 0x00};
    EXPECT_EQ(logger->GetDataSize(), 13);
    EXPECT_EQ(secWrite(*logger), expected);

    // The target gets another name on purpose of the later checks: equal bytes and equal hashes
    // then show that the section's name enters neither.
    LoggerSection copy("copy", true);
    ReadBuffer reader = secReader(expected);
    ASSERT_TRUE(copy.Read(reader));
    EXPECT_EQ(reader.GetPosition(), 13);
    EXPECT_TRUE(copy.GetUseLogFile());
    EXPECT_EQ(copy.GetLevel(), PlatformLib::eLogLevel_Release);
    ASSERT_EQ(copy.GetChannels().getCount(), 2);
    EXPECT_EQ(secStr(copy.GetChannels()[0].first), "a");
    EXPECT_EQ(copy.GetChannels()[0].second, PlatformLib::eLogChanelLevel_Full);
    EXPECT_EQ(secStr(copy.GetChannels()[1].first), "b");
    EXPECT_EQ(copy.GetChannels()[1].second, PlatformLib::eLogChanelLevel_Off);
    EXPECT_EQ(secWrite(copy), expected);

    // The record hash: bool byte, level as four bytes, then name and level
    // of each channel; the count is not hashed.
    PlatformLib::Hash recomputed;
    const char useLogFile = 1;
    // Levels are hashed as four-byte integers in memory order although the binary form stores each
    // in one byte. Channel names are hashed without their terminator, hence the length 1.
    const Qv::s32 release = 0, full = 3, off = 0;
    recomputed.Add(&useLogFile, 1);
    recomputed.Add(reinterpret_cast<const char*>(&release), 4);
    recomputed.Add("a", 1);
    recomputed.Add(reinterpret_cast<const char*>(&full), 4);
    recomputed.Add("b", 1);
    recomputed.Add(reinterpret_cast<const char*>(&off), 4);
    EXPECT_EQ(logger->CalcHash(), recomputed.GetAsU32());
    EXPECT_EQ(copy.CalcHash(), logger->CalcHash());
    Qv::u32 hash = 0;
    int index = 0;
    // An index of -1 reports that the section has no member that stores its own hash; compare
    // OnlyHashSection further down, where the index is 0.
    logger->CalcHashInternal(hash, index);
    EXPECT_EQ(index, -1);
}

TEST(PlatformLoggerSection, NewerVersionFailsBeforeTouchingMembers)
{
    LoggerSection logger("L", true);
    // Both members are set to values that differ from those in the record (flag 1, level 0), so an
    // assignment made before the version check would show.
    logger.SetUseLogFile(false);
    logger.SetLevel(PlatformLib::eLogLevel_Debug);
    const SecBytes newer = {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    ReadBuffer reader = secReader(newer);
    EXPECT_FALSE(logger.Read(reader));
    EXPECT_FALSE(logger.GetUseLogFile());
    EXPECT_EQ(logger.GetLevel(), PlatformLib::eLogLevel_Debug);
    // Only the version byte has been consumed.
    EXPECT_EQ(reader.GetPosition(), 1);
}

TEST(PlatformLoggerSection, ChannelLevelNamesAreExact)
{
    // Through a serializer the failed load is ignored: the section exists and
    // the bad channel stays Off.
    Serializer serializer;
    // The lower-case "full" is not a level name. Loading the array stops there: channel a has
    // already been added and keeps Off, while the valid "b:Full" behind it is never added, so the
    // count is 1.
    RCOReference<LoggerSection> logger =
        secLoggerFromText(serializer, "L:Logger = { Level = \"Debug\" Channels = [ \"a:full\" \"b:Full\" ] }");
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->GetLevel(), PlatformLib::eLogLevel_Debug);
    ASSERT_EQ(logger->GetChannels().getCount(), 1);
    EXPECT_EQ(secStr(logger->GetChannels()[0].first), "a");
    EXPECT_EQ(logger->GetChannels()[0].second, PlatformLib::eLogChanelLevel_Off);

    // Loaded directly, the section reports the failure.
    LoggerSection direct("L", true);
    EXPECT_FALSE(secLoadText(direct, "L:Logger = { Channels = [ \"a:full\" ] }"));
    ASSERT_EQ(direct.GetChannels().getCount(), 1);
    EXPECT_EQ(direct.GetChannels()[0].second, PlatformLib::eLogChanelLevel_Off);

    // The other spellings of a channel: an array or structure of two texts.
    LoggerSection spelled("L", true);
    // Level and name may also stand as separate values, by position in an array or as the entries
    // of a structure, and here they need no quotes.
    EXPECT_TRUE(secLoadText(spelled, "L:Logger = { Channels = [ [ net Medium ] { n = gui l = Minimal } ] }"));
    ASSERT_EQ(spelled.GetChannels().getCount(), 2);
    EXPECT_EQ(secStr(spelled.GetChannels()[0].first), "net");
    EXPECT_EQ(spelled.GetChannels()[0].second, PlatformLib::eLogChanelLevel_Medium);
    EXPECT_EQ(secStr(spelled.GetChannels()[1].first), "gui");
    EXPECT_EQ(spelled.GetChannels()[1].second, PlatformLib::eLogChanelLevel_Minimal);
}

TEST(PlatformLoggerSection, UnlistedLevelByteIsStoredAndFails)
{
    LoggerSection logger("L", true);
    // Version 1, flag 1, level 2 (Debug), count 1, name "a", then the channel level 4, which is
    // not in the list. Everything before that last byte is valid, so the failure comes from it
    // alone.
    const SecBytes bytes = {0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x61, 0x00, 0x04};
    ReadBuffer reader = secReader(bytes);
    EXPECT_FALSE(logger.Read(reader));
    EXPECT_EQ(logger.GetLevel(), PlatformLib::eLogLevel_Debug);
    ASSERT_EQ(logger.GetChannels().getCount(), 1);
    // The raw value stays in the channel after the failed read, so a caller that ignores the
    // result can meet a level outside the enumeration.
    EXPECT_EQ(static_cast<int>(logger.GetChannels()[0].second), 4);
}

TEST(PlatformLoggerSection, HugeChannelCountFailsAtOnce)
{
    LoggerSection logger("L", true);
    // The four 0xFF bytes are the count, far more than the three bytes left could hold.
    const SecBytes bytes = {0x01, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x00, 0x03};
    ReadBuffer reader = secReader(bytes);
    EXPECT_FALSE(logger.Read(reader));
    // The count is refused before any element is read.
    EXPECT_EQ(logger.GetChannels().getCount(), 0);
    // 1 version byte, 1 flag, 1 level and 4 count bytes make 7; the reader stops right behind the
    // count.
    EXPECT_EQ(reader.GetPosition(), 7);
}

TEST(PlatformLoggerSection, HashCoversEveryMemberAndTextRoundTrips)
{
    LoggerSection logger("L", true);
    // Each hash is compared with the one from the step before, so every change of a single member
    // has to alter the result by itself.
    const Qv::u32 base = logger.CalcHash();
    logger.SetUseLogFile(false);
    const Qv::u32 withFlag = logger.CalcHash();
    EXPECT_NE(withFlag, base);
    logger.SetLevel(PlatformLib::eLogLevel_Test);
    const Qv::u32 withLevel = logger.CalcHash();
    EXPECT_NE(withLevel, withFlag);
    LoggerSection::ChannelList channels;
    channels.add(LoggerSection::Channel(Qv::String("net"), PlatformLib::eLogChanelLevel_Medium));
    logger.SetChannels(channels);
    EXPECT_NE(logger.CalcHash(), withLevel);

    // Saved and loaded again through a serializer.
    Serializer out;
    // The serializer holds its sections by counted reference, so it gets a heap copy; the logger
    // on the stack must not be owned by it.
    out.add(RCOReference<Section>(new LoggerSection(logger)));
    const std::string text = secSavedText(out);
    // The flag and the level are saved as quoted words, each nesting level adds a tab, and a
    // channel is joined into one "name:level" text, the form the loader accepts.
    EXPECT_EQ(text, "L:Logger = {\n"
                    "\tUseLogFile = \"false\"\n"
                    "\tLevel = \"Test\"\n"
                    "\tChannels = [\n"
                    "\t\t\"net:Medium\"\n"
                    "\t]\n"
                    "}\n");
    Serializer in;
    RCOReference<LoggerSection> back = secLoggerFromText(in, text);
    ASSERT_TRUE(back);
    // Comparing the binary forms covers the flag, the level and the channel list in one check.
    EXPECT_EQ(secWrite(*back), secWrite(logger));
}

TEST(PlatformLoggerSection, RegisteredUnderLogger)
{
    // Registration is what lets a type name in a text lead to a class. The pointer comparison
    // checks that the registry hands out the class's one static descriptor and not a copy.
    EXPECT_TRUE(LoggerSection::m_LoggerSectionRegistered);
    EXPECT_EQ(Section::GetRegistry().Get("Logger"), &LoggerSection::GetDescStatic());
    const PlatformLib::SectionDesc& desc = LoggerSection::GetDescStatic();
    EXPECT_EQ(desc.m_Version, 1);
    ASSERT_EQ(desc.m_Properties.getCount(), 3);
    EXPECT_EQ(secStr(desc.m_Properties[0]->GetName()), "UseLogFile");
    EXPECT_EQ(secStr(desc.m_Properties[1]->GetSignature()), "Enum<eLogLevel>");
    EXPECT_EQ(secStr(desc.m_Properties[2]->GetSignature()), "Array");
    EXPECT_EQ(desc.m_Properties[2]->GetIndex(), 2);
    RCOReference<Section> created = Section::Create("Logger", "made", true, nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(secStr(created->GetName()), "made");
    // An unregistered type gives a null reference, so callers have to test the result of Create.
    EXPECT_FALSE(Section::Create("NoSuchType", "x", true, nullptr));
}

// ---------------------------------------------------------------------------
// Sections in general

TEST(PlatformSection, UnversionedRecordsHaveNoVersionByte)
{
    PlainSection plain("p", true);
    EXPECT_EQ(plain.GetDataSize(), 2);
    // The defaults 10 and 20 are the entire record.
    EXPECT_EQ(secWrite(plain), (SecBytes{10, 20}));
    PlainSection back("q", true);
    // The first byte, 7, must land in m_First; it would be lost if a version were expected in
    // front.
    ReadBuffer reader = secReader({7, 8});
    ASSERT_TRUE(back.Read(reader));
    EXPECT_EQ(back.m_First, 7);
    EXPECT_EQ(back.m_Second, 8);
}

TEST(PlatformSection, ReadingAtTheEndFailsEvenWithoutMembers)
{
    // With no members the record is just its version byte, so the size is 1. Reading still needs
    // that byte: it fails on a reader without data and on one already moved to its end.
    sectiontest::EmptySection empty("e", true);
    EXPECT_EQ(empty.GetDataSize(), 1);
    ReadBuffer none;
    EXPECT_FALSE(empty.Read(none));
    ReadBuffer consumed = secReader({0x01});
    consumed.SetPosition(1);
    EXPECT_FALSE(empty.Read(consumed));
    ReadBuffer one = secReader({0x01});
    EXPECT_TRUE(empty.Read(one));
}

TEST(PlatformSection, VersionRangesGateTheBinaryFormOnly)
{
    VersionedSection v("v", true);
    // Version 2 holds A, New and Tail; Old is left out.
    EXPECT_EQ(v.GetDataSize(), 1 + 1 + 1 + 4);
    // Version 2, A = 1, New = 3, then Tail = 4 in four bytes with the high byte first: 7 bytes in
    // total.
    EXPECT_EQ(secWrite(v), (SecBytes{2, 1, 3, 0, 0, 0, 4}));

    // A version-1 record holds A, Old and Tail.
    VersionedSection old("o", true);
    // The bytes are version 1, A = 11, Old = 12 and a four-byte Tail of 14. New does not exist in
    // that version, so it keeps the 3 it was constructed with.
    ReadBuffer reader = secReader({1, 11, 12, 0, 0, 0, 14});
    ASSERT_TRUE(old.Read(reader));
    EXPECT_EQ(old.m_A, 11);
    EXPECT_EQ(old.m_Old, 12);
    EXPECT_EQ(old.m_New, 3);
    EXPECT_EQ(old.m_Tail, 14u);

    // A version above the class's fails before any member changes.
    VersionedSection newer("n", true);
    ReadBuffer future = secReader({3, 99, 99, 99, 0, 0, 0, 99});
    EXPECT_FALSE(newer.Read(future));
    EXPECT_EQ(newer.m_A, 1);

    // The optional Tail may be missing; a missing A fails.
    VersionedSection shortTail("s", true);
    // After A and New only two of Tail's four bytes remain. Tail keeps its default 4 instead of
    // taking a partial value, and the read still succeeds.
    ReadBuffer cut = secReader({2, 21, 23, 0, 0});
    EXPECT_TRUE(shortTail.Read(cut));
    EXPECT_EQ(shortTail.m_A, 21);
    EXPECT_EQ(shortTail.m_New, 23);
    EXPECT_EQ(shortTail.m_Tail, 4u);
    VersionedSection noA("a", true);
    // The version is there but the data ends before A, which is not optional.
    ReadBuffer onlyVersion = secReader({2});
    EXPECT_FALSE(noA.Read(onlyVersion));

    // Old is not saved to text, but it is hashed and loaded from text.
    Serializer serializer;
    serializer.add(RCOReference<Section>(new VersionedSection(v)));
    const std::string text = secSavedText(serializer);
    EXPECT_EQ(text.find("Old"), std::string::npos);
    EXPECT_NE(text.find("New"), std::string::npos);
    // The class's current version leaves Old out of the bytes, yet a change to Old must still
    // change the hash. Two sections with equal binary forms can therefore have different hashes.
    const Qv::u32 before = v.CalcHash();
    EXPECT_TRUE(secLoadText(v, "v:TestVersioned = { Old = 42 }"));
    EXPECT_EQ(v.m_Old, 42);
    EXPECT_NE(v.CalcHash(), before);
}

TEST(PlatformSection, WriteNeedsRoomAndNeverGrowsTheBuffer)
{
    LoggerSection logger("L", true);
    // One byte short: Write has to check the room before its first byte, so length and position
    // both stay at 0 and no partial record is left behind.
    RCOReference<WriteBuffer> small(new WriteBuffer(logger.GetDataSize() - 1));
    EXPECT_FALSE(logger.Write(*small));
    EXPECT_EQ(small->GetLength(), 0);
    EXPECT_EQ(small->GetWritePosition(), 0);
    // The buffer has room for three earlier bytes plus the record. Write appends at the current
    // write position and fills the buffer to its end.
    RCOReference<WriteBuffer> exact(new WriteBuffer(logger.GetDataSize() + 3));
    exact->Write(3, "abc");
    EXPECT_TRUE(logger.Write(*exact));
    EXPECT_EQ(exact->GetLength(), 3 + logger.GetDataSize());
}

TEST(PlatformSection, HashMembersByNameAndSignature)
{
    // The only member is the hash: nothing is added, the value is 0.
    sectiontest::OnlyHashSection only("h", true);
    // Neither start value is a possible result here, so the checks fail if the call leaves either
    // output untouched.
    Qv::u32 hash = 1;
    int index = -2;
    only.CalcHashInternal(hash, index);
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(index, 0);
    // Storing the hash gives the same 0 that CalcHashInternal computed for a record with nothing
    // to hash.
    only.SetSectionHash();
    EXPECT_EQ(only.m_Hash, 0u);

    // "HASH" of signature UInt64 is hashed like any member.
    sectiontest::WideHashSection wide("w", true);
    // The index goes from 0 to -1, since this member does not count as a hash member. Changing it
    // therefore changes the hash, unlike in the sections above and below.
    wide.CalcHashInternal(hash, index);
    EXPECT_EQ(index, -1);
    const Qv::u32 before = hash;
    wide.m_Hash = 6;
    EXPECT_NE(wide.CalcHash(), before);

    // The kitchen sink stores its hash in "hash"; the hash member itself does
    // not change the hash.
    KitchenSinkSection sink("k", true);
    sink.SetSectionHash();
    const Qv::u32 stored = sink.m_Hash;
    EXPECT_EQ(stored, sink.CalcHash());
    EXPECT_NE(stored, 0u);
    // If the stored hash took part in its own calculation, storing it would already make it out of
    // date. An arbitrary value shows that it is left out.
    sink.m_Hash = 12345;
    EXPECT_EQ(sink.CalcHash(), stored);
}

TEST(PlatformSection, NamesSplitAtTheFirstColon)
{
    struct Case {
        const char* text;
        const char* name;
        const char* type;
    };
    // Only the first colon separates, so "a:b:c" gives the type "b:c". Without a colon the whole
    // text is the name and the type is empty; with a leading colon the name is empty.
    const Case cases[] = {{"L:Logger", "L", "Logger"}, {"a:b:c", "a", "b:c"}, {"plain", "plain", ""}, {"", "", ""},
                          {":T", "", "T"}};
    for (const Case& c : cases) {
        Qv::PureString name, type;
        Section::ParseName(c.text, name, type);
        EXPECT_EQ(secStr(name), c.name) << c.text;
        EXPECT_EQ(secStr(type), c.type) << c.text;
    }
    EXPECT_EQ(secStr(Section::FormatName("L", "Logger").view()), "L:Logger");
    const std::string longName(300, 'n');
    // The full text would have 300 + 7 = 307 characters; the result is limited to 256, so very
    // long names do not survive formatting whole.
    EXPECT_EQ(Section::FormatName(Qv::PureString(longName.c_str()), "Logger").length(), 256);
}

TEST(PlatformSection, NamedEntryOfAnotherTypeFailsAfterTakingTheName)
{
    LoggerSection logger("L", true);
    EXPECT_FALSE(secLoadText(logger, "M:Other = { UseLogFile = false }"));
    // The name is taken before the type is compared, so a failed load can still rename the
    // section. The members are untouched: the flag remains true although the entry says false.
    EXPECT_EQ(secStr(logger.GetName()), "M");
    EXPECT_TRUE(logger.GetUseLogFile());
    // Unknown members are skipped; members without an entry keep their value.
    logger.SetLevel(PlatformLib::eLogLevel_Test);
    EXPECT_TRUE(secLoadText(logger, "M:Logger = { Unknown = 1 UseLogFile = 0 }"));
    EXPECT_FALSE(logger.GetUseLogFile());
    EXPECT_EQ(logger.GetLevel(), PlatformLib::eLogLevel_Test);
    // At the root, the members are read directly.
    ConfigFile config;
    config.Parse(secTextReader("Level = Debug"));
    // The root itself is passed here, not its first child, so there is no name or type to compare.
    EXPECT_TRUE(logger.LoadFromConfig(config.GetRoot()));
    EXPECT_EQ(logger.GetLevel(), PlatformLib::eLogLevel_Debug);
    // No position: nothing to do.
    EXPECT_TRUE(logger.LoadFromConfig(PlatformLib::ConfigPosition()));
}

TEST(PlatformSection, DerivedClassesExtendTheParentsDescriptor)
{
    sectiontest::DerivedPlainSection derived("d", true);
    const PlatformLib::SectionDesc& desc = sectiontest::DerivedPlainSection::GetDescStatic();
    // The parent's two properties come first and the derived class's own follows, which keeps the
    // parent's indices valid in derived classes. The class chain likewise runs from the base to
    // the class itself.
    ASSERT_EQ(desc.m_Properties.getCount(), 3);
    EXPECT_EQ(secStr(desc.m_Properties[0]->GetName()), "First");
    EXPECT_EQ(secStr(desc.m_Properties[2]->GetName()), "Extra");
    ASSERT_EQ(desc.m_ClassChain.getCount(), 2);
    EXPECT_EQ(desc.m_ClassChain[0], &PlainSection::GetDescStatic());
    EXPECT_EQ(desc.m_ClassChain[1], &desc);
    EXPECT_EQ(derived.FindProperty("Extra"), 2);
    // Property names are compared with case.
    EXPECT_EQ(derived.FindProperty("extra"), -1);
    // First and Second take one byte each as in the parent, followed by Extra = 30 in four bytes.
    EXPECT_EQ(secWrite(derived), (SecBytes{10, 20, 0, 0, 0, 30}));

    Serializer serializer;
    serializer.add(RCOReference<Section>(new sectiontest::DerivedPlainSection(derived)));
    serializer.add(RCOReference<Section>(new LoggerSection("L", true)));
    // The look-up also accepts a base class of the stored section, so the same object is found
    // under both types.
    EXPECT_TRUE(serializer.GetSection<PlainSection>("d"));
    EXPECT_TRUE(serializer.GetSection<sectiontest::DerivedPlainSection>("d"));
    // A typed look-up of another class gives null, not a wrong object.
    EXPECT_FALSE(serializer.GetSection<LoggerSection>("d"));
    EXPECT_FALSE(serializer.GetSection<PlainSection>("L"));
    // The index follows the order of the add calls: d is 0 and L is 1.
    EXPECT_EQ(serializer.FindSection("L"), 1);
    EXPECT_EQ(serializer.FindSection("nobody"), -1);
    EXPECT_FALSE(serializer.GetSection("nobody"));
}

TEST(PlatformSerializer, SkipsUnknownTypesAndTypeClashes)
{
    Serializer serializer;
    EXPECT_TRUE(serializer.LoadFromConfigMemory(secTextReader(kSecLoggerText)));
    ASSERT_EQ(serializer.getCount(), 1);
    // Taken before the second load, to show that an entry of the same name but another type leaves
    // the existing section unchanged.
    const SecBytes before = secWrite(*serializer[0]);
    // Three cases in one text: X has no registered type and is skipped, L exists as a Logger and
    // so clashes with TestPlain, and P is new and gets created. The load still succeeds and the
    // count rises from 1 to 2.
    EXPECT_TRUE(serializer.LoadFromConfigMemory(
        secTextReader("X:Unregistered = { a = 1 }\nL:TestPlain = { First = 1 }\nP:TestPlain = { First = 3 }")));
    ASSERT_EQ(serializer.getCount(), 2);
    EXPECT_EQ(secWrite(*serializer[0]), before);
    RCOReference<PlainSection> plain = serializer.GetSection<PlainSection>("P");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->m_First, 3);
    EXPECT_EQ(plain->m_Second, 20);
    // An entry for an existing section loads into it.
    EXPECT_TRUE(serializer.LoadFromConfigMemory(secTextReader("P:TestPlain = { Second = 4 }")));
    EXPECT_EQ(serializer.getCount(), 2);
    // This reference was obtained before the load and sees the new value, so the section was
    // updated in place and not replaced. First, absent from the entry, keeps its 3.
    EXPECT_EQ(plain->m_First, 3);
    EXPECT_EQ(plain->m_Second, 4);
    // Texts with nothing in them.
    EXPECT_TRUE(serializer.LoadFromConfigMemory(ReadBuffer()));
    EXPECT_TRUE(serializer.LoadFromConfig(PlatformLib::ConfigPosition()));
}

TEST(PlatformSerializer, LoadsFiles)
{
    sectiontest::ReadyFileSystem();
    zztest::TempDir dir;
    ASSERT_TRUE(zztest::writeFile(dir.file("logger.cfg"), kSecLoggerText));
    Serializer serializer;
    // A missing file is a failure and adds no section, whereas an empty buffer, as in the test
    // above, counts as a successful load of nothing.
    EXPECT_FALSE(serializer.LoadFromConfigFile(Qv::PureString(dir.file("missing.cfg").c_str())));
    EXPECT_EQ(serializer.getCount(), 0);
    ASSERT_TRUE(serializer.LoadFromConfigFile(Qv::PureString(dir.file("logger.cfg").c_str())));
    RCOReference<LoggerSection> logger = serializer.GetSection<LoggerSection>("L");
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->GetChannels().getCount(), 2);
}

// ---------------------------------------------------------------------------
// Every kind in one record

namespace {

// Gives the record recognisable content for the round-trip tests. m_Legacy and m_Hash are not set
// here and keep what the constructor gave them.
void secFillSink(KitchenSinkSection& sink)
{
    sink.m_U8 = 0xAB;
    sink.m_U16 = 0x1234;
    sink.m_U16LE = 0x5678;
    sink.m_U32 = 0xDEADBEEF;
    sink.m_U32LE = 1;
    sink.m_U64 = 0x0102030405060708ull;
    sink.m_U64LE = 0x1112131415161718ull;
    sink.m_S8 = -100;
    sink.m_S32 = -123456;
    // The cast has to come before the shift, because shifting a plain int by 40 is undefined. The
    // low 32 bits of the value are zero, so a cut to 32 bits would turn it into 0.
    sink.m_S64 = -(Qv::s64(1) << 40);
    sink.m_F32 = -2.25f;
    sink.m_Bool = false;
    sink.m_Text = "hello world";
    sink.m_Text2L = "two-length";
    sink.m_View = "a view";
    sink.m_View1L = "one";
    sink.m_View2L = "two";
    sink.m_When.Set(2021, 6, 15, 13, 45, 30, 500);
    // The length is explicit because the data starts with a zero byte. The space ends the last hex
    // escape; a "d" directly behind it would be read as another hex digit.
    sink.m_Data = DataBuffer::Copy("\x00\x01\x02 data", 8);
    sink.m_StaticData = DataBuffer::Copy("static", 6);
    sink.m_Writer = WriteBuffer::Copy("writer", 6);
    // A position of 2 in a buffer of length 6 makes the two distinguishable after loading.
    sink.m_Writer->SetWritePosition(2);
    sink.m_Colour = sectiontest::eColour_Blue;
    sink.m_Point.m_X = 3;
    sink.m_Point.m_Y = -4;
    sink.m_Pair = PlatformLib::Pair<Qv::String, Qv::s32>(Qv::String("left"), 77);
    // The lists are emptied first, since add appends to whatever they already hold.
    sink.m_Numbers.removeAll();
    for (Qv::u16 n : {1, 2, 65535})
        sink.m_Numbers.add(n);
    sink.m_Small.removeAll();
    sink.m_Small.add(9);
    sink.m_Small.add(8);
    sink.m_Scores.InsertElement(Qv::String("alice")) = 10;
    sink.m_Scores.InsertElement(Qv::String("bob")) = -20;
    // One object serves three insertions and is changed between them, so the containers must store
    // copies. The trail ends up with (100, 200) followed by (300, 200).
    PointSection place;
    place.m_X = 100;
    sink.m_Places.InsertElement(7) = place;
    place.m_Y = 200;
    sink.m_Trail.Push(place);
    place.m_X = 300;
    sink.m_Trail.Push(place);
    sink.m_Recent = 66;
}

} // namespace

TEST(PlatformSection, EveryKindRoundTripsInBinary)
{
    KitchenSinkSection sink("k", true);
    secFillSink(sink);
    const SecBytes bytes = secWrite(sink);
    // Legacy (versions 0-1) is not in a version-3 record.
    EXPECT_EQ(bytes[0], 3);

    KitchenSinkSection back("b", true);
    {
        // The inner scope destroys the reader before the views are examined; the section itself
        // has to keep the data alive.
        ReadBuffer reader = secReader(bytes);
        ASSERT_TRUE(back.Read(reader));
        EXPECT_EQ(reader.GetRemaining(), 0);
    }
    // The reader's buffer is gone; the views read from it are still valid.
    EXPECT_EQ(secStr(back.m_View), "a view");
    EXPECT_EQ(secStr(back.m_View2L), "two");
    ASSERT_TRUE(back.m_StaticData);
    EXPECT_EQ(std::string(back.m_StaticData->GetData(), 6), "static");

    // This comparison comes before the Pop below, which removes an element and would change the
    // bytes.
    EXPECT_EQ(secWrite(back), bytes);
    EXPECT_EQ(back.CalcHash(), sink.CalcHash());
    // Legacy is not part of the record, so it still has its constructed value.
    EXPECT_EQ(back.m_Legacy, 7u);
    EXPECT_EQ(back.m_Recent, 66u);
    EXPECT_EQ(back.m_F32, -2.25f);
    EXPECT_EQ(back.m_When.GetYear(), 2021);
    EXPECT_EQ(back.m_When.GetMilisec(), 500);
    ASSERT_TRUE(back.m_Writer);
    EXPECT_EQ(back.m_Writer->GetLength(), 6);
    EXPECT_EQ(back.m_Writer->GetMaxLength(), sink.m_Writer->GetMaxLength());
    EXPECT_EQ(back.m_Writer->GetWritePosition(), 2);
    EXPECT_EQ(back.m_Trail.GetCount(), 2);
    PointSection first;
    // The trail is first in, first out: the point pushed first comes out first.
    ASSERT_TRUE(back.m_Trail.Pop(first));
    EXPECT_EQ(first.m_X, 100);
    EXPECT_EQ(first.m_Y, 200);
    Qv::s32 score = 0;
    ASSERT_TRUE(back.m_Scores.Find(Qv::String("bob"), score));
    EXPECT_EQ(score, -20);

    // A copy of a section is an independent record with the same content.
    KitchenSinkSection copy(sink);
    // The reference count belongs to the object and is not copied; a new copy starts without
    // references.
    EXPECT_EQ(copy.GetRefCount(), 0);
    EXPECT_EQ(secWrite(copy), bytes);
}

TEST(PlatformSection, ViewsNeverOutliveTheDataTheyPointInto)
{
    KitchenSinkSection sink("k", true);
    secFillSink(sink);
    const SecBytes bytes = secWrite(sink);
    KitchenSinkSection back("b", true);
    {
        ReadBuffer reader = secReader(bytes);
        ASSERT_TRUE(back.Read(reader));
    }
    EXPECT_EQ(secStr(back.m_View), "a view");

    // A read of other data that fails before the views: the record now keeps
    // that data, so the views it did not reach take their defaults, while
    // the other members keep their values.
    {
        // The prefix comes from the same record, so a member reached before the cut reads the
        // value it already had. That is why U8 must equal the original whether it was read again
        // or kept.
        ReadBuffer cut = secReader(SecBytes(bytes.begin(), bytes.begin() + 4));
        EXPECT_FALSE(back.Read(cut));
    }
    EXPECT_EQ(secStr(back.m_View), "view");
    EXPECT_EQ(secStr(back.m_View1L), "v1");
    EXPECT_EQ(secStr(back.m_View2L), "v2");
    // The static buffer also refers to the record's data, so it falls back to its default, null,
    // together with the views.
    EXPECT_FALSE(back.m_StaticData);
    EXPECT_EQ(back.m_S64, sink.m_S64);
    EXPECT_EQ(back.m_U8, sink.m_U8);

    // Loading text: views without an entry take their defaults.
    {
        // A full read first puts the non-default views back; otherwise the defaults checked after
        // the text load would prove nothing.
        ReadBuffer reader = secReader(bytes);
        ASSERT_TRUE(back.Read(reader));
    }
    ASSERT_TRUE(secLoadText(back, "b:TestKitchenSink = {\n\tU8 = \"9\"\n\tView1L = \"from text\"\n}\n"));
    EXPECT_EQ(back.m_U8, 9);
    // The parser is already gone at this point, so the section must hold on to the text the view
    // refers to.
    EXPECT_EQ(secStr(back.m_View1L), "from text");
    EXPECT_EQ(secStr(back.m_View), "view");
    EXPECT_EQ(back.m_S64, sink.m_S64);
}

TEST(PlatformSection, EveryKindRoundTripsInText)
{
    KitchenSinkSection sink("k", true);
    secFillSink(sink);
    Serializer out;
    out.add(RCOReference<Section>(new KitchenSinkSection(sink)));
    const std::string text = secSavedText(out);
    // These fragments fix the saved spelling: a nested section carries its own name and type, an
    // enumeration is saved by name, a pair is joined by a colon and a float has six decimals.
    EXPECT_NE(text.find("k:TestKitchenSink = {"), std::string::npos);
    EXPECT_NE(text.find("\tPoint:TestPoint = {"), std::string::npos);
    EXPECT_NE(text.find("\tColour = \"Blue\""), std::string::npos);
    EXPECT_NE(text.find("\tPair = \"left:77\""), std::string::npos);
    EXPECT_NE(text.find("\tF32 = \"-2.250000\""), std::string::npos);
    EXPECT_NE(text.find("\tWhen = \"2021.06.15 13:45:30.500\""), std::string::npos);

    Serializer in;
    ASSERT_TRUE(in.LoadFromConfigMemory(secTextReader(text)));
    RCOReference<KitchenSinkSection> back = in.GetSection<KitchenSinkSection>("k");
    ASSERT_TRUE(back);
    // The text holds whole seconds only.
    EXPECT_EQ(back->m_When.GetSecond(), 30);
    // The time is made equal to the original's, so the byte comparison below does not depend on
    // how fractions of a second pass through text.
    back->m_When = sink.m_When;
    // A write buffer loaded from text has its write position at its end.
    EXPECT_EQ(back->m_Writer->GetWritePosition(), 6);
    back->m_Writer->SetWritePosition(2);
    // Both sides get a writer built by the same call and set to the same position, since the
    // binary form restores the write position and the text does not.
    back->m_Writer = WriteBuffer::Copy("writer", 6);
    back->m_Writer->SetWritePosition(2);
    sink.m_Writer = WriteBuffer::Copy("writer", 6);
    sink.m_Writer->SetWritePosition(2);
    EXPECT_EQ(secWrite(*back), secWrite(sink));
    EXPECT_EQ(back->CalcHash(), sink.CalcHash());
}

TEST(PlatformSection, NullAndEmptyBuffersInText)
{
    KitchenSinkSection sink("k", true);
    // A null buffer and an empty one are different values. Null is saved as the marker "<NULL>"
    // and an empty buffer as an empty text, so loading can tell them apart.
    sink.m_Data = nullptr;
    sink.m_StaticData = DataBuffer::Copy("", 0);
    Serializer out;
    out.add(RCOReference<Section>(new KitchenSinkSection(sink)));
    const std::string text = secSavedText(out);
    EXPECT_NE(text.find("\tData = \"<NULL>\""), std::string::npos);
    EXPECT_NE(text.find("\tStaticData = \"\""), std::string::npos);
    Serializer in;
    ASSERT_TRUE(in.LoadFromConfigMemory(secTextReader(text)));
    RCOReference<KitchenSinkSection> back = in.GetSection<KitchenSinkSection>("k");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->m_Data);
    ASSERT_TRUE(back->m_StaticData);
    EXPECT_EQ(back->m_StaticData->GetLength(), 0);
    // Text that is not base64 fails the member without stopping anything.
    KitchenSinkSection bad("k", true);
    // Base64 works in groups of four characters. Here one is left over after the first group, and
    // its six bits cannot make a byte.
    EXPECT_FALSE(secLoadText(bad, "k:TestKitchenSink = { Data = \"QUJDR\" }"));
}

namespace {

// Counts what sections take from and give back to it.
class SecCountingAllocator : public PlatformLib::SerializerMemoryAllocator {
public:
    void* Allocate(int size) override
    {
        ++allocations;
        // Gives out raw storage from the global operator new, which Free must return through the
        // matching operator delete.
        return ::operator new(static_cast<size_t>(size));
    }
    void Free(void* memory) override
    {
        ++frees;
        ::operator delete(memory);
    }
    int allocations = 0;
    int frees = 0;
};

} // namespace

TEST(PlatformSection, CreateFunctionsUseAGivenAllocator)
{
    SecCountingAllocator allocator;
    {
        RCOReference<Section> section = Section::Create("Logger", "A", true, &allocator);
        ASSERT_TRUE(section);
        // The section object itself is the single request made to the allocator.
        EXPECT_EQ(allocator.allocations, 1);
        EXPECT_EQ(secStr(section->GetName()), "A");
        // A copy lives on the heap, on its own.
        RCOReference<Section> copy(new LoggerSection(static_cast<const LoggerSection&>(*section)));
    }
    // The section returned its memory when its last reference went out of scope. The copy died in
    // the same scope; had it inherited the allocator, the count would be 2.
    EXPECT_EQ(allocator.frees, 1);
}

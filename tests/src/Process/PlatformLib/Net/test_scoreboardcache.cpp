// The scoreboard cache and the user-name strings it keeps: rows from
// scripted query replies and row by row, and names cut to their capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/InlineDataBuffer.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "net_test_bytes.h"
#include "support/process_test_clock.h"

using PlatformLib::DataBuffer;
using PlatformLib::GSScoreboardQueryTransaction;
using PlatformLib::OnlineID;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::ScoreboardCache;
using PlatformLib::tZoruzozUserNameString;
using PlatformLib::tZoruzozUtf8UserNameString;

using nettest::be;
using nettest::s1;
using nettest::str;

namespace {

// An entry of the query reply: rank, user id, name, score, group, value,
// score data, extra data.
std::string entry(int i, const std::string& name, const std::string& data, const std::string& extra)
{
    return be(Qv::u32(i), 4) + be(5000 + Qv::u64(i), 8) + s1(name) + be(100000 - Qv::u64(i), 8) + be(Qv::u32(i % 3), 4) +
           std::string(8, '\0') + s1(data) + be(extra.size(), 2) + extra;
}

std::u16string u16(const Qv::PureUcs2& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.units()), size_t(s.length()));
}

class ScoreboardCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        manager = new PlatformLib::GameServerTransactionManager(nullptr);
    }
    void TearDown() override
    {
        for (auto& q : queries)
            q->Cancel();
        manager->Cancel();
        for (int i = 0; i < 5; ++i)
            process_test_clock::Step(0.01);
        queries.clear();
        manager = nullptr;
        process_test_clock::Remove();
    }

    // A query that read a reply of n entries (entry i: score data of i % 4
    // bytes, extra data "e<i>").
    RCOReference<GSScoreboardQueryTransaction> Answered(int n)
    {
        RCOReference<GSScoreboardQueryTransaction> q(new GSScoreboardQueryTransaction(
            *manager, PlatformLib::eScoreboardTaskType_QueryRange, 1, 0, 1, n, int(0x80000000u), 7));
        queries.push_back(q);
        std::string reply(1, char(n));
        for (int i = 0; i < n; ++i)
            reply += entry(i, "user" + std::to_string(i), std::string(size_t(i % 4), char('a' + i % 4)),
                           "e" + std::to_string(i));
        reply += be(Qv::u32(n) * 10, 4);
        ReadBuffer in = ReadBuffer::Attach(reply.data(), int(reply.size()));
        q->ProcessResult(in);
        return q;
    }

    RCOReference<PlatformLib::GameServerTransactionManager> manager;
    std::vector<RCOReference<GSScoreboardQueryTransaction>> queries;
};

TEST_F(ScoreboardCacheTest, ReadKeepsAtMost128Rows)
{
    // 255 entries in one reply (the count is one byte); the cache takes 128.
    auto big = Answered(255);
    ASSERT_EQ(big->GetEntryCount(), 255);
    RCOReference<ScoreboardCache> cache(new ScoreboardCache());
    cache->Read(*big);
    EXPECT_EQ(cache->GetSize(), 128);
    ASSERT_EQ(cache->GetEntryCount(), 128);
    for (int i : {0, 1, 5, 127}) {
        SCOPED_TRACE(i);
        const PlatformLib::ScoreboardEntry* row = cache->GetEntry(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(int(row->m_Rank), i);
        EXPECT_EQ(row->m_Score, 100000 - i);
        EXPECT_EQ(row->m_ScoreGroup, i % 3);
        EXPECT_EQ(str(row->m_UserName), "user" + std::to_string(i));
        // The id alone, with an empty text.
        EXPECT_EQ(row->m_User.GetID(), 5000 + i);
        EXPECT_TRUE(row->m_User.GetText().isEmpty());
        // Score data: a copy of exactly its bytes, none when empty.
        if (i % 4 == 0) {
            EXPECT_FALSE(row->m_ScoreData);
        } else {
            ASSERT_TRUE(row->m_ScoreData);
            EXPECT_EQ(row->m_ScoreData->GetLength(), i % 4);
            EXPECT_NE(row->m_ScoreData->GetData(), big->GetEntry(i)->GetScoreData());
            EXPECT_EQ(std::string(row->m_ScoreData->GetData(), size_t(i % 4)), std::string(size_t(i % 4), char('a' + i % 4)));
        }
        // Extra data: the entry's own buffer.
        EXPECT_EQ(row->m_ExtraData.Get(), big->GetEntry(i)->GetExtraData().Get());
    }
    EXPECT_EQ(cache->GetEntry(128), nullptr);

    // 200 (the figure) gives the same; no entries give none.
    auto twoHundred = Answered(200);
    cache->Read(*twoHundred);
    EXPECT_EQ(cache->GetSize(), 128);
    EXPECT_EQ(cache->GetEntryCount(), 128);
    auto none = Answered(0);
    cache->Read(*none);
    EXPECT_EQ(cache->GetSize(), 0);
    EXPECT_EQ(cache->GetEntryCount(), 0);
    auto few = Answered(3);
    cache->Read(*few);
    EXPECT_EQ(cache->GetSize(), 3);
    EXPECT_EQ(cache->GetEntryCount(), 3);
}

TEST_F(ScoreboardCacheTest, ClearReleasesEveryBuffer)
{
    auto q = Answered(8);
    DataBuffer* extra = q->GetEntry(3)->GetExtraData().Get();
    const int before = extra->GetRefCount();
    RCOReference<ScoreboardCache> cache(new ScoreboardCache());
    cache->Read(*q);
    EXPECT_EQ(extra->GetRefCount(), before + 1);
    RCOReference<DataBuffer> scoreData = cache->GetEntry(3)->m_ScoreData;
    ASSERT_TRUE(scoreData);
    EXPECT_EQ(scoreData->GetRefCount(), 2);
    cache->Clear();
    EXPECT_EQ(cache->GetSize(), 0);
    EXPECT_EQ(cache->GetEntryCount(), 0);
    EXPECT_EQ(extra->GetRefCount(), before);
    EXPECT_EQ(scoreData->GetRefCount(), 1);

    // Read replaces the rows and releases the old ones' buffers too.
    cache->Read(*q);
    cache->Read(*Answered(1));
    EXPECT_EQ(extra->GetRefCount(), before);
}

TEST_F(ScoreboardCacheTest, CreateAndSetEntry)
{
    ScoreboardCache cache(100, 3);
    EXPECT_EQ(cache.GetSize(), 100);
    ASSERT_EQ(cache.GetEntryCount(), 3);
    const PlatformLib::ScoreboardEntry& blank = *cache.GetEntry(2);
    EXPECT_EQ(blank.m_User, OnlineID());
    EXPECT_EQ(blank.m_Rank, 0u);
    EXPECT_EQ(blank.m_Score, 0);
    EXPECT_EQ(blank.m_UserName.GetLength(), 0);
    EXPECT_FALSE(blank.m_ScoreData);

    cache.SetEntry(1, OnlineID(Qv::PureString("G:42"), 42), 7, "Ada Lovelace, Countess of Lovelace", 123456789012ll);
    const PlatformLib::ScoreboardEntry& row = *cache.GetEntry(1);
    EXPECT_EQ(row.m_User.GetID(), 42);
    EXPECT_EQ(str(row.m_User.GetText()), "G:42");
    EXPECT_EQ(row.m_Rank, 7u);
    EXPECT_EQ(row.m_Score, 123456789012ll);
    EXPECT_EQ(row.m_UserName.GetLength(), 24);
    EXPECT_EQ(str(row.m_UserName), "Ada Lovelace, Countes\xE2\x80\xA6");
    // A null name is empty; the score group stays.
    cache.SetEntry(1, OnlineID(9), 8, nullptr, 1);
    EXPECT_EQ(row.m_UserName.GetLength(), 0);
    EXPECT_TRUE(row.m_User.GetText().isEmpty());

    // Outside the rows nothing changes.
    cache.SetEntry(3, OnlineID(1), 1, "x", 1);
    cache.SetEntry(0xFFFFFFFFu, OnlineID(1), 1, "x", 1);
    EXPECT_EQ(cache.GetEntryCount(), 3);
    EXPECT_EQ(cache.GetEntry(0)->m_Rank, 0u);
    EXPECT_EQ(cache.GetEntry(2)->m_Rank, 0u);

    // At most 128 rows are made.
    cache.Create(500, 500);
    EXPECT_EQ(cache.GetEntryCount(), 128);
    EXPECT_EQ(cache.GetSize(), 500);
    cache.Create(0, -4);
    EXPECT_EQ(cache.GetEntryCount(), 0);
}

TEST(OnlineIDTest, EmptyNumberOnlyAndNobody)
{
    OnlineID empty;
    EXPECT_EQ(empty.GetID(), 0);
    EXPECT_TRUE(empty.GetText().isEmpty());
    OnlineID number(4711);
    EXPECT_EQ(number.GetID(), 4711);
    EXPECT_TRUE(number.GetText().isEmpty());
    EXPECT_NE(number, empty);
    EXPECT_EQ(number, OnlineID(4711));
    EXPECT_NE(number, OnlineID(Qv::PureString("4711"), 4711));
    EXPECT_EQ(OnlineID(Qv::PureString("", 0), 0), empty);
    number.SetInvalid();
    EXPECT_FALSE(number.IsValid());
    EXPECT_EQ(str(number.GetText()), "-1");
    number.Clear();
    EXPECT_EQ(number, empty);
}

TEST(UserNames, Utf8NamesFitIn24Bytes)
{
    const std::string ell = "\xE2\x80\xA6";
    struct Case {
        const char* what;
        std::string name;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"24 bytes stay whole", std::string(24, 'b'), std::string(24, 'b')},
        {"30 ASCII bytes: 21 characters and the ellipsis", "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstu" + ell},
        {"25 bytes", std::string(25, 'c'), std::string(21, 'c') + ell},
        // Short inputs are copied byte for byte, without validation.
        {"invalid but short", "\xFF\xFE", "\xFF\xFE"},
        // 13 two-byte characters (26 bytes): 11 and the ellipsis make 25
        // bytes, 10 and the ellipsis 23.
        {"two-byte characters", [] { std::string s; for (int i = 0; i < 13; ++i) s += "\xC3\xA9"; return s; }(),
         [&] { std::string s; for (int i = 0; i < 10; ++i) s += "\xC3\xA9"; return s + ell; }()},
        // 9 three-byte characters (27 bytes): 7 and the ellipsis (24 bytes).
        {"three-byte characters", [] { std::string s; for (int i = 0; i < 9; ++i) s += "\xE6\x97\xA5"; return s; }(),
         [&] { std::string s; for (int i = 0; i < 7; ++i) s += "\xE6\x97\xA5"; return s + ell; }()},
        // Decoding stops at the bad byte: "ab" and the ellipsis, then one
        // shortening at least.
        {"bad byte in a long name", "ab\xFF" + std::string(30, 'x'), "a" + ell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tZoruzozUtf8UserNameString<24> name{Qv::PureString(c.name.data(), Qv::s32(c.name.size()))};
        EXPECT_EQ(str(name.View()), c.expected);
        EXPECT_LE(name.GetLength(), 24);
    }
}

TEST(UserNames, Ucs2Forms)
{
    const char16_t ell = u'\u2026';
    // 30 ASCII characters: 23 and the ellipsis.
    tZoruzozUserNameString<24> thirty(Qv::PureString("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(u16(thirty), u"abcdefghijklmnopqrstuvw" + std::u16string(1, ell));
    // 23 characters stay whole; 24 make 23 and the ellipsis.
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(Qv::PureString(std::string(23, 'q').c_str()))), std::u16string(23, u'q'));
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(Qv::PureString(std::string(24, 'q').c_str()))),
              std::u16string(23, u'q') + ell);
    // A UCS-2 name of 40 characters: 23 and the ellipsis.
    std::u16string forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back(char16_t(0x3041 + i));
    const Qv::PureUcs2 fortyView(reinterpret_cast<const Qv::u16*>(forty.data()), 40);
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(fortyView)), forty.substr(0, 23) + ell);
    // Other capacities: 32 keeps 31 of a UCS-2 name, 64 keeps 63 of UTF-8.
    EXPECT_EQ(u16(tZoruzozUserNameString<32>(fortyView)), forty.substr(0, 31) + ell);
    EXPECT_EQ(u16(tZoruzozUserNameString<64>(Qv::PureString(std::string(70, 'w').c_str()))),
              std::u16string(63, u'w') + ell);
    // A bad sequence ends the name early, with the ellipsis.
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(Qv::PureString("ab\xC3" "c"))), u"ab" + std::u16string(1, ell));
    // A sequence cut by the end likewise.
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(Qv::PureString("ab\xE6\x97"))), u"ab" + std::u16string(1, ell));
    // A character beyond UCS-2 shows as '?'.
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(Qv::PureString("a\xF0\x9F\x98\x80z"))), u"a?z");
    // Every other UCS-2 character stays.
    EXPECT_EQ(u16(tZoruzozUserNameString<24>(Qv::PureString("ab\xC3\xA9" "c D"))), u"ab\u00e9c D");
}

} // namespace

namespace {

TEST(InlineDataBufferTest, SmallCopiesStayInlineAndGrowWhenWritten)
{
    using PlatformLib::InlineDataBuffer;
    const Qv::s32 pooled = InlineDataBuffer::GetObjectPool().GetCount();
    {
        RCOReference<DataBuffer> small = InlineDataBuffer::Copy("abc", 3);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->GetLength(), 3);
        EXPECT_EQ(std::string(small->GetData(), 3), "abc");
        EXPECT_EQ(InlineDataBuffer::GetObjectPool().GetCount(), pooled + 1);
        // Writing beyond the inline bytes moves them to storage of its own.
        const std::string more(70, 'm');
        int position = 3;
        small->Write(position, 70, more.data());
        EXPECT_EQ(small->GetLength(), 73);
        EXPECT_EQ(std::string(small->GetData(), 73), "abc" + more);

        const std::string big(100, 'b');
        RCOReference<DataBuffer> large = InlineDataBuffer::Copy(big.data(), 100);
        EXPECT_EQ(std::string(large->GetData(), size_t(large->GetLength())), big);
        EXPECT_EQ(InlineDataBuffer::GetObjectPool().GetCount(), pooled + 1);
        RCOReference<DataBuffer> empty = InlineDataBuffer::Copy("", 0);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetLength(), 0);
        EXPECT_FALSE(InlineDataBuffer::Copy(nullptr, 3));
        EXPECT_FALSE(InlineDataBuffer::Copy("x", -1));
    }
    EXPECT_EQ(InlineDataBuffer::GetObjectPool().GetCount(), pooled);
}

} // namespace

/*
 * Turns scoreboard calls into request bytes and replies back into objects. Each transaction keeps
 * its parameters from construction, CreateRequest writes them in wire order, and where there is a
 * ProcessResult it fills the object's own list, which the getters then expose. The readers check
 * the remaining length before they read, partly through the small helpers at the top, so a short
 * reply ends in missing data and not in a read past its end. Score queries also share one static
 * time stamp: CreateRequest sets it and CanStart compares against it, which spaces out queries
 * across all query objects.
 */
#include "Process/PlatformLib/Net/GameServerScoreboard.h"

#include <algorithm>
#include <cstring>

#include "Process/PlatformLib/Net/InlineDataBuffer.h"
#include "Process/PlatformLib/Time.h"
#include "base/syserror.h"

namespace PlatformLib {

namespace {

// A string with a one-byte length whose bytes are all there; false (nothing
// more consumed than the length byte) when they are not.
bool ReadWholeString1L(ReadBuffer& reply, Qv::PureString& text)
{
    if (reply.GetRemaining() < 1)
        return false;
    const int length = reply.ReadUInt8();
    if (length > reply.GetRemaining())
        return false;
    // Taking the bytes through the data pointer does not move the reader, so the position has to
    // be advanced by hand afterwards.
    text = Qv::PureString(reply.GetData() + reply.GetPosition(), length);
    reply.SetPosition(reply.GetPosition() + length);
    return true;
}

// The next length bytes as a new buffer; none when they are not all there.
RCOReference<DataBuffer> ReadWholeBuffer(ReadBuffer& reply, int length)
{
    // A null result means the bytes are missing. A length of 0 passes this test even at the very
    // end of the reply.
    if (length > reply.GetRemaining())
        return RCOReference<DataBuffer>();
    RCOReference<DataBuffer> buffer = InlineDataBuffer::Copy(reply.GetData() + reply.GetPosition(), length);
    reply.SetPosition(reply.GetPosition() + length);
    return buffer;
}

// The type whose name equals the text; Debug when none does.
eGameServerAuthenticationType AuthTypeFromName(const Qv::PureString& name)
{
    // Type values run from 0 up to the count, and the first matching name wins.
    for (int type = 0; type < eGameServerAuthenticationType_Count; ++type)
        if (GetAuthTypeName(type) == name)
            return static_cast<eGameServerAuthenticationType>(type);
    // A caller cannot tell an unknown name from a real Debug entry.
    return eGameServerAuthenticationType_Debug;
}

} // namespace

// ---------------------------------------------------------------------------
// Query entries

bool GSSBQueryEntry::Read(ReadBuffer& reply)
{
    // Rank, user id and the name.
    if (reply.GetRemaining() < 22)
        return false;
    m_Rank = reply.ReadUInt32();
    m_UserID = reply.ReadUInt64();
    Qv::PureString name;
    if (!ReadWholeString1L(reply, name))
        return false;
    // Only the stored copy is cut: for a 100-byte name the reader has already passed all 100 bytes
    // while 64 are kept. No terminating zero is stored, so m_UserName is valid only together with
    // this length.
    m_UserNameLength = static_cast<Qv::u8>(std::min<int>(name.length(), MaxUserNameLength));
    if (m_UserNameLength > 0)
        std::memcpy(m_UserName, name.chars(), m_UserNameLength);

    // Score, group, value and the score data's length.
    if (reply.GetRemaining() < 21)
        return false;
    // The 21 bytes checked above cover these four reads: 8 + 4 + 8 + 1.
    m_Score = reply.ReadUInt64();
    m_ScoreGroup = reply.ReadInt32();
    m_Value = reply.ReadFloat64();
    const int dataLength = reply.ReadUInt8();
    // All the stated bytes must be there, also those beyond the 64 kept, so
    // that skipping them never leaves the reply.
    if (dataLength > reply.GetRemaining())
        return false;
    m_ScoreDataLength = static_cast<Qv::u8>(std::min(dataLength, MaxScoreDataLength));
    if (m_ScoreDataLength > 0)
        std::memcpy(m_ScoreData, reply.GetData() + reply.GetPosition(), m_ScoreDataLength);
    // Advances by the stated length, not the kept one. With 200 stated bytes 64 are copied and all
    // 200 skipped; otherwise the extra data's length would be read from the middle of the score
    // data.
    reply.SetPosition(reply.GetPosition() + dataLength);

    // The extra data, kept also when empty.
    if (reply.GetRemaining() < 2)
        return false;
    const int extraLength = reply.ReadUInt16();
    RCOReference<DataBuffer> extra = ReadWholeBuffer(reply, extraLength);
    if (!extra)
        return false;
    // Assigned only once the whole buffer was there, so an entry that failed earlier holds no
    // extra data.
    m_ExtraData = extra;
    return true;
}

// ---------------------------------------------------------------------------
// The query

double GSScoreboardQueryTransaction::m_LastQueryTimeStamp = 0.0;
double GSScoreboardQueryTransaction::m_MinQueryIntervalSec = 1.0;

GSScoreboardQueryTransaction::GSScoreboardQueryTransaction(GameServerTransactionManager& manager,
                                                           eScoreboardTaskType taskType, int scoreboardID,
                                                           Qv::u64 userID, int first, int count, int filterValue,
                                                           unsigned int option)
    : GameServerTransaction(manager, ScoreboardService, Qv::PureString("GSScoreboardQueryTransaction"), 0, true, true),
      m_TaskType(taskType),
      m_ScoreboardID(scoreboardID),
      m_UserID(userID),
      m_First(first),
      m_Count(count),
      m_FilterValue(filterValue),
      m_Option(option),
      m_Total(0),
      m_EntryCount(0),
      m_Entries{}
{
}

GSScoreboardQueryTransaction::~GSScoreboardQueryTransaction()
{
    ReleaseEntries();
}

// Pointers obtained from GetEntry are invalid after this call.
void GSScoreboardQueryTransaction::ReleaseEntries()
{
    for (int i = 0; i < m_EntryCount; ++i) {
        // Drops only the entry's reference; a buffer someone else got through GetExtraData lives
        // on.
        m_Entries[i]->m_ExtraData = nullptr;
        delete m_Entries[i];
        m_Entries[i] = nullptr;
    }
    // With the count at 0 a second call finds nothing to release, so the destructor may follow an
    // explicit call.
    m_EntryCount = 0;
    m_Total = 0;
}

bool GSScoreboardQueryTransaction::CanStart()
{
    // The comparison is strict: with a stamp of 10.0 and an interval of 1.0, a time of 11.0 is
    // still refused. As the stamp begins at 0, the first query too waits until the clock has
    // passed the interval.
    return Time::GetTime() - m_LastQueryTimeStamp > m_MinQueryIntervalSec;
}

RCOReference<WriteBuffer> GSScoreboardQueryTransaction::CreateRequest()
{
    // 19 is the largest body, that of the range query: 6 common bytes, three 4-byte fields and the
    // option byte. The other tasks need 11 or 15.
    RCOReference<WriteBuffer> request = CreateSpecSendBuffer(eGSTransactionCommand_Request, GetService(), 19);
    request->WriteUInt8(ScoreboardRequestTag);
    request->WriteUInt8(m_TaskType);
    request->WriteUInt32(static_cast<Qv::u32>(m_ScoreboardID));
    // Only the fields that belong to the task are sent; the rest stay in the object for the
    // getters. The user id, for example, goes out with QueryUser alone.
    switch (m_TaskType) {
    case eScoreboardTaskType_QueryRange:
        request->WriteUInt32(static_cast<Qv::u32>(m_First));
        request->WriteUInt32(static_cast<Qv::u32>(m_Count));
        request->WriteUInt32(static_cast<Qv::u32>(m_FilterValue));
        break;
    case eScoreboardTaskType_QueryUser:
        request->WriteUInt64(m_UserID);
        break;
    case eScoreboardTaskType_QueryFriends:
        request->WriteUInt32(static_cast<Qv::u32>(m_FilterValue));
        break;
    case eScoreboardTaskType_QueryAroundUser:
        request->WriteUInt32(static_cast<Qv::u32>(m_Count));
        request->WriteUInt32(static_cast<Qv::u32>(m_FilterValue));
        break;
    default:
        Qv::fatalStop("a scoreboard query of a task type that is no query");
    }
    // Only the low 8 bits survive: an option of 259 goes out as 3.
    request->WriteUInt8(static_cast<Qv::u8>(m_Option));
    // Stamped when the request is built, so the interval runs from request to request, however
    // long the reply takes.
    m_LastQueryTimeStamp = Time::GetTime();
    return request;
}

void GSScoreboardQueryTransaction::ProcessResult(ReadBuffer& reply)
{
    if (reply.GetRemaining() < 1)
        return;
    const int count = reply.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        GSSBQueryEntry* entry = new GSSBQueryEntry();
        // A cut entry goes back to the pool; the next one is tried from
        // where it stopped.
        if (!entry->Read(reply) || m_EntryCount >= MaxEntries) {
            entry->m_ExtraData = nullptr;
            delete entry;
            continue;
        }
        // Failed entries leave no gap: the slots below m_EntryCount are always filled, which
        // GetEntry relies on.
        m_Entries[m_EntryCount++] = entry;
    }
    // The total is optional; without four more bytes it keeps its earlier value, 0 in a new
    // transaction.
    if (reply.GetRemaining() >= 4)
        m_Total = reply.ReadUInt32();
}

// ---------------------------------------------------------------------------
// Set score

GSSetScoreTransaction::GSSetScoreTransaction(GameServerTransactionManager& manager, int scoreboardID, Qv::u64 userID,
                                             Qv::u64 score, int scoreGroup, const RCOReference<DataBuffer>& data)
    : GameServerTransaction(manager, ScoreboardService, Qv::PureString("GSSetScore"), 0, true, true),
      m_ScoreboardID(scoreboardID),
      m_UserID(userID),
      m_Score(score),
      m_ScoreGroup(scoreGroup),
      m_Data(data)
{
    if (m_Data && m_Data->GetLength() > MaxDataLength)
        m_Data->SetLength(MaxDataLength);
}

GSSetScoreTransaction::~GSSetScoreTransaction() = default;

RCOReference<WriteBuffer> GSSetScoreTransaction::CreateRequest()
{
    // 91 is the body with full data: 26 bytes of fixed fields, the length byte and 64 data bytes.
    RCOReference<WriteBuffer> request = CreateSpecSendBuffer(eGSTransactionCommand_Request, GetService(), 91);
    request->WriteUInt8(ScoreboardRequestTag);
    request->WriteUInt8(eScoreboardTaskType_SetScore);
    request->WriteUInt32(static_cast<Qv::u32>(m_ScoreboardID));
    request->WriteUInt64(m_UserID);
    request->WriteUInt64(m_Score);
    request->WriteInt32(m_ScoreGroup);
    if (m_Data) {
        // The buffer is the caller's: take no more than the cap whatever
        // its length has become since.
        const int length = std::clamp(m_Data->GetLength(), 0, MaxDataLength);
        request->WriteUInt8(static_cast<Qv::u8>(length));
        request->Write(length, m_Data->GetData());
    } else {
        // On the wire, no buffer and an empty buffer look the same.
        request->WriteUInt8(0);
    }
    return request;
}

// ---------------------------------------------------------------------------
// Update friends

GSUpdateFriendsTransaction::GSUpdateFriendsTransaction(GameServerTransactionManager& manager,
                                                       eGameServerAuthenticationType authType,
                                                       const Qv::DynamicArray<Qv::String>& ids)
    : GameServerTransaction(manager, ScoreboardService, Qv::PureString("GSUpdateFriends"), 0, true, true),
      m_AuthType(authType),
      m_IDs(ids)
{
}

GSUpdateFriendsTransaction::~GSUpdateFriendsTransaction() = default;

RCOReference<WriteBuffer> GSUpdateFriendsTransaction::CreateRequest()
{
    // The count travels in one byte, so it cannot exceed 255.
    const int count = std::min<int>(m_IDs.getCount(), MaxIDs);
    // Tag, task, authentication type and count take 4 bytes; each id adds its length byte and at
    // most 255 characters. Ids of 5 and 300 characters give 4 + 6 + 256 = 266.
    int size = 4;
    for (int i = 0; i < count; ++i)
        size += std::min<int>(m_IDs[i].length(), 255) + 1;
    RCOReference<WriteBuffer> request = CreateSpecSendBuffer(eGSTransactionCommand_Request, GetService(), size);
    request->WriteUInt8(ScoreboardRequestTag);
    request->WriteUInt8(eScoreboardTaskType_UpdateFriends);
    request->WriteUInt8(m_AuthType);
    request->WriteUInt8(static_cast<Qv::u8>(count));
    for (int i = 0; i < count; ++i)
        request->WriteQvString1L(m_IDs[i]);
    return request;
}

void GSUpdateFriendsTransaction::ProcessResult(ReadBuffer& reply)
{
    if (reply.GetRemaining() < 1)
        return;
    const int stated = reply.ReadUInt8();
    // A pair takes 10 bytes (2 + 8), so the loop needs no checks of its own. If 5 pairs are stated
    // but 37 bytes remain, 3 are read and the last 7 bytes are ignored.
    const int count = std::min(stated, reply.GetRemaining() / 10);
    for (int i = 0; i < count; ++i) {
        GSFriendID& id = m_FriendIDs.add();
        id.m_Number = reply.ReadUInt16();
        id.m_UserID = reply.ReadUInt64();
    }
}

// ---------------------------------------------------------------------------
// Get friends

GSGetFriendsTransaction::GSGetFriendsTransaction(GameServerTransactionManager& manager)
    : GameServerTransaction(manager, ScoreboardService, Qv::PureString("GSGetFriends"), 0, true, true)
{
}

GSGetFriendsTransaction::~GSGetFriendsTransaction() = default;

RCOReference<WriteBuffer> GSGetFriendsTransaction::CreateRequest()
{
    RCOReference<WriteBuffer> request = CreateSpecSendBuffer(eGSTransactionCommand_Request, GetService(), 2);
    request->WriteUInt8(ScoreboardRequestTag);
    request->WriteUInt8(eScoreboardTaskType_GetFriends);
    return request;
}

void GSGetFriendsTransaction::ProcessResult(ReadBuffer& reply)
{
    if (reply.GetRemaining() < 1)
        return;
    const int count = reply.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        // The friend stays in the list with what was read of it when the
        // reply runs short; reading ends there.
        GSFriend& person = m_Friends.add();
        if (reply.GetRemaining() < 8)
            return;
        person.m_UserID = reply.ReadUInt64();
        Qv::PureString text;
        if (!ReadWholeString1L(reply, text))
            return;
        person.m_Name = text;
        if (reply.GetRemaining() < 1)
            return;
        const int extraLength = reply.ReadUInt8();
        if (extraLength > reply.GetRemaining())
            return;
        // Without extra bytes the reference stays null, whereas a query entry asks for a buffer
        // even at length 0.
        if (extraLength > 0)
            person.m_ExtraData = ReadWholeBuffer(reply, extraLength);
        if (!ReadWholeString1L(reply, text))
            return;
        // Debug is also the default, so it can mean an unknown name as well as a reply that ended
        // before this field.
        person.m_AuthType = AuthTypeFromName(text);
        if (reply.GetRemaining() < 1)
            return;
        if (!ReadWholeString1L(reply, text))
            return;
        // Last field of a friend; it stays empty when the reply ended earlier.
        person.m_UniqueID = text;
    }
}

} // namespace PlatformLib

// The online storage operations against the local game server: an upload and
// a download of the meta-game's entry give back the same bytes while the
// server holds only their encryption; the signed-in user's entry is read when
// no user is named; a sign-in runs first without a connection; failures,
// time-outs, a cancelled wait box and an upload without bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/QanGameServer/QGSOnlineProfileStorageProcess.h"
#include "signedinfixture.h"

namespace {

using Download = cQGSDownloadOnlineProfileProcess;
using Upload = cQGSUploadOnlineProfileProcess;
using PlatformLib::PPtr;

constexpr int kMetaGameEntry = 896;
// The transaction channel's request command.
constexpr char kTransactionRequest = GameServerTool::TxRequest;

// Missing data and empty data both give an empty string, so tests that expect no data look at the
// pointer itself. Passing the length keeps zero bytes inside the data.
std::string Bytes(const PlatformLib::PPtr<PlatformLib::DataBuffer>& data)
{
    return data ? std::string(data->GetData(), size_t(data->GetLength())) : std::string();
}

// The Start helpers only create an operation; stepping the fixture runs it until it has ended. The
// server's list of received messages grows through the whole test, so tests note Requests()
// beforehand and compare the difference.
class ProfileStorage : public accounttest::SignedInFixture {
protected:
    PPtr<Upload> StartUpload(const std::string& bytes, bool withData = true, bool errorBox = false)
    {
        Upload::sConfig config;
        // Zero names no user: the operation puts the signed-in user's id into its own m_Config,
        // which the first test checks.
        config.UserID = 0;
        // With the error box off, a failed operation ends by itself; with it on, it waits for a
        // button to be pressed.
        config.NoErrorMsgBox = !errorBox;
        config.StorageIndex = kMetaGameEntry;
        // Without data the field stays unset, which is not the same as a buffer of length 0.
        if (withData)
            config.Data = PlatformLib::DataBuffer::Copy(bytes.data(), int(bytes.size()));
        return PPtr<Upload>(new Upload(config));
    }

    PPtr<Download> StartDownload(Qv::u64 user = 0, bool errorBox = false)
    {
        Download::sConfig config;
        config.UserID = user;
        config.NoErrorMsgBox = !errorBox;
        config.StorageIndex = kMetaGameEntry;
        return PPtr<Download>(new Download(config));
    }

    // The transaction requests clients sent so far.
    int Requests() const
    {
        int count = 0;
        for (const auto& m : m_TestServer->receivedMessages())
            if (m.body.size() > 2 && m.body[0] == 'T' && m.body[1] == kTransactionRequest)
                ++count;
        return count;
    }

    void FailNextRequest(GameServerTool::FaultAction::Kind kind, int code)
    {
        zztest::GameServerFaultRule rule;
        rule.channel = 'T';
        rule.command = kTransactionRequest;
        rule.action.kind = kind;
        rule.action.code = static_cast<Qv::u8>(code);
        // The rule is used up by the first matching request, so a retry gets the server's normal
        // answer.
        rule.uses = 1;
        m_TestServer->addFault(rule);
    }

    std::vector<std::pair<int, int>> Entries(const cQGSOnlineOperationBaseProcess& p) const
    {
        // The pairs are source and code, in the order the operation recorded them.
        std::vector<std::pair<int, int>> out;
        for (Qv::s32 i = 0; i < p.m_Errors.m_Entries.getCount(); ++i)
            out.emplace_back(p.m_Errors.m_Entries[i].Source, p.m_Errors.m_Entries[i].Code);
        return out;
    }
};

TEST_F(ProfileStorage, AnUploadThenADownloadGiveTheSameBytesWhileTheServerHoldsTheirEncryption)
{
    // Nobody is signed in: the upload signs in first.
    ASSERT_NE(Connection().GetConnectionState(), PlatformLib::eGameServerConnectionState_SignedIn);
    const std::string plain = "boosters 12; tables 3; progress 0.75";
    PPtr<Upload> up = StartUpload(plain);
    ASSERT_TRUE(StepUntil([&] { return Ended(up.Get()); }));
    EXPECT_FALSE(up->HasError()) << up->GetErrorCode();
    EXPECT_TRUE(up->m_ConnectProcess) << "a sign-in ran first";
    EXPECT_EQ(Connection().GetConnectionState(), PlatformLib::eGameServerConnectionState_SignedIn);
    EXPECT_EQ(up->m_Config.UserID, Connection().GetUserID());
    EXPECT_EQ(up->m_CompletedReports, 1);
    // The upload is a request of its own, and what went out is no plain text.
    bool uploaded = false;
    for (const auto& m : m_TestServer->receivedMessages()) {
        if (m.body.size() > 2 && m.body[0] == 'T' && m.body[1] == GameServerTool::TxUpload) {
            uploaded = true;
            EXPECT_EQ(m.body.find(plain), std::string::npos);
        }
    }
    EXPECT_TRUE(uploaded);

    // Signed in now: the download takes one transaction and no sign-in.
    const int before = Requests();
    PPtr<Download> down = StartDownload();
    ASSERT_TRUE(StepUntil([&] { return Ended(down.Get()); }));
    EXPECT_FALSE(down->HasError()) << down->GetErrorCode();
    EXPECT_FALSE(down->m_ConnectProcess);
    EXPECT_EQ(Requests() - before, 1);
    EXPECT_EQ(down->m_Config.UserID, Connection().GetUserID());
    // Together with the search for the plain text in the upload above, this shows that the bytes
    // are encrypted on the way out and restored on the way back.
    EXPECT_EQ(Bytes(down->m_Data), plain);
    // The entry goes on the wire by its low byte: 0x80 for 896.
    ASSERT_TRUE(down->m_Transaction);
    // 896 is 3 * 256 + 128, so the low byte is 128. The mask makes the comparison hold for a
    // signed type too, where that byte would read as -128.
    EXPECT_EQ(down->m_Transaction->GetSlot() & 0xff, 0x80);
}

TEST_F(ProfileStorage, AFailedReadLeavesNoDataAndTheServersCodeThenTheOperationsCode)
{
    ASSERT_TRUE(SignIn());
    FailNextRequest(GameServerTool::FaultAction::Kind::FinalResult, 20);
    PPtr<Download> down = StartDownload();
    ASSERT_TRUE(StepUntil([&] { return Ended(down.Get()); }));
    EXPECT_TRUE(down->HasError());
    EXPECT_FALSE(down->m_Data);
    const std::vector<std::pair<int, int>> entries = Entries(*down);
    // This has to stop the test when there are fewer than two entries, because size() - 2 is
    // unsigned and would wrap round to a huge index.
    ASSERT_GE(entries.size(), 2u);
    // Source 2 carries the code the server answered with, here the 20 planted above. The operation
    // then adds its own code under source 0, so the last entry tells what failed and the one
    // before it why.
    EXPECT_EQ(entries[entries.size() - 2], std::make_pair(2, 20));
    EXPECT_EQ(entries.back(), std::make_pair(0, Download::CodeReadFailed));
    // A refusal by the server counts neither as a time-out nor as a completed operation.
    EXPECT_EQ(down->m_TimedOutReports, 0);
    EXPECT_EQ(down->m_CompletedReports, 0);
}

TEST_F(ProfileStorage, RetryOnTheErrorBoxRunsTheReadAgain)
{
    ASSERT_TRUE(SignIn());
    FailNextRequest(GameServerTool::FaultAction::Kind::FinalResult, 20);
    PPtr<Download> down = StartDownload(0, true);
    // The wait box can be up while the request is running, so any box whose text is not "Wait" is
    // taken as the error box.
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().text != "Wait"; }));
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(StepUntil([&] { return Ended(down.Get()); }));
    // The first attempt's errors must be gone after a successful retry, and only the successful
    // attempt is reported as completed.
    EXPECT_FALSE(down->HasError()) << down->GetErrorCode();
    EXPECT_EQ(down->m_CompletedReports, 1);
}

TEST_F(ProfileStorage, ATimedOutReadIsReportedAsATimedOutNetworkOperation)
{
    ASSERT_TRUE(SignIn());
    FailNextRequest(GameServerTool::FaultAction::Kind::Silence, 0);
    PPtr<Download> down = StartDownload();
    const int before = Requests();
    // The request has to be out before the clock jumps, so that the long steps count against the
    // wait for its answer. Up to 40 steps of 1.0 follow, ending early once the operation has
    // ended.
    ASSERT_TRUE(StepUntil([&] { return Requests() > before; }));
    // Time passes without an answer.
    for (int i = 0; i < 40 && !Ended(down.Get()); ++i)
        zztest::AccountBoxFixture::Step(1.0);
    ASSERT_TRUE(StepUntil([&] { return Ended(down.Get()); }));
    EXPECT_TRUE(down->HasError());
    // A time-out is recorded under source 2, like a code from the server, but it also raises the
    // timed-out count, which a refused read leaves at 0.
    EXPECT_TRUE(down->m_Errors.FindError(2, PlatformLib::eGameServerErrorCode_Timeout));
    EXPECT_EQ(down->m_TimedOutReports, 1);
}

TEST_F(ProfileStorage, CancellingTheWaitBoxCancelsTheOperation)
{
    ASSERT_TRUE(SignIn());
    FailNextRequest(GameServerTool::FaultAction::Kind::Silence, 0);
    PPtr<Download> down = StartDownload();
    const int before = Requests();
    // Both conditions are needed: the cancel must arrive while a request is out and its box is
    // showing. The silent server keeps an answer from ending the operation first.
    ASSERT_TRUE(StepUntil([&] { return Requests() > before && IsBoxShown(); }));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return Ended(down.Get()); }));
    EXPECT_TRUE(down->IsCanceled());
    EXPECT_FALSE(down->m_Data);
}

TEST_F(ProfileStorage, AnUploadWithoutBytesSendsNothingAndRecordsTheMissingTransaction)
{
    // Signing in first rules out the connection as the cause of the failure, leaving only the
    // missing data.
    ASSERT_TRUE(SignIn());
    const int before = Requests();
    PPtr<Upload> up = StartUpload("", false);
    ASSERT_TRUE(StepUntil([&] { return Ended(up.Get()); }));
    EXPECT_TRUE(up->HasError());
    // Requests() does not count the upload command, so the empty transaction pointer is what shows
    // that no upload was begun.
    EXPECT_FALSE(up->m_Transaction);
    EXPECT_EQ(Requests(), before);
    const std::vector<std::pair<int, int>> entries = Entries(*up);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), std::make_pair(0, int(sTLXErrorObject::CodeMissing)));
}

} // namespace

#pragma once
// What the meta-game's tests share: server parameters set for one scope,
// online configuration packages made in code, the booster handler and the
// online configuration made fresh for a test and ended after it, and a
// profile request answered without a server.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "qvpackwriter.h"
#include "support/process_test_clock.h"

namespace metagametest {

// A server parameter holds the value for the scope, then its default again.
template<class P>
class ParameterValue {
public:
    template<class V>
    ParameterValue(P& parameter, const V& value) : m_Parameter(parameter)
    {
        m_Parameter.SetLocalValue(value);
    }
    ~ParameterValue() { m_Parameter.SetLocalValue(m_Parameter.GetDefault()); }
    ParameterValue(const ParameterValue&) = delete;
    ParameterValue& operator=(const ParameterValue&) = delete;

private:
    P& m_Parameter;
};
template<class P, class V>
ParameterValue(P&, const V&) -> ParameterValue<P>;

// A package of the named members and their texts.
inline std::string Package(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<QvpTool::MemberDesc> list;
    for (const auto& m : members) {
        QvpTool::MemberDesc member;
        member.name = m.first;
        member.data.assign(m.second.begin(), m.second.end());
        list.push_back(member);
    }
    QvpTool::PackOptions options;
    std::vector<Qv::u8> out;
    EXPECT_TRUE(QvpTool::buildPackage(list, options, out));
    return std::string(out.begin(), out.end());
}

inline void Deliver(const std::string& bytes)
{
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer =
        PlatformLib::DataBuffer::Copy(bytes.data(), int(bytes.size()));
    cKOROnlineConfig::Get()->OnGameConfigChanged(PlatformLib::eGSConfigSource_Server, PlatformLib::ReadBuffer(buffer));
}

// Ends a process through the manager and waits for it.
inline void EndProcess(PlatformLib::Process* process)
{
    if (!process)
        return;
    PlatformLib::PPtr<PlatformLib::Process> keep(process);
    process->Shutdown();
    for (int i = 0; i < 100 && !process->IsEnded(); ++i)
        process_test_clock::Step(0.01);
}

// A fresh online configuration and booster handler for each test, on the
// fake process clock.
class MetagameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        delete cKOROnlineConfig::GetIfCreated();
        EndProcess(cMEKBoosterHandler::GetIfCreated());
        cKOROnlineConfig::Get();
    }
    void TearDown() override
    {
        EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        process_test_clock::Remove();
    }
    static void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            process_test_clock::Step(1.0 / 60.0);
    }
};

// A profile request whose reply is made in code: per key its old and new
// value (the key's stored value for a read). The request is cancelled when
// the holder goes.
class AnsweredRequest {
public:
    AnsweredRequest() : m_Request(new PlatformLib::GameServerProfileRequest(Qv::PureString(""))) {}
    ~AnsweredRequest()
    {
        m_Request->Cancel();
        for (int i = 0; i < 20 && !m_Request->IsEnded(); ++i)
            process_test_clock::Step(0.01);
    }
    AnsweredRequest(const AnsweredRequest&) = delete;
    AnsweredRequest& operator=(const AnsweredRequest&) = delete;

    void Read(const std::string& key, long long value)
    {
        m_Request->CreateIntOperation(Qv::PureString(key.c_str()), PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                      PlatformLib::eUserProfileOverflowHandling_None, false);
        m_Values.push_back(value);
    }
    // Fills the items as the server's reply would.
    const PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>& Answered()
    {
        std::string reply(1, char(m_Values.size()));
        for (long long v : m_Values) {
            const std::string text = std::to_string(v);
            reply += text + '\0' + text + '\0' + '\0';
        }
        PlatformLib::ReadBuffer reader = PlatformLib::ReadBuffer::Attach(reply.data(), int(reply.size()));
        m_Request->ProcessResult(reader);
        return m_Request;
    }
    PlatformLib::GameServerProfileRequest& Request() { return *m_Request; }

private:
    PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest> m_Request;
    std::vector<long long> m_Values;
};

} // namespace metagametest

// The internet check against a listener on the loopback interface, with the
// process manager on the fake clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Process/PlatformLib/Net/Socket.h"
#include "Process/PlatformLib/Online.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/TOVInternetCheckProcess.h"
#include "app_delegate.h"
#include "support/process_test_clock.h"

namespace {

// A listening socket on 127.0.0.1 (connections wait in its backlog); it can
// be closed and opened again on the same port.
class Listener {
public:
    Listener() { Open(0); }
    ~Listener() { Close(); }

    void Open(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(m_fd, 16), 0);
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The delegate's record of a given answer.
int DelegateTypeFor(bool online)
{
    if (!online)
        return 0;
    switch (PlatformLib::Online::Get()->GetNetworkType()) {
    case PlatformLib::NetworkType_None:
    case PlatformLib::NetworkType_Unknown:
        return 0;
    case PlatformLib::NetworkType_Cellular:
        return 255;
    default:
        return 2;
    }
}

class InternetCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformLib::SocketBase::CheckInitialize();
        process_test_clock::Install();
    }
    void TearDown() override
    {
        AccountSettings::SetProbeAddress(Qv::PureString(""));
        if (cTOVInternetCheckProcess* check = cTOVInternetCheckProcess::GetIfCreated()) {
            check->Cancel();
            // The manager lets the finished process go, and the singleton with it.
            for (int i = 0; i < 50 && cTOVInternetCheckProcess::GetIfCreated(); ++i)
                Step(0.01);
        }
        for (int i = 0; i < 10; ++i)
            Step(0.01);
        process_test_clock::Remove();
    }

    static void Step(double dt)
    {
        process_test_clock::Step(dt);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Steps (0.01 s each) until the check is back in its wait after an
    // attempt; false after 30 real seconds.
    static bool StepToEndOfAttempt(cTOVInternetCheckProcess& check)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (check.m_State != 2 && std::chrono::steady_clock::now() < deadline)
            Step(0.01);
        return check.m_State == 2;
    }
    // Steps through the wait to the next attempt's end, counting the wait's
    // fake seconds.
    static bool NextAttempt(cTOVInternetCheckProcess& check, double& waited)
    {
        waited = 0.0;
        while (check.m_State == 2 && waited < 60.0) {
            Step(0.5);
            waited += 0.5;
        }
        return StepToEndOfAttempt(check);
    }
};

TEST_F(InternetCheck, FollowsTheListener)
{
    Listener listener;
    AccountSettings::SetProbeAddress(Qv::PureString(listener.Address().c_str()));
    cTOVInternetCheckProcess& check = *cTOVInternetCheckProcess::Get();
    EXPECT_FALSE(check.IsOnline());
    Step(0.01);
    // Until the first attempt has ended the answer stays false.
    EXPECT_FALSE(check.IsOnline());
    ASSERT_TRUE(StepToEndOfAttempt(check));
    EXPECT_TRUE(check.IsOnline());
    EXPECT_EQ(tovAppDelegate::Get().GetNetworkType(), DelegateTypeFor(true));

    listener.Close();
    double waited = 0.0;
    ASSERT_TRUE(NextAttempt(check, waited));
    EXPECT_LE(waited, 5.5);
    EXPECT_FALSE(check.IsOnline());
    EXPECT_EQ(tovAppDelegate::Get().GetNetworkType(), 0);

    listener.Open(listener.Port());
    ASSERT_TRUE(NextAttempt(check, waited));
    EXPECT_TRUE(check.IsOnline());
    EXPECT_EQ(tovAppDelegate::Get().GetNetworkType(), DelegateTypeFor(true));
}

TEST_F(InternetCheck, ExactlyFiveSecondsEndTheWait)
{
    Listener listener;
    AccountSettings::SetProbeAddress(Qv::PureString(listener.Address().c_str()));
    cTOVInternetCheckProcess& check = *cTOVInternetCheckProcess::Get();
    ASSERT_TRUE(StepToEndOfAttempt(check));
    Step(4.99);
    EXPECT_EQ(check.m_State, 2);
    check.m_Timer = 0.0f;
    Step(5.0);
    EXPECT_EQ(check.m_State, 0);
    EXPECT_EQ(check.m_Timer, 0.0f);
}

TEST_F(InternetCheck, WithoutProbeAddressStaysOfflineAndOpensNothing)
{
    cTOVInternetCheckProcess& check = *cTOVInternetCheckProcess::Get();
    for (int i = 0; i < 20; ++i)
        Step(1.0);
    EXPECT_FALSE(check.IsOnline());
    EXPECT_FALSE(check.m_Channel);
    EXPECT_EQ(check.m_State, 0);
}

} // namespace

// The command line in-process, and the built program: its ready line, its
// client settings file, a sign-in over TLS, and its stop at the run limit
// and on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "base/config.h"
#include "server.h"
#include "support/gameserver/rawclient.h"
#include "support/testsupport.h"

// POSIX leaves this declaration to the program; it is passed on so that the child gets the test's
// environment.
extern char** environ;

using namespace GameServerTool;

namespace {

// Both fields stay -1 until they hold something. Whoever has the Child must close out and pass pid
// to waitExit, which reaps the process.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child spawnServer(const std::vector<std::string>& args, const std::string& errorFile)
{
    Child child;
    int pipeFds[2];
    // With O_CLOEXEC the child loses both pipe ends when the program starts. The dup2 action below
    // makes a copy on descriptor 1 without that flag, so only its standard output stays on the
    // pipe.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // Standard error goes to a file, so the log cannot block the server on a pipe that nobody
    // reads, and a failing test can print it.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    std::string program = ZZ_GAMESERVER_PATH;
    argv.push_back(program.data());
    // argv needs writable pointers, and they point into these strings. The vector must not change
    // once the pointers are taken and must live until posix_spawn returns.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    // The parent also gives up its write end here; if it kept it, readLine would never see the end
    // of the output when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

// One line of the child's standard output, or "" by the deadline.
std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waiting in steps of 100 ms lets the loop check its deadline while the child is silent.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c;
        // Reading byte by byte leaves whatever follows the newline in the pipe. At the end of the
        // output the loop breaks, and a line without its newline is dropped.
        if (::read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return std::string();
}

// The child's exit status, or -1 when it has not ended by the deadline (it is then killed).
int waitExit(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // An end by signal is reported as 128 plus its number, so a server killed by an unhandled
        // SIGTERM (15) gives 143 and cannot pass for a clean exit with 0.
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // After the kill a blocking waitpid collects the process, so no zombie is left behind.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A file that does not load gives "", and so does a value whose chars() is null, since a
// std::string must not be built from a null pointer.
std::string configText(const std::string& path, const char* key)
{
    const std::string text = zztest::readFile(path);
    Qv::Config config;
    Qv::TextFileMessages messages;
    if (!config.load(Qv::PureString(text.c_str()), messages))
        return std::string();
    const Qv::PureString v = config.findValue(key);
    return std::string(v.chars() ? v.chars() : "", static_cast<size_t>(v.length()));
}

// Starts the built program on free ports, reads its ready line and client
// settings, and signs a new user in over TLS.
void startAndSignIn(const std::vector<std::string>& extra, const zztest::TempDir& temp, Child& child)
{
    const std::string data = temp.file("data");
    std::vector<std::string> args = {"--data", data, "--tls-port", "0", "--plain-port", "0", "--aes-port", "0", "--https-port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The child is stored before the first check. An ASSERT leaves only this function, and the
    // caller still needs the pid and the descriptor to clean up.
    child = spawnServer(args, temp.file("stderr.txt"));
    ASSERT_GT(child.pid, 0);
    const std::string ready = readLine(child.out, 30000);
    // "zoruzoz-gameserver ready: tls A plain B aes C ca FILE"
    std::istringstream words(ready);
    // The values stand at 3, 5, 7 and 9, the fixed words at the other places. Words missing from a
    // short or empty line stay empty and fail the comparison below. Splitting at blanks also means
    // that the CA path must not contain any.
    std::string w[10];
    for (std::string& word : w)
        words >> word;
    ASSERT_EQ(w[0] + " " + w[1] + " " + w[2] + " " + w[4] + " " + w[6] + " " + w[8],
              "zoruzoz-gameserver ready: tls plain aes ca")
        << ready << zztest::readFile(temp.file("stderr.txt"));
    for (int i : {3, 5, 7})
        EXPECT_EQ(w[i].rfind("127.0.0.1:", 0), 0u) << ready;
    const std::string m[5] = {"", w[3], w[5], w[7], w[9]};
    const std::string cfg = data + "/client.cfg";
    // The client file must name the ports really bound: GameServer is the TLS address and
    // ProbeAddress the plain one. CAFile is relative to the data folder, so the folder is put in
    // front before comparing.
    EXPECT_EQ(configText(cfg, "GameServer"), m[1]);
    EXPECT_EQ(configText(cfg, "ProbeAddress"), m[2]);
    EXPECT_EQ(data + "/" + configText(cfg, "CAFile"), m[4]);

    zztest::RawClient client;
    zztest::RawTlsOptions tls;
    tls.caFile = data + "/" + configText(cfg, "CAFile");
    ASSERT_TRUE(client.connect(configText(cfg, "GameServer"), LinkType::Tls, tls)) << client.error();
    const zztest::SignedInUser user = zztest::registerAndSignIn(client, "8080");
    // 0 on a new folder, 64 when the user is already there: the second start in the last test uses
    // the same folder and finds the account of the first.
    EXPECT_EQ(user.registerResult == 0 || user.registerResult == 64, true);
    EXPECT_EQ(user.signinResult, 0);
}

} // namespace

TEST(GameServerProgram, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    zztest::TempDir temp;
    zztest::writeFile(temp.file("plainfile"), "x");
    // A path below a plain file can never become a folder, whatever rights the test runs with.
    const std::string unwritable = temp.file("plainfile") + "/data";
    // Status 2 stands for a wrong command line, 1 for a server that could not start, and 0 for the
    // help. Every case must end by itself, because the program's main function runs inside the
    // test and a server that started would hold it.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: zoruzoz-gameserver"},
        {{"-h"}, 0, "--run-for SECONDS"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{}, 2, "--data FOLDER is required"},
        {{"--data"}, 2, "--data needs a value"},
        {{"--data", temp.file("d"), "--tls-port", "70000"}, 2, "--tls-port needs a port"},
        {{"--data", temp.file("d"), "--plain-port=x"}, 2, "--plain-port needs a port"},
        {{"--data", temp.file("d"), "--run-for", "-1"}, 2, "--run-for needs a number"},
        {{"--data", temp.file("d"), "--content"}, 2, "--content needs a value"},
        {{"--data", temp.file("d"), "--content="}, 2, "--content needs a folder"},
        {{"--data", unwritable, "--tls-port", "0", "--plain-port", "0", "--aes-port", "0", "--https-port", "0"}, 1, unwritable.c_str()},
        {{"--data", temp.file("d"), "--host", "no.such.host", "--tls-port", "0"}, 1, "not a numeric address"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        const int status = zztest::runTool(gameserverMain, "zoruzoz-gameserver", c.args, out, err);
        EXPECT_EQ(status, c.status) << c.says << "\n" << err;
        // The text may be on either stream; the case does not say which.
        EXPECT_NE((out + err).find(c.says), std::string::npos) << out << err;
    }
}

TEST(GameServerProgram, RunsUntilItsLimitOrSigterm)
{
    zztest::TempDir temp;
    Child child;
    // Taken before the spawn, so the measured time includes the start of the program. The check
    // below asks for 2.9 seconds instead of 3 to leave some room.
    const auto started = std::chrono::steady_clock::now();
    startAndSignIn({"--run-for", "3"}, temp, child);
    EXPECT_EQ(waitExit(child.pid, 30000), 0) << zztest::readFile(temp.file("stderr.txt"));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
    ::close(child.out);
    // Its log lines went to standard error.
    EXPECT_NE(zztest::readFile(temp.file("stderr.txt")).find("signed in"), std::string::npos);

    // Again on the same folder, stopped by SIGTERM long before its limit
    // (which only keeps a failed test from leaving it behind).
    Child second;
    startAndSignIn({"--run-for", "120"}, temp, second);
    // The exit status must be 0 here too, so the server has to catch the signal and shut down in
    // order.
    ASSERT_EQ(::kill(second.pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(second.pid, 30000), 0) << zztest::readFile(temp.file("stderr.txt"));
    ::close(second.out);
}

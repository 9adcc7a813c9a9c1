#pragma once
// A test program's engine: Qv::initializeSystem before its first test (so the
// global file system has its streams), the Linux layer's data folder pointed
// at a temporary folder (no test touches the user's own), and both undone
// after the last test. A program installs it once:
//   ::testing::Environment* const engine =
//       ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "_linux/datafolder.h"
#include "base/system.h"

namespace zztest {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Qv::initializeSystem(0, nullptr);
        m_folder = (std::filesystem::temp_directory_path() / ("zztest-engine." + std::to_string(getpid()))).string();
        Qv::setDataFolder(Qv::PureString(m_folder.c_str()));
    }
    void TearDown() override
    {
        Qv::setDataFolder(Qv::PureString());
        Qv::shutdownSystem();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

private:
    std::string m_folder;
};

} // namespace zztest

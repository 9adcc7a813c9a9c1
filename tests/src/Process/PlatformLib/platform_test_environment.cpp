// Points the Linux layer's data folder at a temporary folder before any test
// of this program runs, so no test ever touches the user's own data folder.
// The folder is made only when something uses it, and removed at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "_linux/datafolder.h"

namespace {

class PlatformDataFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = (std::filesystem::temp_directory_path() / ("zztest-data." + std::to_string(getpid()))).string();
        Qv::setDataFolder(Qv::PureString(m_folder.c_str()));
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

private:
    std::string m_folder;
};

::testing::Environment* const platformDataFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new PlatformDataFolderEnvironment());

} // namespace

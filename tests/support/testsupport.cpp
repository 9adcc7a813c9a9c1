#include "support/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace zztest {

namespace {

// The folders still standing when the test program ends: those of fixtures
// kept for the whole program on purpose (never destroyed, so that they
// outlive the GUI's own statics) are removed then, so that a run of every
// test leaves nothing in the temporary folder.
class TempDirSweeper {
public:
    ~TempDirSweeper()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::error_code ec;
        for (const std::string& path : m_Paths)
            std::filesystem::remove_all(path, ec);
    }
    void add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Paths.insert(path);
    }
    void remove(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Paths.erase(path);
    }

private:
    std::mutex m_Mutex;
    std::set<std::string> m_Paths;
};

TempDirSweeper& Sweeper()
{
    static TempDirSweeper sweeper;
    return sweeper;
}

} // namespace

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "zztest.XXXXXX").string();
    char* made = mkdtemp(templ.data());
    m_path = made ? std::string(made) : std::string();
    if (!m_path.empty())
        Sweeper().add(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!m_path.empty()) {
        std::filesystem::remove_all(m_path, ec);
        Sweeper().remove(m_path);
    }
}

std::string dataPath(const std::string& name)
{
#ifdef ZZ_TEST_DATA_DIR
    return std::string(ZZ_TEST_DATA_DIR) + "/" + name;
#else
    return "tests/data/" + name;
#endif
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

int runTool(ToolMain main, const char* name, const std::vector<std::string>& args, std::string& out,
            std::string& err)
{
    std::vector<const char*> argv{name};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    out.clear();
    err.clear();
    return main(static_cast<int>(argv.size()), argv.data(), out, err);
}

} // namespace zztest

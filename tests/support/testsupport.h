#pragma once
// Helpers shared by the test programs.
#include <string>
#include <vector>

namespace zztest {

// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Absolute path of a fixture below tests/data.
std::string dataPath(const std::string& name);

// Whole file as bytes; empty when missing.
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);

// Runs a tool's command line in-process (argv[0] is the tool's name); out
// and err receive what it prints. The tool's exit status.
using ToolMain = int (*)(int argc, const char* const* argv, std::string& out, std::string& err);
int runTool(ToolMain main, const char* name, const std::vector<std::string>& args, std::string& out,
            std::string& err);

} // namespace zztest

#pragma once
// Helpers of the file system, package and configuration tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/filesystem.h"
#include "base/filesystem_errorhandler.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/systemargs.h"
#include "qvpackwriter.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace qvptest {

using Bytes = std::vector<Qv::u8>;

// A fixture below tests/data (the test program knows the folder).
inline std::string dataFile(const std::string& name)
{
#ifdef ZZ_TEST_DATA_DIR
    return std::string(ZZ_TEST_DATA_DIR) + "/" + name;
#else
    return zztest::dataPath(name);
#endif
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Sizes the global pools as start-up does, and leaves no package file open
// afterwards (other tests resize the pools).
class GlobalFiles {
public:
    GlobalFiles()
    {
        Qv::Log::update();
        Qv::installStartupErrorHandler();
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() != 16)
            Qv::qvpManager.setSize(16);
    }
    ~GlobalFiles() { Qv::fileSystem->closeCached(); }
};

inline QvpTool::MemberDesc member(const std::string& name, const std::string& data, int mode = 0,
                                  bool checked = false)
{
    QvpTool::MemberDesc m;
    m.name = name;
    m.data = bytesOf(data);
    m.mode = mode;
    m.checked = checked;
    return m;
}

inline Bytes pack(const std::vector<QvpTool::MemberDesc>& members, Qv::u32 version = 3)
{
    QvpTool::PackOptions options;
    options.version = version;
    Bytes out;
    std::string error;
    EXPECT_TRUE(QvpTool::buildPackage(members, options, out, &error)) << error;
    return out;
}

inline void writeBytes(const std::string& path, const Bytes& bytes)
{
    ASSERT_TRUE(zztest::writeFile(path, std::string(bytes.begin(), bytes.end()))) << path;
}

// Reads a stream to its end (or count bytes) with may-fail reads.
inline std::string readAll(Qv::InputStream& stream, Qv::s64 count)
{
    std::string out(static_cast<size_t>(count), '\0');
    const Qv::s32 got = count > 0 ? stream.read(out.data(), static_cast<Qv::s32>(count)) : 0;
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// Opens a member by name, reads its size and closes it again; "<null>" when
// it does not open.
inline std::string readMember(Qv::FileSystem& fs, const std::string& name)
{
    Qv::FileSystemEntryInformation info;
    fs.getInformation(Qv::PureString(name.data(), Qv::s32(name.size())), info);
    Qv::InputStream* s = fs.eopen(Qv::PureString(name.data(), Qv::s32(name.size())));
    if (!s)
        return "<null>";
    std::string text = readAll(*s, info.size);
    fs.close(*s);
    return text;
}

// A disk file system of its own that counts the package files it opens.
class CountingFileSystem : public Qv::FileSystem_General {
public:
    explicit CountingFileSystem(Qv::s32 streams = 64) { setNMaxOpenedFiles(streams); }
    Qv::InputStream* eopen(const Qv::PureString& name) override
    {
        std::string n(name.chars(), name.length());
        if (n.find('|') == std::string::npos)
            ++diskOpens;
        return Qv::FileSystem_General::eopen(name);
    }
    int diskOpens = 0;
};

using CaptureSink = zztest::LogCapture;

// Makes relative names resolve into a folder of our own while it lives.
class ProgramDirectory {
public:
    explicit ProgramDirectory(const std::string& folder)
    {
        m_saved = Qv::System::getProgramPath();
        static std::string s_path; // views must outlive their use
        s_path = folder + "/program";
        Qv::System::setProgramPath(Qv::PureString(s_path.data(), Qv::s32(s_path.size())));
    }
    ~ProgramDirectory() { Qv::System::setProgramPath(m_saved); }

private:
    Qv::PureString m_saved;
};

// An error handler that says it was called (seen in death test output).
class LoudErrorHandler : public Qv::InputStreamErrorHandler {
public:
    void onError() override { std::fputs("error handler called\n", stderr); }
};

} // namespace qvptest

#pragma once
// A fake address launcher: a script that writes each argument it receives on
// a line of its own, so tests see exactly what a launch passed.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/testsupport.h"

namespace zztest {

class RecordingLauncher {
public:
    // Writes the script as dir/name (mode 0700).
    RecordingLauncher(const std::string& dir, const std::string& name)
        : m_path(dir + "/" + name), m_out(dir + "/" + name + ".arguments")
    {
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_out +
                                   ".part'\nmv '" + m_out + ".part' '" + m_out + "'\n";
        m_written = writeFile(m_path, script) && chmod(m_path.c_str(), 0700) == 0;
    }

    bool written() const { return m_written; }
    const std::string& path() const { return m_path; }

    // What the launcher received (empty when it was not started within 10 s).
    std::string received() const
    {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(m_out);
            if (in) {
                std::stringstream s;
                s << in.rdbuf();
                return s.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }

private:
    std::string m_path;
    std::string m_out;
    bool m_written = false;
};

} // namespace zztest

#pragma once
// Saves the program's profile to its file at once and reads it back from
// there, as the next run would: every node's stored data is dropped first,
// so what comes back came from the file.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "support/callrecord.h"
#include "user_profile.h"

namespace zztest {

inline bool saveAndReloadUserProfile()
{
    userProfile.forceWrite();
    userProfile.finishWriting();
    const Qv::String path = getProfileName();
    const std::string name(path.chars() ? path.chars() : "", size_t(path.length()));
    const int fd = name.empty() ? -1 : ::open(name.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    std::string bytes;
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, size_t(n));
    ::close(fd);
    for (sTableNodeBase& node : userProfile.m_Tables.m_Nodes)
        node.data = nullptr;
    userProfile.setValuesFrom(bytes.data(), int(bytes.size()));
    return !userProfile.isCorrupt();
}

} // namespace zztest

// The process entry. For now it starts the engine, reports what the engine
// can do so far and shuts it down again: there is nothing to play yet.
#include <cstdio>
#include <string>
#include <sys/utsname.h>

#include "base/log.h"
#include "base/system.h"
#include "base/systemargs.h"
#include "base/typeinfo.h"

namespace {

void appendChannels(const Qv::Log& channel, const std::string& prefix, std::string& out)
{
    for (const Qv::Log* c = channel.getFirstChild(); c; c = c->getNextSibling()) {
        const std::string name = prefix + std::string(c->getName().chars(), static_cast<size_t>(c->getName().length()));
        out += out.empty() ? name : ", " + name;
        appendChannels(*c, name + ".", out);
    }
}

// The registry's own check records are found below their root once start-up
// has linked the registry.
bool registryCheckFound()
{
    for (const Qv::TypeInfo* r = Qv::TypeInfo::getFirstRoot(); r; r = r->getNextRoot())
        if (r->getId() == Qv::TypeInfo::registryCheckRootId)
            return r->find(Qv::TypeInfo::registryCheckDerivedId) != nullptr;
    return false;
}

std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    Qv::initializeSystem(argc, argv);

    utsname system{};
    uname(&system);
    std::string channels;
    appendChannels(Qv::log, "", channels);

    std::printf("zoruzoz: engine base library only; nothing to play yet.\n");
    std::printf("platform: %s %s\n", system.sysname, system.machine);
    std::printf("program directory: %s\n", text(Qv::System::getProgramDirectory()).c_str());
    const bool checked = registryCheckFound();
    std::printf("engine types registered: %d (registry self-check %s)\n",
                Qv::TypeInfo::getCount() - (checked ? 2 : 0), checked ? "passed" : "FAILED");
    std::printf("log channels: %s\n", channels.empty() ? "(none)" : channels.c_str());
    std::fflush(stdout);

    Qv::shutdownSystem();
    return 0;
}

/*
 * Answers the logic's string requests from a table that the test fills, and notes the strings it
 * registers. The English forms call the general ones with english set, and these end in
 * strings.lookup. All tests share one process-wide instance, so TestInterfaceScope resets it at
 * both ends.
 */
#include "support/logic/logicinterface.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zztest {

namespace {

std::string logicTextOf(const Qv::PureString& text)
{
    // The text is copied by length, and a null one becomes an empty string.
    return text.isNull() || text.length() <= 0 ? std::string() : std::string(text.chars(), size_t(text.length()));
}

} // namespace

FRUcs2 TestLogicInterface::GetString(const Qv::PureString& section, const Qv::PureString& key, bool english)
{
    return strings.lookup(logicTextOf(section), logicTextOf(key), english);
}

FRUcs2 TestLogicInterface::GetStringU16(const Qv::PureString& section, const Qv::PureUcs2& key, bool english)
{
    return strings.lookup(logicTextOf(section), key, english);
}

FRUcs2 TestLogicInterface::GetEngString(const Qv::PureString& section, const Qv::PureString& key)
{
    return GetString(section, key, true);
}

FRUcs2 TestLogicInterface::GetEngStringU16(const Qv::PureString& section, const Qv::PureUcs2& key)
{
    return GetStringU16(section, key, true);
}

void TestLogicInterface::RegisterStringU16(const Qv::PureString& section, const Qv::PureUcs2& key)
{
    registered.emplace_back(logicTextOf(section), utf8Of(key));
}

TestLogicInterface& testInterface()
{
    FRInterface::CreateInterface<TestLogicInterface>();
    // The cast gives null when the process-wide instance is of another type, and the program then
    // stops.
    auto* host = dynamic_cast<TestLogicInterface*>(FRInterface::m_Instance);
    if (!host) {
        std::fprintf(stderr, "the process-wide FRInterface is not the test interface\n");
        std::abort();
    }
    return *host;
}

TestInterfaceScope::TestInterfaceScope()
{
    clean();
}

TestInterfaceScope::~TestInterfaceScope()
{
    clean();
}

void TestInterfaceScope::clean()
{
    TestLogicInterface& host = testInterface();
    // A field added to the interface needs its default restored here, or its value carries over
    // into the next test.
    host.strings.clear();
    host.strings.setLocalizationEnabled(true);
    host.controlMethod = 2;
    host.freeView = true;
    host.playerChanges = 0;
    host.lastPlayer = -1;
    host.registered.clear();
    host.forgetScoreSeparator();
    host.ResetTime();
    host.SetNominalFrameRate(60.0f);
}

} // namespace zztest

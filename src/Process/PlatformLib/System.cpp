/*
 * Answers questions about the device and the player by asking the platform services and reshaping
 * their replies. The language and the documents path are fetched once, in the constructor. The
 * five device texts are fetched together when the first of their getters runs, then kept, while
 * the device id and the user name are asked for again on each call. The path builders only join
 * strings and do not check that a file exists.
 */
#include "Process/PlatformLib/System.h"

#include "Process/PlatformLib/Utils.h"
#include "_linux/platformservices.h"
#include "base/format.h"

namespace PlatformLib {

namespace {

// The identifier text and its decimal form, shared by every caller.
Qv::String& DeviceIdText()
{
    // Allocated once and not freed, so the text stays usable while other statics are destroyed at
    // exit.
    static Qv::String* text = new Qv::String();
    return *text;
}

Qv::String& DeviceIdDecimal()
{
    static Qv::String* text = new Qv::String();
    return *text;
}

} // namespace

System::System() : m_Language("us-en"), m_DeviceInfoRead(false)
{
    Qv::PlatformServices& services = Qv::platformServices();
    const Qv::String language = services.getPreferredLanguage();
    if (language.length() > 0)
        m_Language.format("%n", language);
    m_DocumentsPath = services.getDocumentPath();
}

System::~System() = default;

Qv::u64 System::GetDeviceID()
{
    Qv::String text;
    const bool stored = Qv::platformServices().readDeviceIdText(text);
    // An identifier that could not be stored still holds for this run.
    if (stored || DeviceIdText().length() == 0)
        DeviceIdText() = text;
    return ParseHex(DeviceIdText());
}

const Qv::String& System::GetDeviceID_str()
{
    const Qv::u64 id = GetDeviceID();
    // A stored text of "1F" is read as 31, so this writes "31".
    DeviceIdDecimal().format("%n", Qv::fu64(id));
    return DeviceIdDecimal();
}

Qv::String System::GetUserName()
{
    const Qv::String name = Qv::platformServices().getUserName();
    Qv::String result;
    if (name.length() == 0)
        result = "default";
    else
        result.format("%n", name);
    return result;
}

Qv::String System::GetUserAccount()
{
    return GetUserName();
}

void System::GetDeviceInfo()
{
    Qv::PlatformServices& services = Qv::platformServices();
    m_OSVersion.format("%n %n", services.getSystemName(), services.getSystemVersion());
    m_DeviceName = services.getDeviceType();
    m_DeviceDetailedInfo = services.getDeviceType();
    m_GameVersionCode = services.getGameVersionCode();
    m_ScreenDiagonal = services.GetScreenDiagonalSize();
    // Set here rather than in EnsureDeviceInfo, so a direct call to GetDeviceInfo also spares the
    // getters a second read.
    m_DeviceInfoRead = true;
}

void System::EnsureDeviceInfo()
{
    if (!m_DeviceInfoRead)
        GetDeviceInfo();
}

const Qv::String& System::GetOSVersion()
{
    EnsureDeviceInfo();
    return m_OSVersion;
}

const Qv::String& System::GetDeviceName()
{
    EnsureDeviceInfo();
    return m_DeviceName;
}

const Qv::String& System::GetGameVersionCode()
{
    EnsureDeviceInfo();
    return m_GameVersionCode;
}

const Qv::String& System::GetDeviceDetailedInfo()
{
    EnsureDeviceInfo();
    return m_DeviceDetailedInfo;
}

const Qv::String& System::GetScreenDiagonalSizeInInches()
{
    EnsureDeviceInfo();
    return m_ScreenDiagonal;
}

System::PathString System::GetExternalCacheFilePath(const Qv::PureString& name) const
{
    PathString path;
    if (m_DocumentsPath.length() == 0) {
        if (name.length() <= PathString::capacity())
            path.set(name);
        return path;
    }
    // The 1 is the slash. With a capacity of 1024 and a documents path of 1000 bytes, a name of 23
    // bytes just fits and one of 24 returns the empty path. The sum is made in 64 bits so that
    // large lengths cannot overflow it.
    if (static_cast<Qv::s64>(m_DocumentsPath.length()) + 1 + name.length() > PathString::capacity())
        return path;
    path.format("%n/%n", m_DocumentsPath, name);
    return path;
}

System::PathString System::GetGameDataFilePath(const Qv::PureString& name) const
{
    PathString path;
    path.format("%n%n", Qv::PureString("./"), name);
    return path;
}

} // namespace PlatformLib

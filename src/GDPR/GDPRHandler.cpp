/*
 * Turns a downloaded configuration into a list of handler objects and lets them add device
 * identifiers to a web address. LoadFrom checks the file in stages, builds the objects into a
 * local array and replaces m_Handlers as its last step, so an early return leaves the old list
 * working. ProvideInfoForURL walks that list, and both concrete handlers end in the shared
 * AppendDeviceIdentifiers. Install has to run before calls made through cVuZevidarGDPRHandler can
 * reach this registry, and the destructor takes that link away again.
 */
#include "GDPR/GDPRHandler.h"

#include <string>

#include "GUI/RTISystem/ConfigSerializer.h"
#include "_linux/DeviceIdentity.h"
#include "base/config.h"
#include "base/format.h"
#include "base/filesystem.h"
#include "buffered_string.h"

Qv::Log log_privacy(Qv::log, Qv::PureString("privacy"), Qv::LogNotice);

namespace {

constexpr const char* kSecureScheme = "https://";

// Tests the prefix alone. The registry asks once for the whole list and AppendDeviceIdentifiers
// asks again, so a handler called directly, without the registry, is held to the same rule.
bool isSecureAddress(const BufferedString& address) { return address.view().startsWith(Qv::PureString(kSecureScheme)); }

// Formats into a buffer of its own and then appends the result, so the address is never used as a
// pattern and a percent sign already in it, as in "%20", is left alone. The callers' patterns
// begin with "&", so the address must already have its query part started.
void appendParameter(BufferedString& address, const char* pattern, const std::string& value)
{
    BufferedString parameter;
    parameter.format(Qv::PureString(pattern), Qv::PureString(value.data(), Qv::s32(value.size())));
    address += parameter.view();
}

// An include stays inside the package: a plain name, no other package, no
// absolute name, no step out of the folder.
bool includesStayInPackage(const Qv::Config& config)
{
    const Qv::ConfigNode* includes = config.findNode(Qv::PureString("Includes"));
    // No "Includes" key means there is nothing to check and the file passes. A key that is there
    // but holds no structure is refused below.
    if (!includes)
        return true;
    const Qv::Config* names = includes->value.getStruct();
    if (!names)
        return false;
    for (Qv::s32 i = 0; i < names->getCount(); ++i) {
        const Qv::PureString name = names->getNode(i).value.getText();
        // One bad name refuses the file. "common.cfg" and "sub/common.cfg" pass; "a/../b.cfg",
        // "/b.cfg" and "c:b.cfg" do not. The ".." is looked for anywhere in the name, so "a..b" is
        // refused as well.
        if (name.isEmpty() || name.firstIndexOf(Qv::PureString("|")) >= 0 || name.firstIndexOf(Qv::PureString("..")) >= 0 ||
            name.startsWith(Qv::PureString("/")) || name.startsWith(Qv::PureString("\\")) ||
            name.firstIndexOf(Qv::PureString(":")) >= 0)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The handlers

void tGDPRHandlerBaseClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                               cConfigSerializer* serializer)
{
    // An object that is no handler casts to null and its key is dropped without a message.
    if (cGDPRHandlerBase* handler = object.Cast<cGDPRHandlerBase>())
        handler->SerializeCustom(node, serializer);
}

RTI_DEFINE_CLASS_WITH(cGDPRHandlerBase, tGDPRHandlerBaseClassRTI)

void cGDPRHandlerBase::InitClass(cClassRTIBase*, cGDPRHandlerBase*) {}

cGDPRHandlerBase::~cGDPRHandlerBase() = default;

void cGDPRHandlerBase::SerializeCustom(const Qv::ConfigNode&, cConfigSerializer*) {}

void cGDPRHandlerBase::ProvideInfoForURL(BufferedString&) {}

void cGDPRHandlerBase::AppendDeviceIdentifiers(BufferedString& address)
{
    if (!isSecureAddress(address))
        return;
    std::string advertisingId;
    // The version is compared first, so on a system older than 6.0 the tracking setting is not
    // even asked. In both refused cases the string stays empty and the parameter is left out,
    // rather than sent without a value.
    if (DeviceIdentity::CompareVersions(DeviceIdentity::OsVersionText(), "6.0") >= 0 &&
        DeviceIdentity::IsAdTrackingEnabled())
        advertisingId = DeviceIdentity::AdvertisingIdUuid();
    if (!advertisingId.empty())
        appendParameter(address, "&IDFA=%n", advertisingId);
    const std::string vendorId = DeviceIdentity::VendorIdUuid();
    if (!vendorId.empty())
        appendParameter(address, "&IDFV=%n", vendorId);
}

RTI_DEFINE_CLASS_WITH(cGDPRAppsFlyerHandler, tGDPRHandlerBaseClassRTI)

void cGDPRAppsFlyerHandler::InitClass(cClassRTIBase* rti, cGDPRAppsFlyerHandler* p)
{
    rti->AddParent<cGDPRHandlerBase>(p);
}

cGDPRAppsFlyerHandler::~cGDPRAppsFlyerHandler() = default;

void cGDPRAppsFlyerHandler::ProvideInfoForURL(BufferedString& address) { AppendDeviceIdentifiers(address); }

RTI_DEFINE_CLASS_WITH(cGDPRFlurryHandler, tGDPRHandlerBaseClassRTI)

void cGDPRFlurryHandler::InitClass(cClassRTIBase* rti, cGDPRFlurryHandler* p) { rti->AddParent<cGDPRHandlerBase>(p); }

cGDPRFlurryHandler::~cGDPRFlurryHandler() = default;

void cGDPRFlurryHandler::ProvideInfoForURL(BufferedString& address) { AppendDeviceIdentifiers(address); }

// ---------------------------------------------------------------------------
// The registry

RTI_DEFINE_CLASS_NAMED(cVuZevidarGDPRHandlerImpl, "cVuZevidarGDPRHandler", tVuZevidarGDPRHandlerClassRTI)

void cVuZevidarGDPRHandlerImpl::InitClass(cClassRTIBase*, cVuZevidarGDPRHandlerImpl*) {}

cVuZevidarGDPRHandlerImpl* cVuZevidarGDPRHandlerImpl::Install()
{
    // Get returns the one singleton, so a repeated call hands the same pointer to the front again.
    cVuZevidarGDPRHandlerImpl* registry = Get();
    cVuZevidarGDPRHandler::Get()->Install(registry);
    return registry;
}

cVuZevidarGDPRHandlerImpl::~cVuZevidarGDPRHandlerImpl()
{
    // GetIfCreated keeps the destructor from creating the front during shutdown. The comparison
    // matters because separate registries can exist: destroying one of those must not unhook the
    // installed one.
    cVuZevidarGDPRHandler* front = cVuZevidarGDPRHandler::GetIfCreated();
    if (front && front->GetBackend() == this)
        front->Install(nullptr);
}

void cVuZevidarGDPRHandlerImpl::LoadFrom(const Qv::PureString& path, Qv::FileSystem* fileSystem)
{
    Qv::FileSystem* files = fileSystem ? fileSystem : Qv::fileSystem;
    if (!files->exists(path)) {
        log_privacy.log_(Qv::LogInfo, "privacy: the remote data has no %n, the handlers stay", path);
        return;
    }
    Qv::Config config;
    Qv::TextFileMessages messages;
    // This parse serves the checks alone; the serializer is given the path below, not this config.
    // A load that succeeds but leaves messages counts as failed.
    if (!config.eloadFromFile(path, messages, files) || !messages.isEmpty()) {
        log_privacy.log_(Qv::LogWarning, "privacy: %n does not load, the handlers stay", path);
        return;
    }
    if (!includesStayInPackage(config)) {
        log_privacy.log_(Qv::LogWarning, "privacy: %n includes files outside its package, the handlers stay", path);
        return;
    }
    cConfigSerializer serializer;
    // The file system, the refusing mode and the required base must be set before Create, which
    // builds the objects under them.
    serializer.SetFileSystem(files);
    serializer.SetRefusing(true);
    serializer.SetRequiredBase(&cGDPRHandlerBase::s_ClassRTI);
    serializer.Create(path);
    bool refused = serializer.HasRefused();
    Qv::DynamicArray<Qv::SharedPointer<cGDPRHandlerBase>> handlers;
    const Qv::DynamicArray<cObjectPtr>& roots = serializer.GetRoots();
    // The loop also runs after a refusal: wrapping the objects in shared pointers gives them an
    // owner, so returning early still releases them.
    for (Qv::s32 i = 0; i < roots.getCount(); ++i) {
        cGDPRHandlerBase* handler = roots[i].Cast<cGDPRHandlerBase>();
        if (!handler) {
            // Not reachable with the required base; never called as one.
            cObjectPtr object = roots[i];
            // Nothing else owns this object once it fails the cast, so it is deleted here, through
            // a copy of the pointer because the roots are const.
            object.Delete();
            refused = true;
            continue;
        }
        handlers.add(Qv::SharedPointer<cGDPRHandlerBase>(handler));
    }
    // The serializer has said why; what it built goes with the array.
    if (refused)
        return;
    // The list changes in this single step. A file that is accepted but builds no roots therefore
    // empties it, and ProvideInfoForURL then adds nothing.
    m_Handlers = static_cast<Qv::DynamicArray<Qv::SharedPointer<cGDPRHandlerBase>>&&>(handlers);
}

void cVuZevidarGDPRHandlerImpl::ProvideInfoForURL(BufferedString& address)
{
    // Tested before the scheme, so a registry without handlers does not warn about an address it
    // would not have touched.
    if (m_Handlers.isEmpty())
        return;
    // The identifiers travel only over a protected connection.
    if (!isSecureAddress(address)) {
        log_privacy.log_(Qv::LogWarning, "privacy: the personal-data address is not https, no identifiers added");
        return;
    }
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        // The local shared pointer holds a reference for the length of the call.
        Qv::SharedPointer<cGDPRHandlerBase> handler = m_Handlers[i];
        if (handler)
            handler->ProvideInfoForURL(address);
    }
}

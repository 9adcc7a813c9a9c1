#pragma once
// The privacy handlers: each appends the device's identifiers, as the
// outside service it stands for reads them, to the address of the
// personal-data page; the registry builds them from the remote data's
// "GDPR.cfg" and lets them append in the file's order.
//
// "GDPR.cfg" is downloaded content: it is built in the refusing mode with
// the handlers' base as the required class, so a class outside the
// handlers, an unknown class, a missing template or an include that leaves
// the package refuses the whole file and the handlers of the previous load
// stay. Identifiers go only onto an https address; neither the address nor
// an identifier is ever logged. Main thread only.
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Singleton.h"
#include "remote_data_services.h"
#include "base/dynamicarray.h"
#include "base/log.h"
#include "base/sharedobject.h"

namespace Qv {
struct ConfigNode;
}
class BufferedString;

// The channel of the privacy handlers' messages.
extern Qv::Log log_privacy;

// The class object of the handlers: keys that are no property reach the
// handler's SerializeCustom.
class tGDPRHandlerBaseClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cGDPRHandlerBase : public Qv::SharedObject {
    RTI_DECLARE_CLASS_WITH(cGDPRHandlerBase, tGDPRHandlerBaseClassRTI)
public:
    cGDPRHandlerBase() = default;
    virtual ~cGDPRHandlerBase();
    cGDPRHandlerBase(const cGDPRHandlerBase&) = delete;
    cGDPRHandlerBase& operator=(const cGDPRHandlerBase&) = delete;

    // A key of the handler's structure: handlers have no properties.
    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    // Appends the handler's parameters; never changes what is there.
    virtual void ProvideInfoForURL(BufferedString& address);

protected:
    // "&IDFA=<advertising id>" when the system's version is 6.0 or later and
    // advertising tracking is on, then "&IDFV=<vendor id>" when there is one;
    // nothing on an address that is not https.
    static void AppendDeviceIdentifiers(BufferedString& address);
};

// The install-attribution service's handler.
class cGDPRAppsFlyerHandler : public cGDPRHandlerBase {
    RTI_DECLARE_CLASS_WITH(cGDPRAppsFlyerHandler, tGDPRHandlerBaseClassRTI)
public:
    ~cGDPRAppsFlyerHandler() override;
    void ProvideInfoForURL(BufferedString& address) override;
};

// The analytics service's handler.
class cGDPRFlurryHandler : public cGDPRHandlerBase {
    RTI_DECLARE_CLASS_WITH(cGDPRFlurryHandler, tGDPRHandlerBaseClassRTI)
public:
    ~cGDPRFlurryHandler() override;
    void ProvideInfoForURL(BufferedString& address) override;
};

// The registry's class object: the registry has no keys.
class tVuZevidarGDPRHandlerClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr, const Qv::ConfigNode&, cConfigSerializer*) override {}
};

// The registry of privacy handlers, installed at start-up behind the lower
// libraries' cVuZevidarGDPRHandler (remote_data_services.h), which
// the remote-data handler and the personal-data page call.
class cVuZevidarGDPRHandlerImpl : public PlatformLib::Singleton<cVuZevidarGDPRHandlerImpl>,
                                  public cGDPRRegistryBackend {
    RTI_DECLARE_CLASS_WITH(cVuZevidarGDPRHandlerImpl, tVuZevidarGDPRHandlerClassRTI)
public:
    using PlatformLib::Singleton<cVuZevidarGDPRHandlerImpl>::Get;
    // Creates the registry (once) and installs it behind the front.
    static cVuZevidarGDPRHandlerImpl* Install();

    // A separate, empty registry (the singleton is Get's).
    cVuZevidarGDPRHandlerImpl() = default;
    ~cVuZevidarGDPRHandlerImpl() override;

    // Replaces the handlers with those of the configuration file; a file
    // that is missing, has parse messages or is refused changes nothing.
    void LoadFrom(const Qv::PureString& path, Qv::FileSystem* fileSystem) override;
    // Every handler appends its parameters, in the file's order.
    void ProvideInfoForURL(BufferedString& address) override;

    const Qv::DynamicArray<Qv::SharedPointer<cGDPRHandlerBase>>& GetHandlers() const { return m_Handlers; }

private:
    Qv::DynamicArray<Qv::SharedPointer<cGDPRHandlerBase>> m_Handlers;
};

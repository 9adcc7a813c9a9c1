#pragma once
// The store's bundle flows as the bundle offer meets them: the purchase of
// a bundle (cMobileBuyBundleProcess, the store's purchase runs behind it)
// and the table catalogue's ownership notification, which the store fires.
// The product catalogue with its prices comes along for the offer's files.
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/Screens/StoreFlowProcess.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cBundleDefinition;

// The purchase of a bundle. Constructing it starts it; the store installs
// its purchase behind it (SetFactory), which this process runs and whose
// error code it takes. Without one it ends at once with an error (one log
// line).
class cMobileBuyBundleProcess : public cStoreFlowProcess {
public:
    static constexpr int ErrorNoStore = -1;
    using Factory = PlatformLib::PPtr<PlatformLib::Process> (*)(const Qv::SharedPointer<cBundleDefinition>& bundle);
    // Null: no store again.
    static void SetFactory(Factory factory);

    explicit cMobileBuyBundleProcess(const Qv::SharedPointer<cBundleDefinition>& bundle);
    ~cMobileBuyBundleProcess() override;

    // The store's purchase run by this process (null without a store).
    PlatformLib::Process* GetPurchase() const { return m_Flow.Get(); }
    const Qv::SharedPointer<cBundleDefinition>& GetBundle() const { return m_Bundle; }

    // How many purchases were started in this run (tests).
    static int s_Started;

private:
    // Without a store: an error (one log line).
    bool OnWorkWithoutStore() override;

    Qv::SharedPointer<cBundleDefinition> m_Bundle;
};

// The table catalogue's ownership notification: the context id of a table
// whose owned state has just become known or changed.
PlatformLib::Event<void(int)>& TableOwnershipChangedEvent();

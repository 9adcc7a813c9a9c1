#pragma once
// The VIP upgrade: a list of tables becomes owned in their paid form, after
// a delivered purchase, a restore, the wizard pack or the start-up removal of
// a downloaded copy of table 2. One table per frame (its owned flag set, the
// file system's cached files closed first so that no package stream stays
// open across the change), then one frame to see the end of the list and one
// to rescan the table packages and fire the catalogue's changed event: n
// tables take n + 2 frames. An id the catalogue does not know is passed over.
//
// The upgrade writes nothing: what lasts beyond the run is the store's
// verified entitlement record, written when the purchase was delivered, which
// the table scan reads at every start. A table upgraded without a purchase
// stays owned for the run only. Main thread only; never sets an error.
#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"

class cMEKUpgradeTableToVIPProcessBase : public PlatformLib::Process {
public:
    // A registered upgrade (it works from the next frame) of the ids in the
    // order given, each once. Callers that need it done wait for it.
    static PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> CreateVIPTableProcess(const Qv::DynamicArray<int>& tables);

    // One step; true when the upgrade is complete.
    bool DoJob();

    int GetStep() const { return m_Step; }
    int GetNextIndex() const { return m_NextIndex; }
    const Qv::DynamicArray<int>& GetTables() const { return m_Tables; }

protected:
    cMEKUpgradeTableToVIPProcessBase();

private:
    int m_Step = -1;
    int m_NextIndex = 0;
    Qv::DynamicArray<int> m_Tables;
};

class cMEKUpgradeTableToVIPProcess : public cMEKUpgradeTableToVIPProcessBase {
public:
    cMEKUpgradeTableToVIPProcess() = default;

    bool OnWork(double dt) override;
};

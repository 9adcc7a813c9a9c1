#pragma once
// A remote source of the table catalogue that a test fills: its own previews
// and offers and a change event it fires; installed for the fixture's life,
// the program's own source back afterwards.
#include "Process/PlatformLib/Event.h"
#include "base/dynamicarray.h"
#include "preview_table_info.h"
#include "table_info_holder.h"

namespace zztest {

class FakeRemoteTableSource final : public cRemoteTableSource {
public:
    FakeRemoteTableSource() : m_installed(&cTableInfoHolder::GetRemoteSource()) { cTableInfoHolder::SetRemoteSource(this); }
    ~FakeRemoteTableSource() override
    {
        cTableInfoHolder::SetRemoteSource(m_installed);
        previews.deleteAll();
    }
    FakeRemoteTableSource(const FakeRemoteTableSource&) = delete;
    FakeRemoteTableSource& operator=(const FakeRemoteTableSource&) = delete;

    Qv::s32 GetPreviewCount() const override { return previews.getCount(); }
    const cPreviewTableInfo* GetPreview(Qv::s32 index) const override
    {
        return index >= 0 && index < previews.getCount() ? previews[index] : nullptr;
    }
    const sOfferID* FindOffer(Qv::s32 contextId, int kind) const override
    {
        return contextId == offerContextId ? findOfferOfKind(offers, kind) : nullptr;
    }
    PlatformLib::Event<void()>* DataChanged() override { return &changed; }

    // A preview of the context id, announced.
    cPreviewTableInfo& add(Qv::s32 contextId, Qv::s32 guiIndex)
    {
        previews.add(new cPreviewTableInfo());
        cPreviewTableInfo& p = *previews.last();
        p.ContextID = contextId;
        p.GUIIndex = guiIndex;
        p.Announced = true;
        return p;
    }

    Qv::DynamicArray<cPreviewTableInfo*> previews;
    Qv::s32 offerContextId = -1;
    Qv::DynamicArray<sOfferID> offers;
    PlatformLib::Event<void()> changed;

private:
    cRemoteTableSource* m_installed;
};

} // namespace zztest

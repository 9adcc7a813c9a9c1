/*
 * Keeps table previews and store offers behind two shared objects created on first use. The offer
 * lookups return pointers into the lists, valid only while those lists stay unchanged.
 */
#include "Standins/PreviewTableInfo.h"

const cPreviewOffer* findOfferOfKind(const Qv::DynamicArray<cPreviewOffer>& offers, int kind)
{
    for (const cPreviewOffer& offer : offers)
        if (offer.Type == kind)
            return &offer;
    return nullptr;
}

cPreviewTableInfo::cPreviewTableInfo()
{
    // The color arrays have no initial values of their own; without this loop they would hold
    // garbage.
    for (int i = 0; i < 3; ++i)
        SkinColor1[i] = SkinColor2[i] = 1.0f;
}

const cPreviewOffer* cPreviewTableInfo::GetOfferIDAt(int index) const
{
    return index >= 0 && index < OfferIDs.getCount() ? &OfferIDs[index] : nullptr;
}

cPreviewTableInfo& cPreviewTableInfoList::Add()
{
    m_List.add(new cPreviewTableInfo());
    return *m_List[m_List.getCount() - 1];
}

void cPreviewTableInfoList::Clear()
{
    m_List.deleteAll();
    m_List.removeAll();
}

cGameConfig& cGameConfig::Get()
{
    static cGameConfig config;
    return config;
}

VOZHandler& VOZHandler::Get()
{
    static VOZHandler handler;
    return handler;
}

int VOZHandler::FindOfferIDSet(int contextId) const
{
    // With duplicate context ids the first set wins.
    for (Qv::s32 i = 0; i < m_OfferIDSets.getCount(); ++i)
        if (m_OfferIDSets[i].ContextID == contextId)
            return i;
    return -1;
}

/*
 * Passes a node's text keys to the host interface, for registering and for looking up, with the
 * language chosen afresh at each lookup.
 */
#include "CFrond/Common/Nodes/NodeText.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRTarget.h"

bool FRNodeWantsEnglish(const FRTarget& node)
{
    FREngine* engine = node.GetEngine();
    // A node without an engine counts as English.
    if (!engine || !engine->IsLocalizedText())
        return true;
    return !(FRInterface::m_Instance && FRInterface::m_Instance->IsLocalizationEnabled());
}

FRUcs2 FRNodeDisplayText(const FRTarget& node, const FRUcs2& key)
{
    FRInterface* host = FRInterface::m_Instance;
    if (!host)
        return key;
    return host->GetStringU16(node.GetName().View(), key.View(), FRNodeWantsEnglish(node));
}

void FRNodeRegisterText(const FRTarget& node, const FRUcs2& key)
{
    // Without a host the registration is dropped, not kept for later.
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterStringU16(node.GetName().View(), key.View());
}

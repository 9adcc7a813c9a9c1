/*
 * Registers the test nodes and works out which limit the localised string tests compare with.
 * Fetch asks the host for the text and records whether a host was there; Choose later picks
 * between that text and the raw limit for each comparison. Fetch therefore has to run before
 * Choose can return a host text.
 */
#include "CFrond/Common/Nodes/Tests.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Nodes/NodeText.h"
#include "CFrond/Common/Nodes/UnsetValues.h"

void FRLocalizedLimit::Fetch(FRTarget& node, const FRUcs2& key)
{
    FRInterface* host = FRInterface::m_Instance;
    fetched = host != nullptr;
    if (!host) {
        // Drops the text of an earlier fetch; with fetched false, Choose falls back to the raw
        // limit.
        lookedUpLimit.Clear();
        return;
    }
    FRStr utf8;
    utf8.Set(key.View());
    lookedUpLimit = host->GetString(node.GetName().View(), utf8.View(), FRNodeWantsEnglish(node));
}

const FRUcs2& FRLocalizedLimit::Choose(FRTarget& node, const FRUcs2& rawLimit) const
{
    FREngine* engine = node.GetEngine();
    // Version 17 still compares with the raw limit; 18 is the first to use the host's text. The
    // reference returned points into this object or at the caller's limit, so it lasts no longer
    // than they do.
    if (fetched && engine && engine->GetLogicVersion() > 17)
        return lookedUpLimit;
    return rawLimit;
}

// The kind must agree with the node's kVoid argument: "void" where Emit sends no value, the
// value's type where it does.
#define FR_TEST_MEMBERS(Provider, def, kind)                                                                           \
    FR_PROP(limit, Provider, def, 2);                                                                                  \
    FR_SLOT("test", Ontest);                                                                                           \
    FR_SLOT("setLimit", OnsetLimit);                                                                                   \
    FR_SIGNAL(s_under, "under", kind);                                                                                 \
    FR_SIGNAL(s_over, "over", kind);                                                                                   \
    FR_SIGNAL(s_equals, "equals", kind)

FR_NODE_BEGIN(TestINT, "TestINT")
    FR_TEST_MEMBERS(FRInt64PVP, FRUnset::kInt, "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(TestINT_VOID, "TestINT_VOID")
    FR_TEST_MEMBERS(FRInt64PVP, FRUnset::kInt, "void");
FR_NODE_END()

FR_NODE_BEGIN(TestFLOAT, "TestFLOAT")
    FR_TEST_MEMBERS(FRFloatPVP, FRUnset::kFloat, "float");
FR_NODE_END()

FR_NODE_BEGIN(TestFLOAT_VOID, "TestFLOAT_VOID")
    FR_TEST_MEMBERS(FRFloatPVP, FRUnset::kFloat, "void");
FR_NODE_END()

FR_NODE_BEGIN(TestSTR_BASE, "TestSTR_BASE")
    desc.m_BaseClassMark = 1;
    FR_TEST_MEMBERS(FRUcs2PVP, "?", "FRUcs2");
FR_NODE_END()

FR_NODE_BEGIN(TestSTR_VOID_BASE, "TestSTR_VOID_BASE")
    desc.m_BaseClassMark = 1;
    FR_TEST_MEMBERS(FRUcs2PVP, "?", "void");
FR_NODE_END()

FR_NODE_BEGIN(TestSTR, "TestSTR")
    desc.m_BaseClassMark = 0;
FR_NODE_END()

FR_NODE_BEGIN(TestSTR_VOID, "TestSTR_VOID")
    desc.m_BaseClassMark = 0;
FR_NODE_END()

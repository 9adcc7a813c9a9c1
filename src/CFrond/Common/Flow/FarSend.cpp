/*
 * Registers the far-send node types and joins each receiver to its sender at initialisation. A
 * receiver looks up its signal and its sender by name and enters itself in the sender's list,
 * which a later send walks. The joining code is untyped, so the reference class is what keeps the
 * variants apart, by naming one sender type for each.
 */
#include "CFrond/Common/Flow/FarSend.h"

#include "CFrond/Common/FRDeclare.h"

// References to a sender of one variant.
template<class T>
class FRObjectPVPFarSend : public FRObjectPVP<FarSend<T>*> {
public:
    FRStr GetDefinition(int) override
    {
        // The texts stand in the order VOID, BOOL, INT, FLOAT, STRING.
        return FRStr::Ref(FRVariantPick<T>("ObjectSelector(FarSendVOID,True)", "ObjectSelector(FarSendBOOL,True)",
                                           "ObjectSelector(FarSendINT,True)", "ObjectSelector(FarSendFLOAT,True)",
                                           "ObjectSelector(FarSendSTRING,True)"));
    }
    FRStr GetSignature() override { return FRStr::Ref(FR_VARIANT_NAME(T, "FarSend")); }
};

typedef FRObjectPVPFarSend<FRVoid> FRObjectPVPFarSendVOID;
typedef FRObjectPVPFarSend<bool> FRObjectPVPFarSendBOOL;
typedef FRObjectPVPFarSend<Qv::s64> FRObjectPVPFarSendINT;
typedef FRObjectPVPFarSend<float> FRObjectPVPFarSendFLOAT;
typedef FRObjectPVPFarSend<FRUcs2> FRObjectPVPFarSendSTRING;

void FarReceiverBase::Initialize()
{
    // The typed signal index belongs to the derived template, out of the base's reach, hence the
    // search by name.
    m_ReceiveSignal = FindSignal("Receive");
    // The base reaches its variant's typed "Sender" by name; a type without
    // one reads none.
    FarSendBase* sender = GetProperty<FarSendBase*>("Sender");
    // Nothing looks for an earlier entry: a second initialisation would add the receiver again,
    // and each send would then reach it twice.
    if (sender && sender->IsInstanceOf("FarSendBase"))
        sender->m_Receivers.add(this);
}

FR_NODE_BEGIN(FarSendBase, "FarSendBase")
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), FarSend, (T), FR_VARIANT_NAME(T, "FarSend"))
    FR_SLOT("Send", OnSend);
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(FarSend, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(FarSend, (bool))
FR_NODE_TEMPLATE_INSTANCE(FarSend, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(FarSend, (float))
FR_NODE_TEMPLATE_INSTANCE(FarSend, (FRUcs2))

FR_NODE_BEGIN(FarReceiverBase, "FarReceiverBase")
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), FarReceiver, (T), FR_VARIANT_NAME(T, "FarReceiver"))
    // Only the FLOAT variant keeps its sender in the saved graph state.
    FR_PROP_NAMED("Sender", m_Sender, FRObjectPVPFarSend<T>, nullptr, (std::is_same_v<T, float> ? 2 : 0));
    FR_SIGNAL(s_Receive, "Receive", FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(FarReceiver, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(FarReceiver, (bool))
FR_NODE_TEMPLATE_INSTANCE(FarReceiver, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(FarReceiver, (float))
FR_NODE_TEMPLATE_INSTANCE(FarReceiver, (FRUcs2))

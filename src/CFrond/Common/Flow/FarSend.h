#pragma once
// Far send: one signal from one place of the logic graph to any number of
// others without connections between them.
//
// A far receiver names its far sender in "Sender" and joins that sender's
// list when the engine initialises it, so the receivers of a sender stand in
// the order of the logic file. Each "Send" then fires "Receive" of every
// receiver in the list, one after the other, with one copy of the value:
// the whole chain behind a receiver runs before the next one is reached,
// every receiver gets the same value, and a send started from within that
// chain runs to its end before the interrupted send goes on. The lists
// never shrink; resets and stored states leave them as they are.
//
// Variants VOID, BOOL, INT, FLOAT and STRING; a sender and a receiver work
// together only in the same variant (the "Sender" reference takes no
// other). Only FarReceiverFLOAT saves its "Sender" with the graph state. A
// receiver without a sender, and the bare FarReceiverBase, join nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"
#include "base/dynamicarray.h"

class FarReceiverBase;

class FarSendBase : public FRTarget {
    FR_NODE(FarSendBase, FRTarget);

    // The receivers that named this sender, in the order they joined (the
    // sender does not own them).
    Qv::DynamicArray<FarReceiverBase*> m_Receivers;

    // Fires "Receive" of every receiver with a copy of the value.
    template<class T>
    void HandleSend(const T& value);
};

class FarReceiverBase : public FRTarget {
    FR_NODE(FarReceiverBase, FRTarget);

    // The index of "Receive", found once at initialisation (-1: none).
    int m_ReceiveSignal = -1;

    // Joins the sender that "Sender" names.
    void Initialize() override;

    // Fires "Receive" with the value (a signal of the variant T).
    template<class T>
    void Receive(const T& value)
    {
        FREmitVariant<T>(*this, m_ReceiveSignal, const_cast<T*>(&value));
    }
};

template<class T>
void FarSendBase::HandleSend(const T& value)
{
    T copy{};
    if constexpr (std::is_same_v<T, FRUcs2>)
        copy.Set(value.GetText(), value.GetLength()); // an own copy, never a borrowed text
    else
        copy = value;
    // The count is read again after each receiver.
    for (Qv::s32 i = 0; i < m_Receivers.getCount(); ++i)
        m_Receivers[i]->Receive(copy);
}

template<class T>
class FarSend : public FarSendBase {
    FR_NODE(FarSend, FarSendBase);

    void OnSend(const T& value) { HandleSend(value); }
};

typedef FarSend<FRVoid> FarSendVOID;
typedef FarSend<bool> FarSendBOOL;
typedef FarSend<Qv::s64> FarSendINT;
typedef FarSend<float> FarSendFLOAT;
typedef FarSend<FRUcs2> FarSendSTRING;

template<class T>
class FarReceiver : public FarReceiverBase {
    FR_NODE(FarReceiver, FarReceiverBase);

    FarSend<T>* m_Sender = nullptr;
    static inline int s_Receive = -1;
};

typedef FarReceiver<FRVoid> FarReceiverVOID;
typedef FarReceiver<bool> FarReceiverBOOL;
typedef FarReceiver<Qv::s64> FarReceiverINT;
typedef FarReceiver<float> FarReceiverFLOAT;
typedef FarReceiver<FRUcs2> FarReceiverSTRING;

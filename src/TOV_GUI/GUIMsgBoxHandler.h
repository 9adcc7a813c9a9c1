#pragma once
// Modal requests and the handler that shows them. Anything that wants the
// player's attention (a question, a wait box, a popup screen) is a message-box
// instance; instances never draw themselves. The handler has five channels;
// each shows one instance at a time through the first GUI layer that offers
// the instance's handler interface, and queues the others by priority (lower
// values first). A more important newcomer pre-empts the shown instance, which
// goes back into the queue with result 7 and comes back later.
//
// Channel 1 carries the standard boxes of the message-box processes, channel
// 0 the popup screens; 2 to 4 behave the same and are unused by the program.
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class cGUIMsgBoxHandlerInterface;

// One modal request. Results: -1 none yet, 0-5 the chosen button, 6 closed
// without a choice, 7 pre-empted (still open), 8 left with the back button.
class cGUIMsgBoxInstance : public PlatformLib::ReferenceCountedObject {
public:
    static constexpr Qv::s8 ResultNone = -1;
    static constexpr Qv::s8 ResultClosed = 6;
    static constexpr Qv::s8 ResultPreempted = 7;
    static constexpr Qv::s8 ResultBack = 8;
    static constexpr Qv::u8 FlagNoPreemption = 0x01;
    static constexpr int ChannelCount = 5;

    // The channel Open() uses and the interface a layer must offer to show it.
    cGUIMsgBoxInstance(Qv::s8 channel, cClassRTIBase* handlerInterface);
    ~cGUIMsgBoxInstance() override;
    cGUIMsgBoxInstance(const cGUIMsgBoxInstance&) = delete;
    cGUIMsgBoxInstance& operator=(const cGUIMsgBoxInstance&) = delete;

    // Hands the instance to its own channel.
    virtual void Open();
    // Closes it on every channel.
    virtual void Close();

    // True once it ended with an outcome its owner should act on (neither -1
    // nor 7).
    bool IsCloseEventValid() const { return m_Result != ResultNone && m_Result != ResultPreempted; }

    // Ascending priority: the first element of a sorted queue shows next.
    struct ByPriority {
        static int compare(const cGUIMsgBoxInstance* a, const cGUIMsgBoxInstance* b)
        {
            return a->m_Priority > b->m_Priority ? 1 : (a->m_Priority < b->m_Priority ? -1 : 0);
        }
    };

    Qv::Ucs2 m_Text;
    bool m_Open = false;
    bool m_Held = false;
    Qv::u8 m_Flags = 0;
    Qv::s8 m_Result = ResultNone;
    Qv::s8 m_Priority = 0;
    Qv::s8 m_Channel;
    Qv::s32 m_Revision = 0;
    Qv::u32 m_Tag = 0;
    cClassRTIBase* m_HandlerInterface;
};

// What a layer offers so that a channel can show instances through it. A
// layer embeds an object of a derived interface (see
// tGUIMsgBoxLayerInterface) and declares it in its class information.
class cGUIMsgBoxHandlerInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIMsgBoxHandlerInterface)
public:
    cGUIMsgBoxHandlerInterface() = default;
    // A layer that goes away while it shows a box leaves the box closed with
    // result 6 rather than a channel holding on to it.
    virtual ~cGUIMsgBoxHandlerInterface();
    cGUIMsgBoxHandlerInterface(const cGUIMsgBoxHandlerInterface&) = delete;
    cGUIMsgBoxHandlerInterface& operator=(const cGUIMsgBoxHandlerInterface&) = delete;

    // Starts showing the instance; the layer is active at once.
    virtual void ActivateInstance(cGUIMsgBoxInstance* instance) = 0;
    // Starts hiding it; the result stays as the instance has it.
    virtual void DeactivateInstance(cGUIMsgBoxInstance* instance) = 0;
    // True until the layer has finished hiding.
    virtual bool IsVisible() const = 0;
};

// The interface object a layer class L embeds: interface I (a class derived
// from cGUIMsgBoxHandlerInterface) forwarded to the layer's ActivateInstance,
// DeactivateInstance and IsActive.
template<class L, class I>
class tGUIMsgBoxLayerInterface : public I {
public:
    explicit tGUIMsgBoxLayerInterface(L* layer) : m_Layer(layer) {}
    void ActivateInstance(cGUIMsgBoxInstance* instance) override { m_Layer->ActivateInstance(instance); }
    void DeactivateInstance(cGUIMsgBoxInstance* instance) override { m_Layer->DeactivateInstance(instance); }
    bool IsVisible() const override { return m_Layer->IsActive(); }

    L* m_Layer;
};

// One channel: a process that works for the whole run.
class cGUIMsgBoxHandlerInstance : public PlatformLib::Process {
public:
    cGUIMsgBoxHandlerInstance();
    ~cGUIMsgBoxHandlerInstance() override;

    // Shows the instance, or queues it (and may pre-empt the shown one). A
    // channel that is not working refuses it with result 6.
    void OpenMsgBox(cGUIMsgBoxInstance* instance);
    // Marks it closed (result 6 unless it has an outcome), drops it from the
    // queue, and starts hiding it when it is the shown one.
    void CloseMsgBox(cGUIMsgBoxInstance* instance);

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    cGUIMsgBoxInstance* GetShownInstance() const { return m_Shown.Get(); }
    // Lets go of a layer's interface that is going away.
    void ForgetShower(const cGUIMsgBoxHandlerInterface* shower)
    {
        if (m_Shower == shower)
            m_Shower = nullptr;
    }
    const Qv::DynamicArray<PlatformLib::RCOReference<cGUIMsgBoxInstance>>& GetQueue() const { return m_Queue; }

private:
    void ActivateInstance(cGUIMsgBoxInstance* instance);
    void DeactivateInstance();
    void Enqueue(cGUIMsgBoxInstance* instance);
    void DropShown();

    Qv::DynamicArray<PlatformLib::RCOReference<cGUIMsgBoxInstance>> m_Queue;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Shown;
    cGUIMsgBoxHandlerInterface* m_Shower = nullptr;
};

// The five channels, created with the handler on first use.
class cGUIMsgBoxHandler : public PlatformLib::Singleton<cGUIMsgBoxHandler> {
public:
    cGUIMsgBoxHandler();
    ~cGUIMsgBoxHandler() override;

    // Hands the instance to a channel (0 to 4); any other channel refuses it
    // with result 6.
    void OpenMsgBox(cGUIMsgBoxInstance* instance, int channel);
    // Closes the instance on every channel.
    void CloseMsgBox(cGUIMsgBoxInstance* instance);
    // True when any channel shows an instance.
    bool IsActive() const;
    // The number of channels that show an instance.
    int GetActiveInstanceNum() const;

    cGUIMsgBoxHandlerInstance* GetChannel(int channel) const;

    // True when the handler exists and a channel shows an instance; callers
    // that only ask never create the handler.
    static bool IsAnyActive();
    // The first GUI layer's interface that can show instances needing the
    // interface, or null when no layer offers it (such an instance would end
    // at once without a choice).
    static cGUIMsgBoxHandlerInterface* FindShower(cClassRTIBase* handlerInterface);

private:
    PlatformLib::PPtr<cGUIMsgBoxHandlerInstance> m_Channels[cGUIMsgBoxInstance::ChannelCount];
};

/*
 * Plays the on-screen side of the message-box handler without drawing anything. The handler's
 * channels reach the layer through two interfaces; activating and deactivating write to a shared
 * trace, and the layer's own Process() finishes a hide some frames later. The fixture puts the
 * layer into the global GUI, drives processes and layer frame by frame, and empties the trace
 * around each test.
 */
#include "support/msgbox/msgboxfake.h"

#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "base/utf8util.h"
#include "support/process_test_clock.h"

RTI_DEFINE_ABSTRACT_CLASS(cFakeShowInterface)
void cFakeShowInterface::InitClass(cClassRTIBase*, cFakeShowInterface*) {}
RTI_DEFINE_ABSTRACT_CLASS(cUnofferedShowInterface)
void cUnofferedShowInterface::InitClass(cClassRTIBase*, cUnofferedShowInterface*) {}

namespace msgboxtest {

// A function-local static, so it exists on first use whichever test file asks first.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

std::vector<std::string> TakeTrace()
{
    std::vector<std::string> out;
    out.swap(Trace());
    return out;
}

// Keyed by address only; an entry does not keep its instance alive.
std::map<const cGUIMsgBoxInstance*, std::string>& Names()
{
    static std::map<const cGUIMsgBoxInstance*, std::string> names;
    return names;
}

} // namespace msgboxtest

namespace {

// Keeps ASCII and writes one '?' for each other UTF-16 unit, so a surrogate pair gives two.
std::string Utf8(const Qv::PureUcs2& text)
{
    std::string out;
    for (int i = 0; i < text.length(); ++i) {
        const Qv::u16 unit = text.units()[i];
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

std::string NameOf(const cGUIMsgBoxInstance* instance)
{
    auto found = msgboxtest::Names().find(instance);
    return found == msgboxtest::Names().end() ? std::string("box") : found->second;
}

} // namespace

RTI_DEFINE_CLASS_WITH(cFakeMsgBoxLayer, GUI::tGUILayerClassRTI)
void cFakeMsgBoxLayer::InitClass(cClassRTIBase* rti, cFakeMsgBoxLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    // Both interfaces lead to this same layer, so the tests' own instances and the standard boxes
    // are shown and traced alike.
    rti->AddInterface(TOVMemberInterface<cFakeShowInterface, cFakeMsgBoxLayer,
                                         tGUIMsgBoxLayerInterface<cFakeMsgBoxLayer, cFakeShowInterface>,
                                         &cFakeMsgBoxLayer::m_Interface>(p));
    rti->AddInterface(
        TOVMemberInterface<cGUIDefaultMsgBoxHandlerInterface, cFakeMsgBoxLayer,
                           tGUIMsgBoxLayerInterface<cFakeMsgBoxLayer, cGUIDefaultMsgBoxHandlerInterface>,
                           &cFakeMsgBoxLayer::m_DefaultInterface>(p));
}

void cFakeMsgBoxLayer::ActivateInstance(cGUIMsgBoxInstance* instance)
{
    msgboxtest::Trace().push_back("show " + NameOf(instance));
    m_Active = true;
    // Drops a hide still counting down, which would otherwise clear the new instance.
    m_HideCountdown = -1;
    // Must come before Fill(), which reads m_Shown.
    m_Shown = instance;
    Fill();
}

// Only starts the countdown: the layer stays active and keeps m_Shown until Process() brings it to
// zero.
void cFakeMsgBoxLayer::DeactivateInstance(cGUIMsgBoxInstance* instance)
{
    msgboxtest::Trace().push_back("hide " + NameOf(instance) + " " + std::to_string(instance->m_Result));
    m_HideCountdown = HideFrames;
}

void cFakeMsgBoxLayer::Answer(int result)
{
    if (!m_Shown)
        return;
    // Set before hiding, so the trace carries the answer: 1 for an instance named "a" gives "hide
    // a 1".
    m_Shown->m_Result = static_cast<Qv::s8>(result);
    DeactivateInstance(m_Shown);
}

void cFakeMsgBoxLayer::Process(float)
{
    // A box changed while shown is read again, but not once it is hiding.
    if (m_Shown && m_HideCountdown < 0 && m_Shown->m_Revision != m_ShownRevision)
        Fill();
    // From 2, the first call leaves 1 and the second reaches 0 and lets go of the instance. At -1
    // no hide is pending.
    if (m_HideCountdown > 0 && --m_HideCountdown == 0) {
        m_Active = false;
        m_Shown = nullptr;
    }
}

// What a standard box would show: its text and the label of each button;
// a progress box's text with its percentage.
void cFakeMsgBoxLayer::Fill()
{
    // Remembered so that Process() refills only after a later change.
    m_ShownRevision = m_Shown->m_Revision;
    m_Text = Utf8(m_Shown->m_Text);
    m_Buttons.clear();
    // Other kinds of instance keep their text and have no buttons.
    auto* standard = dynamic_cast<cGUIDefaultMsgBoxInstance*>(m_Shown.Get());
    if (!standard)
        return;
    for (int i = 0; i < standard->m_ButtonCount; ++i)
        m_Buttons.push_back(std::string(standard->m_Buttons[i].label.chars(), standard->m_Buttons[i].label.length()) +
                            ":" + std::to_string(standard->m_Buttons[i].type));
}

void MsgBoxFixture::SetUp()
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    process_test_clock::Install();
    // Empties the GUI of layers an earlier test may have left, before this test's layer goes in.
    GUI::gGUI.Shutdown();
    m_Layer = new cFakeMsgBoxLayer;
    m_Layer->SetLayerName(Qv::PureString("Boxes"));
    m_Layer->SetPriority(5);
    GUI::gGUI.AddGUILayer(m_Layer);
    m_Handler = cGUIMsgBoxHandler::Get();
    // The channels start working on their first update.
    Frame();
    // Drops whatever that first frame traced, so each test starts with an empty trace.
    msgboxtest::Trace().clear();
}

void MsgBoxFixture::TearDown()
{
    // Channels are cancelled while the handler still exists to reach them.
    for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
        m_Handler->GetChannel(i)->Cancel();
    delete m_Handler;
    // One frame more than HideFrames, so a hide started by the cancelling runs out while the layer
    // still exists.
    Frames(3);
    GUI::gGUI.Shutdown();
    m_Layer = nullptr;
    msgboxtest::Trace().clear();
    process_test_clock::Remove();
}

void MsgBoxFixture::Frame(double dt)
{
    // Processes go first, so a hide they ask for is already counted down once in the same frame.
    process_test_clock::Step(dt);
    if (m_Layer)
        m_Layer->Process(static_cast<float>(dt));
}

void MsgBoxFixture::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

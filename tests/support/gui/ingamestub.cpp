/*
 * Registers a GUI layer with the reflected class system and records what is done to it:
 * activations and deactivations set the flag and are counted even when repeated, and notices are
 * appended in order.
 */
#include "support/gui/ingamestub.h"

#include "TOV_GUI/TOVMenuObject.h"

RTI_DEFINE_CLASS_WITH(cStubInGameLayer, GUI::tGUILayerClassRTI)

void cStubInGameLayer::InitClass(cClassRTIBase* rti, cStubInGameLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cInGameUIInterface, cStubInGameLayer, tInGameUIInterface<cStubInGameLayer>,
                                         &cStubInGameLayer::m_InGame>(p));
}

void cStubInGameLayer::Activate(int)
{
    m_Active = true;
    ++m_Activations;
}

void cStubInGameLayer::Deactivate(int)
{
    m_Active = false;
    ++m_Deactivations;
}

void cStubInGameLayer::SetNotify(const Qv::PureUcs2& text)
{
    std::string utf8;
    // Works unit by unit: 'a', 0xE9, 'b' is kept as "a?b".
    for (Qv::s32 i = 0; i < text.length(); ++i)
        utf8 += text.units()[i] < 0x80 ? static_cast<char>(text.units()[i]) : '?';
    m_Notices.push_back(utf8);
}

namespace zzgui {
void useInGameStub() {}
} // namespace zzgui

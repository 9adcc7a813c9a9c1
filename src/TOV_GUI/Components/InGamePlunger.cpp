#include "TOV_GUI/Components/InGamePlunger.h"

#include "GUI/GUIInputData.h"
#include "TOV_GUI/Components/InGamePlungerTable.h"

cInGamePlungerTable::Finder cInGamePlungerTable::s_Finder = nullptr;

cInGamePlungerTable::~cInGamePlungerTable() = default;

// ---------------------------------------------------------------------------
// cInGamePlungerBase

namespace {

template<class D>
cObjectPtr CastToTouchInterface(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUITouchInputHandler* receiver = static_cast<D*>(object.m_Object)->GetTouchInterface();
    return cObjectPtr(receiver, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

} // namespace

RTI_DEFINE_ABSTRACT_CLASS(cInGamePlungerBase)

void cInGamePlungerBase::InitClass(cClassRTIBase* rti, cInGamePlungerBase* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI,
                                                   &CastToTouchInterface<cInGamePlungerBase>,
                                                   cClassRTIBase::MemberOffset(p)));
}

cInGamePlungerBase::cInGamePlungerBase() : cBasicGUIComponent(nullptr, 0) {}

cInGamePlungerBase::cInGamePlungerBase(GUI::cGUIComponentGroup* group, int id, bool secondTable)
    : cBasicGUIComponent(group, id), m_SecondTable(secondTable)
{
}

cInGamePlungerBase::cInGamePlungerBase(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       const Qv::PureString& path, int id, bool secondTable)
    : cBasicGUIComponent(group, movie, path, id), m_SecondTable(secondTable)
{
}

cInGamePlungerBase::~cInGamePlungerBase() = default;

void cInGamePlungerBase::PostInitialize()
{
    InitPlungers();
    SetupNodes();
}

void cInGamePlungerBase::Activate() { m_Flags |= FlagActive; }
void cInGamePlungerBase::Update(float) {}
void cInGamePlungerBase::Deactivate() { m_Flags &= ~FlagActive; }
void cInGamePlungerBase::Deactivated() { m_Flags &= ~FlagActive; }
void cInGamePlungerBase::ProcessPlunger() {}
void cInGamePlungerBase::SetPlungerPressure(float) {}
void cInGamePlungerBase::ActivateHelperIfNeeded(bool) {}
void cInGamePlungerBase::ProcessHelper(double) {}
void cInGamePlungerBase::DeactivateHelperIfNeeded(bool) {}
void cInGamePlungerBase::SetHelperNode(const cGUIQVMovieNodeOwner&) {}
void cInGamePlungerBase::InitPlungers() {}
bool cInGamePlungerBase::CheckPlungers() { return false; }
void cInGamePlungerBase::SetPlungerAnim(float) {}
bool cInGamePlungerBase::IsGameRunning() const { return false; }
void cInGamePlungerBase::ReleaseSideFlipper() {}
void cInGamePlungerBase::DropTouch() {}

// ---------------------------------------------------------------------------
// cSimpleInGamePlunger

void cSimplePlungerTouchArea::OnGesture(GUI::sGestureData& event) { cGUISimpleTouchArea::OnGesture(event); }

RTI_DEFINE_CLASS(cSimpleInGamePlunger)

void cSimpleInGamePlunger::InitClass(cClassRTIBase* rti, cSimpleInGamePlunger* p)
{
    rti->AddParent<cInGamePlungerBase>(p);
}

cSimpleInGamePlunger::cSimpleInGamePlunger() : cSimpleInGamePlunger(nullptr, 0, 0) {}

cSimpleInGamePlunger::cSimpleInGamePlunger(GUI::cGUIComponentGroup* group, int id, int secondTable)
    : cInGamePlungerBase(group, id, secondTable != 0), m_SimpleTouchArea(this)
{
    m_TouchArea = &m_SimpleTouchArea;
}

void cSimpleInGamePlunger::Activate() { cInGamePlungerBase::Activate(); }
void cSimpleInGamePlunger::Update(float dt) { cInGamePlungerBase::Update(dt); }
void cSimpleInGamePlunger::ActivatePlunger(bool) {}
void cSimpleInGamePlunger::DeactivatePlunger(bool) {}
void cSimpleInGamePlunger::OnResolutionChanged() {}

// ---------------------------------------------------------------------------
// cInGamePlunger

RTI_DEFINE_CLASS(cInGamePlunger)

void cInGamePlunger::InitClass(cClassRTIBase* rti, cInGamePlunger* p)
{
    rti->AddParent<cInGamePlungerBase>(p);
}

cInGamePlunger::cInGamePlunger() : cInGamePlunger(nullptr, {}, Qv::PureString(), 0, 0) {}

cInGamePlunger::cInGamePlunger(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                               const Qv::PureString& path, int id, int secondTable)
    : cInGamePlungerBase(group, movie, path, id, secondTable != 0)
{
    m_Flags |= FlagAutoMovie | FlagNavigable | FlagTouchable;
    m_TapLaunch = true;
    m_TouchArea = &m_MovieTouchArea;
    m_TouchNode.SetComponent(this);
}

void cInGamePlunger::PostInitialize() { cInGamePlungerBase::PostInitialize(); }
void cInGamePlunger::SetupNodes() {}
void cInGamePlunger::Activate() { cInGamePlungerBase::Activate(); }
void cInGamePlunger::Update(float dt) { cInGamePlungerBase::Update(dt); }
void cInGamePlunger::Deactivate() { cInGamePlungerBase::Deactivate(); }
void cInGamePlunger::Deactivated() { cInGamePlungerBase::Deactivated(); }
void cInGamePlunger::ProcessPlunger() {}
void cInGamePlunger::ActivatePlunger(bool) {}
void cInGamePlunger::DeactivatePlunger(bool) {}
void cInGamePlunger::OnGameStarted() {}
void cInGamePlunger::OnGameEnd() {}
void cInGamePlunger::HidePlunger(bool) {}
void cInGamePlunger::ShowPlunger(bool) {}
void cInGamePlunger::OnGesture(GUI::sGestureData&) {}
bool cInGamePlunger::OnTouchEvent(GUI::sTouchEventData&) { return false; }
bool cInGamePlunger::CheckTouch(const GUI::sTouchEventData&) const { return false; }
void cInGamePlunger::AddTo(GUI::cGUITouchHandler* handler)
{
    if (handler)
        handler->AddEventHandler(&m_TouchNode);
}
void cInGamePlunger::SetTapNodeActive(bool active) { m_TapNodeActive = active; }

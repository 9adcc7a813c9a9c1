#pragma once
// Components that take part in focus navigation and touch input.
//
// tBasicNavComponent<T> adds to a movie-bound component a navigation node
// (its face in the screen's focus layout) and a touch receiver of class T
// (its face in the screen's touch handler), both forwarding to the
// component. tBasicTouchNode is the receiver of ordinary components: it
// forwards only while the component is both navigable and touchable, so a
// component whose touchable flag is cleared ignores touches and stays
// reachable by keys.
//
// cBasicNavComponent is the base of the ordinary navigation components; its
// class information answers the touch receiver and the navigation node as
// interfaces (GetInterface), which is how a screen registers them.
//
// tBasicTouchComponent<T> is a movie-bound component owning one touch area
// of class T: its AddTo registers the area and the area answers its touch
// test.
#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/GUITouchInputHandler.h"

// The touch receiver of a navigation component of class C.
template<class C, bool MultiTouch>
class tBasicTouchNode : public GUI::cGUITouchInputHandler {
public:
    tBasicTouchNode() = default;
    explicit tBasicTouchNode(C* component) : m_Component(component) {}
    // Set by the component once it is constructed.
    void SetComponent(C* component) { m_Component = component; }
    C* GetComponent() const { return m_Component; }

    bool OnTouchEvent(GUI::sTouchEventData& event) override
    {
        if (!Forwarding())
            return false;
        const bool taken = m_Component->OnTouchEvent(event);
        return GUI::cGUITouchInputHandler::OnTouchEvent(event) || taken;
    }
    void OnTouchEnter(int touchId) override
    {
        if (Forwarding())
            m_Component->OnTouchEnter(touchId);
    }
    void OnTouchLeave(int touchId) override
    {
        if (Forwarding())
            m_Component->OnTouchLeave(touchId);
    }
    void OnGesture(GUI::sGestureData& event) override
    {
        if (Forwarding())
            m_Component->OnGesture(event);
    }
    bool CheckTouch(const GUI::sTouchEventData& event) const override
    {
        return m_Component && m_Component->CheckTouch(event);
    }
    bool HandleMultiTouch() const override { return MultiTouch; }
    void AddTo(GUI::cGUITouchHandler* handler) override
    {
        if (m_Component)
            m_Component->AddTo(handler);
    }

private:
    bool Forwarding() const
    {
        return m_Component &&
               m_Component->HasFlags(GUI::cGUIComponent::FlagNavigable | GUI::cGUIComponent::FlagTouchable);
    }

    C* m_Component = nullptr;
};

template<class T>
class tBasicNavComponent : public cBasicGUIComponent {
public:
    // The component's face in the focus layout: no links, default step sound.
    class cNavNode : public GUI::cGUINavigationNode {
    public:
        explicit cNavNode(tBasicNavComponent* component) : m_Component(component) {}
        bool IsNavigationActive() const override { return m_Component->IsNavigationActive(); }
        bool IsFocused() const override { return m_Component->IsFocused(); }
        bool OnButtonEvent(GUI::sButtonEventData& event) override { return m_Component->OnButtonEvent(event); }
        void OnFocused() override { m_Component->OnFocused(); }
        void OnFocusLost() override { m_Component->OnFocusLost(); }
        tBasicNavComponent* GetComponent() const { return m_Component; }

    private:
        tBasicNavComponent* m_Component;
    };

    tBasicNavComponent() : m_NavNode(this) { Init(); }
    tBasicNavComponent(GUI::cGUIComponentGroup* group, int id) : cBasicGUIComponent(group, id), m_NavNode(this)
    {
        Init();
    }
    tBasicNavComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id)
        : cBasicGUIComponent(group, movie, path, id), m_NavNode(this)
    {
        Init();
    }
    tBasicNavComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       cGUIQVMovieNode* node, int id)
        : cBasicGUIComponent(group, movie, node, id), m_NavNode(this)
    {
        Init();
    }

    // May the focus stop here: active and navigable.
    virtual bool IsNavigationActive() const { return HasFlags(FlagActive | FlagNavigable); }
    virtual bool OnButtonEvent(GUI::sButtonEventData& event) = 0;
    virtual void OnFocused() { m_Flags |= FlagFocused; }
    virtual void OnFocusLost() { m_Flags &= ~FlagFocused; }
    virtual bool IsFocused() const { return (m_Flags & FlagFocused) != 0; }
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnTouchEnter(int) { OnFocused(); }
    virtual void OnTouchLeave(int) { OnFocusLost(); }
    // A component that receives gestures or tests touches provides these;
    // by default gestures are ignored and no touch is on the component.
    virtual void OnGesture(GUI::sGestureData&) {}
    virtual bool CheckTouch(const GUI::sTouchEventData&) const { return false; }

    cNavNode& GetNavNode() { return m_NavNode; }
    T& GetTouchNode() { return m_TouchNode; }

    cNavNode m_NavNode;
    T m_TouchNode;

private:
    void Init() { m_Flags |= FlagNavigable | FlagTouchable; }
};

// The class information of an abstract class that fills itself when the
// registry starts (its interfaces are found on objects of classes that
// declare no class information of their own).
template<class C>
class tSelfInitAbstractClassRTI : public tAbstractClassRTI {
public:
    explicit tSelfInitAbstractClassRTI(const Qv::PureString& name) : tAbstractClassRTI(name) {}
    int InitClass() override
    {
        C::InitClass(this, cClassRTIBase::Probe<C>());
        return tAbstractClassRTI::InitClass();
    }
};

class cBasicNavComponent : public tBasicNavComponent<tBasicTouchNode<cBasicNavComponent, false>> {
public:
    virtual cClassRTIBase* GetClass() const;
    static tSelfInitAbstractClassRTI<cBasicNavComponent> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cBasicNavComponent* probe);

    using Base = tBasicNavComponent<tBasicTouchNode<cBasicNavComponent, false>>;

    cBasicNavComponent() { m_TouchNode.SetComponent(this); }
    cBasicNavComponent(GUI::cGUIComponentGroup* group, int id) : Base(group, id) { m_TouchNode.SetComponent(this); }
    cBasicNavComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id)
        : Base(group, movie, path, id)
    {
        m_TouchNode.SetComponent(this);
    }
    cBasicNavComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       cGUIQVMovieNode* node, int id)
        : Base(group, movie, node, id)
    {
        m_TouchNode.SetComponent(this);
    }

    // Registers the component's touch receiver with a screen's touch handler.
    virtual void AddTo(GUI::cGUITouchHandler* handler);
};

// A movie-bound component owning one touch area of class T.
template<class T>
class tBasicTouchComponent : public cBasicGUIComponent {
public:
    using cBasicGUIComponent::cBasicGUIComponent;

    // Registers the touch area with a screen's touch handler.
    virtual void AddTo(GUI::cGUITouchHandler* handler)
    {
        if (handler)
            handler->AddEventHandler(&m_TouchArea);
    }
    // Whether the event's position is on the area.
    virtual bool CheckTouch(const GUI::sTouchEventData& event) const { return m_TouchArea.CheckTouch(event); }

    T& GetTouchArea() { return m_TouchArea; }
    const T& GetTouchArea() const { return m_TouchArea; }

    // The interface definition a derived class adds to its class information
    // so that screens find the area as its touch receiver.
    template<class D>
    static cInterfaceDefinitionBase* TouchInterface(D* probe)
    {
        return new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &CastToArea<D>,
                                            cClassRTIBase::MemberOffset(probe));
    }

    T m_TouchArea;

private:
    template<class D>
    static cObjectPtr CastToArea(cObjectPtr object)
    {
        if (!object.m_Object)
            return cObjectPtr();
        GUI::cGUITouchInputHandler* area = &static_cast<D*>(object.m_Object)->m_TouchArea;
        return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
};

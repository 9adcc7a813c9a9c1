#pragma once
// tGUIMenuInterface<T>: a screen class's implementation of the menu sets'
// host interface. Each operation goes to the screen; the interface's RTI
// class ("tGUIMenuInterface<T>") exposes the screen class T as an interface,
// so that an option whose Target names T (or a base of T) reaches the
// screen, with its script-callable functions.
//
// One class per screen class: declare it in the screen's header and define
// its class information in the screen's source file.
//
//   GUI_MENU_INTERFACE_DECLARE(cMyScreen)   // header, after the class
//   GUI_MENU_INTERFACE_DEFINE(cMyScreen)    // source file
//
// T provides the operations of cGUIMenuInterface under the same names.
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"

template<class T>
class tGUIMenuInterface : public cGUIMenuInterface {
public:
    explicit tGUIMenuInterface(T* screen = nullptr) : m_Screen(screen) {}

    static tClassRTI s_ClassRTI;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    static void InitClass(cClassRTIBase* rti, tGUIMenuInterface* p)
    {
        rti->AddParent<cGUIMenuInterface>(p);
        rti->AddInterface(new cInterfaceDefinitionBase(T::s_ClassRTI, &ScreenOf, cClassRTIBase::MemberOffset(p)));
    }
    static cObjectPtr CreateObject() { return cObjectPtr(new tGUIMenuInterface, &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& object)
    {
        delete static_cast<tGUIMenuInterface*>(object.m_Object);
        object = cObjectPtr();
    }

    void SetDefaultFocused(cBasicGUIComponent* component) override
    {
        if (m_Screen)
            m_Screen->SetDefaultFocused(component);
    }
    int CheckOnline(cGUIMenuOption* option) override { return m_Screen ? m_Screen->CheckOnline(option) : 0; }
    int CheckTable() override { return m_Screen ? m_Screen->CheckTable() : 0; }
    void NavToScreen(const Qv::PureString& screen, int flags) override
    {
        if (m_Screen)
            m_Screen->NavToScreen(screen, flags);
    }
    void NavBack(int flags) override
    {
        if (m_Screen)
            m_Screen->NavBack(flags);
    }
    void StartPurchase(int param) override
    {
        if (m_Screen)
            m_Screen->StartPurchase(param);
    }
    void StartGame(int param) override
    {
        if (m_Screen)
            m_Screen->StartGame(param);
    }
    void OpenEula() override
    {
        if (m_Screen)
            m_Screen->OpenEula();
    }
    void OpenPrivacyPolicy() override
    {
        if (m_Screen)
            m_Screen->OpenPrivacyPolicy();
    }
    void OpenCodeOfConduct() override
    {
        if (m_Screen)
            m_Screen->OpenCodeOfConduct();
    }
    void RestorePurchases() override
    {
        if (m_Screen)
            m_Screen->RestorePurchases();
    }
    void ManagePersonalData() override
    {
        if (m_Screen)
            m_Screen->ManagePersonalData();
    }

    bool SetOwner(cObjectPtr owner) override
    {
        m_Screen = owner.Cast<T>();
        return m_Screen != nullptr;
    }

    T* m_Screen;

private:
    static cObjectPtr ScreenOf(cObjectPtr object)
    {
        auto* self = static_cast<tGUIMenuInterface*>(object.m_Object);
        if (!self || !self->m_Screen)
            return cObjectPtr();
        return cObjectPtr(dynamic_cast<void*>(self->m_Screen), self->m_Screen->GetClass());
    }
};

#define GUI_MENU_INTERFACE_DECLARE(T) template<> tClassRTI tGUIMenuInterface<T>::s_ClassRTI;
#define GUI_MENU_INTERFACE_DEFINE(T)                                                                                   \
    template<>                                                                                                         \
    tClassRTI tGUIMenuInterface<T>::s_ClassRTI(Qv::PureString("tGUIMenuInterface<" #T ">"),                            \
                                               &RTIInitClassOf<tGUIMenuInterface<T>>,                                  \
                                               &tGUIMenuInterface<T>::CreateObject,                                    \
                                               &tGUIMenuInterface<T>::DestroyObject);

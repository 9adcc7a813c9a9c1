#pragma once
// cAnimatedButtonLayout: the row of menu buttons of the collection screens.
// It lays the shown buttons out in a row inside an area node and, when a
// button is shown or hidden while the screen runs, moves the row in steps:
// the buttons to hide play their "out" clips first; then the buttons to show
// come up at their places; then the others slide to their new places in
// 1/6 s. Requests that arrive during a step wait and run when it ends.
#include "base/dynamicarray.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

#include "GUI/Components/GUIAreaLayoutComponent.h"

class cAnimatedButtonLayout : public cGUIAreaLayoutComponent {
    RTI_DECLARE_CLASS(cAnimatedButtonLayout)
public:
    enum eEntryState : Qv::s8 { EntryHidden = 0, EntryShown = 1, EntryHiding = 2, EntryMoving = 3 };
    enum ePhase { PhaseIdle = 0, PhaseShowMove = 1, PhaseWaitHidden = 2, PhaseCloseMove = 3 };
    // A move takes 1/6 s.
    static constexpr float MoveSpeed = 6.0f;

    struct sComponentEntry {
        cBasicGUIComponent* m_Component = nullptr; // not owned
        Qv::Matrix_float m_Start = Qv::Matrix_float::identity;
        Qv::Matrix_float m_End = Qv::Matrix_float::identity;
        Qv::s8 m_State = EntryHidden;
        Qv::s8 m_PendingShow = 0;
        Qv::s8 m_PendingHide = 0;
    };

    cAnimatedButtonLayout() = default;
    // The layout stays its caller's.
    cAnimatedButtonLayout(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id, GUI::cGUILayoutContainer* layout);
    ~cAnimatedButtonLayout() override = default;

    // Places the active buttons at once (once per activation of the group).
    void Activate() override;
    void Update(float dt) override;
    // The buttons keep their own states.
    void Deactivate() override { ClearFlags(FlagActive); }
    void Deactivated() override { ClearFlags(FlagActive); }

    void AddComponent(cBasicGUIComponent* component);
    // Shows or hides the button of that component id; an id no entry holds
    // is ignored.
    void ActivateComponent(int id);
    void DeactivateComponent(int id);

    int GetPhase() const { return m_Phase; }
    float GetProgress() const { return m_Progress; }
    const Qv::DynamicArray<sComponentEntry>& GetEntries() const { return m_Entries; }
    // The entry of that component id, or null.
    const sComponentEntry* FindEntry(int id) const;

private:
    sComponentEntry* Find(int id);
    void UpdateLayoutObjectList();
    bool StartDeactivationPhase();
    bool StartActivationPhase();
    void UpdateLayoutAnimated(unsigned int shownMask);
    void UpdateComponentLayoutAnims(float dt);

    Qv::DynamicArray<sComponentEntry> m_Entries;
    int m_Phase = PhaseIdle;
    float m_Progress = 0.0f;
};

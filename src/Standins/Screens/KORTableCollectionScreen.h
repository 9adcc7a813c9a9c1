#pragma once
// Stand-in of the product's root screen, the table carousel, until it
// lands: the active table's name ("Root.TableName") and a button
// ("Root.Play", caption "PLAY") that asks to play the active table. What
// playing means is given from outside (SetPlayAction); without it the
// button only logs a line.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

class cSimpleGUIButtonComponent;
class cSimpleLabelComponent;

class cKORTableCollectionScreen : public cOrientedScreenHandler {
    RTI_DECLARE_CLASS(cKORTableCollectionScreen)
public:
    enum { PlayButtonId = 1, TableNameId = 2 };
    static constexpr const char* PlayKey = "PLAY";

    cKORTableCollectionScreen() = default;

    void OnInitialize(Qv::LoadRepository& repository) override;
    // The name of the active table, the button's caption; the activation
    // flags are kept (0x80 on the application's first start).
    void Activate(int flags) override;
    void OnComponentEvent(int event, int id) override;

    static void SetPlayAction(void (*action)(int tableId)) { s_PlayAction = action; }
    int GetActivationFlags() const { return m_ActivationFlags; }
    cSimpleGUIButtonComponent* GetPlayButton() const { return m_Play; }

private:
    static inline void (*s_PlayAction)(int tableId) = nullptr;
    cSimpleGUIButtonComponent* m_Play = nullptr;
    cSimpleLabelComponent* m_TableName = nullptr;
    int m_ActivationFlags = 0;
};

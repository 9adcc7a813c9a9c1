#pragma once
// The processes through which the program asks, tells and makes the player
// wait. Creating one is all a caller does: it registers with the process
// manager, opens its standard instance on channel 1 on its first working
// step, and finishes when the box has ended.
//
// cGUIMsgBoxProcess: a text and up to two buttons; the function bound to the
//   chosen button is called with the process.
// cGUIWaitMsgBoxProcess: a text (with up to three parameters), optionally a
//   cancel button, shown for at least its minimum time and until its owner
//   lets it go (Invalidate).
// cGUIProgressWaitMsgBox: a wait box whose text shows a percentage.
#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/ucs2.h"

class cGUIMsgBoxProcess : public PlatformLib::Process {
public:
    using Function = Qv::Delegate<void(cGUIMsgBoxProcess*)>;
    static constexpr int MaxFunctions = 4;
    static constexpr Qv::s32 ErrorNoFunction = -1;

    // A text key: its text from the string table when the table knows it,
    // else the key's own characters. With no instance a new standard one.
    cGUIMsgBoxProcess(const Qv::PureString& key, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags,
                      cGUIDefaultMsgBoxInstance* instance = nullptr);
    // A literal text.
    cGUIMsgBoxProcess(const Qv::PureUcs2& text, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags,
                      cGUIDefaultMsgBoxInstance* instance = nullptr);
    ~cGUIMsgBoxProcess() override;

    // A button with its label key and type (0 confirm, 1 back); the function
    // runs when it is chosen. A third or fourth call keeps the function (for
    // the results 2 and 3) but adds no button; further calls are ignored.
    void AddFunction(const Qv::PureString& label, int type, Function function = Function(), Qv::u8 style = 0);
    // Forgets the functions; with cancel also cancels the process.
    void Invalidate(bool cancel);
    // Closes the box and cancels the process.
    void Cancel() override;
    bool IsCloseEventValid() const { return m_Instance->IsCloseEventValid(); }

    bool OnWork(double dt) override;

    cGUIDefaultMsgBoxInstance* GetInstance() const { return m_Instance.Get(); }
    int GetFunctionCount() const { return m_FunctionCount; }

private:
    void Init(cGUIDefaultMsgBoxInstance* instance, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags);

    Function m_Functions[MaxFunctions];
    int m_FunctionCount = 0;
    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> m_Instance;
    Qv::s32 m_Step = 0;
    Qv::EmbeddedString<cGUIDefaultMsgBoxInstance::MaxKeyLength> m_Key;
    Qv::Ucs2 m_Text;
};

class cGUIWaitMsgBoxProcess : public PlatformLib::Process {
public:
    using Function = Qv::Delegate<void(cGUIWaitMsgBoxProcess*)>;
    static constexpr int MaxParams = 3;

    // A text key (or, unknown to the string table, literal text of at most
    // 64 bytes) shown for at least minTime seconds.
    cGUIWaitMsgBoxProcess(const Qv::PureString& key, float minTime, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags);
    // A literal text, no minimum time; with no instance a new standard one.
    cGUIWaitMsgBoxProcess(const Qv::PureUcs2& text, Qv::u8 priority, Qv::u8 flags,
                          cGUIDefaultMsgBoxInstance* instance = nullptr);
    ~cGUIWaitMsgBoxProcess() override;

    // One cancel button (type 1); the function runs when it is chosen.
    void SetCancelable(const Qv::PureString& label, Function function);
    void DisableCancel();
    // A text parameter (at most three; further ones are ignored).
    void AddParam(const Qv::FormatParameter_Ucs2& param);
    // Replaces parameter 0-2 and refreshes the shown text.
    void ChangeParam(int index, const Qv::FormatParameter_Ucs2& param);
    // Without cancel: lets the box go once its minimum time has run out.
    // With cancel: Cancel().
    void Invalidate(bool cancel);
    void Cancel() override;
    // Lets a holder's box go: the holder's pointer is cleared first and the
    // box loses its cancel button, so it never calls back into a process
    // that has let it go; then Invalidate(cancel). Nothing without a box.
    static void Release(PlatformLib::PPtr<cGUIWaitMsgBoxProcess>& box, bool cancel = false);

    bool OnWork(double dt) override;

    cGUIDefaultMsgBoxInstance* GetInstance() const { return m_Instance.Get(); }
    float GetMinTime() const { return m_MinTime; }

protected:
    // For derived boxes that bring their own instance.
    cGUIWaitMsgBoxProcess(cGUIDefaultMsgBoxInstance* instance, const Qv::PureUcs2& text, float minTime,
                          Qv::s8 priority, Qv::u8 flags);

private:
    void BuildText();

    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> m_Instance;
    Function m_CancelFunction;
    Qv::s32 m_Step = 0;
    float m_MinTime = 0.0f;
    bool m_ReleaseRequested = false;
    Qv::EmbeddedString<cGUIDefaultMsgBoxInstance::MaxKeyLength> m_Key;
    Qv::Ucs2 m_Params[MaxParams];
    int m_ParamCount = 0;
    Qv::Ucs2 m_Text;
};

class cGUIProgressWaitMsgBox : public cGUIWaitMsgBoxProcess {
public:
    // The standard instance with a progress; its text holds one %n for the
    // percentage.
    class cProgressMsgBoxInstance : public cGUIDefaultMsgBoxInstance {
    public:
        void SetupMsgBoxText(cGUIMsgBoxLayer* layer, cGUIQVMovieNodeOwner& text, bool first) override;
        // The text with the whole percentage filled in.
        Qv::Ucs2 FormatText() const;

        float m_Progress = 0.0f;
    };

    cGUIProgressWaitMsgBox(const Qv::Ucs2& text, float minTime, Qv::s8 priority, Qv::u8 flags);
    ~cGUIProgressWaitMsgBox() override;

    // 0.0 to 1.0; changes of 0.009 or less are ignored.
    void SetProgressState(float progress);
    cProgressMsgBoxInstance* GetProgressInstance() const;
};

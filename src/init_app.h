#pragma once
// The start-up flow object: the first object of the game flow. Once current
// it finishes the application's start-up one step a frame (the data paths,
// the title configuration, the game's configuration and metrics, the
// language and the string table, the platform's controls, the data of the
// sounds, the remote data package, the table catalogue and the profile),
// then changes the game flow to the GUI starter, asking again
// each frame until the flow manager has taken it.
#include "base/inputstream.h"
#include "game_flow.h"

class InitAppObject : public GameFlowObject {
public:
    // Failures of must-succeed file reads while the start-up is current.
    class ErrorHandler : public Qv::InputStreamErrorHandler {
    public:
        explicit ErrorHandler(InitAppObject& owner) : m_Owner(owner) {}
        void onError() override { m_Owner.onError(); }

    private:
        InitAppObject& m_Owner;
    };

    // The start-up object of this platform (state 0).
    static InitAppObject* Create();

    InitAppObject();
    ~InitAppObject() override;

    // The object loads nothing.
    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository&) override {}
    void postInitialize() override {}
    void destroy() override;
    // One start-up operation, chosen by the state.
    void process(float dt) override;
    void render(Qv::Graphics& graphics) override;

    int getState() const { return m_State; }

    // Where the start-up hands over: the GUI starter (the splash, then the
    // menus) when set, else the direct table start. The menus cannot start
    // a game yet, so the program leaves it clear; tests of the menus set it.
    static inline bool s_StartMenus = false;

    // The operations, in the order the states run them.
    virtual void onError() {}
    virtual void PreInit();
    virtual void ObtainGameDataPath();
    virtual void ApplyPatchData();
    virtual void InitGame();
    virtual void ApplyLanguageSettings();
    virtual void InitPlatform();
    virtual void LoadGameData();
    virtual void PreChangeGameFlow() {}
    virtual void ChangeGameFlow();

protected:
    // The string table and the telemetry state for the applet's language.
    void loadLanguage();

    ErrorHandler m_ErrorHandler;
    int m_State = 0;
};

// The platform's start-up: the device's language.
class IphoneInitAppObject : public InitAppObject {
public:
    void ObtainGameDataPath() override;
    void ApplyLanguageSettings() override;
};

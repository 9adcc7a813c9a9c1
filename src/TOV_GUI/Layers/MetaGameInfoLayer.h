#pragma once
// cMetaGameInfoLayer ("MetaGameLayer1", "MetaGameLayer2"): two lines over a
// table while a multiplay-like meta game runs a match on it: the match's
// penalty rule, and either its score limit or the time left ("mm:ss"). The
// table's flow object makes one per table logic; the layer follows the
// in-game GUI's activated and deactivated events, and shows its lines only
// on a large dot-matrix layout while the table shows its dot matrix or a
// game runs.
#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "base/embeddedstring.h"
#include "scene/scene.h"

class FRTable;
class cZoruzozMetaGame;
class cSimpleLabelComponent;

class cMetaGameInfoLayer : public cTOVGUILayer {
    RTI_DECLARE_CLASS_WITH(cMetaGameInfoLayer, GUI::tGUILayerClassRTI)
public:
    // What the layer reads of its table logic's table and of the game's
    // meta game. The GUI's screens of the table flow install the answering
    // object (TOV_GUI/TableFlowScreens.h); without one the table shows no
    // dot matrix, no game runs and there is no meta game.
    class cTableQuery {
    public:
        cTableQuery() = default;
        virtual ~cTableQuery();
        cTableQuery(const cTableQuery&) = delete;
        cTableQuery& operator=(const cTableQuery&) = delete;

        // The table's dot-matrix size (0 to 3).
        virtual int GetDMSize(FRTable* host) const = 0;
        // The table logic shows the dot matrix; a game has begun.
        virtual bool IsDotMatrixVisible(FRTable* host) const = 0;
        virtual bool IsGameRunning(FRTable* host) const = 0;
        // The running game's meta game, or null.
        virtual cZoruzozMetaGame* GetMetaGame() const = 0;

        static cTableQuery* Get() { return s_Current; }
        static void Set(cTableQuery* query) { s_Current = query; }

    private:
        static cTableQuery* s_Current;
    };

    enum eLabel { LabelPenalty = 0, LabelGoal = 1 };

    // Only for the class object: without a table logic the layer cannot be
    // post-initialised.
    cMetaGameInfoLayer();
    // The name, the priority and the table logic whose table it shows.
    cMetaGameInfoLayer(const Qv::PureString& name, int priority, FRTable* host);
    ~cMetaGameInfoLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void Render() override;
    // Draws in the pass after the post effect on the primary screen.
    void Render(int flags);
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void SetOwner(cTOVMenuObject*) override {}

    // The in-game GUI came up / went.
    void Activate();
    void Deactivate();

    // Writes the fixed texts when they are due, then the time left when its
    // whole second changed.
    void UpdateMetaGameText();

    // "mm:ss" of whole seconds (each at least two digits).
    static Qv::EmbeddedString<32> FormatTime(Qv::s32 seconds);
    // Seconds rounded to the nearest whole number, halves to the even one.
    static Qv::s32 RoundSeconds(float seconds);

    FRTable* GetHost() const { return m_Host; }
    bool IsShown() const { return m_Shown; }
    bool IsLargeDisplay() const { return m_LargeDisplay; }
    bool IsTextSet() const { return m_TextSet; }
    Qv::s32 GetSecondsShown() const { return m_SecondsShown; }
    cGUIQVMovie* GetMovie() const { return m_Movie.get(); }
    cSimpleLabelComponent* GetLabel(int index) const { return m_Labels[index]; }
    // The text last written to a line, and how often it was written.
    Qv::PureUcs2 GetLineText(int index) const { return m_LineTexts[index].view(); }
    int GetLineWrites(int index) const { return m_LineWrites[index]; }

    tTOVGUIFlaggedRenderableLayerInterface<cMetaGameInfoLayer> m_FlaggedRenderable{this};

private:
    void ShowLabels(bool show);
    void SetLine(int index, const Qv::PureUcs2& text);
    void UpdateLargeDisplay();
    void OnInGameGUIActivated() { Activate(); }
    void OnInGameGUIDeactivated() { Deactivate(); }

    bool m_Active = false;
    bool m_TextSet = false;
    bool m_LargeDisplay = false;
    bool m_Shown = false;
    Qv::s32 m_SecondsShown = -1;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    GUI::cGUIComponentGroup m_Group;
    FRTable* m_Host = nullptr;
    cSimpleLabelComponent* m_Labels[2] = {};
    Qv::EmbeddedUcs2<256> m_LineTexts[2];
    int m_LineWrites[2] = {};
    Qv::Fp::Scene m_Scene;
    cTOVRenderCamera m_RenderCamera;
    PlatformLib::EventHandler<void()> m_ActivatedHandler;
    PlatformLib::EventHandler<void()> m_DeactivatedHandler;
};

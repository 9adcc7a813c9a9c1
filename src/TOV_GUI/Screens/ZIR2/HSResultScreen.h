#pragma once
// The hot-seat result: after a local game of two to four players the table
// hands over each player's number and final score and shows the screen
// "HSResultScreen" (activation 0). The players are ranked by score, one card
// per player flies in onto a position marker of the screen's model (the
// arrangement follows the player count and the orientation) with the rank
// medal, the player's name and colour; restart and home follow.
//
// Keys: Color1 .. Color4 (0xRRGGBB; 0 keeps the card's own colour),
// UseAutoNav (off by default here). Main thread only.
#include "base/qvtypes.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "hotseat_result.h"

class cButtonSetButton;

// One result card: its fly-in after a delay, the fly-out in reverse order.
class cHSPlayerResultComponent : public cBasicGUIComponent {
public:
    enum ePhase { PhaseWaiting = 0, PhaseAnimating = 1, PhaseDone = 2 };

    cHSPlayerResultComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id, float delay, const cGUIQVMovieNodeOwner* clipArea);
    ~cHSPlayerResultComponent() override;

    void PostInitialize() override;
    void SetupNodes() override;
    // Shown, "in" selected, waiting for its delay.
    void Activate() override;
    // The wait, the clip and its clipping.
    void Update(float dt) override;
    // "out" after the reversed delay.
    void Deactivate() override;
    // Hidden, the medal dropped.
    void Deactivated() override;

    // The name ("HOT_SEAT_PLAYER" with the number), the score, the medal of
    // places 1-3 (none for the 4th) and the colour (0 leaves the material).
    void SetData(int player, int place, Qv::s64 score, int colour);

    // The medal picture of a place ("" for none).
    static const char* MedalFile(int place);
    // The material colour of a 0xRRGGBB value.
    static void ColourOf(int colour, float rgb[3]);

    int GetPhase() const { return m_Phase; }
    float GetTimer() const { return m_Timer; }
    int GetShownPlace() const { return m_Place; }
    bool IsMedalShown() const { return m_MedalShown; }

    float m_Delay;
    float m_FlyOutBase = 0.0f;
    float m_Timer = 0.0f;

private:
    void SelectClip(const char* name);

    const cGUIQVMovieNodeOwner* m_ClipArea;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_RankIcon;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Score;
    cGUIQVMovieNodeOwner m_Material;
    cGUIQVTexture m_Medal;
    int m_Phase = PhaseWaiting;
    int m_Place = 0;
    bool m_MedalShown = false;
};

class cHSResultScreen : public cDelayedActivationScreen, public cHotSeatResultTarget {
    RTI_DECLARE_CLASS(cHSResultScreen)
public:
    enum eComponent { RestartButton = 0, HomeButton = 1, FirstCard = 2 };
    static constexpr int MaxPlayers = 4;

    struct sPlayer {
        int m_Player = 0;
        Qv::s64 m_Score = 0;
    };

    cHSResultScreen();
    ~cHSResultScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void OnPostInitialize() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float) override {}
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnComponentEvent(int event, int id) override;

    // The table's side: players filled, then the screen "HSResultScreen" of
    // the layer "Screens" activated with 0.
    void ClearPlayers() override { m_PlayerCount = 0; }
    void AddPlayer(int player, Qv::s64 score) override;
    void Show() override;

    // Fills and places the card of a rank.
    void SetPlayer(int rank, int position, float delay);
    // Highest score first; equal scores keep the order of a selection sort
    // over the stored order.
    static void RankPlayers(sPlayer* players, int count);
    // The marker (1-7) and delay of a rank; false for a player count the
    // orientation has no arrangement for.
    static bool CardPlace(int orientation, int count, int rank, int& position, float& delay);
    // A new game of the running table by its game type (2-4 hot seat, 0
    // single or offline); another type starts nothing (one log line).
    void RestartByGameType() const;

    int GetPlayerCount() const { return m_PlayerCount; }
    const sPlayer& GetPlayer(int i) const { return m_Players[i]; }
    cHSPlayerResultComponent* GetCard(int rank) const { return rank >= 0 && rank < MaxPlayers ? m_Cards[rank] : nullptr; }
    // The marker a card was placed on (0: none yet).
    int GetCardPosition(int rank) const { return rank >= 0 && rank < MaxPlayers ? m_Positions[rank] : 0; }

    int m_Colours[MaxPlayers] = {0, 0, 0, 0};

private:
    sPlayer m_Players[MaxPlayers];
    int m_PlayerCount = 0;
    int m_Positions[MaxPlayers] = {0, 0, 0, 0};
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_ButtonsAnim;
    cGUIQVTexture m_MedalTextures[3];
    cButtonSetButton* m_Restart = nullptr;
    cButtonSetButton* m_Home = nullptr;
    cHSPlayerResultComponent* m_Cards[MaxPlayers] = {nullptr, nullptr, nullptr, nullptr};
};

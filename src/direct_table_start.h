#pragma once
// The program's direct table start: instead of the splash and the menus,
// the start-up hands over to this flow object, which starts the table the
// program was told to play (the sample table unless told) through the
// start-game process: a single or hot-seat game, offline while the game
// server is not connected. Runs without a display, with a table named on
// the command line, and until the menus can start a game, every run.
#include "game_flow.h"

class GameFlowObject_Table;

struct DirectTableStartSettings {
    // The context id of the table to play.
    int table = 10;
    // 1: single play; 2 to 4: a hot-seat game.
    int players = 1;
    // The program's own player plays: the table's random numbers come from
    // its fixed seed, so that a run is the same every time.
    bool fixedSeed = false;
};

class DirectTableStartObject : public GameFlowObject {
public:
    DirectTableStartObject();

    // The starter loads nothing.
    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository&) override {}
    // The first frame starts the table.
    void process(float dt) override;
    void render(Qv::Graphics& graphics) override;

    // What the starter starts (set before the start-up).
    static inline DirectTableStartSettings s_Settings;
    // The table handed to the game flow, null until then (the game flow owns
    // it); failed: the catalogue has no table of the id, said on standard
    // error.
    static inline GameFlowObject_Table* s_StartedTable = nullptr;
    static inline bool s_Failed = false;
    // Starters made so far.
    static inline int s_Created = 0;

    // Starts a game of the table (game type 0 single, 2 to 4 hot seat) as
    // every game starts, through the start-game process, which tells the
    // hook of the table's flow object it creates; false when nothing
    // started. The program's start-up installs it; unset, nothing starts.
    using GameStart = bool (*)(int table, int gameType, bool offline, void (*tableCreated)(GameFlowObject_Table*));
    static inline GameStart s_GameStart = nullptr;

private:
    bool m_Started = false;
};

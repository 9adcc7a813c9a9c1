#pragma once
// The hot-seat result screen's part as the table sees it, recorded: while it
// lives it is the current target, and every call becomes a recorded call
// ("HSResultScreen <player> <score>", "HSResultScreen activated").
#include "support/callrecord.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "hotseat_result.h"

namespace zztest {

class RecordingHotSeatResult : public cHotSeatResultTarget {
public:
    RecordingHotSeatResult() { SetCurrent(this); }
    ~RecordingHotSeatResult() override { SetCurrent(nullptr); }
    void ClearPlayers() override { players = 0; }
    void AddPlayer(int player, Qv::s64 score) override
    {
        ++players;
        Qv::EmbeddedString<128> text;
        text.format("HSResultScreen %n %n", Qv::fs32(player), Qv::fs64(score));
        zztest::recordCall(text);
    }
    void Show() override { zztest::recordCall("HSResultScreen activated"); }
    int players = 0;
};

} // namespace zztest

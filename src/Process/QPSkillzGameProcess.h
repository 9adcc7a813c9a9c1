#pragma once
// The game process of the tournament service, which this product does not
// offer: it registers at once and runs, doing nothing, until it is stopped
// or the application shuts down. The table screen's tournament button makes
// one and keeps no reference to it.
#include "Process/PlatformLib/Process.h"
#include "base/qvtypes.h"

class cQPSkillzGameProcess : public PlatformLib::Process {
public:
    cQPSkillzGameProcess();

    bool OnWork(double dt) override;
    // The service's value: 0, never changed.
    Qv::u32 GetValue() const { return m_Value; }

private:
    Qv::u32 m_Value = 0;
};

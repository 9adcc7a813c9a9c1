#pragma once
// The table logic's host for the in-game layers' tests: every string it is
// asked for is empty.
#include "CFrond/Common/FRInterface.h"

namespace tovguitest {

class TestHost : public FRInterface {
public:
    FRUcs2 GetString(const Qv::PureString&, const Qv::PureString&, bool) override { return FRUcs2(); }
    FRUcs2 GetStringU16(const Qv::PureString&, const Qv::PureUcs2&, bool) override { return FRUcs2(); }
    FRUcs2 GetEngString(const Qv::PureString&, const Qv::PureString&) override { return FRUcs2(); }
    FRUcs2 GetEngStringU16(const Qv::PureString&, const Qv::PureUcs2&) override { return FRUcs2(); }
};

} // namespace tovguitest

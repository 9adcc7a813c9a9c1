#pragma once
// Test nodes: "test" compares the value it is given with the node's "limit"
// and answers with exactly one of "under", "over" or "equals". The kind-valued
// types pass the tested value on; the _VOID types signal without a value.
// TestSTR and TestSTR_VOID compare, in tables of logic version 18 and later,
// with the host's text for the limit used as a key.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

// The comparison and the limit handling shared by every test type; T is
// Qv::s64, float or FRUcs2, kVoid whether the signals carry nothing.
template<class T, bool kVoid>
class FRTestNodeBase : public FRTarget {
public:
    T limit{};
    T initialLimit{};

    static inline int s_under = -1;
    static inline int s_over = -1;
    static inline int s_equals = -1;

    void Setlimit(const T& value) { limit = value; }
    T* Getlimit() { return &limit; }

    void Initialize() override
    {
        initialLimit = limit;
        OnLimitChanged();
    }
    void Reset() override
    {
        limit = initialLimit;
        OnLimitChanged();
    }

    // Called at the end of Initialize and Reset.
    virtual void OnLimitChanged() {}
    // The value "test" compares with.
    virtual T GetLimit() { return limit; }

    // The limit is read again before the second comparison: a handler of
    // nothing can run in between, but a derived GetLimit may differ.
    void Ontest(const T& value)
    {
        if (Less(value, GetLimit())) {
            Emit(s_under, value);
            return;
        }
        if (Less(GetLimit(), value)) {
            Emit(s_over, value);
            return;
        }
        Emit(s_equals, value);
    }
    void OnsetLimit(const T& value) { limit = value; }

private:
    static bool Less(const T& a, const T& b)
    {
        if constexpr (std::is_same_v<T, FRUcs2>)
            return a.View() < b.View();
        else
            return a < b;
    }
    void Emit(int signal, const T& value)
    {
        if constexpr (kVoid)
            EmitSignal(signal);
        else
            EmitSignal(signal, value);
    }
};

class TestINT : public FRTestNodeBase<Qv::s64, false> {
    FR_NODE(TestINT, FRTarget);
};
class TestINT_VOID : public FRTestNodeBase<Qv::s64, true> {
    FR_NODE(TestINT_VOID, FRTarget);
};
class TestFLOAT : public FRTestNodeBase<float, false> {
    FR_NODE(TestFLOAT, FRTarget);
};
class TestFLOAT_VOID : public FRTestNodeBase<float, true> {
    FR_NODE(TestFLOAT_VOID, FRTarget);
};
class TestSTR_BASE : public FRTestNodeBase<FRUcs2, false> {
    FR_NODE(TestSTR_BASE, FRTarget);
};
class TestSTR_VOID_BASE : public FRTestNodeBase<FRUcs2, true> {
    FR_NODE(TestSTR_VOID_BASE, FRTarget);
};

// The localised limit of the string tests: fetched from the host at
// initialisation and reset only. Without a host the raw limit is used.
class FRLocalizedLimit {
public:
    void Fetch(FRTarget& node, const FRUcs2& key);
    const FRUcs2& Choose(FRTarget& node, const FRUcs2& rawLimit) const;

    FRUcs2 lookedUpLimit;
    bool fetched = false;
};

class TestSTR : public TestSTR_BASE {
    FR_NODE(TestSTR, TestSTR_BASE);
    void OnLimitChanged() override { m_Localized.Fetch(*this, limit); }
    FRUcs2 GetLimit() override { return m_Localized.Choose(*this, limit); }
    FRLocalizedLimit m_Localized;
};
class TestSTR_VOID : public TestSTR_VOID_BASE {
    FR_NODE(TestSTR_VOID, TestSTR_VOID_BASE);
    void OnLimitChanged() override { m_Localized.Fetch(*this, limit); }
    FRUcs2 GetLimit() override { return m_Localized.Choose(*this, limit); }
    FRLocalizedLimit m_Localized;
};

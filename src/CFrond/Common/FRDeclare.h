#pragma once
// The declaration helper of logic node classes: include it in the source
// file of a node class (never in headers).
//
// In the class body (header):
//
//     class Counter : public FRTarget {
//         FR_NODE(Counter, FRTarget);
//         Qv::s64 Value;
//         float Step;
//         FRTarget* pause_[16];
//         static inline int s_reached = -1;   // signal indices
//         static inline int s_Out = -1;
//         void Onincrement();
//         void Onset(const Qv::s64& value);
//         void Onpick(int number, const Qv::s64& value);   // numbered slots get 1, 2, ...
//     };
//
// In the source file, in descriptor order:
//
//     FR_NODE_BEGIN(Counter, "Counter")
//         FR_PROP(Value, FRInt64PVP, 0, 3);
//         FR_PROP_NAMED("step", Step, FRFloatPVP, 1.0f, 2).Versions(12, FRTargetDesc::kAllVersions);
//         FR_PROP_FAMILY("Pause", pause_, PauseTargetPVP, nullptr, 2);     // Pause1..Pause16
//         FR_SLOT("increment", Onincrement);
//         FR_SLOT("set", Onset);
//         FR_SLOT_FAMILY("pick", 4, Onpick);                              // pick1..pick4
//         FR_SIGNAL(s_reached, "reached", "void");
//         FR_SIGNAL_FAMILY(s_Out, "Out", 8, "Qv::s64");                   // Out1..Out8 = s_Out + 0..7
//         FR_SIGNAL_FAMILY_FROM(s_Lane, "Lane", 0, 4, "void");            // Lane0..Lane3 = s_Lane + 0..3
//         FR_INTERFACE(FRAlarmable);
//         FR_GROUP("SpringAngle_", "SpringStrength_");
//         desc.m_AutoDumpOrder = 100;                                     // the descriptor itself
//     FR_NODE_END()
//
// and the class fires with EmitSignal(s_reached) or EmitSignal(s_Out + k, v).
//
// A property is reached through a data member (FR_PROP, FR_PROP_NAMED), a
// pair of member functions (FR_PROP_FN: void Set(const T&), T* Get()), a
// member array (FR_PROP_FAMILY, one property per element) or a pair of
// numbered member functions (FR_PROP_FAMILY_FN: void Set(int, const T&),
// T* Get(int)). The member's type must be the provider's value type (checked
// at compile time). Slot handlers take no argument or the value (by const
// reference or by value); numbered handlers take the number first. A slot's
// argument type text comes from the handler (FRVoid, bool, Qv::s64, float,
// FRUcs2, int, FRStr) or is given as a last argument: FR_SLOT("hit", Onhit,
// "Ball").
//
// Numbered families: members are named from the family's first number, 1
// unless the _FROM form gives another ("Signal0".."Signal255" is
// FR_SIGNAL_FAMILY_FROM(s_Signal, "Signal", 0, 256, ...)). Numbered setters,
// getters and handlers receive the member's number as named; element k of a
// member array is the member numbered first + k. The member index of the
// descriptors counts from 0 whatever the names.
//
// Values of the integer kind are Qv::s64 throughout (providers, slots,
// signals).
//
// Abstract classes use FR_ABSTRACT_NODE_BEGIN (no create function). Class
// templates stamped per value kind use
//
//     FR_NODE_TEMPLATE_BEGIN((class T), Relay, (T), RelayTypeName<T>())
//         ...
//     FR_NODE_END()
//     FR_NODE_TEMPLATE_INSTANCE(Relay, (FRVoid))
//     FR_NODE_TEMPLATE_INSTANCE(Relay, (Qv::s64))
//
// Registration happens in static initialisers, which only hand the class's
// GetDescStatic to FRTypeInitializer; node classes must therefore live in
// libraries whose object files are all linked (the project's shared
// libraries are).
#include <type_traits>

#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

// ---------------------------------------------------------------------------
// Argument type texts of slots.

template<class T>
struct FRTypeText;
template<>
struct FRTypeText<FRVoid> {
    static const char* Get() { return "void"; }
};
template<>
struct FRTypeText<bool> {
    static const char* Get() { return "bool"; }
};
template<>
struct FRTypeText<Qv::s64> {
    static const char* Get() { return "Qv::s64"; }
};
template<>
struct FRTypeText<float> {
    static const char* Get() { return "float"; }
};
template<>
struct FRTypeText<FRUcs2> {
    static const char* Get() { return "FRUcs2"; }
};
template<>
struct FRTypeText<int> {
    static const char* Get() { return "int"; }
};
template<>
struct FRTypeText<FRStr> {
    static const char* Get() { return "FRStr"; }
};

// The registered name of a family's value variant: the family name with the
// variant's suffix, FR_VARIANT_NAME(T, "Switch") is "SwitchINT" for Qv::s64.
template<class T>
constexpr const char* FRVariantPick(const char* v, const char* b, const char* i, const char* f, const char* s)
{
    if constexpr (std::is_same_v<T, FRVoid>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return b;
    else if constexpr (std::is_same_v<T, Qv::s64>)
        return i;
    else if constexpr (std::is_same_v<T, float>)
        return f;
    else {
        static_assert(std::is_same_v<T, FRUcs2>, "value variants are FRVoid, bool, Qv::s64, float and FRUcs2");
        return s;
    }
}
#define FR_VARIANT_NAME(T, family)                                                                                     \
    FRVariantPick<T>(family "VOID", family "BOOL", family "INT", family "FLOAT", family "STRING")

// ---------------------------------------------------------------------------
// The functions the descriptors call (one small instance per member).

template<class F>
struct FRHandlerTraits;
template<class C, class R>
struct FRHandlerTraits<R (C::*)()> {
    enum { kArgs = 0 };
    typedef FRVoid Arg;
};
template<class C, class R, class A>
struct FRHandlerTraits<R (C::*)(A)> {
    enum { kArgs = 1 };
    typedef std::remove_cv_t<std::remove_reference_t<A>> Arg;
};
template<class C, class R, class I, class A>
struct FRHandlerTraits<R (C::*)(I, A)> {
    enum { kArgs = 2 };
    typedef std::remove_cv_t<std::remove_reference_t<A>> Arg;
};
template<class C, class R>
struct FRHandlerTraits<R (C::*)() const> : FRHandlerTraits<R (C::*)()> {};
template<class C, class R, class A>
struct FRHandlerTraits<R (C::*)(A) const> : FRHandlerTraits<R (C::*)(A)> {};
template<class C, class R, class I, class A>
struct FRHandlerTraits<R (C::*)(I, A) const> : FRHandlerTraits<R (C::*)(I, A)> {};

template<class M>
struct FRMemberTraits;
template<class C, class T>
struct FRMemberTraits<T C::*> {
    typedef T Type;
};

// A slot handler or setter function: f(), f(value) or f(number, value) with
// the number first for numbered members.
template<class C, auto M>
void FRCallThunk(FRTarget* node, unsigned memberIndex, void* value)
{
    typedef FRHandlerTraits<decltype(M)> Tr;
    C* self = static_cast<C*>(node);
    if constexpr (Tr::kArgs == 0)
        (self->*M)();
    else if constexpr (Tr::kArgs == 1)
        (self->*M)(*static_cast<typename Tr::Arg*>(value));
    else
        (self->*M)(static_cast<int>(memberIndex), *static_cast<typename Tr::Arg*>(value));
}
// A numbered handler without a value: f(number).
template<class C, auto M>
void FRNumberThunk(FRTarget* node, unsigned memberIndex, void*)
{
    (static_cast<C*>(node)->*M)(static_cast<int>(memberIndex));
}

template<class C, auto P>
void FRFieldSetThunk(FRTarget* node, unsigned, void* value)
{
    typedef typename FRMemberTraits<decltype(P)>::Type T;
    static_cast<C*>(node)->*P = *static_cast<const T*>(value);
}
template<class C, auto P>
void* FRFieldGetThunk(FRTarget* node, unsigned)
{
    return &(static_cast<C*>(node)->*P);
}
// Members of a member array by their number (First for the first element).
template<class C, auto P, unsigned First>
void FRArraySetThunk(FRTarget* node, unsigned number, void* value)
{
    typedef typename FRMemberTraits<decltype(P)>::Type A;
    typedef std::remove_extent_t<A> T;
    if (number >= First && number - First < std::extent_v<A>)
        (static_cast<C*>(node)->*P)[number - First] = *static_cast<const T*>(value);
}
template<class C, auto P, unsigned First>
void* FRArrayGetThunk(FRTarget* node, unsigned number)
{
    typedef typename FRMemberTraits<decltype(P)>::Type A;
    if (number < First || number - First >= std::extent_v<A>)
        return nullptr;
    return &(static_cast<C*>(node)->*P)[number - First];
}
template<class C, auto M>
void* FRMethodGetThunk(FRTarget* node, unsigned memberIndex)
{
    typedef FRHandlerTraits<decltype(M)> Tr;
    if constexpr (Tr::kArgs == 0)
        return const_cast<void*>(static_cast<const void*>((static_cast<C*>(node)->*M)()));
    else
        return const_cast<void*>(static_cast<const void*>((static_cast<C*>(node)->*M)(static_cast<int>(memberIndex))));
}

template<class C, auto P, class Provider>
inline FRSetter FRFieldSetter()
{
    static_assert(std::is_same_v<typename FRMemberTraits<decltype(P)>::Type, typename Provider::ValueType>,
                  "the member's type must be the provider's value type");
    return FRSetter(&FRFieldSetThunk<C, P>);
}
// The number of elements of a member array.
template<auto P>
constexpr int FRArrayCount()
{
    return static_cast<int>(std::extent_v<typename FRMemberTraits<decltype(P)>::Type>);
}
template<class C, auto P, class Provider, unsigned First>
inline FRSetter FRArraySetter()
{
    typedef typename FRMemberTraits<decltype(P)>::Type A;
    static_assert(std::is_array_v<A>, "a property family needs a member array");
    static_assert(std::is_same_v<std::remove_extent_t<A>, typename Provider::ValueType>,
                  "the array's element type must be the provider's value type");
    return FRSetter(&FRArraySetThunk<C, P, First>);
}
template<class C, auto M, class Provider>
inline FRSetter FRMethodSetter()
{
    static_assert(std::is_same_v<typename FRHandlerTraits<decltype(M)>::Arg, typename Provider::ValueType>,
                  "the setter's argument must be the provider's value type");
    return FRSetter(&FRCallThunk<C, M>);
}
template<class C, auto M>
inline FRSetter FRHandler()
{
    return FRSetter(&FRCallThunk<C, M>);
}
// A numbered slot handler: f(number) or f(number, value).
template<class C, auto M>
inline FRSetter FRFamilyHandler()
{
    if constexpr (FRHandlerTraits<decltype(M)>::kArgs == 1)
        return FRSetter(&FRNumberThunk<C, M>);
    else
        return FRSetter(&FRCallThunk<C, M>);
}

// The argument type text of a handler: the one of its argument's type, or the
// text given.
template<auto M>
inline const char* FRHandlerTypeText()
{
    return FRTypeText<typename FRHandlerTraits<decltype(M)>::Arg>::Get();
}
template<auto M>
inline const char* FRHandlerTypeText(const char* given)
{
    return given;
}
template<auto M>
inline const char* FRFamilyHandlerTypeText()
{
    if constexpr (FRHandlerTraits<decltype(M)>::kArgs == 1)
        return "void";
    else
        return FRTypeText<typename FRHandlerTraits<decltype(M)>::Arg>::Get();
}
template<auto M>
inline const char* FRFamilyHandlerTypeText(const char* given)
{
    return given;
}

template<class C, class I>
void* FRInterfaceCast(FRTarget* node)
{
    return static_cast<I*>(static_cast<C*>(node));
}

// ---------------------------------------------------------------------------
// Builds one descriptor: copies the base's, names the type, appends members
// in the order given and registers.
class FRDescBuilder {
public:
    FRDescBuilder(FRTargetDesc& desc, bool* initialized, const FRTargetDesc& base, const char* typeName,
                  FRCreateFunction create);

    FRTargetDesc& Desc() { return m_Desc; }

    FRPropertyDesc& AddProperty(const char* name, FRSetter setter, FRGetter getter,
                                FRPropertyValueProviderBase* provider, int flags);
    // count members named from the first number: "baseName<first>" ..
    // "baseName<first + count - 1>"; their setters and getters carry those
    // numbers, their member indices count from 0. Nodes take at most count
    // members of the class.
    void AddPropertyFamily(const char* baseName, int first, int count, FRSetterFunction setter,
                           FRGetterFunction getter, FRPropertyValueProviderBase* provider, int flags,
                           unsigned minVersion = 0, unsigned maxVersion = FRTargetDesc::kAllVersions);
    // The same with each member named by a %n format of its number
    // ("possibility_%n_START_state"); the family keeps baseName.
    void AddPropertyFamilyFormatted(const char* baseName, const char* nameFormat, int first, int count,
                                    FRSetterFunction setter, FRGetterFunction getter,
                                    FRPropertyValueProviderBase* provider, int flags, unsigned minVersion = 0,
                                    unsigned maxVersion = FRTargetDesc::kAllVersions);
    FRSlotDesc& AddSlot(const char* name, FRSetter handler, const char* argType);
    void AddSlotFamily(const char* baseName, int first, int count, FRSetterFunction handler, const char* argType);
    // Returns the new signal's index.
    int AddSignal(const char* name, const char* argType);
    // Returns the index of the first member; member k (named first + k) is
    // the returned index + k.
    int AddSignalFamily(const char* baseName, int first, int count, const char* argType);
    void AddInterface(const char* name, int interfaceId, FRInterfaceCastFunction cast);
    void Group(const char* anchor, const char* member);
    // Family members added from now on print their number with at least
    // this many digits, padded with '0' ("position_00"); 0 (the start):
    // plain.
    void SetFamilyDigits(int digits) { m_FamilyDigits = digits; }
    // Registers the descriptor.
    void Finish();

private:
    // baseName<number>, or the number through nameFormat when one is given.
    FRStr FamilyName(const char* baseName, int number, const char* nameFormat = nullptr) const;
    void LimitMembers(int count);

    FRTargetDesc& m_Desc;
    int m_FamilyDigits = 0;
};

// ---------------------------------------------------------------------------
// The blocks.

#define FR_CAT_(a, b) a##b
#define FR_CAT(a, b) FR_CAT_(a, b)
#define FR_UNPAREN_(...) __VA_ARGS__

#define FR_NODE_GETDESC_(Class)                                                                                        \
    FRTargetDesc& Class::GetDescStatic()                                                                               \
    {                                                                                                                  \
        static FRTargetDesc s_Desc;                                                                                    \
        static bool s_Initialized = false;                                                                             \
        if (!s_Initialized)                                                                                            \
            SetupTargetDesc(s_Desc, &s_Initialized);                                                                   \
        return s_Desc;                                                                                                 \
    }

#define FR_NODE_REGISTER_(Class)                                                                                       \
    [[maybe_unused]] static const bool FR_CAT(frNodeRegistered_, __COUNTER__) =                                        \
        FRTypeInitializer::Get().Add(&Class::GetDescStatic);

#define FR_NODE_BEGIN(Class, typeName)                                                                                 \
    FR_NODE_GETDESC_(Class)                                                                                            \
    FRTarget* Class::Create(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name,                  \
                            bool initialize)                                                                           \
    {                                                                                                                  \
        return FRTarget::InitTarget(engine, FRTarget::Allocate<Class>(engine), desc, memberCount, name, initialize);   \
    }                                                                                                                  \
    FR_NODE_REGISTER_(Class)                                                                                           \
    void Class::SetupTargetDesc(FRTargetDesc& desc, bool* initialized)                                                 \
    {                                                                                                                  \
        FRDescBuilder b(desc, initialized, FRSuper::GetDescStatic(), typeName, &Class::Create);

// A class that is only a base: registered, but no node of it can be made.
#define FR_ABSTRACT_NODE_BEGIN(Class, typeName)                                                                        \
    FR_NODE_GETDESC_(Class)                                                                                            \
    FRTarget* Class::Create(FREngine*, FRTargetDesc*, int, const FRStr&, bool) { return nullptr; }                     \
    FR_NODE_REGISTER_(Class)                                                                                           \
    void Class::SetupTargetDesc(FRTargetDesc& desc, bool* initialized)                                                 \
    {                                                                                                                  \
        FRDescBuilder b(desc, initialized, FRSuper::GetDescStatic(), typeName, nullptr);

// params and args in parentheses: (class T), (T). The type name may depend
// on the parameters.
#define FR_NODE_TEMPLATE_BEGIN(params, Class, args, ...)                                                               \
    template<FR_UNPAREN_ params>                                                                                       \
    FRTargetDesc& Class<FR_UNPAREN_ args>::GetDescStatic()                                                             \
    {                                                                                                                  \
        static FRTargetDesc s_Desc;                                                                                    \
        static bool s_Initialized = false;                                                                             \
        if (!s_Initialized)                                                                                            \
            SetupTargetDesc(s_Desc, &s_Initialized);                                                                   \
        return s_Desc;                                                                                                 \
    }                                                                                                                  \
    template<FR_UNPAREN_ params>                                                                                       \
    FRTarget* Class<FR_UNPAREN_ args>::Create(FREngine* engine, FRTargetDesc* desc, int memberCount,                   \
                                              const FRStr& name, bool initialize)                                      \
    {                                                                                                                  \
        return FRTarget::InitTarget(engine, FRTarget::Allocate<Class<FR_UNPAREN_ args>>(engine), desc, memberCount,    \
                                    name, initialize);                                                                 \
    }                                                                                                                  \
    template<FR_UNPAREN_ params>                                                                                       \
    void Class<FR_UNPAREN_ args>::SetupTargetDesc(FRTargetDesc& desc, bool* initialized)                               \
    {                                                                                                                  \
        FRDescBuilder b(desc, initialized, FRSuper::GetDescStatic(), __VA_ARGS__, &Class<FR_UNPAREN_ args>::Create);

// Instantiates the class template for the arguments and registers it.
#define FR_NODE_TEMPLATE_INSTANCE(Class, args)                                                                         \
    template class Class<FR_UNPAREN_ args>;                                                                            \
    [[maybe_unused]] static const bool FR_CAT(frNodeRegistered_, __COUNTER__) =                                        \
        FRTypeInitializer::Get().Add(&Class<FR_UNPAREN_ args>::GetDescStatic);

#define FR_NODE_END()                                                                                                  \
    b.Finish();                                                                                                        \
    }

// ---------------------------------------------------------------------------
// Members (inside a block). Each property's provider is a static of the
// setup function; its default is set on every build.

#define FR_PROP_IMPL_(n, name, setter, getter, Provider, def, flags)                                                   \
    static Provider FR_CAT(frProvider, n);                                                                             \
    FR_CAT(frProvider, n).SetDefaultValue(def);                                                                        \
    b.AddProperty(name, setter, getter, &FR_CAT(frProvider, n), flags)

// A property of a data member, named like the member / named explicitly.
#define FR_PROP(member, Provider, def, flags) FR_PROP_NAMED(#member, member, Provider, def, flags)
#define FR_PROP_NAMED(name, member, Provider, def, flags)                                                              \
    FR_PROP_IMPL_(__COUNTER__, name, (FRFieldSetter<FRSelf, &FRSelf::member, Provider>()),                             \
                  FRGetter(&FRFieldGetThunk<FRSelf, &FRSelf::member>), Provider, def, flags)
// A property reached through a setter and a getter function.
#define FR_PROP_FN(name, setter, getter, Provider, def, flags)                                                         \
    FR_PROP_IMPL_(__COUNTER__, name, (FRMethodSetter<FRSelf, &FRSelf::setter, Provider>()),                            \
                  FRGetter(&FRMethodGetThunk<FRSelf, &FRSelf::getter>), Provider, def, flags)

#define FR_PROP_FAMILY_IMPL_(n, baseName, first, count, setter, getter, Provider, def, flags)                          \
    static Provider FR_CAT(frProvider, n);                                                                             \
    FR_CAT(frProvider, n).SetDefaultValue(def);                                                                        \
    b.AddPropertyFamily(baseName, first, count, setter, getter, &FR_CAT(frProvider, n), flags)

// One property per element of a member array: baseName1 .. baseNameN, or
// named from another first number.
#define FR_PROP_FAMILY(baseName, arrayMember, Provider, def, flags)                                                    \
    FR_PROP_FAMILY_FROM(baseName, 1, arrayMember, Provider, def, flags)
#define FR_PROP_FAMILY_FROM(baseName, first, arrayMember, Provider, def, flags)                                        \
    FR_PROP_FAMILY_IMPL_(__COUNTER__, baseName, first,                                                                 \
                         FRArrayCount<&FRSelf::arrayMember>(),                                                 \
                         (FRArraySetter<FRSelf, &FRSelf::arrayMember, Provider, (first)>().m_Function),                \
                         (&FRArrayGetThunk<FRSelf, &FRSelf::arrayMember, (first)>), Provider, def, flags)
// The same with members named by a %n format of their number:
// FR_PROP_FAMILY_FORMAT_FROM("possibility_START_state", "possibility_%n_START_state", 0, start_, ...).
#define FR_PROP_FAMILY_FORMAT_FROM(baseName, nameFormat, first, arrayMember, Provider, def, flags)                    \
    FR_PROP_FAMILY_FORMAT_IMPL_(__COUNTER__, baseName, nameFormat, first, FRArrayCount<&FRSelf::arrayMember>(),       \
                                (FRArraySetter<FRSelf, &FRSelf::arrayMember, Provider, (first)>().m_Function),        \
                                (&FRArrayGetThunk<FRSelf, &FRSelf::arrayMember, (first)>), Provider, def, flags)
#define FR_PROP_FAMILY_FORMAT_IMPL_(n, baseName, nameFormat, first, count, setter, getter, Provider, def, flags)     \
    static Provider FR_CAT(frProvider, n);                                                                             \
    FR_CAT(frProvider, n).SetDefaultValue(def);                                                                        \
    b.AddPropertyFamilyFormatted(baseName, nameFormat, first, count, setter, getter, &FR_CAT(frProvider, n), flags)
// count properties reached through numbered functions.
#define FR_PROP_FAMILY_FN(baseName, count, setter, getter, Provider, def, flags)                                       \
    FR_PROP_FAMILY_FN_FROM(baseName, 1, count, setter, getter, Provider, def, flags)
#define FR_PROP_FAMILY_FN_FROM(baseName, first, count, setter, getter, Provider, def, flags)                           \
    FR_PROP_FAMILY_IMPL_(__COUNTER__, baseName, first, count,                                                          \
                         (FRMethodSetter<FRSelf, &FRSelf::setter, Provider>().m_Function),                             \
                         (&FRMethodGetThunk<FRSelf, &FRSelf::getter>), Provider, def, flags)

#define FR_SLOT(name, handler, ...)                                                                                    \
    b.AddSlot(name, FRHandler<FRSelf, &FRSelf::handler>(), FRHandlerTypeText<&FRSelf::handler>(__VA_ARGS__))
#define FR_SLOT_FAMILY(baseName, count, handler, ...)                                                                  \
    FR_SLOT_FAMILY_FROM(baseName, 1, count, handler __VA_OPT__(, ) __VA_ARGS__)
#define FR_SLOT_FAMILY_FROM(baseName, first, count, handler, ...)                                                      \
    b.AddSlotFamily(baseName, first, count, FRFamilyHandler<FRSelf, &FRSelf::handler>().m_Function,                   \
                    FRFamilyHandlerTypeText<&FRSelf::handler>(__VA_ARGS__))

#define FR_SIGNAL(indexVar, name, argType) FRSelf::indexVar = b.AddSignal(name, argType)
#define FR_SIGNAL_FAMILY(indexVar, baseName, count, argType)                                                           \
    FR_SIGNAL_FAMILY_FROM(indexVar, baseName, 1, count, argType)
#define FR_SIGNAL_FAMILY_FROM(indexVar, baseName, first, count, argType)                                               \
    FRSelf::indexVar = b.AddSignalFamily(baseName, first, count, argType)

#define FR_INTERFACE(Iface)                                                                                            \
    b.AddInterface(#Iface, Interface<Iface>::StaticGetInterfaceID(), &FRInterfaceCast<FRSelf, Iface>)

#define FR_GROUP(anchor, member) b.Group(anchor, member)

/*
 * Stores a call to a member function as an object pointer and a plain function pointer, with no
 * allocation. The create functions instantiate a wrapper for one class and member; calling the
 * delegate passes the stored object to that wrapper, which casts it back and calls the member.
 * DelegateCore holds the state and the call logic, the numbered base classes fix result and
 * argument count, and Delegate picks one of them from a signature. The object is not owned, so it
 * must outlive every call made through the delegate.
 */
#pragma once
// Delegates: a bound member function as a value of two words, the object pointer
// (null when unbound) and a wrapper that calls the member on it.
//
//   auto d = Qv::Delegate<void(int)>::create<Foo, &Foo::onValue>(&foo);
//   auto e = Qv::Delegate<int()>::create<&Foo::count>(&foo);   // class deduced
//   d(5);
//
// createEmpty gives the wrapper without an object (bound later with setObject).
// Calling an unbound delegate does nothing; one with a result returns the result
// type's default value.
#include <type_traits>

#include "base/qvtypes.h"

namespace Qv {

namespace detail {

// The class of the bound object appears nowhere in this type, so delegates to members of unrelated
// classes share one type when their result and arguments agree.
template<class R, class... A>
class DelegateCore {
public:
    using Wrapper = R (*)(void*, A...);

    constexpr DelegateCore() = default;
    // Nothing checks that the two belong together: the wrapper casts object to its own class, so
    // the pointer must have been made from exactly that class.
    constexpr DelegateCore(void* object, Wrapper wrapper) : m_object(object), m_wrapper(wrapper) {}

    void* getObject() const { return m_object; }
    Wrapper getWrapper() const { return m_wrapper; }
    // Keeps the wrapper, so the new object must be of the class the wrapper was made for. A
    // pointer to a derived class should be converted to that class first, because the void pointer
    // loses any base offset.
    void setObject(void* object) { m_object = object; }
    // Both halves are needed: createEmpty leaves a wrapper without an object, and setObject on a
    // default delegate gives an object without a wrapper.
    bool isBound() const { return m_object != nullptr && m_wrapper != nullptr; }
    explicit operator bool() const { return isBound(); }
    // Drops the wrapper as well, so a later setObject alone does not bind the delegate again.
    void clear()
    {
        m_object = nullptr;
        m_wrapper = nullptr;
    }

    // The arguments are cast to A because a named parameter is an lvalue: the cast passes an
    // rvalue reference on as one and leaves an lvalue reference as it is. An argument taken by
    // value is copied at each hand-over.
    R call(A... args) const
    {
        if (!isBound()) {
            if constexpr (!std::is_void_v<R>)
                return R();
            else
                return;
        }
        return m_wrapper(m_object, static_cast<A>(args)...);
    }
    R operator()(A... args) const { return call(static_cast<A>(args)...); }

    // Compares identity, not the contents of the objects. A cleared delegate and one from
    // createEmpty are both unbound but still unequal, since their wrappers differ.
    friend bool operator==(const DelegateCore& a, const DelegateCore& b)
    {
        return a.m_object == b.m_object && a.m_wrapper == b.m_wrapper;
    }

    void* m_object = nullptr;
    Wrapper m_wrapper = nullptr;

protected:
    // The member is a template argument, not stored data, so each pair of class and member gets
    // its own function and the delegate stays at two pointers.
    template<class C, auto M>
    static R wrap(void* object, A... args)
    {
        // Valid only when object was converted to void* from a C*, which the create functions
        // guarantee by taking a C*.
        return (static_cast<C*>(object)->*M)(static_cast<A>(args)...);
    }
};

} // namespace detail

// Generates create/createEmpty for a delegate class D over result R and arguments A...
#define QV_DELEGATE_FACTORIES(D)                                                      \
    template<class C, auto M>                                                         \
    static D create(C* object)                                                        \
    {                                                                                 \
        return D(static_cast<void*>(object), &Core::template wrap<C, M>);             \
    }                                                                                 \
    template<auto M, class C>                                                         \
    static D create(C* object)                                                        \
    {                                                                                 \
        return D(static_cast<void*>(object), &Core::template wrap<C, M>);             \
    }                                                                                 \
    template<class C, auto M>                                                         \
    static D createEmpty()                                                            \
    {                                                                                 \
        return D(nullptr, &Core::template wrap<C, M>);                                \
    }

// Not a template, so Wrapper is found in the base class directly, without the using declaration
// the templated versions have.
class DelegateBaseVoid0 : public detail::DelegateCore<void> {
protected:
    using Core = detail::DelegateCore<void>;

public:
    constexpr DelegateBaseVoid0() = default;
    constexpr DelegateBaseVoid0(void* o, Wrapper w) : Core(o, w) {}
    // Expanded in each class because create returns that class by value; an inherited create would
    // return the base type instead.
    QV_DELEGATE_FACTORIES(DelegateBaseVoid0)
};

// The base depends on A1, so its names are not searched automatically; the using declaration below
// makes Wrapper usable in the constructor.
template<class A1>
class DelegateBaseVoid1 : public detail::DelegateCore<void, A1> {
protected:
    using Core = detail::DelegateCore<void, A1>;

public:
    using typename Core::Wrapper;
    constexpr DelegateBaseVoid1() = default;
    constexpr DelegateBaseVoid1(void* o, Wrapper w) : Core(o, w) {}
    QV_DELEGATE_FACTORIES(DelegateBaseVoid1)
};

template<class A1, class A2>
class DelegateBaseVoid2 : public detail::DelegateCore<void, A1, A2> {
protected:
    using Core = detail::DelegateCore<void, A1, A2>;

public:
    using typename Core::Wrapper;
    constexpr DelegateBaseVoid2() = default;
    constexpr DelegateBaseVoid2(void* o, Wrapper w) : Core(o, w) {}
    QV_DELEGATE_FACTORIES(DelegateBaseVoid2)
};

// Serves signatures with a result; an unbound call then has to produce an R, unlike in the void
// classes.
template<class R>
class DelegateBase0 : public detail::DelegateCore<R> {
protected:
    using Core = detail::DelegateCore<R>;

public:
    using typename Core::Wrapper;
    constexpr DelegateBase0() = default;
    constexpr DelegateBase0(void* o, Wrapper w) : Core(o, w) {}
    QV_DELEGATE_FACTORIES(DelegateBase0)
};

template<class R, class A1>
class DelegateBase1 : public detail::DelegateCore<R, A1> {
protected:
    using Core = detail::DelegateCore<R, A1>;

public:
    using typename Core::Wrapper;
    constexpr DelegateBase1() = default;
    constexpr DelegateBase1(void* o, Wrapper w) : Core(o, w) {}
    QV_DELEGATE_FACTORIES(DelegateBase1)
};

template<class R, class A1, class A2>
class DelegateBase2 : public detail::DelegateCore<R, A1, A2> {
protected:
    using Core = detail::DelegateCore<R, A1, A2>;

public:
    using typename Core::Wrapper;
    constexpr DelegateBase2() = default;
    constexpr DelegateBase2(void* o, Wrapper w) : Core(o, w) {}
    QV_DELEGATE_FACTORIES(DelegateBase2)
};

// The largest argument count that the signature mapping below supports.
template<class R, class A1, class A2, class A3>
class DelegateBase3 : public detail::DelegateCore<R, A1, A2, A3> {
protected:
    using Core = detail::DelegateCore<R, A1, A2, A3>;

public:
    using typename Core::Wrapper;
    constexpr DelegateBase3() = default;
    constexpr DelegateBase3(void* o, Wrapper w) : Core(o, w) {}
    QV_DELEGATE_FACTORIES(DelegateBase3)
};

namespace detail {
// Declared but not defined, so a signature that matches no specialisation fails to compile.
template<class Sig>
struct DelegateBaseOf;
template<>
struct DelegateBaseOf<void()> {
    using Type = DelegateBaseVoid0;
};
// More specialised than the R(A1) form below, so it wins for void: Delegate<void(int)> gets
// DelegateBaseVoid1<int>, while Delegate<int(char)> gets DelegateBase1<int, char>.
template<class A1>
struct DelegateBaseOf<void(A1)> {
    using Type = DelegateBaseVoid1<A1>;
};
template<class A1, class A2>
struct DelegateBaseOf<void(A1, A2)> {
    using Type = DelegateBaseVoid2<A1, A2>;
};
// Also matches void(), but the full specialisation above takes precedence there.
template<class R>
struct DelegateBaseOf<R()> {
    using Type = DelegateBase0<R>;
};
template<class R, class A1>
struct DelegateBaseOf<R(A1)> {
    using Type = DelegateBase1<R, A1>;
};
template<class R, class A1, class A2>
struct DelegateBaseOf<R(A1, A2)> {
    using Type = DelegateBase2<R, A1, A2>;
};
template<class R, class A1, class A2, class A3>
struct DelegateBaseOf<R(A1, A2, A3)> {
    using Type = DelegateBase3<R, A1, A2, A3>;
};
} // namespace detail

// A delegate typed by its call signature: void with zero to two arguments, or a
// result with zero to three arguments.
template<class Sig>
class Delegate : public detail::DelegateBaseOf<Sig>::Type {
    using Base = typename detail::DelegateBaseOf<Sig>::Type;
    using Core = typename Base::Core;

public:
    using typename Base::Wrapper;
    constexpr Delegate() = default;
    constexpr Delegate(void* o, Wrapper w) : Base(o, w) {}
    // Implicit on purpose of use: a value held as the numbered base type can be passed where a
    // Delegate of the matching signature is expected. Only the two pointers are copied.
    constexpr Delegate(const Base& base) : Base(base) {}
    // These hide the factories inherited from the base, so create yields a Delegate directly.
    // Type-first and member-first argument lists do not clash, because a type cannot fill the auto
    // parameter, nor a member pointer the class parameter.
    QV_DELEGATE_FACTORIES(Delegate)
};

#undef QV_DELEGATE_FACTORIES

} // namespace Qv

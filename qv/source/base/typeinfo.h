#pragma once
// The engine's type registry: loaders create objects from the numeric type
// ids they find in files.
//
// Every kind of object a file can name has one Qv::TypeInfo record: its id, a
// printable name and its parent kind. Records are static objects that
// register themselves while static initialisers run, in any order across
// translation units and libraries, so a constructor only puts the record on a
// list; Qv::TypeInfo::update (run by start-up) then links every record below
// its parent and numbers the trees in pre-order. After that a kind B is A or
// derived from A exactly when A's first number <= B's first number <= A's
// last number.
//
// A loader looks an id up below the root record of the kind it reads
// (find or resolve), follows replacement ids until it reaches a record
// without one, and calls that record's creator (TypeInfo_WithCreatorRoot).
//
// The registry is not locked: it is built before other threads start and is
// read-only afterwards.
#include <type_traits>

#include "base/qvtypes.h"

namespace Qv {

class TypeInfo {
public:
    // A root kind (no parent).
    TypeInfo(u32 id, const char* name);
    // A kind below parent. The parent may be a static object that is not
    // constructed yet: only its address is kept until update.
    TypeInfo(u32 id, const char* name, TypeInfo& parent);
    // Takes the record out of the registry; children still linked below it
    // go back to the list of unresolved records.
    ~TypeInfo();
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    // Moves every unresolved record to the head of its parent's child list
    // (so children keep their registration order), then numbers every tree in
    // pre-order from 0, root list order first. May run again after more
    // records registered or after unlink.
    static void update();
    // Puts every record that has a parent back on the unresolved list,
    // children first, and forgets the numbers (shutdown).
    static void unlink();

    // This record or one below it with the id, searched depth first (this
    // record, then its children in order); null when there is none.
    const TypeInfo* find(u32 id) const;
    // The record that a file's id names below this one: find, then the
    // replacement ids followed until a record without one. A missing id, a
    // missing replacement or a replacement cycle is the fatal stop.
    const TypeInfo& resolve(u32 id) const;

    // True when this kind is base or derives from it.
    bool isKindOf(const TypeInfo& base) const;

    u32 getId() const { return m_id; }
    const char* getName() const { return m_name; }
    TypeInfo* getParent() const { return m_parent; }
    TypeInfo* getFirstChild() const { return m_firstChild; }
    TypeInfo* getLastChild() const { return m_lastChild; }
    TypeInfo* getNextSibling() const { return m_nextSibling; }
    TypeInfo* getPreviousSibling() const { return m_previousSibling; }
    // The pre-order numbers of this record and of the last record of its
    // subtree; -1 until update.
    s32 getFirstNumber() const { return m_firstNumber; }
    s32 getLastNumber() const { return m_lastNumber; }
    // True once update has linked the record below its parent (always true
    // for roots).
    bool isLinked() const { return m_parent == nullptr || m_linked; }

    // The id that replaces this kind when a file names it (0: none).
    u32 getReplacementId() const { return m_replacementId; }
    void setReplacementId(u32 id) { m_replacementId = id; }

    // Walking the roots in registration order.
    static TypeInfo* getFirstRoot();
    TypeInfo* getNextRoot() const { return m_parent == nullptr ? m_next : nullptr; }
    // The number of registered records (linked or not).
    static s32 getCount();

    // A root and a record below it that this library registers from its own
    // static initialisers, the derived one first. Start-up reports and tests
    // look them up to confirm that registrations made inside a shared library
    // reach the registry.
    static constexpr u32 registryCheckRootId = 0xFFFF0000u;
    static constexpr u32 registryCheckDerivedId = 0xFFFF0001u;

private:
    void linkBelowParent();
    void detachFromParent();
    void pushUnresolved();
    void removeFromList();

    // The root list or the unresolved list.
    TypeInfo* m_next;
    TypeInfo* m_previous;
    TypeInfo* m_parent;
    TypeInfo* m_firstChild;
    TypeInfo* m_lastChild;
    TypeInfo* m_nextSibling;
    TypeInfo* m_previousSibling;
    s32 m_firstNumber;
    s32 m_lastNumber;
    const char* m_name;
    u32 m_id;
    u32 m_replacementId;
    bool m_linked; // in its parent's child list
};

// A record with the creator of its kind. Creator is the creator class of the
// root of a kind family (the scene's and the renderer's `_creator` classes);
// the creators of derived kinds derive from it and override its virtual
// create. Every record below such a root must itself be one of these (or a
// TypeInfo_WithCreatorDerived of the same Creator), so that a lookup below
// the root may reach the creator.
template<class Creator>
class TypeInfo_WithCreatorRoot : public TypeInfo {
public:
    TypeInfo_WithCreatorRoot(u32 id, const char* name, Creator& creator) : TypeInfo(id, name), m_creator(&creator) {}

    Creator& getCreator() const { return *m_creator; }
    // The creator of the kind that a file's id names below this record,
    // replacement ids followed (see resolve; failures are fatal).
    Creator& findCreator(u32 id) const
    {
        return static_cast<const TypeInfo_WithCreatorRoot&>(resolve(id)).getCreator();
    }

    Creator* m_creator;

protected:
    TypeInfo_WithCreatorRoot(u32 id, const char* name, TypeInfo& parent, Creator& creator)
        : TypeInfo(id, name, parent), m_creator(&creator)
    {
    }
};

template<class Creator>
class TypeInfo_WithCreatorDerived : public TypeInfo_WithCreatorRoot<Creator> {
public:
    TypeInfo_WithCreatorDerived(u32 id, const char* name, TypeInfo& parent, Creator& creator)
        : TypeInfo_WithCreatorRoot<Creator>(id, name, parent, creator)
    {
    }
};

// The base through which every object of a registered family holds a pointer
// to its kind's record. Id is the root kind's id, T the root class and
// Creator the family's creator class. The record m_stypeInfo is defined once
// by the class's own source file, as an explicit specialisation:
//
//   template<>
//   Qv::TypeInfo_WithCreatorRoot<Shape_creator> Qv::TypeInfoableRoot<4096u, Shape, Shape_creator>::m_stypeInfo(
//       4096u, "Shape", shapeCreator);
//
// (a header may declare it the same way without the initialiser).
template<u32 Id, class T, class Creator>
class TypeInfoableRoot {
public:
    using TypeInfoCreator = Creator;
    using TypeInfoRecord = TypeInfo_WithCreatorRoot<Creator>;
    static constexpr u32 typeId = Id;

    static TypeInfoRecord m_stypeInfo;

    TypeInfoableRoot() : m_typeInfo(&m_stypeInfo) {}
    // A copy is of the kind whose constructor makes it, not of the source.
    TypeInfoableRoot(const TypeInfoableRoot&) : m_typeInfo(&m_stypeInfo) {}
    TypeInfoableRoot& operator=(const TypeInfoableRoot&) { return *this; }

    const TypeInfoRecord& getTypeInfo() const { return *m_typeInfo; }
    u32 getTypeId() const { return m_typeInfo->getId(); }
    bool isKindOf(const TypeInfo& base) const { return m_typeInfo->isKindOf(base); }

    // The record of the object's own kind: constructors of derived kinds
    // overwrite it with theirs.
    const TypeInfoRecord* m_typeInfo;
};

// A kind derived from Base (a class of the family) with its own record.
// Constructors forward to Base's (also those of an abstract Base) and then
// make the object's record this kind's. The record is defined by the class's source file:
//
//   template<>
//   Qv::TypeInfo_WithCreatorDerived<Shape_creator>
//       Qv::TypeInfoableDerived<4097u, Shape, Circle, Circle_creator>::m_stypeInfo(
//           4097u, "Circle", Shape::m_stypeInfo, circleCreator);
//
// where circleCreator is a Circle_creator, which derives from Shape_creator.
template<u32 Id, class Base, class T, class Creator>
class TypeInfoableDerived : public Base {
public:
    using TypeInfoCreator = typename Base::TypeInfoCreator;
    using TypeInfoRecord = TypeInfo_WithCreatorDerived<TypeInfoCreator>;
    static constexpr u32 typeId = Id;

    static TypeInfoRecord m_stypeInfo;

    TypeInfoableDerived() : Base() { this->m_typeInfo = &m_stypeInfo; }
    TypeInfoableDerived(const TypeInfoableDerived& other) : Base(other) { this->m_typeInfo = &m_stypeInfo; }
    template<class... A>
        requires(sizeof...(A) > 0 && (std::is_constructible_v<Base, A && ...> || std::is_abstract_v<Base>) &&
                 !(sizeof...(A) == 1 && (std::is_base_of_v<TypeInfoableDerived, std::remove_cvref_t<A>> && ...)))
    TypeInfoableDerived(A&&... args) : Base(static_cast<A&&>(args)...)
    {
        this->m_typeInfo = &m_stypeInfo;
    }
    TypeInfoableDerived& operator=(const TypeInfoableDerived& other)
    {
        Base::operator=(other);
        return *this;
    }
};

} // namespace Qv

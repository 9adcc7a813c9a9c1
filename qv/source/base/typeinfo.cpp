#include "base/typeinfo.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/stringzeroterminator.h"
#include "base/syserror.h"

namespace Qv {

namespace {

// The list heads are constant-initialised, so records may register from any
// static initialiser of any translation unit.
constinit TypeInfo* s_firstRootType = nullptr;
constinit TypeInfo* s_lastRoot = nullptr;
constinit TypeInfo* s_firstUnresolvedType = nullptr;
constinit s32 s_count = 0;

[[noreturn]] void stopWithTypeMessage(const char* what, u32 id, const char* below)
{
    EmbeddedString<256> text;
    text.format("%n: type id %n below \"%n\"", what, id, below ? below : "");
    StringZeroTerminator<260> message(text.view());
    fatalStop(message.get());
}

} // namespace

TypeInfo::TypeInfo(u32 id, const char* name)
    : m_next(nullptr), m_previous(nullptr), m_parent(nullptr), m_firstChild(nullptr), m_lastChild(nullptr),
      m_nextSibling(nullptr), m_previousSibling(nullptr), m_firstNumber(-1), m_lastNumber(-1), m_name(name),
      m_id(id), m_replacementId(0), m_linked(false)
{
    m_previous = s_lastRoot;
    if (s_lastRoot)
        s_lastRoot->m_next = this;
    else
        s_firstRootType = this;
    s_lastRoot = this;
    ++s_count;
}

TypeInfo::TypeInfo(u32 id, const char* name, TypeInfo& parent)
    : m_next(nullptr), m_previous(nullptr), m_parent(&parent), m_firstChild(nullptr), m_lastChild(nullptr),
      m_nextSibling(nullptr), m_previousSibling(nullptr), m_firstNumber(-1), m_lastNumber(-1), m_name(name),
      m_id(id), m_replacementId(0), m_linked(false)
{
    pushUnresolved();
    ++s_count;
}

TypeInfo::~TypeInfo()
{
    // Children that are still linked below this record lose their parent's
    // list; they wait on the unresolved list (nothing updates after exit).
    while (m_firstChild) {
        TypeInfo* child = m_firstChild;
        child->detachFromParent();
        child->pushUnresolved();
    }
    if (m_parent && m_linked)
        detachFromParent();
    else
        removeFromList();
    --s_count;
}

void TypeInfo::pushUnresolved()
{
    m_previous = nullptr;
    m_next = s_firstUnresolvedType;
    if (s_firstUnresolvedType)
        s_firstUnresolvedType->m_previous = this;
    s_firstUnresolvedType = this;
}

// Out of the root list or the unresolved list, whichever holds the record.
void TypeInfo::removeFromList()
{
    TypeInfo*& first = m_parent ? s_firstUnresolvedType : s_firstRootType;
    if (m_previous)
        m_previous->m_next = m_next;
    else if (first == this)
        first = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else if (!m_parent && s_lastRoot == this)
        s_lastRoot = m_previous;
    m_next = nullptr;
    m_previous = nullptr;
}

void TypeInfo::linkBelowParent()
{
    TypeInfo* p = m_parent;
    m_previousSibling = nullptr;
    m_nextSibling = p->m_firstChild;
    if (p->m_firstChild)
        p->m_firstChild->m_previousSibling = this;
    else
        p->m_lastChild = this;
    p->m_firstChild = this;
    m_linked = true;
}

void TypeInfo::detachFromParent()
{
    TypeInfo* p = m_parent;
    if (m_previousSibling)
        m_previousSibling->m_nextSibling = m_nextSibling;
    else
        p->m_firstChild = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_previousSibling = m_previousSibling;
    else
        p->m_lastChild = m_previousSibling;
    m_previousSibling = nullptr;
    m_nextSibling = nullptr;
    m_linked = false;
}

void TypeInfo::update()
{
    // The unresolved list holds the latest registration first; putting each
    // record at the head of its parent's children restores registration
    // order among siblings.
    while (TypeInfo* t = s_firstUnresolvedType) {
        t->removeFromList();
        t->linkBelowParent();
    }

    // Pre-order numbering without recursion: first numbers on the way down,
    // last numbers when a subtree is left.
    s32 number = 0;
    for (TypeInfo* root = s_firstRootType; root; root = root->m_next) {
        TypeInfo* t = root;
        for (;;) {
            t->m_firstNumber = number++;
            if (t->m_firstChild) {
                t = t->m_firstChild;
                continue;
            }
            t->m_lastNumber = t->m_firstNumber;
            while (t != root && !t->m_nextSibling) {
                t = t->m_parent;
                t->m_lastNumber = number - 1;
            }
            if (t == root)
                break;
            t = t->m_nextSibling;
        }
    }
}

void TypeInfo::unlink()
{
    for (TypeInfo* root = s_firstRootType; root; root = root->m_next) {
        root->m_firstNumber = -1;
        root->m_lastNumber = -1;
        // Post-order: a record leaves after everything below it.
        TypeInfo* t = root;
        while (t->m_firstChild)
            t = t->m_firstChild;
        while (t != root) {
            TypeInfo* parent = t->m_parent;
            t->detachFromParent();
            t->m_firstNumber = -1;
            t->m_lastNumber = -1;
            t->pushUnresolved();
            t = parent->m_firstChild;
            if (t) {
                while (t->m_firstChild)
                    t = t->m_firstChild;
            } else {
                t = parent;
            }
        }
    }
}

const TypeInfo* TypeInfo::find(u32 id) const
{
    const TypeInfo* t = this;
    for (;;) {
        if (t->m_id == id)
            return t;
        if (t->m_firstChild) {
            t = t->m_firstChild;
            continue;
        }
        while (t != this && !t->m_nextSibling)
            t = t->m_parent;
        if (t == this)
            return nullptr;
        t = t->m_nextSibling;
    }
}

const TypeInfo& TypeInfo::resolve(u32 id) const
{
    const TypeInfo* t = find(id);
    if (!t)
        stopWithTypeMessage("unknown type", id, m_name);
    // Each step must find a record; more steps than records means a cycle.
    s32 steps = 0;
    while (t->m_replacementId != 0) {
        if (++steps > s_count)
            stopWithTypeMessage("replacement cycle at type", t->m_id, m_name);
        const u32 replacement = t->m_replacementId;
        t = find(replacement);
        if (!t)
            stopWithTypeMessage("unknown replacement type", replacement, m_name);
    }
    return *t;
}

bool TypeInfo::isKindOf(const TypeInfo& base) const
{
    if (m_firstNumber >= 0 && base.m_firstNumber >= 0)
        return base.m_firstNumber <= m_firstNumber && m_firstNumber <= base.m_lastNumber;
    // Not numbered yet: the parent links tell as well.
    for (const TypeInfo* t = this; t; t = t->m_parent)
        if (t == &base)
            return true;
    return false;
}

TypeInfo* TypeInfo::getFirstRoot()
{
    return s_firstRootType;
}

s32 TypeInfo::getCount()
{
    return s_count;
}

// The registry check records (see the header). The derived record is defined
// first, so it registers before its parent is constructed, as records of
// different translation units may.
namespace {
extern TypeInfo registryCheckRoot;
TypeInfo registryCheckDerived(TypeInfo::registryCheckDerivedId, "TypeInfo.registryCheck.derived", registryCheckRoot);
TypeInfo registryCheckRoot(TypeInfo::registryCheckRootId, "TypeInfo.registryCheck");
} // namespace

} // namespace Qv

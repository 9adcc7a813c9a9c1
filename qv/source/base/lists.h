#pragma once
// Intrusive lists and trees whose links live in the elements:
// - Qv::PublicListNode<T> / Qv::ListNode<T>: previous and next links;
// - Qv::List<T>: a list over such links (elements register themselves);
// - Qv::PList<T>: a list that owns (deletes) its elements;
// - Qv::Tree<T, B>: parent, first-child and next-sibling links;
// - Qv::RPublicTree<T, B>: a tree that also keeps previous siblings and the last
//   child, with append and detach.
// An element may sit in several lists through different link bases; the list
// names the base it uses (the second template argument).
#include "base/qvtypes.h"

namespace Qv {

template<class T>
class PublicListNode {
public:
    T* m_prev = nullptr;
    T* m_next = nullptr;

    T* getPrev() const { return m_prev; }
    T* getNext() const { return m_next; }
};

// The links of a global list (for example the registered bitmap loaders).
template<class T>
class ListNode {
public:
    T* m_prev = nullptr;
    T* m_next = nullptr;

    T* getPrev() const { return m_prev; }
    T* getNext() const { return m_next; }
};

template<class T, class Node = PublicListNode<T>>
class List {
public:
    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    T* getFirst() const { return m_first; }
    T* getLast() const { return m_last; }
    s32 getCount() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    static T* nextOf(const T* element) { return link(element)->m_next; }
    static T* prevOf(const T* element) { return link(element)->m_prev; }

    void addLast(T* element)
    {
        Node* n = link(element);
        n->m_prev = m_last;
        n->m_next = nullptr;
        if (m_last)
            link(m_last)->m_next = element;
        else
            m_first = element;
        m_last = element;
        ++m_count;
    }

    void addFirst(T* element)
    {
        Node* n = link(element);
        n->m_prev = nullptr;
        n->m_next = m_first;
        if (m_first)
            link(m_first)->m_prev = element;
        else
            m_last = element;
        m_first = element;
        ++m_count;
    }

    // Links the element in front of position, an element of this list.
    void insertBefore(T* position, T* element)
    {
        Node* n = link(element);
        Node* p = link(position);
        n->m_prev = p->m_prev;
        n->m_next = position;
        if (p->m_prev)
            link(p->m_prev)->m_next = element;
        else
            m_first = element;
        p->m_prev = element;
        ++m_count;
    }

    // Unlinks an element of this list.
    void remove(T* element)
    {
        Node* n = link(element);
        if (n->m_prev)
            link(n->m_prev)->m_next = n->m_next;
        else
            m_first = n->m_next;
        if (n->m_next)
            link(n->m_next)->m_prev = n->m_prev;
        else
            m_last = n->m_prev;
        n->m_prev = nullptr;
        n->m_next = nullptr;
        --m_count;
    }

    // Forgets every element (the elements are not touched).
    void clear()
    {
        m_first = nullptr;
        m_last = nullptr;
        m_count = 0;
    }

protected:
    static Node* link(T* element) { return static_cast<Node*>(element); }
    static const Node* link(const T* element) { return static_cast<const Node*>(element); }

    T* m_first = nullptr;
    T* m_last = nullptr;
    s32 m_count = 0;
};

// A list that owns its elements: destroying it deletes every element.
template<class T, class Node = PublicListNode<T>>
class PList : public List<T, Node> {
public:
    PList() = default;
    ~PList() { deleteAll(); }

    void deleteAll()
    {
        T* e = this->m_first;
        while (e) {
            T* next = this->link(e)->m_next;
            delete e;
            e = next;
        }
        this->clear();
    }
};

template<class T, class B>
class Tree {
public:
    T* m_parent = nullptr;
    T* m_firstChild = nullptr;
    T* m_nextSibling = nullptr;

    T* getParent() const { return m_parent; }
    T* getFirstChild() const { return m_firstChild; }
    T* getNextSibling() const { return m_nextSibling; }

    // After this node's subtree is done: the next sibling, or the nearest
    // ancestor's next sibling, or null at the end.
    T* depthWalkNext() const
    {
        const Tree* n = this;
        while (n) {
            if (n->m_nextSibling)
                return n->m_nextSibling;
            n = n->m_parent ? static_cast<const Tree*>(static_cast<const B*>(n->m_parent)) : nullptr;
        }
        return nullptr;
    }

    // The next node of a pre-order walk: the first child, else depthWalkNext.
    T* preOrderNext() const { return m_firstChild ? m_firstChild : depthWalkNext(); }
};

template<class T, class B>
class RPublicTree : public Tree<T, B> {
public:
    T* m_prevSibling = nullptr;
    T* m_lastChild = nullptr;

    T* getPrevSibling() const { return m_prevSibling; }
    T* getLastChild() const { return m_lastChild; }

    // Appends child (detached) as this node's last child.
    void appendChild(T* child)
    {
        RPublicTree* c = node(child);
        c->m_prevSibling = this->m_lastChild;
        c->m_nextSibling = nullptr;
        c->m_parent = self();
        if (this->m_lastChild)
            node(this->m_lastChild)->m_nextSibling = child;
        else
            this->m_firstChild = child;
        this->m_lastChild = child;
    }

    // Unlinks this node (with its subtree) from its parent and siblings.
    void detach()
    {
        if (this->m_parent) {
            RPublicTree* p = node(this->m_parent);
            if (p->m_firstChild == self())
                p->m_firstChild = this->m_nextSibling;
            if (p->m_lastChild == self())
                p->m_lastChild = m_prevSibling;
        }
        if (m_prevSibling)
            node(m_prevSibling)->m_nextSibling = this->m_nextSibling;
        if (this->m_nextSibling)
            node(this->m_nextSibling)->m_prevSibling = m_prevSibling;
        this->m_parent = nullptr;
        this->m_nextSibling = nullptr;
        m_prevSibling = nullptr;
    }

private:
    static RPublicTree* node(T* t) { return static_cast<RPublicTree*>(static_cast<B*>(t)); }
    T* self() { return static_cast<T*>(static_cast<B*>(this)); }
};

} // namespace Qv

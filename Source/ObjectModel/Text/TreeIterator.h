// TreeIterator: the depth-first walker over element trees. Text positions count the leaves of an
// element with it, and the importers of foreign XML search trees with it. One iterator walks one
// children collection; descending makes an iterator for the level below that keeps the one
// above, so a walk is a chain of iterators held in the caller's variable.
//
//     N::Ref<TreeIterator> it(new TreeIterator(paragraph, nullptr, nullptr));
//     while (N::Property* leaf = TreeIterator::Next(it))
//         ...
//
// The iterator is a counted value of the registered type "TreeIterator", which creates nothing
// by name.
#pragma once

#include "ObjectModel/Elements/Element.h"

namespace N {
class Collection;
}

class TreeIterator : public N::Property {
public:
    // Walks the element's "Children" (never creating them), starting after `after` when it is
    // one of them, else from the first. Takes references to the parent iterator and the children.
    TreeIterator(N::Element* element, TreeIterator* parent, N::Element* after);
    // Walks a collection from its first item.
    TreeIterator(N::Collection* collection, TreeIterator* parent);
    TreeIterator(const TreeIterator&) = delete;
    ~TreeIterator() override;

    // The next leaf in depth-first order (not counted), or null at the end. An item whose
    // children collection is missing or empty is a leaf, an empty span as much as a run. The
    // walk moves `iterator` to the iterator of the level it is on, so pass the same variable
    // every time.
    static N::Property* Next(N::Ref<TreeIterator>& iterator);

    // The next item in depth-first order, leaves and containers alike, whose value of `name`
    // matches `text`: any value matches an empty text; with `wildcard` its text form may match
    // the text as a pattern ("*" and "?"); otherwise, or when the pattern fails, the text form
    // must contain the text. An empty name returns the next item of this level without looking
    // inside it. A matching container is returned first and the next call continues inside it.
    N::Property* FindNext(const UString& name, const UString& text, bool wildcard);

    N::Collection* GetCollection() const { return m_collection; }
    TreeIterator* GetParent() const { return m_parent; }
    // The index of the current item; -1 before the first.
    long GetIndex() const { return m_index; }

private:
    // The children of an item that has some (not counted), else null.
    static N::Collection* ChildrenOf(const N::Property* item);

    TreeIterator* m_parent = nullptr; // counted
    TreeIterator* m_child = nullptr; // counted; the level FindNext is searching inside
    N::Collection* m_collection = nullptr; // counted
    long m_index = -1;
};

N::PropertyType* GetTreeIteratorType(); // "TreeIterator", no base, creates nothing by name

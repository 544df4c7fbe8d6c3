// ListViewItemPresenter: the whole template of a list view item. It is a content presenter that
// carries the item's state brushes as plain values and switches its own "Background" and its
// content's "Foreground" between them as the item is selected, pressed or under the pointer,
// instead of going through visual states. It draws, measures and arranges as a content
// presenter does.
#pragma once

#include "UI/Controls/Presenters/ContentPresenter.h"

namespace ListViewItemPresenterCheckMode {
N::EnumTypeImpl* GetType(); // "ListViewItemPresenterCheckMode": "Inline" 0, "Overlay" 1
} // namespace ListViewItemPresenterCheckMode

class ListViewItemPresenter : public ContentPresenter {
public:
    explicit ListViewItemPresenter(const N::PropertyType* type = nullptr);

    // Chooses the brushes for the item's state; only a pair member whose property name changed
    // is applied.
    void SwitchBrushes(N::Element* item);

    const UString& GetBackgroundName() const { return m_backgroundName; }
    const UString& GetForegroundName() const { return m_foregroundName; }

private:
    UString m_backgroundName;
    UString m_foregroundName;
};

N::PropertyType* GetListViewItemPresenterType(); // "ListViewItemPresenter", base "ContentPresenter"

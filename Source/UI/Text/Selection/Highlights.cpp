#include "UI/Text/Selection/Highlights.h"

#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/HighlightLayer.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"

#include <algorithm>
#include <vector>

using N::Property;
using N::Ref;

namespace {

QS_NAME(HighlightsName, "Highlights")

class HighlightsTypeImpl : public N::ElementTypeImpl {
public:
    HighlightsTypeImpl() : ElementTypeImpl(UString("Highlights"), nullptr) { }
    Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetHighlightsType(), true);

// Every highlights object, not counted.
std::vector<Highlights*>& AllHighlights()
{
    static auto* all = new std::vector<Highlights*>;
    return *all;
}

int32_t s_queries = 0;

void Hold(TextPointer*& slot, TextPointer* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

N::PropertyType* GetHighlightsType()
{
    static N::PropertyType* type = new HighlightsTypeImpl;
    return type;
}

Highlights::Highlights()
    : Element(GetHighlightsType())
{
    AllHighlights().push_back(this);
}

Highlights::~Highlights()
{
    ResetCache();
    if (m_layers) {
        for (size_t i = 0; i < m_layers->GetCount(); ++i)
            if (HighlightLayer* layer = m_layers->GetItem(i))
                layer->Changed.Remove(N::EventHandler(this));
        m_layers->Release();
    }
    auto& all = AllHighlights();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Highlights::SetSelection(TextSelection* selection)
{
    if (!selection)
        return;
    if (m_layers && m_layers->GetCount() > 0)
        RemoveLayer(m_layers->GetItem(0));
    Ref<HighlightLayer> layer(new TextSelectionHighlightLayer(selection));
    AddLayer(layer.get());
}

void Highlights::AddLayer(HighlightLayer* layer)
{
    if (!layer)
        return;
    if (!m_layers)
        m_layers = new N::TCollection<HighlightLayer>;
    m_layers->Add(layer);
    layer->Changed.Add(N::EventHandler(this, &Highlights::OnLayerChanged));
    // The new layer's boundaries are not in the cached answers.
    ResetCache();
}

void Highlights::RemoveLayer(HighlightLayer* layer)
{
    if (!layer || !m_layers || !m_layers->Contains(layer))
        return;
    layer->Changed.Remove(N::EventHandler(this));
    ResetCache();
    m_layers->Remove(layer);
}

void Highlights::OnLayerChanged(N::Element*, Property*)
{
    ResetCache();
    Changed.Invoke(this, nullptr);
    NotifyPropertyChanged(HighlightsName(), this, nullptr);
}

void Highlights::ResetCache()
{
    Hold(m_lastQuery, nullptr);
    Hold(m_answer, nullptr);
    Hold(m_noBoundary, nullptr);
}

TextPointer* Highlights::GetNextChangePosition(TextPointer* position)
{
    const int32_t queries = s_queries++;
    const bool usable = queries < kCacheQueries && m_lastQuery && position
        && m_lastQuery->GetContainer() == position->GetContainer() && m_lastQuery->IsInSameElement(position)
        && position->CompareTo(m_lastQuery) > 0;
    if (usable) {
        if (!m_answer)
            return nullptr;
        if (position->CompareTo(m_answer) < 0)
            return m_answer;
        if (m_noBoundary && (m_noBoundary->GetOffset() == 0 || position->CompareTo(m_noBoundary) > 0))
            return nullptr;
    } else {
        s_queries = 0;
        Hold(m_noBoundary, nullptr);
    }

    TextPointer* earliest = nullptr;
    if (m_layers)
        for (size_t i = 0; i < m_layers->GetCount(); ++i) {
            HighlightLayer* layer = m_layers->GetItem(i);
            TextPointer* change = layer ? layer->GetNextChangePosition(position) : nullptr;
            if (change && TextPointer::Compare(change, position) > 0
                && (!earliest || TextPointer::Compare(change, earliest) < 0))
                earliest = change;
        }
    Hold(m_lastQuery, position);
    Hold(m_answer, earliest);
    if (!earliest)
        Hold(m_noBoundary, position);
    return earliest;
}

Ref<N::TCollection<TextDecoration>> Highlights::GetBrushesAt(TextPointer* position, wxGraphicsContext* gc)
{
    Ref<N::TCollection<TextDecoration>> brushes;
    if (!m_layers)
        return brushes;
    for (size_t i = 0; i < m_layers->GetCount(); ++i) {
        HighlightLayer* layer = m_layers->GetItem(i);
        if (!layer || !layer->Contains(position))
            continue;
        if (TextDecoration* decoration = layer->GetBrush(position, gc)) {
            if (!brushes)
                brushes.Reset(new N::TCollection<TextDecoration>);
            brushes->Add(decoration);
        }
    }
    return brushes;
}

void Highlights::ResetAllBrushes()
{
    for (Highlights* highlights : AllHighlights())
        if (N::TCollection<HighlightLayer>* layers = highlights->m_layers)
            for (size_t i = 0; i < layers->GetCount(); ++i)
                if (HighlightLayer* layer = layers->GetItem(i))
                    layer->ResetBrush();
}

#include "ObjectModel/Elements/WeakReference.h"

#include <gtest/gtest.h>

#include <memory>

using N::Element;
using N::Property;
using N::Ref;
using N::WeakReference;

TEST(WeakReference, OneReferencePerElementThatGoesNullWithIt)
{
    auto* element = new Element("Track");
    Ref<WeakReference> first(WeakReference::GetWeakReference(element));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Get(), element);
    EXPECT_EQ(first->GetType(), nullptr);
    // The caller's reference and the holder's.
    EXPECT_EQ(first->GetCount(), 2u);

    Ref<WeakReference> second(WeakReference::GetWeakReference(element));
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(first->GetCount(), 3u);
    auto* holder = dynamic_cast<N::ReferenceHolder*>(element->GetLocalValue("WeakRef"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetReference(), first.get());
    EXPECT_EQ(N::PropertyType::GetName(holder->GetType()), "ReferenceHolder");
    EXPECT_EQ(holder->GetType()->GetStoredFlags(), 68u);

    element->Release();
    EXPECT_EQ(first->Get(), nullptr);
    EXPECT_EQ(first->GetCount(), 2u);
    EXPECT_EQ(WeakReference::GetWeakReference(nullptr), nullptr);
}

TEST(WeakReference, HolderIsNeverCopiedEnumeratedOrReplacedByCopies)
{
    Ref<Element> element(new Element("Track"));
    Property gain(2);
    element->SetValue("Gain", &gain);
    Ref<WeakReference> reference(WeakReference::GetWeakReference(element.get()));

    Ref<Element> shallow(element->CloneShallow());
    Ref<Element> deep(Element::Clone(element.get()));
    Ref<Element> copied(new Element("Copy"));
    Element::CopyProperties(copied.get(), element.get(), true);
    for (Element* copy : { shallow.get(), deep.get(), copied.get() }) {
        EXPECT_EQ(copy->GetLocalValue("WeakRef"), nullptr);
        EXPECT_EQ(Property::ToInt(copy->GetValue("Gain")), 2);
    }

    std::unique_ptr<Element::PropertyIterator> properties(element->GetProperties());
    UString name;
    int seen = 0;
    for (properties->First(name); !properties->AtEnd(); properties->Next(name)) {
        EXPECT_NE(name, "WeakRef");
        ++seen;
    }
    EXPECT_EQ(seen, 2); // "Tag" and "Gain"

    // A copy gets a weak reference of its own.
    Ref<WeakReference> ofCopy(WeakReference::GetWeakReference(deep.get()));
    EXPECT_NE(ofCopy.get(), reference.get());
    EXPECT_EQ(ofCopy->Get(), deep.get());
}

TEST(WeakReference, ValueOtherThanAHolderIsReplaced)
{
    Ref<Element> element(new Element("Track"));
    Property stray("stray");
    element->SetValue("WeakRef", &stray);
    Ref<WeakReference> reference(WeakReference::GetWeakReference(element.get()));
    EXPECT_EQ(reference->Get(), element.get());
    EXPECT_NE(dynamic_cast<N::ReferenceHolder*>(element->GetLocalValue("WeakRef")), nullptr);

    // A weak reference that outlives the element's holder.
    element->SetValue("WeakRef", N::GetNull());
    EXPECT_EQ(reference->Get(), nullptr);
    EXPECT_EQ(reference->GetCount(), 1u);
}

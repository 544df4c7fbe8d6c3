#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

// A value type of the tests' own that is not simple and copies itself through its type.
class CopyableTypeImpl : public PropertyType {
public:
    CopyableTypeImpl()
        : PropertyType("TestCopyable", nullptr)
    {
    }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new Property(this, value->GetWord());
    }
};

PropertyType* GetCopyableType()
{
    static PropertyType* type = new CopyableTypeImpl();
    return type;
}

// A type that is neither simple nor copyable: its values are shared.
PropertyType* GetSharedType()
{
    static PropertyType* type = new PropertyType("TestShared", nullptr);
    return type;
}

// Acquires a value from a frame far below the caller's (each level takes 4 KiB of stack).
Property* AcquireFromDepth(const Property* value, int depth)
{
    volatile char padding[4096];
    padding[0] = char(depth);
    Property* result = depth == 0 ? Property::Acquire(value) : AcquireFromDepth(value, depth - 1);
    padding[1] = padding[0];
    return result;
}

Ref<Property> Text(const char* text) { return Ref<Property>(new Property(text)); }

} // namespace

TEST(PropertyRegistry, BuiltInTypesAreFoundByName)
{
    const char* names[] = { "Null", "Int32", "Boolean", "String", "Double", "UInt64", "x:Type" };
    for (const char* name : names) {
        PropertyType* type = PropertyType::FindType(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->GetName(), name);
        EXPECT_EQ(type->GetType(), N::GetTypeType()) << name;
    }
    EXPECT_EQ(PropertyType::FindType("Int32"), N::GetInt32Type());
    EXPECT_EQ(PropertyType::FindType("int32"), nullptr);
    EXPECT_EQ(PropertyType::FindType("NoSuchType"), nullptr);
    // Flags as the built-in types carry them.
    EXPECT_EQ(N::GetStringType()->GetStoredFlags(), 2u);
    EXPECT_EQ(N::GetTypeType()->GetStoredFlags(), 20u);
    EXPECT_EQ(N::GetTypeType()->GetType(), N::GetTypeType());
}

TEST(PropertyRegistry, FirstRegisteredNameWins)
{
    static PropertyType* first = new PropertyType("TestTwice", nullptr);
    static PropertyType* second = new PropertyType("TestTwice", nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(PropertyType::FindType("TestTwice"), first);
}

TEST(PropertyRegistry, CreatesByName)
{
    Ref<Property> number(PropertyType::CreateByName("Int32"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->GetType(), N::GetInt32Type());
    EXPECT_EQ(Property::ToInt(number.get()), 0);

    Ref<Property> text(PropertyType::CreateByName("String"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(Property::ToString(text.get()).IsEmpty());

    Ref<Property> truth(PropertyType::CreateByName("Boolean"));
    EXPECT_EQ(truth.get(), N::GetFalse());

    EXPECT_EQ(PropertyType::CreateByName("Null"), nullptr);
    EXPECT_EQ(PropertyType::CreateByName("UInt64"), nullptr);
    EXPECT_EQ(PropertyType::CreateByName("x:Type"), nullptr);
    EXPECT_EQ(PropertyType::CreateByName("NoSuchType"), nullptr);
}

TEST(PropertyRegistry, KindsAndInheritedFlags)
{
    static PropertyType* root = new PropertyType("TestRoot", nullptr);
    static PropertyType* simpleBase = new PropertyType("TestSimpleBase", nullptr);
    static PropertyType* derived = new PropertyType("TestDerived", root);
    static PropertyType* simpleDerived = new PropertyType("TestSimpleDerived", simpleBase);
    simpleBase->SetFlags(PropertyType::kSimple);

    EXPECT_TRUE(PropertyType::IsKindOf(derived, derived));
    EXPECT_TRUE(PropertyType::IsKindOf(derived, root));
    EXPECT_FALSE(PropertyType::IsKindOf(root, derived));
    EXPECT_FALSE(PropertyType::IsKindOf(nullptr, root));
    EXPECT_FALSE(PropertyType::IsKindOf(nullptr, nullptr));
    EXPECT_TRUE(PropertyType::IsKindOfName(derived, "TestRoot"));
    EXPECT_EQ(PropertyType::GetName(nullptr), "NULL");

    // The stored word stays 0 until GetFlags takes the base's flags and marks them inherited.
    EXPECT_EQ(simpleDerived->GetStoredFlags(), 0u);
    EXPECT_FALSE(PropertyType::IsSimple(simpleDerived));
    EXPECT_EQ(simpleDerived->GetFlags(), 3u);
    EXPECT_EQ(simpleDerived->GetStoredFlags(), 3u);
    EXPECT_TRUE(PropertyType::IsSimple(simpleDerived));
    EXPECT_EQ(derived->GetFlags(), 1u);
}

TEST(Property, TextForms)
{
    Ref<Property> int32(new Property(-42));
    Ref<Property> real(new Property(2.5));
    Ref<Property> tiny(new Property(1e-7));
    Ref<Property> wide(new Property(uint64_t(0xABCDEF0123ull)));
    Ref<Property> text(new Property(UString("some text")));
    Ref<Property> nullText(new Property(static_cast<const char*>(nullptr)));
    Ref<Property> untyped(new Property(nullptr, 7));
    const struct {
        const Property* value;
        const char* text;
    } cases[] = {
        { nullptr, "" },
        { untyped.get(), "" },
        { int32.get(), "-42" },
        { real.get(), "2.5" },
        { tiny.get(), "1e-07" },
        { wide.get(), "0xabcdef0123" },
        { text.get(), "some text" },
        { nullText.get(), "Null" },
        { N::GetNull(), "Null" },
        { N::GetTrue(), "True" },
        { N::GetFalse(), "False" },
        { N::GetInt32Type(), "{x:Type Int32}" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Property::ToString(c.value).c_str(), c.text);
    EXPECT_EQ(nullText->GetType(), N::GetNullType());

    // Other types write their name and the value's address.
    Ref<Property> other(new Property(GetSharedType(), 0));
    EXPECT_TRUE(Property::ToString(other.get()).StartsWith("TestShared:0x"));
}

TEST(Property, ReadsIntegers)
{
    Ref<Property> up(new Property(2.5));
    Ref<Property> down(new Property(-2.5));
    Ref<Property> small(new Property(0.49));
    Ref<Property> huge(new Property(1e300));
    Ref<Property> wide(new Property(uint64_t(5)));
    const struct {
        const Property* value;
        int expected;
    } cases[] = {
        { nullptr, 0 },
        { up.get(), 3 },
        { down.get(), -3 },
        { small.get(), 0 },
        { huge.get(), INT32_MAX },
        { wide.get(), 0 }, // UInt64 is not read as an integer
        { N::GetTrue(), 1 },
        { N::GetFalse(), 0 },
        { N::GetNull(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property::ToInt(c.value), c.expected) << Property::ToString(c.value).c_str();

    const struct {
        const char* text;
        int expected;
    } texts[] = {
        { "", 0 },
        { "12", 12 },
        { "12abc", 12 },
        { " 12", 12 },
        { "-7", -7 },
        { "+7", 7 },
        { "Yes", 1 },
        { "yes", 1 },
        { "TRUE", 1 },
        { "Yesterday", 0 },
        { "trueish", 0 },
        { "no", 0 },
        { "0x10", 0 },
    };
    for (const auto& c : texts)
        EXPECT_EQ(Property::ToInt(Text(c.text).get()), c.expected) << c.text;
}

TEST(Property, ReadsUnsigned64)
{
    Ref<Property> wide(new Property(uint64_t(0x1234567890ull)));
    Ref<Property> minusOne(new Property(-1));
    Ref<Property> real(new Property(2.5));
    EXPECT_EQ(Property::ToUInt64(nullptr), 0u);
    EXPECT_EQ(Property::ToUInt64(wide.get()), 0x1234567890ull);
    EXPECT_EQ(Property::ToUInt64(minusOne.get()), UINT64_MAX);
    EXPECT_EQ(Property::ToUInt64(real.get()), 3u);
    EXPECT_EQ(Property::ToUInt64(N::GetTrue()), 1u); // through its text "True"
    EXPECT_EQ(Property::ToUInt64(Text("Yes").get()), 1u);
    EXPECT_EQ(Property::ToUInt64(Text("Yesterday").get()), 0u);
    EXPECT_EQ(Property::ToUInt64(Text("18446744073709551615").get()), UINT64_MAX);
    // The text form of a UInt64 does not read back.
    UString form = Property::ToString(wide.get());
    EXPECT_TRUE(form.StartsWith("0x"));
    EXPECT_EQ(Property::ToUInt64(Text(form.c_str()).get()), 0u);
}

TEST(Property, ReadsBooleans)
{
    Ref<Property> zero(new Property(0));
    Ref<Property> two(new Property(2));
    Ref<Property> half(new Property(0.5));
    Ref<Property> realZero(new Property(0.0));
    EXPECT_FALSE(Property::ToBool(nullptr));
    EXPECT_FALSE(Property::ToBool(zero.get()));
    EXPECT_TRUE(Property::ToBool(two.get()));
    EXPECT_TRUE(Property::ToBool(half.get()));
    EXPECT_FALSE(Property::ToBool(realZero.get()));
    EXPECT_TRUE(Property::ToBool(N::GetTrue()));
    EXPECT_FALSE(Property::ToBool(N::GetFalse()));
    EXPECT_FALSE(Property::ToBool(N::GetNull()));

    const struct {
        const char* text;
        bool expected;
    } texts[] = {
        { "Yes", true },
        { "TRUE", true },
        { "true", true },
        { "Yesterday", false },
        { "False", false },
        { "", false },
        { "0", false },
        { "3", true },
        { "-1", true },
    };
    for (const auto& c : texts)
        EXPECT_EQ(Property::ToBool(Text(c.text).get()), c.expected) << c.text;
}

TEST(Property, ReadsDoubles)
{
    Ref<Property> int32(new Property(3));
    Ref<Property> real(new Property(-0.25));
    EXPECT_EQ(Property::ToDouble(nullptr), 0.0);
    EXPECT_EQ(Property::ToDouble(int32.get()), 3.0);
    EXPECT_EQ(Property::ToDouble(real.get()), -0.25);
    EXPECT_EQ(Property::ToDouble(N::GetTrue()), 0.0);
    EXPECT_EQ(Property::ToDouble(N::GetNull()), 0.0);

    const struct {
        const char* text;
        double expected;
    } texts[] = {
        { "1,5", 1.5 },
        { ",5", 0.0 },
        { "2.25", 2.25 },
        { "10,20", 10.2 },
        { "-3,5e1", -35.0 },
        { "12px", 12.0 },
        { "", 0.0 },
    };
    for (const auto& c : texts)
        EXPECT_DOUBLE_EQ(Property::ToDouble(Text(c.text).get()), c.expected) << c.text;
}

TEST(Property, Equality)
{
    Ref<Property> int123(new Property(123));
    Ref<Property> text123(new Property("123"));
    Ref<Property> textAbc(new Property("abc"));
    Ref<Property> zero(new Property(0));
    Ref<Property> one(new Property(1.0));
    Ref<Property> textOne(new Property("1"));
    Ref<Property> textNull(new Property("Null"));
    Ref<Property> otherNull(new Property(static_cast<const char*>(nullptr)));
    Ref<Property> shared(new Property(GetSharedType(), 1));
    Ref<Property> sharedTwin(new Property(GetSharedType(), 1));
    const struct {
        const Property* a;
        const Property* b;
        bool equal;
        const char* what;
    } cases[] = {
        { nullptr, nullptr, true, "two null pointers" },
        { nullptr, N::GetFalse(), true, "null and False" },
        { nullptr, N::GetTrue(), false, "null and True" },
        { nullptr, N::GetNull(), false, "null and the Null value" },
        { N::GetNull(), nullptr, false, "the Null value and null" },
        { otherNull.get(), N::GetNull(), true, "two Null values" },
        { textNull.get(), N::GetNull(), false, "the text Null and the Null value" },
        { int123.get(), text123.get(), true, "Int32 and String by text" },
        { text123.get(), int123.get(), true, "String and Int32 by number" },
        { textAbc.get(), zero.get(), true, "text read as 0 against Int32 0" },
        { zero.get(), textAbc.get(), false, "Int32 0 against a word, by text" },
        { textOne.get(), one.get(), true, "String against Double by number" },
        { shared.get(), sharedTwin.get(), false, "other types by identity" },
        { shared.get(), shared.get(), true, "the same object" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property::Equals(c.a, c.b), c.equal) << c.what;
}

TEST(Property, CopiesAndAssigns)
{
    Ref<Property> text(new Property(UString("shared text")));
    Ref<Property> copy(new Property(*text));
    EXPECT_EQ(copy->GetType(), N::GetStringType());
    EXPECT_EQ(copy->GetText().GetData(), text->GetText().GetData());
    EXPECT_EQ(copy->GetCount(), 1u);

    Ref<Property> number(new Property(17));
    text->Assign(*number);
    EXPECT_EQ(text->GetType(), N::GetStringType());
    EXPECT_EQ(Property::ToString(text.get()), "17");
    EXPECT_EQ(Property::ToString(copy.get()), "shared text");

    Ref<Property> target(new Property(1));
    Ref<Property> source(new Property(-5));
    target->Assign(*source);
    EXPECT_EQ(Property::ToInt(target.get()), -5);

    // A raw String value starts empty whatever word it was given.
    Ref<Property> raw(new Property(N::GetStringType(), 0));
    EXPECT_TRUE(Property::ToString(raw.get()).IsEmpty());
}

TEST(PropertyConvert, NumbersAndTexts)
{
    struct Case {
        PropertyType* target;
        const char* text;
        bool converts;
        const char* result;
    };
    const Case cases[] = {
        { N::GetInt32Type(), " 12 ", true, "12" },
        { N::GetInt32Type(), "-4", true, "-4" },
        { N::GetInt32Type(), "abc", false, nullptr },
        { N::GetInt32Type(), "", false, nullptr },
        { N::GetInt32Type(), ".5", false, nullptr },
        { N::GetDoubleType(), ".5", true, "0.5" },
        { N::GetDoubleType(), "1,25", true, "1.25" },
        { N::GetDoubleType(), "x1", false, nullptr },
        { N::GetStringType(), "words", true, "words" },
        { N::GetNullType(), "1", false, nullptr },
        { N::GetUInt64Type(), "1", false, nullptr },
    };
    for (const Case& c : cases) {
        Ref<Property> value(new Property(c.text));
        value->AddRef(); // the reference handed to Convert
        Ref<Property> converted(c.target->Convert(value.get()));
        if (c.converts) {
            ASSERT_TRUE(converted) << c.text;
            EXPECT_EQ(converted->GetType(), c.target) << c.text;
            EXPECT_EQ(Property::ToString(converted.get()), c.result) << c.text;
            EXPECT_EQ(value->GetCount(), 1u) << "the handed-in reference is consumed: " << c.text;
        } else {
            EXPECT_FALSE(converted) << c.text;
            EXPECT_EQ(value->GetCount(), 2u) << "a failed conversion leaves the reference: " << c.text;
            value->Release();
        }
    }

    // A Boolean's text "True" is no number.
    N::GetTrue()->AddRef();
    EXPECT_EQ(N::GetInt32Type()->Convert(const_cast<Property*>(N::GetTrue())), nullptr);
    N::GetTrue()->Release();

    // Numbers keep their value rather than going through their text.
    Ref<Property> real(new Property(2.5));
    Ref<Property> rounded(N::GetInt32Type()->Convert(Ref<Property>::Share(real.get()).Detach()));
    EXPECT_EQ(Property::ToInt(rounded.get()), 3);
}

TEST(PropertyConvert, Booleans)
{
    const struct {
        const char* text;
        bool truth;
    } cases[] = {
        { "True", true },
        { "TRUE", true },
        { "true", true },
        { "1", true },
        { "0", false },
        { "False", false },
        { "maybe", false },
        { "truex", false },
        { "", false },
    };
    PropertyType* boolean = N::GetBooleanType();
    for (const auto& c : cases) {
        Ref<Property> converted(boolean->Convert(new Property(c.text)));
        EXPECT_EQ(converted.get(), N::GetBoolean(c.truth)) << c.text;
    }
    Ref<Property> fromNull(boolean->Convert(nullptr));
    EXPECT_EQ(fromNull.get(), N::GetFalse());
    Ref<Property> fromNumber(boolean->Convert(new Property(5)));
    EXPECT_EQ(fromNumber.get(), N::GetTrue());

    // Cloning and creating a Boolean give the shared constants.
    Ref<Property> cloned(boolean->Clone(N::GetTrue(), boolean));
    EXPECT_EQ(cloned.get(), N::GetTrue());
}

TEST(PropertyConvert, TypeNames)
{
    PropertyType* typeType = N::GetTypeType();
    Ref<Property> found(typeType->Convert(new Property("Double")));
    EXPECT_EQ(found.get(), N::GetDoubleType());

    Ref<Property> unknown(new Property("NoSuchType"));
    unknown->AddRef();
    EXPECT_EQ(typeType->Convert(unknown.get()), nullptr);
    EXPECT_EQ(unknown->GetCount(), 2u);
    unknown->Release();

    Ref<Property> number(new Property(3));
    number->AddRef();
    EXPECT_EQ(typeType->Convert(number.get()), nullptr);
    number->Release();
}

TEST(PropertyDescriptor, DefaultsAndDeclaredTypes)
{
    static PropertyType* base = new PropertyType("TestDescribedBase", nullptr);
    static PropertyType* derived = new PropertyType("TestDescribed", base);
    static const bool declared = [] {
        new N::PropertyDescriptor(base, "Width", std::make_unique<Property>(640).get());
        new N::PropertyDescriptor(base, "Kind", N::GetStringType());
        new N::PropertyDescriptor(base, "Nothing", N::GetNull());
        new N::PropertyDescriptor(derived, "Width", std::make_unique<Property>(800).get());
        return true;
    }();
    ASSERT_TRUE(declared);

    const N::PropertyDescriptor* width = PropertyType::FindPropertyDescriptor(derived, "Width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(Property::ToInt(width->GetDefaultValue()), 800);
    EXPECT_EQ(width->GetPropertyType(), N::GetInt32Type());
    EXPECT_EQ(width->GetDefaultValue()->GetCount(), 1u);

    const N::PropertyDescriptor* kind = PropertyType::FindPropertyDescriptor(derived, "Kind");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->GetDefaultValue(), N::GetStringType());
    EXPECT_EQ(kind->GetPropertyType(), N::GetStringType());

    const N::PropertyDescriptor* nothing = PropertyType::FindPropertyDescriptor(derived, "Nothing");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetDefaultValue(), nullptr);
    EXPECT_EQ(nothing->GetPropertyType(), nullptr);

    EXPECT_EQ(Property::ToInt(PropertyType::FindPropertyDescriptor(base, "Width")->GetDefaultValue()), 640);
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(derived, "Height"), nullptr);
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(nullptr, "Width"), nullptr);
    EXPECT_EQ(N::PropertyDescriptor::Find(derived->GetDescriptors(), "Kind"), nullptr);
}

// Lookups are remembered: a declaration made after a name was looked up and missed, on the type
// or on a base, is found at once, and names of equal text in different records find the same.
TEST(PropertyDescriptor, LateDeclarationsAreFoundAfterEarlierMisses)
{
    static PropertyType* base = new PropertyType("TestLateBase", nullptr);
    static PropertyType* derived = new PropertyType("TestLateDerived", base);
    const UString name("LateDeclared");
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(derived, name), nullptr);
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(base, name), nullptr);
    auto* onBase = new N::PropertyDescriptor(base, "LateDeclared", std::make_unique<Property>(1).get());
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(derived, name), onBase);
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(base, UString("Late") + "Declared"), onBase);
    auto* onDerived = new N::PropertyDescriptor(derived, "LateDeclared", std::make_unique<Property>(2).get());
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(derived, name), onDerived);
    EXPECT_EQ(PropertyType::FindPropertyDescriptor(base, name), onBase);
    // Another thread walks the chains and gets the same answers.
    const N::PropertyDescriptor* seen = nullptr;
    std::thread([&] { seen = PropertyType::FindPropertyDescriptor(derived, name); }).join();
    EXPECT_EQ(seen, onDerived);
}

// More names than a type remembers, looked up twice over in turn: each finds its own
// declaration or none, whichever remembered name shares its place.
TEST(PropertyDescriptor, ManyNamesOnOneTypeEachFindTheirOwn)
{
    static PropertyType* type = new PropertyType("TestManyNames", nullptr);
    static std::vector<const N::PropertyDescriptor*> declared;
    std::vector<UString> names;
    for (int i = 0; i < 400; ++i) {
        names.push_back(UString::Format("Many%d", i));
        if (declared.size() < 400)
            declared.push_back(i % 3 == 0 ? new N::PropertyDescriptor(type, names.back().c_str(), std::make_unique<Property>(i).get()) : nullptr);
    }
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 400; ++i) {
            EXPECT_EQ(PropertyType::FindPropertyDescriptor(type, names[size_t(i)]), declared[size_t(i)]) << i;
            EXPECT_EQ(PropertyType::FindPropertyDescriptor(type, UString::Format("Many%d", i)), declared[size_t(i)]) << i;
        }
}

TEST(PropertyAcquire, CopiesSimpleValuesAndStackTemporaries)
{
    // A simple value is copied wherever it lives.
    Property onStack(5);
    Ref<Property> copy(Property::Acquire(&onStack));
    EXPECT_NE(copy.get(), &onStack);
    EXPECT_EQ(Property::ToInt(copy.get()), 5);
    EXPECT_EQ(onStack.GetCount(), 1u);

    Ref<Property> heapNumber(new Property(6));
    Ref<Property> numberCopy(Property::Acquire(heapNumber.get()));
    EXPECT_NE(numberCopy.get(), heapNumber.get());
    EXPECT_EQ(heapNumber->GetCount(), 1u);

    // A stack value of a type that copies itself comes back as a heap copy.
    Property copyable(GetCopyableType(), 99);
    Ref<Property> heapCopy(Property::Acquire(&copyable));
    EXPECT_NE(heapCopy.get(), &copyable);
    EXPECT_EQ(heapCopy->GetWord(), 99u);
    EXPECT_EQ(copyable.GetCount(), 1u);

    // On the heap the same type is shared.
    Ref<Property> heapCopyable(new Property(GetCopyableType(), 1));
    Ref<Property> sameCopyable(Property::Acquire(heapCopyable.get()));
    EXPECT_EQ(sameCopyable.get(), heapCopyable.get());
    EXPECT_EQ(heapCopyable->GetCount(), 2u);

    // A type that makes no copy shares even a stack value.
    Property sharedOnStack(GetSharedType(), 3);
    Property* same = Property::Acquire(&sharedOnStack);
    EXPECT_EQ(same, &sharedOnStack);
    EXPECT_EQ(sharedOnStack.GetCount(), 2u);
    same->Release();

    // Untyped values and the shared Boolean constants are shared.
    Ref<Property> untyped(new Property(nullptr, 1));
    Ref<Property> sameUntyped(Property::Acquire(untyped.get()));
    EXPECT_EQ(sameUntyped.get(), untyped.get());
    uint32_t before = N::GetTrue()->GetCount();
    Ref<Property> truth(Property::Acquire(N::GetTrue()));
    EXPECT_EQ(truth.get(), N::GetTrue());
    EXPECT_EQ(N::GetTrue()->GetCount(), before + 1);

    // A value of a type without a name is always copied.
    static PropertyType* nameless = new PropertyType("", nullptr);
    Ref<Property> anonymous(new Property(nameless, 4));
    Ref<Property> anonymousCopy(Property::Acquire(anonymous.get()));
    EXPECT_NE(anonymousCopy.get(), anonymous.get());
    EXPECT_EQ(anonymousCopy->GetWord(), 4u);

    EXPECT_EQ(Property::Acquire(nullptr), nullptr);
}

TEST(PropertyAcquire, EnumerationValuesAreShared)
{
    PropertyType* enumType = PropertyType::FindType("Enum");
    if (!enumType)
        GTEST_SKIP() << "no enumeration base type in this program";
    static PropertyType* enumeration = new PropertyType("TestEnumeration", enumType);
    enumeration->SetFlags(PropertyType::kSimple);
    Ref<Property> value(new Property(enumeration, 2));
    Ref<Property> same(Property::Acquire(value.get()));
    EXPECT_EQ(same.get(), value.get());
}

namespace {

// A text value of a class of its own, with a field after the value cell: its type derives from
// String and becomes simple once its flags were inherited.
class LabelledText : public Property {
public:
    LabelledText(const PropertyType* type, const UString& label)
        : Property(type, 0)
        , m_label(label)
    {
    }
    const UString& GetLabel() const { return m_label; }

private:
    UString m_label;
};

class LabelledTextTypeImpl : public PropertyType {
public:
    LabelledTextTypeImpl()
        : PropertyType("TestLabelledText", N::GetStringType())
    {
    }
    UString ToString(const Property* value) const override
    {
        return static_cast<const LabelledText*>(value)->GetLabel();
    }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new LabelledText(this, static_cast<const LabelledText*>(value)->GetLabel());
    }
};

} // namespace

TEST(PropertyAcquire, SimpleValuesOfTheirOwnClassAreCopiedWhole)
{
    static PropertyType* type = new LabelledTextTypeImpl();
    EXPECT_EQ(type->GetFlags(), PropertyType::kSimple | PropertyType::kInherited);
    ASSERT_TRUE(PropertyType::IsSimple(type));
    for (bool onStack : { false, true }) {
        LabelledText local(type, UString("label"));
        Ref<LabelledText> heap(new LabelledText(type, UString("label")));
        const Property* value = onStack ? &local : heap.get();
        Ref<Property> copy(Property::Acquire(value));
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), value);
        ASSERT_NE(dynamic_cast<LabelledText*>(copy.get()), nullptr) << onStack;
        EXPECT_STREQ(Property::ToString(copy.get()).c_str(), "label");
    }
}

TEST(PropertyAcquire, UsesTheCallingThreadsStack)
{
    // A heap value handed in on another thread is shared; a value on that thread's own stack is
    // copied, however deep the thread's frames are.
    Ref<Property> heapValue(new Property(GetCopyableType(), 7));
    Property* fromHeap = nullptr;
    Property* fromStack = nullptr;
    const Property* stackAddress = nullptr;
    std::thread worker([&] {
        fromHeap = Property::Acquire(heapValue.get());
        Property local(GetCopyableType(), 8);
        stackAddress = &local;
        fromStack = Property::Acquire(&local);
    });
    worker.join();
    EXPECT_EQ(fromHeap, heapValue.get());
    ASSERT_NE(fromStack, nullptr);
    EXPECT_NE(fromStack, stackAddress);
    EXPECT_EQ(fromStack->GetWord(), 8u);
    fromHeap->Release();
    fromStack->Release();

    // A value many frames up this thread's stack still counts as a stack value.
    Property local(GetCopyableType(), 9);
    Ref<Property> deepCopy(AcquireFromDepth(&local, 40));
    ASSERT_TRUE(deepCopy);
    EXPECT_NE(deepCopy.get(), &local);
    EXPECT_EQ(deepCopy->GetWord(), 9u);
    EXPECT_EQ(local.GetCount(), 1u);
}

TEST(Property, CountsAreAtomic)
{
    Ref<Property> value(new Property(1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                value->AddRef();
                value->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(value->GetCount(), 1u);
}

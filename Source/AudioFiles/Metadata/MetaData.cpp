/*
 * Registers four element types with the object model and supplies the property names that go with
 * them. A static initialiser calls the type getters, and each getter makes its type on first use
 * and hands out that one object from then on. Constructing a MetaData asks for its own type and,
 * the first time, also declares "RefTime" on it.
 */
#include "AudioFiles/Metadata/MetaData.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class MetaDataTypeImpl : public N::ElementTypeImpl {
public:
    MetaDataTypeImpl()
        : ElementTypeImpl(UString("MetaData"), N::GetElementType())
    {
    }
    // Without this override the type would make what its base type makes, not a MetaData.
    N::Property* CreateInstance() const override { return new MetaData; }
};

// Collections and plain elements of their own type: what the base types make already.
class MetaCollectionTypeImpl : public N::CollectionTypeImpl {
public:
    explicit MetaCollectionTypeImpl(const char* name)
        : CollectionTypeImpl(UString(name), N::GetCollectionType())
    {
    }
};

class MetaTypeImpl : public N::ElementTypeImpl {
public:
    MetaTypeImpl()
        : ElementTypeImpl(UString("Meta"), N::GetElementType())
    {
    }
};

} // namespace

N::PropertyType* GetMetaDataType()
{
    static N::PropertyType* type = new MetaDataTypeImpl;
    return type;
}

N::PropertyType* GetCustomMetaType()
{
    static N::PropertyType* type = new MetaCollectionTypeImpl("CustomMeta");
    return type;
}

N::PropertyType* GetMetaGroupType()
{
    static N::PropertyType* type = new MetaCollectionTypeImpl("MetaGroup");
    return type;
}

N::PropertyType* GetMetaType()
{
    static N::PropertyType* type = new MetaTypeImpl;
    return type;
}

// The comma expression calls the getters for their side effect, so the types exist once this
// file's statics are initialised, before a name is first looked up.
static const bool s_metaDataTypesRegistered
    = (GetMetaDataType(), GetCustomMetaType(), GetMetaGroupType(), GetMetaType(), true);

MetaData::MetaData()
    : Element(GetMetaDataType())
{
    // The descriptor is made on first construction; the base initialiser has already fetched the
    // type by then. The local static keeps a second MetaData from declaring "RefTime" again.
    static const bool declared = [] {
        const Time zero(0);
        new N::PropertyDescriptor(GetMetaDataType(), "RefTime", &zero);
        return true;
    }();
    (void)declared;
}

MetaData::~MetaData() = default;

namespace MetaDataNames {
// Each name is built on its first call, so the static initialisers of other files can use it
// whatever order they run in.
#define QS_META_NAME(Function, Text)                                                                         \
    const UString& Function()                                                                                \
    {                                                                                                        \
        static const UString name(Text);                                                                     \
        return name;                                                                                         \
    }
QS_META_NAME(RefTime, "RefTime")
QS_META_NAME(Title, "Title")
QS_META_NAME(Album, "Album")
QS_META_NAME(Date, "Date")
QS_META_NAME(Genre, "Genre")
QS_META_NAME(Author, "Author")
QS_META_NAME(Reference, "Reference")
QS_META_NAME(Identifier, "Identifier")
QS_META_NAME(Description, "Description")
QS_META_NAME(Image, "Image")
QS_META_NAME(OriginalPath, "OriginalPath")
QS_META_NAME(VolumeSerial, "VolumeSerial")
#undef QS_META_NAME
} // namespace MetaDataNames

/*
 * Builds in memory the compound file that holds the meta-dictionary and the dictionary, and
 * supplies the ids by which other AAF code names classes, types and definitions. Two tables, one
 * of classes with their properties and one of types, drive the meta-dictionary; the dictionary is
 * put together from short lists of operations, parameters, data, codecs and containers. Objects
 * refer to each other weakly, by a tag for the target set, the property that keys it and the 16 id
 * bytes, so a definition and its references must get their id from the same function. TagPath
 * turns each tag into a path of property ids, which BuildTemplate stores ahead of the two object
 * trees. The tables are built on first use and only read afterwards.
 */
#include "Interchange/Aaf/AafModel.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <cstdio>
#include <map>
#include <set>

namespace Aaf {

namespace {

constexpr uint8_t kSmpte[8] = { 0x06, 0x0e, 0x2b, 0x34, 0x02, 0x06, 0x01, 0x01 };
// Type ids and property ids both come from a hashed name; the different tails here keep the two
// families apart even if two hashes were equal.
constexpr uint8_t kTypes[8] = { 0x06, 0x0e, 0x2b, 0x34, 0x01, 0x04, 0x01, 0x01 };
constexpr uint8_t kProperties[8] = { 0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02 };

// A baseline class: 0d.01.01.01.01.01.<item>.00; a meta class: 0d.01.01.01.02.<item>.00.00.
Auid Baseline(uint8_t item) { return Auid::Guid(0x0d010101, 0x0101, uint16_t(item << 8), kSmpte); }
// The item lands in the second group here and in the third group in Baseline: Meta(0x25) has the
// groups 0x0225 and 0x0000, Baseline(0x22) has 0x0101 and 0x2200. Equal items, such as 0x01 in
// both, therefore still give different ids.
Auid Meta(uint8_t item) { return Auid::Guid(0x0d010101, uint16_t(0x0200 | item), 0x0000, kSmpte); }

// Each byte is xored in and the result multiplied, wrapping modulo 2^64. Every type and property
// id depends on both constants and on the order of the two operations, so a change to any of them
// changes all those ids.
uint64_t Hash(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    // Reading the bytes as unsigned keeps the result the same on platforms where char is signed;
    // otherwise a byte above 0x7F would be sign-extended before the xor.
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Identifiers of our own (types and property definitions), stable across builds: a hash of
// the name under a fixed prefix.
Auid Named(const std::string& name, const uint8_t (&prefix)[8])
{
    // The 64 bits fill the first three groups from the top down: a hash of 0x1122334455667788
    // gives 0x11223344, 0x5566 and 0x7788, followed by the prefix as the last eight bytes.
    const uint64_t hash = Hash(name);
    return Auid::Guid(uint32_t(hash >> 32), uint16_t(hash >> 16), uint16_t(hash), prefix);
}

// One property of a class as the meta-dictionary describes it. The owning class is not stored
// here, since it is the ClassSpec that holds the row.
struct PropertySpec {
    const char* name;
    // Written as the LocalIdentification of the property definition, in two bytes.
    uint16_t pid;
    // Either a name from FixedTypes or a reference written as "StrongReferenceSet<Mob>", which
    // AllTypes takes apart. The id is a hash of this exact text, so spelling and spacing count.
    const char* type;
    bool optional;
    // True for the property that identifies an object, such as MobID of a Mob.
    bool unique;
};

// One class of the object model. Only the properties it adds itself are listed; those it inherits
// are found by following the parent.
struct ClassSpec {
    const char* name;
    Auid id;
    // Looked up by name through ClassId, so a parent may stand anywhere in the table. A class at
    // the top of its tree, InterchangeObject or MetaDefinition, names itself, because ParentClass
    // is not optional.
    const char* parent;
    bool concrete;
    std::vector<PropertySpec> properties;
};

// The row order sets the order in which MetaDictionary appends the classes and in which AllTypes
// first meets the reference types.
const std::vector<ClassSpec>& Classes()
{
    // Initialised once, on the first call. The rows may use Baseline and Meta but not ClassId,
    // which calls Classes() and would enter this initialisation again.
    static const std::vector<ClassSpec> classes = {
        { "InterchangeObject", Baseline(0x01), "InterchangeObject", false,
            { { "ObjClass", 0x0101, "WeakReference<ClassDefinition>", false, false },
                { "Generation", 0x0102, "AUID", true, false } } },
        { "Component", Baseline(0x02), "InterchangeObject", false,
            { { "DataDefinition", kComponentDataDefinition, "WeakReference<DataDefinition>", false, false },
                { "Length", kComponentLength, "LengthType", true, false } } },
        { "Segment", Baseline(0x03), "Component", false, {} },
        { "Filler", Baseline(0x09), "Segment", true, {} },
        { "OperationGroup", Baseline(0x0A), "Segment", true,
            { { "Operation", kOperationGroupOperation, "WeakReference<OperationDefinition>", false, false },
                { "InputSegments", kOperationGroupInputSegments, "StrongReferenceVector<Segment>", true, false },
                { "Parameters", kOperationGroupParameters, "StrongReferenceVector<Parameter>", true, false } } },
        { "Sequence", Baseline(0x0F), "Segment", true,
            { { "Components", kSequenceComponents, "StrongReferenceVector<Component>", false, false } } },
        { "SourceReference", Baseline(0x10), "Segment", false,
            { { "SourceID", kSourceReferenceSourceId, "MobIDType", true, false },
                { "SourceMobSlotID", kSourceReferenceSourceMobSlotId, "UInt32", false, false } } },
        { "SourceClip", Baseline(0x11), "SourceReference", true,
            { { "StartTime", kSourceClipStartTime, "PositionType", true, false },
                { "FadeInLength", kSourceClipFadeInLength, "LengthType", true, false },
                { "FadeInType", kSourceClipFadeInType, "FadeType", true, false },
                { "FadeOutLength", kSourceClipFadeOutLength, "LengthType", true, false },
                { "FadeOutType", kSourceClipFadeOutType, "FadeType", true, false } } },
        { "Transition", Baseline(0x17), "Component", true,
            { { "OperationGroup", kTransitionOperationGroup, "StrongReference<OperationGroup>", false, false },
                { "CutPoint", kTransitionCutPoint, "PositionType", false, false } } },
        { "ContentStorage", Baseline(0x18), "InterchangeObject", true,
            { { "Mobs", kContentStorageMobs, "StrongReferenceSet<Mob>", false, false },
                { "EssenceData", kContentStorageEssenceData, "StrongReferenceSet<EssenceData>", true, false } } },
        { "DefinitionObject", Baseline(0x1A), "InterchangeObject", false,
            { { "Identification", kDefinitionIdentification, "AUID", false, true },
                { "Name", kDefinitionName, "String", false, false },
                { "Description", kDefinitionDescription, "String", true, false } } },
        { "DataDefinition", Baseline(0x1B), "DefinitionObject", true, {} },
        { "OperationDefinition", Baseline(0x1C), "DefinitionObject", true,
            { { "DataDefinition", kOperationDefDataDefinition, "WeakReference<DataDefinition>", false, false },
                { "IsTimeWarp", kOperationDefIsTimeWarp, "Boolean", true, false },
                { "NumberInputs", kOperationDefNumberInputs, "Int32", false, false },
                { "ParametersDefined", kOperationDefParametersDefined, "WeakReferenceSet<ParameterDefinition>", true,
                    false } } },
        { "ParameterDefinition", Baseline(0x1D), "DefinitionObject", true,
            { { "Type", kParameterDefType, "WeakReference<TypeDefinition>", false, false } } },
        { "CodecDefinition", Baseline(0x1F), "DefinitionObject", true,
            { { "FileDescriptorClass", kCodecDefFileDescriptorClass, "WeakReference<ClassDefinition>", false, false },
                { "DataDefinitions", kCodecDefDataDefinitions, "WeakReferenceVector<DataDefinition>", false,
                    false } } },
        { "ContainerDefinition", Baseline(0x20), "DefinitionObject", true,
            { { "EssenceIsIdentified", kContainerDefEssenceIsIdentified, "Boolean", true, false } } },
        { "Dictionary", Baseline(0x22), "InterchangeObject", true,
            { { "OperationDefinitions", kDictionaryOperationDefinitions,
                  "StrongReferenceSet<OperationDefinition>", true, false },
                { "ParameterDefinitions", kDictionaryParameterDefinitions,
                    "StrongReferenceSet<ParameterDefinition>", true, false },
                { "DataDefinitions", kDictionaryDataDefinitions, "StrongReferenceSet<DataDefinition>", true, false },
                { "CodecDefinitions", kDictionaryCodecDefinitions, "StrongReferenceSet<CodecDefinition>", true,
                    false },
                { "ContainerDefinitions", kDictionaryContainerDefinitions,
                    "StrongReferenceSet<ContainerDefinition>", true, false } } },
        { "EssenceData", Baseline(0x23), "InterchangeObject", true,
            { { "MobID", kEssenceDataMobId, "MobIDType", false, true },
                { "Data", kEssenceDataData, "Stream", false, false } } },
        { "EssenceDescriptor", Baseline(0x24), "InterchangeObject", false, {} },
        { "FileDescriptor", Baseline(0x25), "EssenceDescriptor", false,
            { { "SampleRate", kFileDescriptorSampleRate, "Rational", false, false },
                { "Length", kFileDescriptorLength, "LengthType", false, false },
                { "ContainerFormat", kFileDescriptorContainerFormat, "WeakReference<ContainerDefinition>", true,
                    false },
                { "CodecDefinition", kFileDescriptorCodecDefinition, "WeakReference<CodecDefinition>", true,
                    false } } },
        { "WAVEDescriptor", Baseline(0x2C), "FileDescriptor", true,
            { { "Summary", kWaveDescriptorSummary, "DataValue", false, false } } },
        { "Header", Baseline(0x2F), "InterchangeObject", true,
            { { "ByteOrder", kHeaderByteOrder, "Int16", false, false },
                { "LastModified", kHeaderLastModified, "TimeStamp", false, false },
                { "Content", kHeaderContent, "StrongReference<ContentStorage>", false, false },
                { "Dictionary", kHeaderDictionary, "StrongReference<Dictionary>", false, false },
                { "Version", kHeaderVersion, "VersionType", false, false },
                { "IdentificationList", kHeaderIdentificationList, "StrongReferenceVector<Identification>", false,
                    false },
                { "ObjectModelVersion", kHeaderObjectModelVersion, "UInt32", true, false },
                { "EssenceContainers", kHeaderEssenceContainers, "AUIDSet", true, false } } },
        { "Identification", Baseline(0x30), "InterchangeObject", true,
            { { "CompanyName", kIdentificationCompanyName, "String", false, false },
                { "ProductName", kIdentificationProductName, "String", false, false },
                { "ProductVersion", kIdentificationProductVersion, "ProductVersion", true, false },
                { "ProductVersionString", kIdentificationProductVersionString, "String", false, false },
                { "ProductID", kIdentificationProductId, "AUID", false, false },
                { "Date", kIdentificationDate, "TimeStamp", false, false },
                { "Platform", kIdentificationPlatform, "String", true, false },
                { "GenerationAUID", kIdentificationGenerationAuid, "AUID", false, false } } },
        { "Mob", Baseline(0x34), "InterchangeObject", false,
            { { "MobID", kMobMobId, "MobIDType", false, true }, { "Name", kMobName, "String", true, false },
                { "Slots", kMobSlots, "StrongReferenceVector<MobSlot>", false, false },
                { "LastModified", kMobLastModified, "TimeStamp", false, false },
                { "CreationTime", kMobCreationTime, "TimeStamp", false, false } } },
        { "CompositionMob", Baseline(0x35), "Mob", true, {} },
        { "MasterMob", Baseline(0x36), "Mob", true, {} },
        { "SourceMob", Baseline(0x37), "Mob", true,
            { { "EssenceDescription", kSourceMobEssenceDescription, "StrongReference<EssenceDescriptor>", false,
                false } } },
        { "MobSlot", Baseline(0x38), "InterchangeObject", false,
            { { "SlotID", kMobSlotSlotId, "UInt32", false, false },
                { "SlotName", kMobSlotSlotName, "String", true, false },
                { "Segment", kMobSlotSegment, "StrongReference<Segment>", false, false },
                { "PhysicalTrackNumber", kMobSlotPhysicalTrackNumber, "UInt32", true, false } } },
        { "TimelineMobSlot", Baseline(0x3B), "MobSlot", true,
            { { "EditRate", kTimelineMobSlotEditRate, "Rational", false, false },
                { "Origin", kTimelineMobSlotOrigin, "PositionType", false, false } } },
        { "Parameter", Baseline(0x3C), "InterchangeObject", false,
            { { "Definition", kParameterDefinition, "AUID", false, false } } },
        { "ConstantValue", Baseline(0x3D), "Parameter", true,
            { { "Value", kConstantValueValue, "Indirect", false, false } } },
        // The meta classes that the definitions refer to.
        { "MetaDefinition", Meta(0x24), "MetaDefinition", false,
            { { "Identification", kMetaIdentification, "AUID", false, true },
                { "Name", kMetaName, "String", false, false },
                { "Description", kMetaDescription, "String", true, false } } },
        { "ClassDefinition", Meta(0x01), "MetaDefinition", true,
            { { "ParentClass", kClassParentClass, "WeakReference<ClassDefinition>", false, false },
                { "Properties", kClassProperties, "StrongReferenceSet<PropertyDefinition>", true, false },
                { "IsConcrete", kClassIsConcrete, "Boolean", false, false } } },
        { "PropertyDefinition", Meta(0x02), "MetaDefinition", true,
            { { "Type", kPropertyType, "WeakReference<TypeDefinition>", false, false },
                { "IsOptional", kPropertyIsOptional, "Boolean", false, false },
                { "LocalIdentification", kPropertyLocalIdentification, "UInt16", false, false },
                { "IsUniqueIdentifier", kPropertyIsUniqueIdentifier, "Boolean", true, false } } },
        { "TypeDefinition", Meta(0x03), "MetaDefinition", false, {} },
    };
    return classes;
}

// A new kind needs both an entry in the metaClass map and a case in the switch of TypeObject.
enum class Kind { Integer, Character, String, Record, Enumeration, FixedArray, VariableArray, Set, Rename,
    StrongRef, WeakRef, Stream, Indirect };

// One type of the meta-dictionary. The kind decides which of the other fields are read; the rest
// stay empty or zero. The table rows are brace lists in field order, so reordering the fields
// would change what the rows mean.
struct TypeSpec {
    std::string name;
    Kind kind;
    std::string element; // element, renamed or referenced class
    uint32_t size = 0;   // integer size, fixed array count
    bool isSigned = false;
    std::vector<std::pair<std::string, std::string>> members; // record members: name, type
    std::vector<std::pair<std::string, int64_t>> values;      // enumeration names and values
};

// Elements and members are given by name and become references through TypeId, which hashes any
// text without looking it up. A name used inside a row must therefore match the name of another
// row exactly, or the reference points at no type.
const std::vector<TypeSpec>& FixedTypes()
{
    static const std::vector<TypeSpec> types = {
        { "UInt8", Kind::Integer, "", 1, false, {}, {} },
        { "UInt16", Kind::Integer, "", 2, false, {}, {} },
        { "UInt32", Kind::Integer, "", 4, false, {}, {} },
        { "UInt64", Kind::Integer, "", 8, false, {}, {} },
        { "Int8", Kind::Integer, "", 1, true, {}, {} },
        { "Int16", Kind::Integer, "", 2, true, {}, {} },
        { "Int32", Kind::Integer, "", 4, true, {}, {} },
        { "Int64", Kind::Integer, "", 8, true, {}, {} },
        { "PositionType", Kind::Rename, "Int64", 0, false, {}, {} },
        { "LengthType", Kind::Rename, "Int64", 0, false, {}, {} },
        { "Boolean", Kind::Enumeration, "UInt8", 0, false, {}, { { "False", 0 }, { "True", 1 } } },
        { "FadeType", Kind::Enumeration, "Int32", 0, false, {},
            { { "None", 0 }, { "LinearAmp", 1 }, { "LinearPower", 2 } } },
        { "ProductReleaseType", Kind::Enumeration, "UInt8", 0, false, {},
            { { "Unknown", 0 }, { "Released", 1 }, { "Debug", 2 }, { "Patched", 3 }, { "Beta", 4 },
                { "PrivateBuild", 5 } } },
        { "Character", Kind::Character, "", 0, false, {}, {} },
        { "String", Kind::String, "Character", 0, false, {}, {} },
        { "UInt8Array8", Kind::FixedArray, "UInt8", 8, false, {}, {} },
        { "UInt8Array12", Kind::FixedArray, "UInt8", 12, false, {}, {} },
        { "UInt8Array", Kind::VariableArray, "UInt8", 0, false, {}, {} },
        { "DataValue", Kind::VariableArray, "UInt8", 0, false, {}, {} },
        { "Rational", Kind::Record, "", 0, false, { { "Numerator", "Int32" }, { "Denominator", "Int32" } }, {} },
        { "AUID", Kind::Record, "", 0, false,
            { { "Data1", "UInt32" }, { "Data2", "UInt16" }, { "Data3", "UInt16" }, { "Data4", "UInt8Array8" } },
            {} },
        { "AUIDSet", Kind::Set, "AUID", 0, false, {}, {} },
        { "MobIDType", Kind::Record, "", 0, false,
            { { "SMPTELabel", "UInt8Array12" }, { "length", "UInt8" }, { "instanceHigh", "UInt8" },
                { "instanceMid", "UInt8" }, { "instanceLow", "UInt8" }, { "material", "AUID" } },
            {} },
        { "DateStruct", Kind::Record, "", 0, false,
            { { "year", "Int16" }, { "month", "UInt8" }, { "day", "UInt8" } }, {} },
        { "TimeStruct", Kind::Record, "", 0, false,
            { { "hour", "UInt8" }, { "minute", "UInt8" }, { "second", "UInt8" }, { "fraction", "UInt8" } }, {} },
        { "TimeStamp", Kind::Record, "", 0, false, { { "date", "DateStruct" }, { "time", "TimeStruct" } }, {} },
        { "VersionType", Kind::Record, "", 0, false, { { "major", "Int8" }, { "minor", "Int8" } }, {} },
        { "ProductVersion", Kind::Record, "", 0, false,
            { { "major", "UInt16" }, { "minor", "UInt16" }, { "tertiary", "UInt16" }, { "patchLevel", "UInt16" },
                { "type", "ProductReleaseType" } },
            {} },
        { "Stream", Kind::Stream, "", 0, false, {}, {} },
        { "Indirect", Kind::Indirect, "", 0, false, {}, {} },
    };
    return types;
}

// Every type the meta-dictionary holds: the fixed ones, then the reference types the class
// table names ("StrongReferenceVector<MobSlot>", ...), in the order first named.
std::vector<TypeSpec> AllTypes()
{
    // Works on a copy, because reference types are appended to it while the shared table stays
    // constant.
    std::vector<TypeSpec> types = FixedTypes();
    // Names already in the list. A type used by several properties is added just once, which keeps
    // the keys of the type set unique.
    std::set<std::string> known;
    for (const TypeSpec& type : types)
        known.insert(type.name);
    for (const ClassSpec& cls : Classes())
        for (const PropertySpec& property : cls.properties) {
            const std::string name = property.type;
            // Past this check the name is taken to have the form "Kind<Class>", so a plain type
            // name in the class table has to be present in FixedTypes.
            if (known.count(name))
                continue;
            const size_t open = name.find('<');
            const std::string kind = name.substr(0, open);
            // Takes the text between the brackets. For "StrongReferenceVector<MobSlot>" the
            // bracket is at 21 and the length is 30, so 30 - 21 - 2 = 7 characters from position
            // 22 give "MobSlot".
            const std::string target = name.substr(open + 1, name.size() - open - 2);
            // The elements of a collection are single references, so
            // "WeakReferenceSet<ParameterDefinition>" needs "WeakReference<ParameterDefinition>"
            // as its element type, even when no property uses that type directly.
            const std::string single = (kind.rfind("Strong", 0) == 0 ? "StrongReference<" : "WeakReference<") + target + ">";
            // The single reference may be in the list already: Component names
            // WeakReference<DataDefinition> long before CodecDefinition asks for a vector of them.
            if (!known.count(single)) {
                types.push_back({ single, kind.rfind("Strong", 0) == 0 ? Kind::StrongRef : Kind::WeakRef, target,
                    0, false, {}, {} });
                known.insert(single);
            }
            // Equal names mean the property is itself a single reference, which the step above has
            // taken care of.
            if (name != single) {
                // Only the part before the bracket is searched, so a class with "Set" in its name
                // could not be mistaken for a set; a kind without "Set" that reaches this point is
                // a vector and becomes a variable array.
                const bool set = kind.find("Set") != std::string::npos;
                types.push_back({ name, set ? Kind::Set : Kind::VariableArray, single, 0, false, {}, {} });
                known.insert(name);
            }
        }
    return types;
}

// The raw id bytes, used both as the key of a set member and as the target of a weak reference.
// The length is passed explicitly because an id may contain zero bytes.
std::string Key(const Auid& id) { return std::string(reinterpret_cast<const char*>(id.bytes), 16); }

// Takes the id of a class, while TypeRef takes the name of a type and hashes it. Both name the
// Identification property of the meta definitions as the key, but they point into different sets.
WeakRef ClassRef(const Auid& id) { return { kTagClassDefinitions, kMetaIdentification, Key(id) }; }
WeakRef TypeRef(const std::string& name) { return { kTagTypeDefinitions, kMetaIdentification, Key(TypeId(name)) }; }

// Packs the names into one value in the order given. Enumerations and records store their names
// apart from the values or member types, so position alone pairs them up.
std::string Names(const std::vector<std::string>& names)
{
    Bytes bytes;
    for (const std::string& name : names)
        bytes.Text(name);
    return bytes.Str();
}

// Turns one table row into its definition object: the id and name first, which every type has,
// then whatever its kind requires.
ObjectPtr TypeObject(const TypeSpec& type)
{
    // Gives the item for Meta, and so the class of the definition object, for each kind. A kind
    // without an entry makes at() throw.
    static const std::map<Kind, uint8_t> metaClass = { { Kind::Integer, 0x04 }, { Kind::StrongRef, 0x05 },
        { Kind::WeakRef, 0x06 }, { Kind::Enumeration, 0x07 }, { Kind::FixedArray, 0x08 },
        { Kind::VariableArray, 0x09 }, { Kind::Set, 0x0A }, { Kind::String, 0x0B }, { Kind::Stream, 0x0C },
        { Kind::Record, 0x0D }, { Kind::Rename, 0x0E }, { Kind::Indirect, 0x21 }, { Kind::Character, 0x23 } };
    ObjectPtr object = std::make_unique<Object>(Meta(metaClass.at(type.kind)));
    object->Id(kMetaIdentification, TypeId(type.name)).Text(kMetaName, type.name);
    switch (type.kind) {
    case Kind::Integer:
        object->U8(kIntegerSize, uint8_t(type.size)).U8(kIntegerIsSigned, type.isSigned ? 1 : 0);
        break;
    case Kind::String:
        object->Weak(kStringElementType, TypeRef(type.element));
        break;
    case Kind::FixedArray:
        // The count is a number of elements, not bytes; UInt8Array12 has 12 elements of UInt8.
        object->Weak(kFixedArrayElementType, TypeRef(type.element)).U32(kFixedArrayElementCount, type.size);
        break;
    case Kind::VariableArray:
        object->Weak(kVariableArrayElementType, TypeRef(type.element));
        break;
    case Kind::Set:
        object->Weak(kSetElementType, TypeRef(type.element));
        break;
    case Kind::Rename:
        object->Weak(kRenameRenamedType, TypeRef(type.element));
        break;
    case Kind::StrongRef:
        // For both kinds of reference the element names a class, not a type, so the link goes to
        // the class definitions and the id comes from ClassId.
        object->Weak(kStrongRefReferencedType, ClassRef(ClassId(type.element)));
        break;
    case Kind::WeakRef:
        object->Weak(kWeakRefReferencedType, ClassRef(ClassId(type.element)));
        break;
    case Kind::Enumeration: {
        std::vector<std::string> names;
        Bytes values;
        for (const auto& value : type.values) {
            names.push_back(value.first);
            // Each value is written as 64 bits whatever the element type is, so Boolean stores 0
            // and 1 in that width although its element is UInt8.
            values.I64(value.second);
        }
        object->Weak(kEnumElementType, TypeRef(type.element))
            .Data(kEnumElementNames, Names(names))
            .Data(kEnumElementValues, values);
        break;
    }
    case Kind::Record: {
        // Filled in step, so that name i belongs to member type i. For Rational that gives
        // Numerator and Denominator, each with the key of Int32.
        std::vector<std::string> names, keys;
        for (const auto& member : type.members) {
            names.push_back(member.first);
            keys.push_back(Key(TypeId(member.second)));
        }
        // The flag is false, as for the vector of data definitions in Dictionary, and true where
        // the property is a set. The order of the members is part of what a record means, and the
        // same type may occur several times, as UInt8 does in TimeStruct.
        object->WeakCollection(kRecordMemberTypes, "MemberTypes-1c", false, kTagTypeDefinitions, kMetaIdentification,
                  keys)
            .Data(kRecordMemberNames, Names(names));
        break;
    }
    // These kinds are fully described by their class, id and name.
    case Kind::Character:
    case Kind::Stream:
    case Kind::Indirect:
        break;
    }
    return object;
}

// Builds the object tree from Classes() and AllTypes(). Links are stored as keys and not as
// pointers, so a class may refer to a parent or type that is appended later.
ObjectPtr MetaDictionary()
{
    ObjectPtr dictionary = std::make_unique<Object>(Meta(0x25));
    // Each set is set up with its stored name, its key property and a key size of 16 before
    // anything is appended; 16 is the length of what Key returns.
    dictionary->Set(kMetaDictionaryClassDefinitions, "ClassDefinitions-3", kMetaIdentification, 16);
    for (const ClassSpec& cls : Classes()) {
        ObjectPtr object = std::make_unique<Object>(Meta(0x01));
        object->Id(kMetaIdentification, cls.id)
            .Text(kMetaName, cls.name)
            .Weak(kClassParentClass, ClassRef(ClassId(cls.parent)))
            .U8(kClassIsConcrete, cls.concrete ? 1 : 0);
        // Done for a class without properties too, such as Segment, which then has an empty set.
        object->Set(kClassProperties, "Properties-9", kMetaIdentification, 16);
        for (const PropertySpec& property : cls.properties) {
            // The class name is part of the hashed text because property names repeat: "Mob::Name"
            // and "DefinitionObject::Name" must get different ids.
            const Auid id = Named(std::string(cls.name) + "::" + property.name, kProperties);
            ObjectPtr definition = std::make_unique<Object>(Meta(0x02));
            definition->Id(kMetaIdentification, id)
                .Text(kMetaName, property.name)
                .Weak(kPropertyType, TypeRef(property.type))
                .U8(kPropertyIsOptional, property.optional ? 1 : 0)
                .Data(kPropertyLocalIdentification, Bytes().U16(property.pid));
            // IsUniqueIdentifier is an optional property in the class table, so it is written only
            // when true.
            if (property.unique)
                definition->U8(kPropertyIsUniqueIdentifier, 1);
            // The key must be the id stored inside the definition, since weak references find a
            // member by it. The definition is owned by the set from here on.
            object->Append(kClassProperties, std::move(definition), Key(id));
        }
        dictionary->Append(kMetaDictionaryClassDefinitions, std::move(object), Key(cls.id));
    }
    dictionary->Set(kMetaDictionaryTypeDefinitions, "TypeDefinitions-4", kMetaIdentification, 16);
    // Uses the extended list and not FixedTypes, so that the reference types named by the
    // properties above have definitions to point to.
    for (const TypeSpec& type : AllTypes())
        dictionary->Append(kMetaDictionaryTypeDefinitions, TypeObject(type), Key(TypeId(type.name)));
    return dictionary;
}

// Creates a dictionary entry with the three properties of DefinitionObject; callers add those of
// the specific class. The class name has to be one that ClassId knows.
ObjectPtr Definition(const char* cls, const Auid& id, const char* name, const char* description)
{
    ObjectPtr object = std::make_unique<Object>(ClassId(cls));
    object->Id(kDefinitionIdentification, id).Text(kDefinitionName, name).Text(kDefinitionDescription, description);
    return object;
}

// Counterpart of ClassRef for entries of the dictionary. The tag has to be that of the set the
// definition is appended to, and the key property differs from that of the meta definitions.
WeakRef DefinitionRef(Tag tag, const Auid& id) { return { tag, kDefinitionIdentification, Key(id) }; }

// Fills one set for each sort of definition. References between entries use the fixed ids, so
// operations can point to the sound data definition before it is appended.
ObjectPtr Dictionary()
{
    ObjectPtr dictionary = std::make_unique<Object>(ClassId("Dictionary"));
    // Hands the object to the dictionary under its id. The id is passed separately because the
    // object has been given it already by Definition and is moved away here.
    auto add = [&](uint16_t pid, ObjectPtr object, const Auid& id) {
        dictionary->Append(pid, std::move(object), Key(id));
    };

    dictionary->Set(kDictionaryOperationDefinitions, "OperationDefinitions-2603", kDefinitionIdentification, 16);
    struct Operation {
        Auid id;
        const char* name;
        const char* description;
        int32_t inputs;
        // A default Auid means that the operation has no parameter.
        Auid parameter;
    };
    // Gain and pan work on one input and have one parameter each; the dissolve joins two inputs
    // and has none.
    const Operation operations[] = {
        { OperationDefMonoAudioGain(), "Mono Audio Gain", "Changes the level of a mono audio segment", 1,
            ParameterDefAmplitude() },
        { OperationDefMonoAudioPan(), "Mono Audio Pan", "Places a mono audio segment between left and right", 1,
            ParameterDefPan() },
        { OperationDefMonoAudioDissolve(), "Mono Audio Dissolve", "Crossfades two mono audio segments", 2, Auid() },
    };
    for (const Operation& operation : operations) {
        ObjectPtr object = Definition("OperationDefinition", operation.id, operation.name, operation.description);
        object->Weak(kOperationDefDataDefinition, DefinitionRef(kTagDataDefinitions, DataDefSound()))
            .U8(kOperationDefIsTimeWarp, 0)
            .I32(kOperationDefNumberInputs, operation.inputs);
        // The property is left out altogether for an operation without a parameter, which the
        // class table allows by marking ParametersDefined optional.
        if (!(operation.parameter == Auid()))
            object->WeakCollection(kOperationDefParametersDefined, "ParametersDefined-1e09", true,
                kTagParameterDefinitions, kDefinitionIdentification, { Key(operation.parameter) });
        add(kDictionaryOperationDefinitions, std::move(object), operation.id);
    }

    dictionary->Set(kDictionaryParameterDefinitions, "ParameterDefinitions-2604", kDefinitionIdentification, 16);
    // The first entry spells out std::pair because the element type of the list is deduced from
    // it; the second is then converted to that type.
    for (const auto& [id, name] : { std::pair { ParameterDefAmplitude(), "Amplitude" }, { ParameterDefPan(), "Pan" } }) {
        ObjectPtr object = Definition("ParameterDefinition", id, name, name);
        // Points into the meta-dictionary, unlike the references to data and parameter
        // definitions, which stay inside the dictionary.
        object->Weak(kParameterDefType, TypeRef("Rational"));
        add(kDictionaryParameterDefinitions, std::move(object), id);
    }

    dictionary->Set(kDictionaryDataDefinitions, "DataDefinitions-2605", kDefinitionIdentification, 16);
    // Sound is the sole data definition; the three operations and the WAVE codec all refer to it
    // by this key.
    add(kDictionaryDataDefinitions, Definition("DataDefinition", DataDefSound(), "Sound", "Sound data"),
        DataDefSound());

    dictionary->Set(kDictionaryCodecDefinitions, "CodecDefinitions-2607", kDefinitionIdentification, 16);
    {
        ObjectPtr object = Definition("CodecDefinition", CodecDefWave(), "WAVE Codec", "Uncompressed WAVE audio");
        // Ties the codec to the class of descriptor that goes with it, through the class
        // definitions of the meta-dictionary.
        object->Weak(kCodecDefFileDescriptorClass, ClassRef(ClassId("WAVEDescriptor")))
            .WeakCollection(kCodecDefDataDefinitions, "DataDefinitions-2302", false, kTagDataDefinitions,
                kDefinitionIdentification, { Key(DataDefSound()) });
        add(kDictionaryCodecDefinitions, std::move(object), CodecDefWave());
    }

    dictionary->Set(kDictionaryContainerDefinitions, "ContainerDefinitions-2608", kDefinitionIdentification, 16);
    for (const auto& [id, name, description] :
        { std::tuple { ContainerDefAaf(), "AAF", "Essence embedded in the AAF file" },
            { ContainerDefExternal(), "External", "Essence in files of their own" } }) {
        ObjectPtr object = Definition("ContainerDefinition", id, name, description);
        object->U8(kContainerDefEssenceIsIdentified, 1);
        add(kDictionaryContainerDefinitions, std::move(object), id);
    }
    return dictionary;
}

// Closes the output, drops the reference to it and returns whether everything up to and including
// the close went well.
bool CloseOutput(GsfOutput* output, bool ok)
{
    // The close stands first so that it runs even when ok is already false; the other way round,
    // && would skip it after a failed write.
    ok = gsf_output_close(output) && ok;
    g_object_unref(output);
    return ok;
}

} // namespace

// Used by BuildTemplate as the class id of the root storage, so it marks the file as a whole and
// not an object in it.
Auid FileKind()
{
    static constexpr uint8_t kSignature[8] = { 0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0xff };
    return Auid::Guid(0x42464141, 0x000d, 0x4d4f, kSignature);
}

// Scans the class table by name, then falls back on a small map, which is where MetaDictionary is
// found, a class without a row in the table.
Auid ClassId(const std::string& name)
{
    static const std::map<std::string, Auid> meta = { { "ClassDefinition", Meta(0x01) },
        { "PropertyDefinition", Meta(0x02) }, { "TypeDefinition", Meta(0x03) }, { "MetaDictionary", Meta(0x25) } };
    for (const ClassSpec& cls : Classes())
        if (name == cls.name)
            return cls.id;
    const auto found = meta.find(name);
    // An unknown name gives a default Auid and no error, so class names in the tables and in calls
    // must match a row exactly.
    return found == meta.end() ? Auid() : found->second;
}

// Needs no table: the id follows from the text alone, so it can be computed for a reference type
// such as "StrongReference<Segment>" before that type is listed.
Auid TypeId(const std::string& name) { return Named(name, kTypes); }

Auid DataDefSound()
{
    static constexpr uint8_t kLabel[16] = { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x02,
        0x02, 0x00, 0x00, 0x00 };
    return Auid::Label(kLabel);
}

namespace {
// Last eight bytes of the definition ids below. Several differ in the second byte only, 0x9b
// against 0x9f or 0x38 against 0x29, so they cannot be merged.
constexpr uint8_t kDefinitions1[8] = { 0x80, 0x9b, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f };
constexpr uint8_t kDefinitions2[8] = { 0x80, 0x9f, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f };
constexpr uint8_t kOperations[8] = { 0x8a, 0x38, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 };
constexpr uint8_t kDissolve[8] = { 0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 };
constexpr uint8_t kParameters[8] = { 0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 };
} // namespace

// The definition ids from here on are fixed values and not hashes of names, so changing the name
// or description of a definition leaves its id alone. Neighbours can differ in a single digit, as
// the two containers do.
Auid ContainerDefAaf() { return Auid::Guid(0x4313b572, 0xd8ba, 0x11d2, kDefinitions1); }
Auid ContainerDefExternal() { return Auid::Guid(0x4313b571, 0xd8ba, 0x11d2, kDefinitions1); }
Auid CodecDefWave() { return Auid::Guid(0x820f09b1, 0xeb9b, 0x11d2, kDefinitions2); }
Auid OperationDefMonoAudioGain() { return Auid::Guid(0x9d2ea893, 0x0968, 0x11d3, kOperations); }
Auid OperationDefMonoAudioPan() { return Auid::Guid(0x9d2ea894, 0x0968, 0x11d3, kOperations); }
// Shares neither the groups nor the tail of gain and pan, so it cannot be derived from them by
// counting on.
Auid OperationDefMonoAudioDissolve() { return Auid::Guid(0x0c3bea43, 0xfc05, 0x11d2, kDissolve); }
Auid ParameterDefAmplitude() { return Auid::Guid(0xe4962320, 0x2267, 0x11d3, kParameters); }
Auid ParameterDefPan() { return Auid::Guid(0xe4962322, 0x2267, 0x11d3, kParameters); }

// Lists the property ids to follow from the root down to the set a tag stands for. Class and type
// definitions take two steps, through the meta-dictionary; the others take three, because the
// dictionary hangs below the header.
std::vector<uint16_t> TagPath(Tag tag)
{
    switch (tag) {
    case kTagClassDefinitions:
        return { kRootMetaDictionary, kMetaDictionaryClassDefinitions };
    case kTagTypeDefinitions:
        return { kRootMetaDictionary, kMetaDictionaryTypeDefinitions };
    case kTagDataDefinitions:
        return { kRootHeader, kHeaderDictionary, kDictionaryDataDefinitions };
    case kTagContainerDefinitions:
        return { kRootHeader, kHeaderDictionary, kDictionaryContainerDefinitions };
    case kTagCodecDefinitions:
        return { kRootHeader, kHeaderDictionary, kDictionaryCodecDefinitions };
    case kTagOperationDefinitions:
        return { kRootHeader, kHeaderDictionary, kDictionaryOperationDefinitions };
    case kTagParameterDefinitions:
        return { kRootHeader, kHeaderDictionary, kDictionaryParameterDefinitions };
    // Only the bound for loops over the tags; it has no set and gives the empty path. Listing it
    // lets the switch cover every tag without a default.
    case kTagCount:
        break;
    }
    return {};
}

// Returns the whole compound file as bytes, or an empty string if any step failed.
std::string BuildTemplate()
{
    GsfOutput* sink = gsf_output_memory_new();
    // The sizes are those of the normal and the small sectors. The root takes its own reference to
    // the sink, so both have to be released below.
    GsfOutfile* root = gsf_outfile_msole_new_full(sink, 512, 64);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), FileKind().bytes);
    std::vector<std::vector<uint16_t>> paths;
    // Runs upwards from 0 so that the position of a path in the list equals the number of its tag.
    for (int tag = 0; tag < kTagCount; ++tag)
        paths.push_back(TagPath(Tag(tag)));
    bool ok = Writer::WriteStream(root, "referenced properties", ReferencedPropertiesStream(paths));
    // A single writer serves both object trees.
    Writer writer(root);
    for (const auto& [name, object] :
        { std::pair { kMetaDictionaryName, MetaDictionary() }, std::pair { kDictionaryName, Dictionary() } }) {
        if (!ok)
            break;
        GsfOutfile* storage = Writer::NewStorage(root, name, object->ClassId());
        // Without a storage the && leaves ok false and closes nothing. With one, the object is
        // written first, as an argument, and the storage is closed whether or not that worked.
        ok = storage && CloseOutput(GSF_OUTPUT(storage), writer.WriteObject(storage, *object));
    }
    // Comes after the storages are closed, since closing the root completes the compound file in
    // the sink. It also runs after a failure, to release the root.
    ok = CloseOutput(GSF_OUTPUT(root), ok);
    std::string bytes;
    // Guards against closing the sink a second time if it is closed already.
    if (!gsf_output_is_closed(sink))
        ok = gsf_output_close(sink) && ok;
    // Copied while the sink is alive, because the buffer belongs to it. The size is passed
    // explicitly as the file contains zero bytes.
    if (ok)
        bytes.assign(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
            size_t(gsf_output_size(sink)));
    g_object_unref(sink);
    return bytes;
}

} // namespace Aaf

// The AAF object model as far as the writer uses it: class identifiers, property ids, the
// definitions of the dictionary, and the fixed objects of the template (the meta-dictionary's
// class and type definitions and the dictionary) built from the same tables.
#pragma once

#include "Interchange/Aaf/AafStored.h"

#include <string>
#include <vector>

namespace Aaf {

// The class id of an AAF file's root storage (512-byte sectors).
Auid FileKind();
// A baseline class by name ("Header", "SourceClip", ...); a null id for an unknown name.
Auid ClassId(const std::string& name);
// A type definition by name ("Rational", "Int64", ...).
Auid TypeId(const std::string& name);

// Definitions of the dictionary.
Auid DataDefSound();
Auid ContainerDefAaf();
Auid ContainerDefExternal();
Auid CodecDefWave();
Auid OperationDefMonoAudioGain();
Auid OperationDefMonoAudioPan();
Auid OperationDefMonoAudioDissolve();
Auid ParameterDefAmplitude();
Auid ParameterDefPan();

// Property ids.
enum Pid : uint16_t {
    kRootMetaDictionary = 0x0001,
    kRootHeader = 0x0002,
    kMetaDictionaryClassDefinitions = 0x0003,
    kMetaDictionaryTypeDefinitions = 0x0004,
    kMetaIdentification = 0x0005,
    kMetaName = 0x0006,
    kMetaDescription = 0x0007,
    kClassParentClass = 0x0008,
    kClassProperties = 0x0009,
    kClassIsConcrete = 0x000A,
    kPropertyType = 0x000B,
    kPropertyIsOptional = 0x000C,
    kPropertyLocalIdentification = 0x000D,
    kPropertyIsUniqueIdentifier = 0x000E,
    kIntegerSize = 0x000F,
    kIntegerIsSigned = 0x0010,
    kStrongRefReferencedType = 0x0011,
    kWeakRefReferencedType = 0x0012,
    kEnumElementType = 0x0014,
    kEnumElementNames = 0x0015,
    kEnumElementValues = 0x0016,
    kFixedArrayElementType = 0x0017,
    kFixedArrayElementCount = 0x0018,
    kVariableArrayElementType = 0x0019,
    kSetElementType = 0x001A,
    kStringElementType = 0x001B,
    kRecordMemberTypes = 0x001C,
    kRecordMemberNames = 0x001D,
    kRenameRenamedType = 0x001E,

    kComponentDataDefinition = 0x0201,
    kComponentLength = 0x0202,
    kOperationGroupOperation = 0x0B01,
    kOperationGroupInputSegments = 0x0B02,
    kOperationGroupParameters = 0x0B03,
    kSequenceComponents = 0x1001,
    kSourceReferenceSourceId = 0x1101,
    kSourceReferenceSourceMobSlotId = 0x1102,
    kSourceClipStartTime = 0x1201,
    kSourceClipFadeInLength = 0x1202,
    kSourceClipFadeInType = 0x1203,
    kSourceClipFadeOutLength = 0x1204,
    kSourceClipFadeOutType = 0x1205,
    kTransitionOperationGroup = 0x1801,
    kTransitionCutPoint = 0x1802,
    kContentStorageMobs = 0x1901,
    kContentStorageEssenceData = 0x1902,
    kDefinitionIdentification = 0x1B01,
    kDefinitionName = 0x1B02,
    kDefinitionDescription = 0x1B03,
    kOperationDefDataDefinition = 0x1E01,
    kOperationDefIsTimeWarp = 0x1E02,
    kOperationDefNumberInputs = 0x1E07,
    kOperationDefParametersDefined = 0x1E09,
    kCodecDefFileDescriptorClass = 0x2301,
    kCodecDefDataDefinitions = 0x2302,
    kContainerDefEssenceIsIdentified = 0x2401,
    kDictionaryOperationDefinitions = 0x2603,
    kDictionaryParameterDefinitions = 0x2604,
    kDictionaryDataDefinitions = 0x2605,
    kDictionaryCodecDefinitions = 0x2607,
    kDictionaryContainerDefinitions = 0x2608,
    kEssenceDataMobId = 0x2701,
    kEssenceDataData = 0x2702,
    kFileDescriptorSampleRate = 0x3001,
    kFileDescriptorLength = 0x3002,
    kFileDescriptorContainerFormat = 0x3004,
    kFileDescriptorCodecDefinition = 0x3005,
    kWaveDescriptorSummary = 0x3801,
    kHeaderByteOrder = 0x3B01,
    kHeaderLastModified = 0x3B02,
    kHeaderContent = 0x3B03,
    kHeaderDictionary = 0x3B04,
    kHeaderVersion = 0x3B05,
    kHeaderIdentificationList = 0x3B06,
    kHeaderObjectModelVersion = 0x3B07,
    kHeaderEssenceContainers = 0x3B0A,
    kIdentificationCompanyName = 0x3C01,
    kIdentificationProductName = 0x3C02,
    kIdentificationProductVersion = 0x3C03,
    kIdentificationProductVersionString = 0x3C04,
    kIdentificationProductId = 0x3C05,
    kIdentificationDate = 0x3C06,
    kIdentificationPlatform = 0x3C08,
    kIdentificationGenerationAuid = 0x3C09,
    kMobMobId = 0x4401,
    kMobName = 0x4402,
    kMobSlots = 0x4403,
    kMobLastModified = 0x4404,
    kMobCreationTime = 0x4405,
    kSourceMobEssenceDescription = 0x4701,
    kMobSlotSlotId = 0x4801,
    kMobSlotSlotName = 0x4802,
    kMobSlotSegment = 0x4803,
    kMobSlotPhysicalTrackNumber = 0x4804,
    kTimelineMobSlotEditRate = 0x4B01,
    kTimelineMobSlotOrigin = 0x4B02,
    kParameterDefinition = 0x4C01,
    kParameterDefType = 0x4C02,
    kConstantValueValue = 0x4D01,
};

// The paths of the referenced-properties table, by the tag the template gives them.
enum Tag : uint16_t {
    kTagClassDefinitions,
    kTagTypeDefinitions,
    kTagDataDefinitions,
    kTagContainerDefinitions,
    kTagCodecDefinitions,
    kTagOperationDefinitions,
    kTagParameterDefinitions,
    kTagCount
};
// The property path of a tag, from the root.
std::vector<uint16_t> TagPath(Tag tag);

// Storage names of the fixed objects, as the template holds them and the file places them
// (the meta-dictionary under the root, the dictionary under the header).
constexpr const char* kMetaDictionaryName = "MetaDictionary-1";
constexpr const char* kDictionaryName = "Dictionary-3b04";

// The template: a compound file (whole, in memory) with the referenced-properties table, the
// meta-dictionary and the dictionary; empty when it could not be made.
std::string BuildTemplate();

} // namespace Aaf

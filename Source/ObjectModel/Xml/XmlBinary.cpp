/*
 * Encodes element trees as byte records and decodes them again. The reader pulls blocks into a
 * buffer, then recurses: an element record gives a name, attribute records and child records, and
 * each finished child is placed into its parent. The writer mirrors this, building nested records
 * in one memory buffer that goes to the stream only when the outermost call ends. Both sides must
 * use the same dictionary, because a dictionary record holds just an id. On each side one flag,
 * set at the end of data or at excessive nesting, makes the recursion unwind.
 */
#include "ObjectModel/Xml/XmlBinary.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <wx/stream.h>

namespace XML {

namespace {

// The id is used directly as an index into m_texts, so an entry above MaxId would write past the
// array; raise MaxId when adding one.
struct Entry {
    uint32_t id;
    const char* text;
};

// Ids 27-30, 50, 79, 86-89, 94-101 and 111-119 are not used.
constexpr Entry s_entries[] = {
    { 1, "Property" }, { 2, "Value" }, { 3, "Setter" }, { 4, "EventSetter" }, { 5, "Style" },
    { 6, "TargetType" }, { 7, "Data" }, { 8, "CornerRadius" }, { 9, "Path" }, { 10, "Padding" },
    { 11, "Margin" }, { 12, "Background" }, { 13, "Foreground" }, { 14, "BorderThickness" },
    { 15, "VerticalAlignment" }, { 16, "HorizontalAlignment" }, { 17, "TextAlignment" },
    { 18, "Text" }, { 19, "Orientation" }, { 20, "Top" }, { 21, "Bottom" }, { 22, "Left" },
    { 23, "Right" }, { 24, "Center" }, { 25, "Horizontal" }, { 26, "Vertical" },
    { 31, "StackPanel" }, { 32, "Button" }, { 33, "Image" }, { 34, "TextBlock" }, { 35, "Border" },
    { 36, "Brush" }, { 37, "Width" }, { 38, "Height" }, { 39, "BorderBrush" }, { 40, "Grid" },
    { 41, "Grid.Column" }, { 42, "Grid.ColumnSpan" }, { 43, "Grid.Row" }, { 44, "Grid.RowSpan" },
    { 45, "ColumnDefinition" }, { 46, "RowDefinition" }, { 47, "PathGeometry" }, { 48, "Geometry" },
    { 49, "GeometryDrawing" }, { 51, "x:Name" }, { 52, "x:Key" }, { 53, "Content" },
    { 54, "Source" }, { 55, "BorderThickness" }, { 56, "ImageDrawing" }, { 57, "DrawingGroup" },
    { 58, "ColumnDefinitions" }, { 59, "RowDefinitions" }, { 60, "Resources" },
    { 61, "ResourceDictionary" }, { 62, "Page" }, { 63, "Ellipse" }, { 64, "Fill" }, { 65, "Rect" },
    { 66, "Stroke" }, { 67, "StrokeThickness" }, { 68, "RectangleGeometry" },
    { 69, "AllowFocusOnInteraction" }, { 70, "FontSize" }, { 71, "FontWeight" }, { 72, "Drawing" },
    { 73, "VisualTree" }, { 74, "VisualTreeRootNode" }, { 75, "ControlTemplate" },
    { 76, "Template" }, { 77, "CellTemplate" }, { 78, "DataTemplate" }, { 80, "Event" },
    { 81, "Handler" }, { 82, "MouseDown" }, { 83, "MouseUp" }, { 84, "OnButton" }, { 85, "Click" },
    { 90, "StaticResource" }, { 91, "DynamicResource" }, { 92, "Binding" },
    { 93, "TemplateBinding" }, { 102, "Window" }, { 103, "WindowTitle" }, { 104, "UniformGrid" },
    { 105, "ProgressBar" }, { 106, "Header" }, { 107, "TextTrimming" }, { 108, "TextWrapping" },
    { 109, "MinWidth" }, { 110, "MaxWidth" }, { 120, "DataGridTemplateColumn" },
    { 121, "CellTemplate" }, { 122, "Rectangle" },
};

// Blocks read from the stream at a time; a claimed text length is read in blocks of this size
// too, so a length the stream does not hold is never allocated.
constexpr size_t BlockSize = 16 * 1024;

} // namespace

const BamlDictionary& BamlDictionary::Get()
{
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive at once.
    static const BamlDictionary dictionary;
    return dictionary;
}

BamlDictionary::BamlDictionary()
{
    // Slots without an entry keep their empty string, which is how Find reports an unused id.
    for (const Entry& entry : s_entries)
        m_texts[entry.id] = UString(entry.text);
}

const UString& BamlDictionary::Find(uint32_t id) const
{
    // Id 0 has no entry either, so it gives the same empty text as 123 and above.
    return id <= MaxId ? m_texts[id] : UString::Empty();
}

uint32_t BamlDictionary::FindId(const char* text, size_t length) const
{
    // Besides protecting the read of text[0], this keeps an empty text from matching the empty
    // slot of an unused id.
    if (length == 0)
        return 0;
    // The table is small and texts rarely match in their first byte, so a walk in id order
    // (which also gives the lower of two ids) is quick.
    for (uint32_t id = 1; id <= MaxId; ++id) {
        const UString& entry = m_texts[id];
        // The length test comes first, so memcmp stays inside both texts. "BorderThickness" stands
        // at 14 and 55: the walk returns 14, while Find still decodes 55.
        if (entry.Length() == length && entry.GetChar(0) == text[0] && std::memcmp(entry.c_str(), text, length) == 0)
            return id;
    }
    return 0;
}

// ---- reading

XmlBinaryReader::XmlBinaryReader(wxInputStream* stream, const BamlDictionary* dictionary)
    : XmlBinaryReader(NoRead {}, stream, dictionary)
{
    // While this constructor runs, virtual calls reach this class's own versions even if a
    // subclass object is being built. That is why subclasses go through the NoRead constructor and
    // start the read themselves.
    if (ReadHeader() && m_header == Baml::Header)
        ReadDocument();
}

XmlBinaryReader::XmlBinaryReader(NoRead, wxInputStream* stream, const BamlDictionary* dictionary)
    : m_stream(stream), m_dictionary(dictionary)
{
}

XmlBinaryReader::~XmlBinaryReader()
{
    // Gives back the one reference held on the root; a caller that wants the tree to outlive the
    // reader must hold its own.
    if (m_root)
        m_root->Release();
}

// Called right after creation, before the element has any of the attributes or children from the
// stream.
void XmlBinaryReader::OnElementCreated(N::Element*) { }

// Called once the attributes and children are in, but before PlaceChild links the element to its
// parent. It also runs for an element cut short by the end of the stream.
void XmlBinaryReader::OnElementEnd(N::Element*) { }

bool XmlBinaryReader::SetProperty(N::Element* element, const UString& name, const N::Property* value)
{
    return N::Element::SetValue(element, name, value);
}

bool XmlBinaryReader::SetAttributeText(N::Element* element, const UString& name, const UString& text)
{
    if (name.IsEmpty())
        return false;
    N::Property value(text);
    return N::Element::SetValue(element, name, &value);
}

// Drops the bytes already consumed and appends up to one block. A null stream behaves like an
// empty one. After a stop nothing more is fetched, yet bytes still in the buffer can be read, so
// the loops in ReadElement test m_stopped themselves.
bool XmlBinaryReader::Fill()
{
    if (!m_stream || m_stopped)
        return false;
    m_buffer.erase(0, m_at);
    m_at = 0;
    const size_t had = m_buffer.size();
    m_buffer.resize(had + BlockSize);
    m_stream->Read(m_buffer.data() + had, BlockSize);
    // A short read is normal and its bytes are kept; only a read of zero bytes counts as the end.
    const size_t got = m_stream->LastRead();
    m_buffer.resize(had + got);
    return got > 0;
}

int XmlBinaryReader::ReadByte()
{
    if (m_at >= m_buffer.size() && !Fill())
        return -1;
    // The unsigned cast keeps bytes from 0x80 up, such as 0xFF, from turning negative and looking
    // like the -1 that marks the end.
    return uint8_t(m_buffer[m_at++]);
}

uint8_t XmlBinaryReader::RecordByte()
{
    const int byte = ReadByte();
    if (byte < 0) {
        // The 0 returned here matches no record byte, so the attribute and child loops end at
        // every open level.
        m_stopped = true; // every open element ends
        m_last = 0;
    } else {
        m_last = uint8_t(byte);
    }
    return m_last;
}

// Copies across block boundaries, refilling as needed. On failure the first part of the output may
// already be overwritten, so callers must discard it.
bool XmlBinaryReader::ReadBytes(void* out, size_t count)
{
    auto* to = static_cast<char*>(out);
    while (count > 0) {
        if (m_at >= m_buffer.size() && !Fill()) {
            m_stopped = true;
            return false;
        }
        const size_t take = std::min(count, m_buffer.size() - m_at);
        std::memcpy(to, m_buffer.data() + m_at, take);
        m_at += take;
        to += take;
        count -= take;
    }
    return true;
}

bool XmlBinaryReader::ReadText(uint64_t length, UString& out)
{
    if (length == 0) {
        out.Clear();
        return true;
    }
    // Short texts are read from the buffer in one piece; a long one grows as its bytes arrive.
    if (length <= m_buffer.size() - m_at) {
        // m_at never passes the buffer's size, so the subtraction in the test above cannot wrap.
        out = UString(m_buffer.data() + m_at, size_t(length));
        m_at += size_t(length);
        return true;
    }
    std::string text;
    while (text.size() < length) {
        if (m_at >= m_buffer.size() && !Fill()) {
            m_stopped = true;
            return false;
        }
        // With an empty buffer and full blocks, a claimed length of 40000 arrives as 16384, 16384
        // and 7232 bytes. A false length therefore costs no more memory than the stream has data
        // for.
        const size_t take = size_t(std::min<uint64_t>(length - text.size(), m_buffer.size() - m_at));
        text.append(m_buffer.data() + m_at, take);
        m_at += take;
    }
    out = UString(text.data(), text.size());
    return true;
}

// Reads seven bits per byte, lowest first, while the top bit is set. The bytes AC 02 give 0x2C +
// (2 << 7) = 300. If the data ends midway the partial value is returned, and the caller has to
// look at m_stopped.
uint32_t XmlBinaryReader::ReadMultiByte()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int byte = ReadByte();
        if (byte < 0) {
            m_stopped = true;
            return value;
        }
        if (i == 3)
            return value | (uint32_t(byte) << 21); // the fourth byte is taken whole
        value |= uint32_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

// A zero length is valid and gives an empty name, which MakeElement turns into a plain collection.
// At the end of the data the name is empty too, so only m_stopped tells the two apart.
UString XmlBinaryReader::ReadInlineName()
{
    const int length = ReadByte();
    if (length < 0) {
        m_stopped = true;
        return UString();
    }
    UString name;
    ReadText(uint64_t(length), name);
    return name;
}

UString XmlBinaryReader::DictionaryText(uint32_t id) const
{
    return m_dictionary ? m_dictionary->Find(id) : UString();
}

bool XmlBinaryReader::ReadHeader()
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4)) {
        // ReadBytes has set the stop flag; it is cleared so that the result alone reports the
        // short header, and m_header keeps its earlier value.
        m_stopped = false;
        return false;
    }
    // Assembling by shifts makes the value independent of the machine's byte order: 31 6C 6D 62
    // becomes 0x626D6C31.
    m_header = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// Any other first record leaves the root as it was. Bytes after the root element are not
// interpreted.
void XmlBinaryReader::ReadDocument()
{
    const uint8_t record = RecordByte();
    if (record != Baml::ElementInline && record != Baml::ElementDictionary)
        return;
    if (m_root)
        m_root->Release();
    // The new reference from ReadElement passes to m_root, and the destructor or a later call
    // releases it. The root counts as depth 1.
    m_root = ReadElement(record, 1);
}

N::Element* XmlBinaryReader::ReadElement(uint8_t record, int depth)
{
    // Bounds the recursion, so deeply nested data cannot exhaust the call stack; the stop flag
    // then ends all the enclosing elements.
    if (depth > MaxDepth) {
        m_stopped = true;
        return nullptr;
    }
    const UString name = record == Baml::ElementDictionary ? DictionaryText(ReadMultiByte()) : ReadInlineName();
    // The name may be incomplete here, so no element is made from it. Past this point a stop still
    // returns the element with whatever was read.
    if (m_stopped)
        return nullptr;

    N::Ref<N::Element> element(MakeElement(name));
    OnElementCreated(element.get());

    uint8_t byte = RecordByte();
    // Attributes must come before children: once the first child record is seen, a later attribute
    // byte ends the element, as does any byte that is not an element record.
    while (!m_stopped && (byte == Baml::AttributeInline || byte == Baml::AttributeDictionary)) {
        const UString attribute = byte == Baml::AttributeDictionary ? DictionaryText(ReadMultiByte()) : ReadInlineName();
        N::Ref<const N::Property> value = ReadValue(depth);
        // A value can be non-null and still be cut short, such as an element value whose stream
        // ended inside it, so the stop flag is tested as well. Children differ: a partly read
        // child is kept.
        if (value && !m_stopped)
            SetProperty(element.get(), attribute, value.get());
        byte = RecordByte();
    }
    while (!m_stopped && (byte == Baml::ElementInline || byte == Baml::ElementDictionary)) {
        N::Ref<N::Element> child(ReadElement(byte, depth + 1));
        if (child)
            PlaceChild(element.get(), child.get());
        byte = RecordByte();
    }
    OnElementEnd(element.get());
    return element.Detach();
}

N::Element* XmlBinaryReader::MakeElement(const UString& name)
{
    if (name.IsEmpty())
        return new N::Collection(N::GetCollectionType());
    // The text reader's lookup, which remembers the types found per thread.
    if (N::Element* element = N::TakeAs<N::Element>(::XmlElementParser::CreateByName(name)))
        return element;
    // An unknown type name is kept in "Tag", and XmlBinaryWriter::ElementName writes it back, so
    // such elements survive a read and a write.
    auto* element = new TextElement();
    N::Property tag(name);
    element->SetValue(N::Names::Tag(), &tag);
    return element;
}

// Consumes the record byte and its payload. Null means an unknown record or a payload cut short;
// in the first case reading goes on with the next byte.
N::Ref<const N::Property> XmlBinaryReader::ReadValue(int depth)
{
    using Value = N::Ref<const N::Property>;
    const uint8_t record = RecordByte();
    switch (record) {
    case Baml::Zero:
        return Value(new N::Property(0));
    case Baml::One:
        return Value(new N::Property(1));
    case Baml::False:
        // The Boolean objects are shared ones, so Share is used here where the other cases wrap a
        // newly made object.
        return Value::Share(N::GetFalse());
    case Baml::True:
        return Value::Share(N::GetTrue());
    case Baml::Int8: {
        int8_t v = 0;
        if (!ReadBytes(&v, 1))
            return Value();
        return Value(new N::Property(int(v)));
    }
    case Baml::Int16: {
        uint8_t b[2];
        if (!ReadBytes(b, 2))
            return Value();
        // The cast to int16_t restores the sign: 38 FF forms 0xFF38, which becomes -200.
        return Value(new N::Property(int(int16_t(uint16_t(b[0] | b[1] << 8)))));
    }
    case Baml::Int32: {
        uint8_t b[4];
        if (!ReadBytes(b, 4))
            return Value();
        const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return Value(new N::Property(int(int32_t(u))));
    }
    case Baml::Text8:
    case Baml::Text16:
    case Baml::Text32: {
        const size_t size = record == Baml::Text8 ? 1 : record == Baml::Text16 ? 2 : 4;
        uint8_t b[4] = {};
        if (!ReadBytes(b, size))
            return Value();
        // Bytes the record does not have stay zero, so one formula serves all three sizes; a
        // Text16 length of 2C 01 gives 300.
        const uint64_t length = uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24;
        UString text;
        if (!ReadText(length, text))
            return Value();
        return Value(new N::Property(text));
    }
    case Baml::EmptyText:
        return Value(new N::Property(UString()));
    case Baml::DictionaryText: {
        const uint32_t id = ReadMultiByte();
        return Value(new N::Property(DictionaryText(id)));
    }
    case Baml::ElementInline:
    case Baml::ElementDictionary:
        // An element used as an attribute value nests one level deeper, so chains of such values
        // count towards MaxDepth like children do.
        return Value(ReadElement(record, depth + 1));
    default:
        return Value(); // no value: the attribute is dropped
    }
}

// Chooses the child's place in this order: the property the parent names as its default, the
// parent itself when it is a collection, then its children collection. The parent link is set
// afterwards whichever was taken.
void XmlBinaryReader::PlaceChild(N::Element* parent, N::Element* child)
{
    const UString content = N::Property::ToString(parent->GetValue(N::Names::DefaultProperty()));
    if (!content.IsEmpty() && content != N::Names::Children()) {
        auto* items = dynamic_cast<N::Collection*>(parent->GetValue(content));
        // The empty collection is one shared object; adding to it would make the child appear
        // wherever else it is used. The parent gets a collection of its own first, which is then
        // fetched back as its local value.
        if (items == N::GetEmptyCollection()) {
            N::Ref<N::Collection> fresh(new N::Collection(N::GetCollectionType()));
            parent->SetValue(content, fresh.get());
            items = dynamic_cast<N::Collection*>(parent->GetLocalValue(nullptr, content));
        }
        if (items)
            items->Add(child);
        else
            parent->SetValue(content, child);
    } else if (auto* collection = dynamic_cast<N::Collection*>(parent)) {
        collection->Add(child);
    } else if (N::Collection* children = parent->GetChildren(true)) {
        children->Add(child);
    }
    FrameworkContentElement::SetParent(child, parent);
}

// ---- writing

XmlBinaryWriter::XmlBinaryWriter(wxOutputStream* stream, const BamlDictionary* dictionary)
    : m_stream(stream), m_dictionary(dictionary)
{
    if (m_stream) {
        // These are the bytes of Baml::Header in little-endian order. They go straight to the
        // stream, so they are there even when the tree written later fails.
        const uint8_t header[4] = { 0x31, 0x6C, 0x6D, 0x62 };
        m_stream->Write(header, sizeof header);
    }
}

XmlBinaryWriter::~XmlBinaryWriter() = default;

// Begin and End must be paired. Because the calls nest, each writing operation can be used alone
// or inside another; only the outermost Begin resets the buffer and the failure flag.
void XmlBinaryWriter::Begin()
{
    if (m_depth++ == 0) {
        m_out.clear();
        m_failed = false;
    }
}

bool XmlBinaryWriter::End()
{
    // An inner call only reports the state so far. A failure anywhere below stays set until the
    // outermost End, which then discards the whole record.
    if (--m_depth > 0)
        return !m_failed;
    bool ok = !m_failed && m_stream;
    if (ok) {
        m_stream->Write(m_out.data(), m_out.size());
        ok = m_stream->LastWrite() == m_out.size();
    }
    m_out.clear();
    m_elementDepth = 0;
    return ok;
}

void XmlBinaryWriter::WriteMultiByte(uint32_t value)
{
    while (value >= 0x80) {
        // The low seven bits go out first with the top bit marking that more follow: 300 gives AC,
        // then 02. The ids passed here come from FindId and are at most 122, so they take one
        // byte.
        Put(uint8_t(value | 0x80));
        value >>= 7;
    }
    Put(uint8_t(value));
}

// An empty name has no id and becomes an inline record of length 0, the form the reader takes for
// a plain collection.
void XmlBinaryWriter::WriteName(uint8_t inlineRecord, uint8_t dictionaryRecord, const UString& name)
{
    if (const uint32_t id = m_dictionary ? m_dictionary->FindId(name) : 0) {
        Put(dictionaryRecord);
        WriteMultiByte(id);
        return;
    }
    if (name.Length() > MaxNameLength) {
        m_failed = true; // a one-byte length cannot hold it
        return;
    }
    Put(inlineRecord);
    Put(uint8_t(name.Length()));
    m_out.append(name.c_str(), name.Length());
}

bool XmlBinaryWriter::WriteElement(N::Element* element)
{
    // Returns before Begin, so a null element leaves the failure flag of an enclosing record
    // untouched.
    if (!element)
        return false;
    Begin();
    // Counts levels as the reader does, from 1 at the root and including elements inside attribute
    // values: depth 1024 is written, 1025 fails.
    if (++m_elementDepth > XmlBinaryReader::MaxDepth) {
        m_failed = true; // the readers would stop there
        --m_elementDepth;
        return End();
    }
    WriteName(Baml::ElementInline, Baml::ElementDictionary, ElementName(element));
    WriteAttributes(element);
    // A collection's items are its children: the readers put child records there.
    if (auto* collection = dynamic_cast<N::Collection*>(element)) {
        WriteItems(collection);
    } else if (N::Collection* children = element->GetChildren()) {
        // Entries that are not elements are skipped, and the loop ends at the first failure since
        // the buffer will be thrown away.
        for (size_t i = 0; i < children->GetCount() && !m_failed; ++i)
            if (auto* child = dynamic_cast<N::Element*>(children->Item(i)))
                WriteElement(child);
    } else if (auto* child = dynamic_cast<N::Element*>(element->GetValue(N::Names::Child()))) {
        // A single "Child" is written as an ordinary child record, and only when the element has
        // no children collection.
        WriteElement(child);
    }
    Put(Baml::EndElement);
    --m_elementDepth;
    return End();
}

UString XmlBinaryWriter::ElementName(N::Element* element) const
{
    UString name = N::PropertyType::GetName(element->GetType());
    if (name == "TextElement")
        name = N::Property::ToString(element->GetValue(N::Names::Tag()));
    return name;
}

// The reader expects exactly one value record straight after the name, so an override of
// WriteValue must always produce one or the following bytes are misread.
bool XmlBinaryWriter::WriteAttribute(const UString& name, const N::Property* value)
{
    Begin();
    WriteName(Baml::AttributeInline, Baml::AttributeDictionary, name);
    WriteValue(value);
    return End();
}

void XmlBinaryWriter::WriteAttributes(N::Element* element)
{
    // The former mode is restored at the end, so a "Run" affects its own attributes and the values
    // nested in them, but not its children or siblings.
    const bool keep = m_keepWhiteSpace;
    if (element->GetType() && element->GetType()->GetName() == N::Names::Run())
        m_keepWhiteSpace = true;
    std::unique_ptr<N::Element::PropertyIterator> it(element->GetProperties());
    UString name;
    for (N::Property* value = it->First(name); !it->AtEnd() && !m_failed; value = it->Next(name)) {
        // WriteElement writes these two as child records; as attributes they would be stored
        // twice.
        if (name == N::Names::Children() || name == N::Names::Child())
            continue;
        WriteAttribute(name, value);
    }
    m_keepWhiteSpace = keep;
}

// Picks the shortest record that holds the value: 0 and 1 need no payload, -5 is Int8 with FB, 300
// is Int16 with 2C 01, and 40000 needs Int32 with 40 9C 00 00.
void XmlBinaryWriter::PutInt(int32_t value)
{
    if (value == 0) {
        Put(Baml::Zero);
    } else if (value == 1) {
        Put(Baml::One);
    } else if (value >= -128 && value <= 127) {
        Put(Baml::Int8);
        Put(uint8_t(value));
    } else if (value >= -32768 && value <= 32767) {
        Put(Baml::Int16);
        Put(uint8_t(value));
        Put(uint8_t(value >> 8));
    } else {
        Put(Baml::Int32);
        const auto u = uint32_t(value);
        for (int shift = 0; shift < 32; shift += 8)
            Put(uint8_t(u >> shift));
    }
}

// The result of End is dropped, but inside a larger record a failure still shows in the result of
// the enclosing call.
void XmlBinaryWriter::WriteTextRecord(const UString& whole)
{
    Begin();
    PutText(whole);
    End();
}

void XmlBinaryWriter::PutText(const UString& whole)
{
    // Trimming comes before the length and dictionary tests, so a text of white space alone
    // becomes EmptyText unless white space is kept.
    const UString text = m_keepWhiteSpace ? whole : whole.Trimmed(3);
    const size_t length = text.Length();
    if (length == 0) {
        Put(Baml::EmptyText);
        return;
    }
    // "Center" has id 24 and takes two bytes, AA 18, instead of the eight of a Text8 record.
    if (const uint32_t id = m_dictionary ? m_dictionary->FindId(text) : 0) {
        Put(Baml::DictionaryText);
        WriteMultiByte(id);
        return;
    }
    // A length of 255 still fits Text8; 256 moves to Text16 with the length bytes 00 01.
    if (length <= 0xFF) {
        Put(Baml::Text8);
        Put(uint8_t(length));
    } else if (length <= 0xFFFF) {
        Put(Baml::Text16);
        Put(uint8_t(length));
        Put(uint8_t(length >> 8));
    } else if (uint64_t(length) <= 0xFFFFFFFFu) {
        Put(Baml::Text32);
        for (int shift = 0; shift < 32; shift += 8)
            Put(uint8_t(uint64_t(length) >> shift));
    } else {
        m_failed = true; // a four-byte length cannot hold it
        return;
    }
    m_out.append(text.c_str(), length);
}

// Must run between Begin and End, as it does from both callers. Otherwise each WriteValue would be
// an outermost call, sending its bytes at once and leaving nothing in the buffer to inspect or
// take back.
void XmlBinaryWriter::WriteItems(N::Collection* collection)
{
    // Readers take only element records as items: an item written otherwise would end the
    // collection there and misread the rest of the file. An element that its type writes as text
    // in an attribute (a brush) is written as an element here; any other item is left out.
    for (size_t i = 0; i < collection->GetCount() && !m_failed; ++i) {
        const size_t at = m_out.size();
        N::Property* item = collection->Item(i);
        WriteValue(item);
        // The first byte added shows which kind of record the item became. The size is tested
        // first because a failed name adds no bytes.
        if (m_out.size() > at && m_out[at] != char(Baml::ElementInline) && m_out[at] != char(Baml::ElementDictionary)) {
            m_out.resize(at);
            // A null item fails the cast, so its type is not asked for. Items that are types
            // themselves are left out.
            if (auto* element = dynamic_cast<N::Element*>(item); element && item->GetType() != N::GetTypeType())
                WriteElement(element);
        }
    }
}

// The order of the tests matters: collections come first so that they get their own record form,
// and elements flagged as simple or written as text fall through to the later branches.
void XmlBinaryWriter::WriteValue(const N::Property* value)
{
    Begin();
    const N::PropertyType* type = value ? value->GetType() : nullptr;
    if (N::PropertyType::IsKindOf(type, N::GetCollectionType())) {
        auto* collection = static_cast<N::Collection*>(const_cast<N::Property*>(value));
        // Writing goes on after this failure, but the loops below test m_failed and end at once,
        // and the counter is still lowered again.
        if (++m_elementDepth > XmlBinaryReader::MaxDepth)
            m_failed = true;
        // A plain collection is written without a name, while a derived type keeps its name so
        // that the reader can create that type again.
        WriteName(Baml::ElementInline, Baml::ElementDictionary,
            type == N::GetCollectionType() ? UString() : type->GetName());
        WriteAttributes(collection);
        WriteItems(collection);
        Put(Baml::EndElement);
        --m_elementDepth;
    } else if (type == N::GetTypeType()) {
        // Only the type's name is stored, so ReadValue gives it back as a text and not as a type.
        PutText(static_cast<const N::PropertyType*>(value)->GetName());
    } else if (N::PropertyType::IsKindOf(type, N::GetElementType())
        && !(type->GetFlags() & (N::PropertyType::kSimple | N::PropertyType::kWrittenAsText))) {
        WriteElement(static_cast<N::Element*>(const_cast<N::Property*>(value)));
    } else if (N::PropertyType::IsKindOf(type, N::GetInt32Type())) {
        PutInt(N::Property::ToInt(value));
    } else if (N::PropertyType::IsKindOf(type, N::GetBooleanType())) {
        // Booleans have their own records, so true does not come back as the integer 1.
        Put(N::Property::ToBool(value) ? Baml::True : Baml::False);
    } else {
        // Values of the remaining types are stored through their text form and are read back as
        // texts.
        PutText(N::Property::ToString(value));
    }
    End();
}

} // namespace XML

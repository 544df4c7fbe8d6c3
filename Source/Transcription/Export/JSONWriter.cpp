/*
 * Keeps one segment pending at a time: a word with a start time writes out the previous segment
 * and opens its own, and untimed text is added to the pending one. The last segment therefore
 * reaches the file only through the destructor, which also closes the array and the object.
 */
#include "Transcription/Export/JSONWriter.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Text/TextElement.h"

#include <cmath>
#include <cstdlib>

JSONWriter::JSONWriter(const UString& path)
    : ManuscriptWriter(3, path)
{
    if (IsOpen())
        Write(UString("{\n") + kIndent[0] + "\"version\": \"1.0.0\",\n" + kIndent[0] + "\"segments\": [");
}

JSONWriter::~JSONWriter()
{
    if (!IsOpen())
        return;
    WriteSegment();
    Write(UString("\n") + kIndent[0] + "]\n}\n");
}

void JSONWriter::BeginSpeaker(int, const UString& name) { m_speaker = name; }

void JSONWriter::EndSpeaker(int) { }

void JSONWriter::BeginParagraph(int) { }

void JSONWriter::EndParagraph(int) { }

void JSONWriter::WriteWord(int start, int end, N::Element* element)
{
    const UString text = TextElement::GetText(element);
    if (start >= 0) {
        WriteSegment();
        m_body = text;
        m_start = start;
        m_end = end;
        // Copied because the turn may change before this segment is written.
        m_segmentSpeaker = m_speaker;
        return;
    }
    // The blanks between words are dropped; punctuation and typed text join the word before.
    if (text.IsEmpty() || text.GetChar(0) == ' ')
        return;
    m_body += text.Trimmed(3);
}

void JSONWriter::WriteSegment()
{
    // Nothing is pending before the first word, and a timed word that stayed without text yields
    // no segment.
    if (m_body.IsEmpty())
        return;
    UString text = m_segments > 0 ? UString(",\n") : UString("\n");
    text += UString(kIndent[1]) + "{ ";
    if (HasSpeakers())
        text += UString("\"speaker\": ") + Quote(m_segmentSpeaker) + ", ";
    text += UString("\"startTime\": ") + Seconds(m_start) + ", ";
    text += UString("\"endTime\": ") + Seconds(m_end) + ", ";
    text += UString("\"body\": ") + Quote(m_body) + " }";
    Write(text);
    ++m_segments;
    m_body.Clear();
    m_start = kNoTime;
    m_end = kNoTime;
}

UString JSONWriter::Quote(const UString& text)
{
    UString out("\"");
    const char* bytes = text.c_str();
    for (size_t i = 0; i < text.Length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Bytes from 0x80 up pass through unchanged, keeping UTF-8 sequences whole; as signed
            // chars they would be negative and land in the escape branch.
            if (c < 0x20)
                out += UString::Format("\\u%04x", c);
            else
                out += char(c);
        }
    }
    out += "\"";
    return out;
}

UString JSONWriter::Seconds(int ms)
{
    CLocaleScope numbers;
    UString text = UString::Format("%g", ms / 1000.0);
    // "%g" keeps six digits: 1500 gives 1.5, but 1234567 gives 1234.57, which reads back as
    // 1234570, so 1234.567 is written instead.
    if (std::llround(std::strtod(text.c_str(), nullptr) * 1000.0) != ms)
        text = UString::Format("%.3f", ms / 1000.0);
    return text;
}

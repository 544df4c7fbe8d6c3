/*
 * Words gather in m_paragraph and are written together when the paragraph ends, whereas a speaker
 * turn is written at once.
 */
#include "Transcription/Export/HTMLWriter.h"

#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Text/TextElement.h"

namespace {

UString Escaped(const UString& text) { return XmlEscape(text, false, true); }

} // namespace

HTMLWriter::HTMLWriter(const UString& path)
    : ManuscriptWriter(4, path)
{
}

void HTMLWriter::BeginSpeaker(int time, const UString& name)
{
    UString text;
    if (HasSpeakers())
        text = UString("<cite>") + Escaped(name) + ":</cite>\n";
    text += UString("<time>") + ManuscriptClockText(time) + "</time>\n";
    Write(text);
}

void HTMLWriter::EndSpeaker(int) { }

void HTMLWriter::BeginParagraph(int) { }

void HTMLWriter::EndParagraph(int)
{
    // A paragraph without text leaves no element in the output; clearing after the write keeps its
    // words out of the next one.
    if (m_paragraph.IsEmpty())
        return;
    Write(UString("<p>") + Escaped(m_paragraph) + "</p>\n");
    m_paragraph.Clear();
}

void HTMLWriter::WriteWord(int, int, N::Element* element) { m_paragraph += TextElement::GetText(element); }

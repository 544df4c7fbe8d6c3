/*
 * Writes the title block, chapters and speaker lines at once, but gathers a paragraph's words in
 * m_paragraph until EndParagraph sends them out. BeginSpeaker sets a flag that the next
 * BeginParagraph uses up, so the first paragraph of a turn gets no time line of its own. Words
 * therefore have to arrive between BeginParagraph and EndParagraph to land in the right place.
 */
#include "Transcription/Export/TxtWriter.h"

#include "ObjectModel/Text/TextElement.h"

TxtWriter::TxtWriter(const UString& path)
    : ManuscriptWriter(0, path)
{
    m_timeStamps = GetBoolOption("TimeStamps", true);
    m_moreTimeStamps = GetBoolOption("MoreTimeStamps", false);
    // Written in the constructor so that the mark precedes whatever the other methods write.
    if (IsOpen())
        Write(UString("\xEF\xBB\xBF"));
}

void TxtWriter::WriteHeader(const UString& title, const UString& album, const UString& author)
{
    UString text = title + "\n";
    if (!album.IsEmpty())
        text += album + "\n";
    if (!author.IsEmpty())
        text += author + "\n";
    text += "\n";
    Write(text);
}

void TxtWriter::WriteChapter(int time, const UString& name, Marker*)
{
    UString text = UString("\n ------ ") + name + " ------ ";
    if (m_timeStamps)
        text += UString(" ") + ManuscriptClockText(time);
    text += "\n\n";
    Write(text);
}

void TxtWriter::BeginSpeaker(int time, const UString& name)
{
    UString line;
    if (HasSpeakers()) {
        line = name;
        if (m_timeStamps)
            line += UString(" ") + ManuscriptClockText(time);
    } else if (m_timeStamps) {
        line = ManuscriptClockText(time);
    }
    if (!line.IsEmpty())
        Write(line + "\n");
    m_afterSpeakerLine = true;
}

void TxtWriter::EndSpeaker(int) { }

void TxtWriter::BeginParagraph(int time)
{
    if (m_timeStamps && m_moreTimeStamps && !m_afterSpeakerLine) {
        // Text still pending here is closed with a line break, so that the time starts a line.
        if (!m_paragraph.IsEmpty())
            m_paragraph += "\n";
        m_paragraph += ManuscriptClockText(time) + "\n";
    }
    m_afterSpeakerLine = false;
}

void TxtWriter::EndParagraph(int)
{
    // A paragraph without text leaves no blank lines behind.
    if (m_paragraph.IsEmpty())
        return;
    Write(m_paragraph + "\n\n");
    m_paragraph.Clear();
}

void TxtWriter::WriteWord(int, int, N::Element* element) { m_paragraph += TextElement::GetText(element); }

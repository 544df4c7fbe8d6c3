/*
 * Gathers words into one pending cue, two text lines plus a start and an end time, and writes it
 * out when the next word does not fit or a paragraph or turn ends. FlushCue is where pending text
 * leaves and the state is reset, so each step that opens a new cue goes through it first. A
 * derived writer steers the same flow through the cue number, the lines per cue, the voice and
 * FormatTime.
 */
#include "Transcription/Export/SRTWriter.h"

#include "ObjectModel/Text/TextElement.h"

SRTWriter::SRTWriter(const UString& path)
    : SRTWriter(1, path)
{
}

SRTWriter::SRTWriter(int format, const UString& path)
    : ManuscriptWriter(format, path)
{
    m_maxChars = GetIntOption("MaxChars", 32);
    if (m_maxChars < 1)
        m_maxChars = 32;
}

bool SRTWriter::IsIgnoredSpeaker(const UString& name)
{
    return name.Length() < 3 || (name.GetChar(0) == 'F' && name.GetChar(1) >= '0' && name.GetChar(1) <= '9');
}

void SRTWriter::BeginSpeaker(int time, const UString& name)
{
    if (IsIgnoredSpeaker(name))
        return;
    // The old cue must go out before the new start time and name are stored, as FlushCue clears
    // the lines and both times.
    FlushCue();
    m_cueStart = time;
    if (HasSpeakers())
        m_line1 = name + ": ";
}

void SRTWriter::EndSpeaker(int) { FlushCue(); }

void SRTWriter::BeginParagraph(int) { }

void SRTWriter::EndParagraph(int)
{
    // Text that has no end time yet, such as a speaker's name alone, stays pending for the next
    // paragraph.
    if (m_cueEnd >= 1)
        FlushCue();
}

void SRTWriter::WriteWord(int start, int end, N::Element* element)
{
    const UString text = TextElement::GetText(element);
    // Blanks (and whatever ends in one) take no room: they are trimmed where a line ends.
    const size_t length = !text.IsEmpty() && text.GetChar(text.Length() - 1) == ' ' ? 0 : text.Length();
    const size_t max = size_t(m_maxChars);
    // Once the second line has text the first is closed, even to a short word that would fit, or
    // the words would change order. A word longer than the limit still gets a line to itself.
    if (m_line1.Length() + length <= max && m_line2.IsEmpty()) {
        if (start >= 0 && m_cueStart < 0)
            m_cueStart = start;
        m_line1 += text;
    } else if (m_linesPerCue >= 2 && m_line2.Length() + length <= max) {
        m_line2 += text;
    } else {
        FlushCue();
        if (start >= 0)
            m_cueStart = start;
        m_line1 += text;
    }
    if (end >= 0)
        m_cueEnd = end;
}

UString SRTWriter::FormatTime(int ms)
{
    if (ms < 0)
        ms = 0;
    // 3723500 ms gives 01:02:03,500.
    return UString::Format("%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

void SRTWriter::FlushCue()
{
    if (m_line1.IsEmpty())
        return;
    UString cue;
    if (m_cueNumber >= 0)
        cue = UString::Format("%d\n", ++m_cueNumber);
    cue += FormatTime(m_cueStart) + " --> " + FormatTime(m_cueEnd) + "\n";
    if (!m_voice.IsEmpty())
        cue += UString("<v ") + m_voice + ">";
    cue += m_line1.Trimmed(3) + "\n";
    if (!m_line2.IsEmpty())
        cue += m_line2.Trimmed(3) + "\n";
    cue += "\n";
    Write(cue);
    m_line1.Clear();
    m_line2.Clear();
    m_cueStart = kNoTime;
    m_cueEnd = kNoTime;
}

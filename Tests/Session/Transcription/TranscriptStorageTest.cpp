// A transcript saved with its pool file in the session file and read back by reopening.
#include "DocumentTestSupport.h"
#include "RegionTestSupport.h"

#include "Session/Document/Session.h"
#include "Session/Transcription/Transcription.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Returns what the command prints, or an empty string if it cannot be started, which then fails
// the caller's comparison. Each chunk is appended with its count, as fread does not terminate the
// buffer.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

class TranscriptStorage : public DocumentTest::SessionFixture {};

} // namespace

TEST_F(TranscriptStorage, WordsSurviveASaveAndReopen)
{
    TempDir dir;
    AudioFile* file = AddWav(dir.File("talk.wav"), 2000, 1);
    // The third word lies more than an hour in, so its time needs seven digits to keep its
    // milliseconds.
    RegionTest::SetFileTranscript(file,
        RegionTest::MakeFileTranscript(
            { { "good", 0.25, 0.5, "S1" }, { "morning", 1.0, 0.75 }, { "late", 3723.456, 0.321, "S2" } }, 2));
    auto* region = new Region(0, file, 0);
    session->GetTracks()[0]->push_back(region);
    const std::string path = dir.File("Show.qstx");
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));

    // Prints three values: the number of words, the number that have both s and l, and the third
    // word's s. An outside tool reads the file, so the check does not rely on the session's own
    // reader.
    const std::string query = "xmllint --xpath 'concat(count(//Transcription/p/w),\" \","
                              "count(//Transcription/p/w[@s and @l]),\" \",//Transcription/p/w[3]/@s)' '"
        + path + "'";
    EXPECT_EQ(Output(query), "3 3 3723.456\n");

    Clean();
    ASSERT_TRUE(session->Open(UString(path.c_str()), UString(dir.Path().c_str()), false));
    ASSERT_EQ(AudioPool::Get()->GetFiles().size(), 1u);
    auto* read = dynamic_cast<Transcription*>(
        AudioPool::Get()->GetFiles()[0]->GetLocalValue(GetTranscriptionPropertyName()));
    ASSERT_TRUE(read);
    EXPECT_EQ(RegionTest::Words(read), "good@250 morning@1000 late@3723456");
    N::Collection* items = Transcription::GetItems(read);
    ASSERT_TRUE(items && items->GetCount() > 0);
    auto* last = dynamic_cast<N::Element*>(items->Item(items->GetCount() - 1));
    ASSERT_TRUE(last);
    EXPECT_EQ(RegionTest::Text(last), "late");
    // Compares doubles exactly, so the saved text must parse to the very value of the literal.
    EXPECT_EQ(N::Property::ToDouble(last->GetLocalValue(UString("s"))), 3723.456);
    EXPECT_EQ(N::Property::ToInt(read->GetLocalValue(Transcription::RevisionName())), 2);
}

#include "Platform/ClipboardChangeCount.h"
#include "Support/TempDir.h"
#include "UI/Visuals/Input/DataObject.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <functional>

using N::Ref;

namespace {

// Runs the event loop until the test holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int ms = 30000)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        wxTheApp->Yield(true);
        if (done())
            return true;
        wxMilliSleep(10);
    }
    return done();
}

void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Another program takes the clipboard with the file's bytes as the given type.
bool OutsideCopy(const wxString& path, const char* type)
{
    const wxString argv0("xclip"), a1("-selection"), a2("clipboard"), a3("-t"), a4(type), a5("-i");
    const wchar_t* argv[] = { argv0.wc_str(), a1.wc_str(), a2.wc_str(), a3.wc_str(), a4.wc_str(), a5.wc_str(),
        path.wc_str(), nullptr };
    return wxExecute(const_cast<wchar_t**>(argv), wxEXEC_SYNC | wxEXEC_NOEVENTS) == 0;
}

wxString WriteFile(const TempDir& dir, const char* name, const void* bytes, size_t length)
{
    const wxString path = wxString::FromUTF8((dir.Path() + "/" + name).c_str());
    wxFFile file(path, "wb");
    file.Write(bytes, length);
    return path;
}

} // namespace

// One test: ctest runs tests as parallel processes on one display, and they would share the
// clipboard.
TEST(Clipboard, APasteInTheProgramGetsItsOwnObjectUntilAnotherProgramCopies)
{
    TempDir dir;
    Ref<N::Element> regions(new N::Element(UString("Regions")));
    Ref<DataObject> copied(new DataObject(regions.get()));
    DataObject::BeginClipboardWrite(false);
    DataObject::SetClipboardText(UString("copied here"));
    DataObject::EndClipboardWrite();
    DataObject::SetClipboard(copied.get());
    Pump(300); // our own ownership notice arrives and changes nothing
    EXPECT_EQ(DataObject::GetClipboard(), copied.get());
    EXPECT_EQ(DataObject::GetClipboard()->GetValue(), regions.get());
    EXPECT_EQ(DataObject::GetClipboardText(), "copied here");

    // Plain text from another program: a new clipboard object without a value.
    const uint64_t before = ClipboardChangeCount::Get();
    const char text[] = "copied elsewhere";
    ASSERT_TRUE(OutsideCopy(WriteFile(dir, "text", text, sizeof text - 1), "UTF8_STRING"));
    ASSERT_TRUE(PumpUntil([&] { return ClipboardChangeCount::Get() != before; }));
    DataObject* pasted = DataObject::GetClipboard();
    EXPECT_NE(pasted, copied.get());
    EXPECT_EQ(pasted->GetValue(), nullptr);
    EXPECT_TRUE(pasted->ContainsText());
    EXPECT_FALSE(pasted->ContainsFileDrop());
    EXPECT_EQ(DataObject::GetClipboardText(), "copied elsewhere");
    EXPECT_EQ(DataObject::GetClipboard(), pasted); // cached until the next change

    // Eight random bytes offered as the private element format paste nothing.
    const unsigned char bytes[8] = { 0x13, 0x9a, 0x00, 0xff, 0x42, 0x07, 0xc3, 0x5e };
    const uint64_t second = ClipboardChangeCount::Get();
    ASSERT_TRUE(OutsideCopy(WriteFile(dir, "element", bytes, sizeof bytes), "application/x-quillstone-element"));
    ASSERT_TRUE(PumpUntil([&] { return ClipboardChangeCount::Get() != second; }));
    DataObject* foreign = DataObject::GetClipboard();
    EXPECT_NE(foreign, pasted);
    EXPECT_EQ(foreign->GetValue(), nullptr);
    EXPECT_FALSE(foreign->ContainsText());

    // A file list from another program reads as paths.
    const std::string list = "file://" + dir.Path() + "/a%20b.wav\r\nfile://" + dir.Path() + "/c.wav\r\n";
    const uint64_t third = ClipboardChangeCount::Get();
    ASSERT_TRUE(OutsideCopy(WriteFile(dir, "list", list.data(), list.size()), "text/uri-list"));
    ASSERT_TRUE(PumpUntil([&] { return ClipboardChangeCount::Get() != third; }));
    DataObject* listed = DataObject::GetClipboard();
    EXPECT_TRUE(listed->ContainsFileDrop());
    const UStringArray& files = listed->GetFileDropList();
    ASSERT_EQ(files.GetCount(), 2u);
    EXPECT_EQ(files[0], UString((dir.Path() + "/a b.wav").c_str()));
    EXPECT_EQ(files[1], UString((dir.Path() + "/c.wav").c_str()));

    // Taking the clipboard back lets the other program go.
    DataObject::SetClipboardText(UString("done"));
    DataObject::ClearClipboard();
    Pump(100);
}

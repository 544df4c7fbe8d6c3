// The resource packer (Tools/ResPack) run on manifests of the test's own, and its packages read
// back through Resources.
#include "Foundation/Files/Resources.h"

#include "ResourcePackage.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string PackerPath()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return std::string();
    // The test programs lie in <build>/Tests, the packer in <build>/Tools/ResPack.
    return (std::filesystem::path(std::string(exe, size_t(n))).parent_path().parent_path()
        / "Tools/ResPack/qs-respack")
        .string();
}

// Runs the packer; its exit status, with what it printed on standard error in errors.
int Pack(const TempDir& dir, const std::string& manifest, std::string& errors)
{
    std::ofstream(dir.File("Resources.txt")) << manifest;
    const std::string packer = PackerPath(), list = dir.File("Resources.txt"),
                      out = dir.File("Quillstone.res"), log = dir.File("errors.txt");
    std::vector<const char*> argv
        = { packer.c_str(), list.c_str(), dir.Path().c_str(), out.c_str(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(
        &pid, packer.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    errors = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

const char* kSquare
    = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
      "<rect width='10' height='5' fill='#ff0000'/><rect y='5' width='10' height='5' fill='#0000ff'/></svg>";

} // namespace

TEST(ResPack, PacksTheManifestInOrder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Art"));
    std::ofstream(dir.File("Art/square.svg")) << kSquare;
    const wxImage picture = TestPackage::Numbered(8, 4, true);
    std::ofstream(dir.File("Art/strip.png"), std::ios::binary) << TestPackage::Encode(picture);
    std::string errors;
    ASSERT_EQ(Pack(dir,
                  "# type id source size\n"
                  "\n"
                  "3 0 Art/square.svg 20x20\n"
                  "   # an indented comment\n"
                  "1 0 Art/square.svg 30x16\n"
                  "16 7 Art/strip.png 8x4\n",
                  errors),
        0)
        << errors;
    const std::string package = ReadBytes(dir.File("Quillstone.res"));
    ASSERT_GE(package.size(), 4u);
    EXPECT_EQ(package.substr(0, 4), std::string("QS\0\0", 4));
    // The PNG source is taken as it is, byte for byte; type 1 is stored as JPEG.
    const std::string png = TestPackage::Encode(picture);
    EXPECT_NE(package.find(png), std::string::npos);
    EXPECT_EQ(package.compare(package.size() - png.size(), png.size(), png), 0);

    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    const auto& index = Resources::Get().GetIndex();
    ASSERT_EQ(index.size(), 3u);
    const struct {
        int type, id, width, height;
    } expected[] = { { 3, 0, 20, 20 }, { 1, 0, 30, 16 }, { 16, 7, 8, 4 } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(index[i]->type, expected[i].type) << i;
        EXPECT_EQ(index[i]->id, expected[i].id) << i;
        const wxBitmap bitmap = Resources::GetBitmap(expected[i].type, expected[i].id, -1, -1);
        EXPECT_EQ(bitmap.GetSize(), wxSize(expected[i].width, expected[i].height)) << i;
    }
    EXPECT_EQ(uint8_t(package[index[1]->offset]), 0xFF); // JPEG
    EXPECT_EQ(uint8_t(package[index[1]->offset + 1]), 0xD8);
    EXPECT_EQ(uint8_t(package[index[0]->offset]), 0x89); // PNG
    // The SVG is rendered at the manifest's size: red above, blue below.
    const wxImage square = Resources::GetBitmap(3, 0, -1, -1).ConvertToImage();
    EXPECT_EQ(square.GetRed(10, 4), 255);
    EXPECT_EQ(square.GetBlue(10, 15), 255);
    const wxImage strip = Resources::GetBitmap(16, 7, -1, -1).ConvertToImage();
    ASSERT_TRUE(strip.HasAlpha());
    EXPECT_EQ(strip.GetRed(5, 2), 5);
    EXPECT_EQ(strip.GetAlpha(5, 2), 105);
}

TEST(ResPack, RefusesFaultyManifestsAndKeepsThePackage)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Art"));
    std::ofstream(dir.File("Art/square.svg")) << kSquare;
    std::ofstream(dir.File("Art/broken.svg")) << "<svg this is not";
    std::ofstream(dir.File("Art/broken.png")) << "not a picture";
    std::ofstream(dir.File("Art/small.png"), std::ios::binary)
        << TestPackage::Encode(TestPackage::Solid(4, 4, 1, 2, 3));
    const struct {
        const char* what;
        const char* manifest;
        const char* says;
    } cases[] = {
        { "duplicate", "3 0 Art/square.svg 20x20\n3 0 Art/square.svg 10x10\n",
            ":2: type 3 id 0 is listed twice" },
        { "missing", "3 0 Art/square.svg 20x20\n4 1 Art/none.svg 11x48\n",
            ":2: missing source Art/none.svg" },
        { "bad svg", "3 0 Art/broken.svg 20x20\n", ":1: rsvg-convert could not render Art/broken.svg" },
        { "bad png", "3 0 Art/broken.png 20x20\n", ":1: Art/broken.png does not decode as PNG" },
        { "png size", "3 0 Art/small.png 5x4\n", ":1: Art/small.png is 4x4, the manifest says 5x4" },
        { "short line", "3 0 Art/square.svg\n", ":1: expected" },
        { "bad size", "3 0 Art/square.svg 20by20\n", ":1: bad pixel size" },
        { "outside", "3 0 ../square.svg 20x20\n", ":1: the source must lie inside the resources folder" },
        { "other kind", "3 0 Art/square.jpg 20x20\n", ":1: the source must be an .svg or a .png" },
        { "type range", "70000 0 Art/square.svg 20x20\n", ":1: type and id must be 0 to 65535" },
    };
    for (const auto& c : cases) {
        std::ofstream(dir.File("Quillstone.res"), std::ios::binary) << "previous";
        std::string errors;
        EXPECT_EQ(Pack(dir, c.manifest, errors), 1) << c.what;
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.what << ": " << errors;
        EXPECT_EQ(ReadBytes(dir.File("Quillstone.res")), "previous") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.File("Quillstone.res.part"))) << c.what;
    }
}

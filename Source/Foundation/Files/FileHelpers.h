// Files, folders and the process: where the program keeps its data, hard links for cheap copies,
// the two-stage clean-up of old files, the kind of volume a path lies on, the picture cache, the
// user's name, the private temporary folder and the denormal switch of worker threads.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class wxImage;
class wxMemoryBuffer;

// The per-user data folder, $XDG_DATA_HOME/Quillstone (default ~/.local/share/Quillstone), without
// a trailing "/". With the create flag it is made (mode 0700, parents too) when missing.
UString GetUserDataFolder(bool create = true);

// Makes wxStandardPaths follow the XDG layout, so that every part of the program (and its
// scanner and test programs) opens the same preferences file, $XDG_CONFIG_HOME/Quillstone.conf,
// and makes that folder (mode 0700, parents too) when it is missing. Called once at process
// start, once the application object exists.
void UseXdgFileLayout();

// The per-user cache folder, $XDG_CACHE_HOME/Quillstone (default ~/.cache/Quillstone), without a
// trailing "/"; made like the data folder with the create flag.
UString GetUserCacheFolder(bool create = true);

// The read-only machine-wide folders in the order they are searched, each with a trailing "/":
// every $XDG_DATA_DIRS entry (default /usr/local/share:/usr/share) + "/quillstone/", then
// <install prefix>/share/quillstone/ when it is not among them.
UStringArray GetSharedSupportFolders();
// The build tree's share/quillstone/ folder, with a trailing "/"; empty when the build named none.
const char* GetBuildShareFolder();

// The machine-wide support folder with a trailing "/": the first of GetSharedSupportFolders()
// that exists, else the first of them. With the create flag and none existing, the first one
// whose parent exists is created (one level, mode 0777 less the umask) and returned.
UString GetSharedSupportFolder(bool create);

// The first existing file of that name in the machine-wide folders, and for a program that is
// not installed (run from its build tree) then in the build tree's share/quillstone/; empty when
// there is none.
UString FindSharedSupportFile(const UString& name);

// Makes a hard link from an existing file to a new path. Refuses (false, nothing tried) a new
// path inside a synchronised cloud folder ("Dropbox", "CloudStorage/"), which must hold real
// copies. Callers fall back to copying, for example with CopyFileSafely.
bool TryHardLink(const UString& existingPath, const UString& newPath);

// Copies a file over a new path through a temporary file beside it that is forced to disk and
// renamed into place, so a failed copy leaves whatever was at the new path untouched.
bool CopyFileSafely(const UString& existingPath, const UString& newPath);

// A hard link when one can be made (same file system, not a cloud folder), else a safe copy.
bool HardLinkOrCopy(const UString& existingPath, const UString& newPath);

// Deletes files of a folder not touched (the later of access and modification) for the given
// days. With grace days above 0 in two stages: an old file is first renamed to
// "MarkedForDeletion-" + its name and touched, and deleted when still untouched after the grace
// days. Mode 0: the folder only; 1: subfolders too; 2 or more: then also removes empty subfolders.
// Hidden files are left alone and symbolic links are not followed. The pattern uses "*" and "?";
// empty matches every file.
void CleanOldFiles(const wxString& folder, const wxString& pattern, int days, int graceDays, int mode);

// The kind of volume holding the path's folder: 0 local, 1 network, 2 automounted, 3 read-only,
// 4 unknown (the folder cannot be examined). Larger values are worse places for session audio.
int GetVolumeKind(const wxString& path);

// Fetching a picture's bytes by URL for DownloadImageToCache. The HTTP client installs FetchUrl;
// while it is null nothing is fetched and only cached pictures are found.
struct ImageCacheHooks {
    bool (*FetchUrl)(const UString& url, wxMemoryBuffer& content) = nullptr;
};
ImageCacheHooks& GetImageCacheHooks();

// The picture fetch used when no hook is set: an HTTP GET of an http or https URL through the
// program's HTTP client; true with the body of a 200 reply.
bool FetchUrlOverHttp(const UString& url, wxMemoryBuffer& content);

// Registers the program's image handlers, PNG, JPEG and GIF, once (pictures are read and
// written without the application's start-up, in tools and tests too). No other picture kind is
// decoded.
void EnsureImageHandlers();

// Decodes a picture carried in outside data (a cover or chapter image in a tag, a fetched
// picture) with the given handler type, after reading the size its PNG, JPEG, GIF or BMP header
// declares: no width or height, or larger than 16384 pixels a side or 64 megapixels is refused
// before any pixel memory is taken, so a damaged or crafted header cannot claim gigabytes. Bytes
// of any other kind (ICO and CUR among them), a JPEG whose frame header is not found, a BMP or
// GIF whose structure does not check out (IsSoundBmp, IsSoundGif) are refused too, as is a GIF
// whose frames are larger than those limits, each or together. False when refused or when the
// bytes do not decode.
bool LoadImageFromBytes(const void* bytes, size_t length, wxImage& image, wxBitmapType type = wxBITMAP_TYPE_ANY);
// The same for a picture file from outside (a session's image, a chapter picture, a dropped or
// cached file): its bytes are read whole and checked as above. False when it cannot be read or
// is refused.
bool LoadImageFromFile(const wxString& path, wxImage& image, wxBitmapType type = wxBITMAP_TYPE_ANY);

// The width and height a PNG, JPEG, GIF or BMP header declares; false for other data or a header
// cut short.
bool PeekImageSize(const uint8_t* bytes, size_t length, uint32_t& width, uint32_t& height);

// The folder of cached pictures, <user cache folder>/Images (not created here).
UString GetImageCacheFolder();

// Fills the image from the picture cache, or fetches the URL, decodes it (PNG when the file name
// says so, else JPEG) and caches it under the last component of the URL's path. Returns whether
// the image is valid afterwards.
bool DownloadImageToCache(const UString& url, wxImage& image);

// The account's full name (the first field of its GECOS entry), at most 63 bytes cut on a
// character boundary; empty when the account has none.
wxString GetUserFullName();

// The process's private temporary folder (mode 0700, made once under $TMPDIR and removed when
// the process ends), without a trailing "/".
wxString GetTempFolder();

// Makes the calling thread's floating-point unit flush denormal results and operands to zero.
void SetDenormalsToZero();

#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orv {

// The progress callback's shape: `total` true for the report of the total, false for the
// amount done; byte counts of unpacked data. 0 lets the extraction go on; anything else
// stops it with that result.
using T7zProgressCallback = HRESULT (*)(void* sender, bool total, int64_t value);

// 7-Zip's ZIP format handler.
inline constexpr GUID kZipFormatClassId = {
    0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x01, 0x00, 0x00}};

// An in-archive object of 7-Zip's library. The library stays loaded, and an opened archive
// file open, while it lives; destroying it lets the handler go, closes the file and unloads
// the library.
class I7zInArchive {
 public:
  virtual ~I7zInArchive() = default;

  // Opens the archive file for reading, shared for reading and writing (not deletion), and
  // lets the format handler read it. EFOpenError "Cannot open file ..." when the file cannot
  // be opened; EOSError with the system's text for any other result of the handler.
  virtual void OpenFile(const std::wstring& path) = 0;

  // Lets the format handler read the archive held in `bytes`, in place; they must stay valid
  // while the object lives. EOSError with the system's text for any result of the handler.
  virtual void OpenBytes(std::string_view bytes) = 0;

  // The callback gets `sender` back as given; none means no reports.
  virtual void SetProgressCallback(void* sender, T7zProgressCallback callback) = 0;

  // Spreads the extraction over up to `count` shares of the items (1 when never set), each
  // with about as many unpacked bytes as the others and an in-archive object of its own over
  // the same archive, on a thread each (fewer, when a thread cannot start).
  virtual void SetWorkers(unsigned count) = 0;

  // From then on the extraction makes every folder below `folder` itself and writes only into
  // those (or `folder`, which the caller made): a folder that is there already, whoever put it
  // there, fails the extraction naming it. For a folder made fresh, that nothing may steer.
  virtual void OnlyIntoFoldersItMakes() = 0;

  // Extracts every item into `folder` ("\" added when missing): files at their archive paths
  // with "\" between levels, parent folders made as needed, current time and normal
  // attributes, each folder and file with a DACL of this user's alone; folder items make
  // nothing. An item whose path would leave the folder, and an item the library reports
  // damaged, fail the extraction. EOSError with the system's text
  // for the result. The callback is called on the calling thread only: with several workers
  // it gets the sum of their totals once, then the sum of their amounts done; the first
  // failure of any worker, or a callback result other than 0, stops them all and is raised.
  virtual void ExtractTo(const std::wstring& folder) = 0;
};

// Loads the library file at `libraryPath` by that very path (never through the library
// search order) and makes an in-archive object for the format `classId`. ESevenZipError
// "Error loading library %s", "%s is not a 7z library" (no CreateObject), "%s is not a
// Format library" (no GetHandlerProperty), with the path given.
std::unique_ptr<I7zInArchive> CreateInArchive(const GUID& classId, const std::wstring& libraryPath);

}  // namespace orv

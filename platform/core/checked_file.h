#pragma once
// The one way the game opens a file, to read it or to write it. Whatever stands at the path (a
// link loop, a name part over 255 bytes, a directory, a pipe with no one at the other end, a
// device that never ends), the call returns at once with what was wrong; it never throws for
// the file system, never waits on a pipe and never reads more than the caller's cap.
//
// Reading takes a regular file only; writing takes a regular file or makes a new one.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace cf {

/// What reading a whole file found.
struct FileRead {
  enum class Status {
    Read,        ///< `bytes` holds the whole file
    Missing,     ///< nothing at the path (or a file where a directory of the path should be)
    NotRegular,  ///< a directory, a pipe, a device or a socket
    TooLarge,    ///< more than the caller's cap
    Unreadable,  ///< the open or a read failed: a link loop, a name too long, no permission
  };
  Status status = Status::Read;
  std::string bytes;    ///< the content, when read
  std::string problem;  ///< why it was not read, without the path ("not a regular file ...")

  bool ok() const { return status == Status::Read; }
  /// "<path>: <problem>", for a message.
  std::string message(const std::string& path) const { return path + ": " + problem; }
};

/// Reads the whole of `path` when it is a regular file of at most `maxBytes` bytes.
FileRead readWholeFile(const std::string& path, std::size_t maxBytes);

/// What stands at a path, looked at without opening it.
struct FileCheck {
  enum class Status { Regular, Missing, Refused };
  Status status = Status::Missing;
  std::string problem;  ///< for Refused: why the file cannot be used
};

/// Whether `path` (links followed) is a regular file, is absent, or is refused and why; for a
/// caller that only needs to know whether an optional file is there.
FileCheck checkFile(const std::string& path);

/// A file open for writing; closes itself. Move-only.
class OutputFile {
 public:
  enum class Mode { Truncate, Append };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Opens `path` when it is a regular file or absent (then made with mode 0644). On failure
  /// the result is closed and problem() says why.
  static OutputFile open(const std::string& path, Mode mode);

  bool isOpen() const { return fd_ >= 0; }
  /// Why open failed, or what the last failed write or flush met.
  const std::string& problem() const { return problem_; }
  /// The descriptor, for fsync and the like; -1 when closed.
  int fd() const { return fd_; }
  /// Writes all of `data`; false (with problem() set) when the file took less.
  bool write(const void* data, std::size_t size);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  /// Closes now, so that the caller sees an error of a delayed write; false on one.
  bool close();

 private:
  int fd_ = -1;
  std::string problem_;
};

/// A std::ostream over an OutputFile, buffered; good() turns false once a write failed.
class OutputFileStream : public std::ostream {
 public:
  OutputFileStream();
  ~OutputFileStream() override;
  /// Opens `path` as OutputFile::open does; false (and problem() says why) on failure.
  bool open(const std::string& path, OutputFile::Mode mode);
  bool isOpen() const { return buffer_.file.isOpen(); }
  const std::string& problem() const { return buffer_.file.problem(); }

 private:
  struct Buffer : std::streambuf {
    OutputFile file;
    char space[8192];
    Buffer() { setp(space, space + sizeof space); }
    int sync() override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
  };
  Buffer buffer_;
};

}  // namespace cf

/*
 * Reads, checks and writes regular files, and reports failures as a status or a problem text
 * instead of throwing. Reading and writing open the path first and then examine the open
 * descriptor, so the checks apply to the very file that is used. An OutputFile owns one
 * descriptor, with -1 for none, and keeps its problem text for the caller. OutputFileStream puts a
 * buffer in front of an OutputFile; its bytes reach the file when the buffer fills, on a sync, on
 * reopening or on destruction.
 */
#include "platform/core/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace cf {

namespace {

std::string cannot(const char* what, int err) {
  return std::string("cannot be ") + what + " (" + std::strerror(err) + ")";
}

/// ENOTDIR: a file stands where a directory of the path should be, so the file is not there.
bool isAbsence(int err) {
  return err == ENOENT || err == ENOTDIR;
}

std::string notRegular(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a pipe"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "not a file";
  return std::string("not a regular file (") + kind + ")";
}

std::string tooLarge(std::size_t size, std::size_t maxBytes) {
  return "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")";
}

}  // namespace

FileRead readWholeFile(const std::string& path, std::size_t maxBytes) {
  FileRead result;
  // Every refusal goes through here, so bytes already read are not handed out with a failure.
  auto refuse = [&](FileRead::Status status, std::string problem) {
    result.status = status;
    result.problem = std::move(problem);
    result.bytes.clear();
    return result;
  };
  // Non-blocking, so that a pipe standing in for the file cannot hold the open for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since building the message may change errno.
    int err = errno;
    return refuse(isAbsence(err) ? FileRead::Status::Missing : FileRead::Status::Unreadable,
                  cannot("read", err));
  }
  // Closes the descriptor on each return below; the problem text has been built from errno by
  // then.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return refuse(FileRead::Status::Unreadable, cannot("read", errno));
  if (!S_ISREG(info.st_mode)) return refuse(FileRead::Status::NotRegular, notRegular(info.st_mode));
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return refuse(FileRead::Status::TooLarge,
                  tooLarge(static_cast<std::size_t>(info.st_size), maxBytes));
  }
  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  // Reads until end of file rather than for st_size bytes, which served only as an early check and
  // a reservation. A file of exactly maxBytes is accepted.
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(FileRead::Status::Unreadable, cannot("read", errno));
    if (n == 0) return result;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (result.bytes.size() > maxBytes) {
      return refuse(FileRead::Status::TooLarge,
                    "too large (more than " + std::to_string(maxBytes) + " bytes)");
    }
  }
}

// Looks at the path without opening it, so Regular does not promise that the file can be read or
// written.
FileCheck checkFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    int err = errno;
    if (isAbsence(err)) return {FileCheck::Status::Missing, {}};
    return {FileCheck::Status::Refused, cannot("read", err)};
  }
  if (!S_ISREG(info.st_mode)) return {FileCheck::Status::Refused, notRegular(info.st_mode)};
  return {FileCheck::Status::Regular, {}};
}

// ---------------------------------------------------------------- writing

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), problem_(std::move(other.problem_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this test, assigning an object to itself would close its own file.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    problem_ = std::move(other.problem_);
  }
  return *this;
}

OutputFile OutputFile::open(const std::string& path, Mode mode) {
  OutputFile out;
  // No O_TRUNC yet: only a regular file is emptied. Non-blocking: a pipe with no reader fails
  // the open at once instead of waiting for one.
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (mode == Mode::Append) flags |= O_APPEND;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // These two errors come before there is a descriptor to examine, so the file type is inferred
    // from the error: EISDIR for a directory, ENXIO for a pipe without a reader.
    int err = errno;
    out.problem_ = err == EISDIR  ? notRegular(S_IFDIR)
                   : err == ENXIO ? notRegular(S_IFIFO)
                                  : cannot("written", err);
    return out;
  }
  out.fd_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    out.problem_ = cannot("written", errno);
  } else if (!S_ISREG(info.st_mode)) {
    out.problem_ = notRegular(info.st_mode);
  } else if (mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) {
    out.problem_ = cannot("emptied", errno);
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only this path keeps the descriptor. The failures above fall through to the close below with
    // problem_ set.
    return out;
  }
  ::close(std::exchange(out.fd_, -1));
  return out;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (fd_ < 0) {
    // After a failed open the reason is already there and is kept.
    if (problem_.empty()) problem_ = "not open";
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  // The system may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
  // remaining 6.
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so it is reported as a full disk.
      problem_ = cannot("written", n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::close() {
  if (fd_ < 0) return problem_.empty();
  // fd_ becomes -1 even if closing fails, so the destructor cannot close a number that may since
  // belong to another file.
  if (::close(std::exchange(fd_, -1)) != 0) {
    problem_ = cannot("written", errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the stream

OutputFileStream::OutputFileStream() : std::ostream(nullptr) {
  rdbuf(&buffer_);
  // Must follow rdbuf(), which clears the stream's state.
  setstate(std::ios::badbit);  // until opened
}

OutputFileStream::~OutputFileStream() {
  // A stream buffer does not flush itself when destroyed, so pending bytes are written while the
  // file is still open.
  buffer_.pubsync();
}

bool OutputFileStream::open(const std::string& path, OutputFile::Mode mode) {
  // Pending bytes belong to the previous file, which the assignment below closes.
  buffer_.pubsync();
  buffer_.file = OutputFile::open(path, mode);
  if (!buffer_.file.isOpen()) {
    setstate(std::ios::badbit);
    return false;
  }
  clear();
  return true;
}

int OutputFileStream::Buffer::sync() {
  std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  if (pending == 0) return 0;
  bool ok = file.write(pbase(), pending);
  // Emptied after a failure too: part of the bytes may have been written, and a retry would repeat
  // them.
  setp(space, space + sizeof space);
  return ok ? 0 : -1;
}

OutputFileStream::Buffer::int_type OutputFileStream::Buffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  // An eof argument asks for a flush only; returning eof itself would signal failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize OutputFileStream::Buffer::xsputn(const char* s, std::streamsize n) {
  if (n >= static_cast<std::streamsize>(sizeof space)) {
    // Large blocks bypass the buffer, so earlier buffered bytes must go out first to keep the
    // order.
    if (sync() != 0) return 0;
    return file.write(s, static_cast<std::size_t>(n)) ? n : 0;
  }
  return std::streambuf::xsputn(s, n);
}

}  // namespace cf

// Files opened through the checked path: whatever stands at the name, the call returns at once
// with what was wrong, and reads stop at the caller's cap.

#include "platform/core/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace cf {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own. The write and read helpers use plain standard streams,
// so the tests judge the checked calls by what is on disk and not by the calls themselves.
class CheckedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cupfall-checked-file-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so the pattern must be writable and holds
    // the real path only after the call. A fatal failure here keeps the test body from running
    // without a directory.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw from teardown. remove_all deletes links themselves, so
    // the link to /dev/zero leaves the device alone.
    fs::remove_all(dir_, ec);
  }
  void write(const fs::path& file, const std::string& text) const {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

/// What stands at the name a case hands the call.
struct Standing {
  const char* what;
  std::function<fs::path(const fs::path& dir)> make;
};

// The order matters: the read test and the write test each pair these entries by index with a list
// of expected messages. A new entry needs a message at the same place in both.
const Standing kRefused[] = {
    {"a directory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "folder");
       return dir / "folder";
     }},
    {"a pipe with no writer or reader",
     [](const fs::path& dir) {
       ::mkfifo((dir / "pipe").c_str(), 0600);
       // With no writer, a plain blocking open for reading would wait here, and the test would
       // hang instead of failing.
       return dir / "pipe";
     }},
    {"a link to a device that never ends",
     [](const fs::path& dir) {
       fs::create_symlink("/dev/zero", dir / "zero");
       return dir / "zero";
     }},
    {"a link loop",
     [](const fs::path& dir) {
       // The link names itself, so resolving it never reaches a file and the system gives up with
       // ELOOP.
       fs::create_symlink("loop", dir / "loop");
       return dir / "loop";
     }},
    {"a name part over 255 bytes", [](const fs::path& dir) { return dir / std::string(300, 'x'); }},
};

TEST_F(CheckedFileTest, ReadRefusesAnythingButARegularFileAtOnce) {
  // The first three texts name the kind of file found. The last two carry the system's error text,
  // because the path cannot be resolved at all.
  const std::string expected[] = {
      "not a regular file (a directory)",
      "not a regular file (a pipe)",
      "not a regular file (a character device)",
      "cannot be read (Too many levels of symbolic links)",
      "cannot be read (File name too long)",
  };
  for (std::size_t i = 0; i < std::size(kRefused); ++i) {
    fs::path path = kRefused[i].make(dir_);
    FileRead read = readWholeFile(path.string(), 1024);
    EXPECT_FALSE(read.ok()) << kRefused[i].what;
    EXPECT_EQ(read.problem, expected[i]) << kRefused[i].what;
    EXPECT_TRUE(read.bytes.empty()) << kRefused[i].what;
    EXPECT_EQ(checkFile(path.string()).status, FileCheck::Status::Refused) << kRefused[i].what;
    EXPECT_EQ(checkFile(path.string()).problem, expected[i]) << kRefused[i].what;
  }
}

TEST_F(CheckedFileTest, ReadTakesARegularFileUpToTheCap) {
  write(dir_ / "four", "1234");
  fs::create_symlink("four", dir_ / "link");
  // The cap is inclusive: 4 bytes pass with a cap of 4. With a cap of 3 the same file is refused
  // below, and no partial bytes are handed back.
  FileRead whole = readWholeFile((dir_ / "four").string(), 4);
  EXPECT_TRUE(whole.ok());
  EXPECT_EQ(whole.bytes, "1234");
  EXPECT_EQ(readWholeFile((dir_ / "link").string(), 4).bytes, "1234") << "links are followed";
  EXPECT_EQ(checkFile((dir_ / "link").string()).status, FileCheck::Status::Regular);

  FileRead over = readWholeFile((dir_ / "four").string(), 3);
  EXPECT_EQ(over.status, FileRead::Status::TooLarge);
  EXPECT_EQ(over.problem, "too large (4 bytes, at most 3)");
  EXPECT_TRUE(over.bytes.empty());
}

TEST_F(CheckedFileTest, NothingThereIsMissingNotRefused) {
  write(dir_ / "file", "");
  // The second path runs through a regular file, for which the system reports ENOTDIR and not
  // ENOENT; both count as missing.
  for (const fs::path& path : {dir_ / "absent", dir_ / "file" / "below-a-file"}) {
    EXPECT_EQ(readWholeFile(path.string(), 10).status, FileRead::Status::Missing) << path;
    EXPECT_EQ(checkFile(path.string()).status, FileCheck::Status::Missing) << path;
  }
  EXPECT_EQ(readWholeFile((dir_ / "absent").string(), 10).message("absent"),
            "absent: cannot be read (No such file or directory)");
}

TEST_F(CheckedFileTest, WriteRefusesAnythingButARegularOrNewFileAtOnce) {
  const std::string expected[] = {
      "not a regular file (a directory)",
      "not a regular file (a pipe)",  // a blocking open would wait for a reader for ever
      "not a regular file (a character device)",
      "cannot be written (Too many levels of symbolic links)",
      "cannot be written (File name too long)",
  };
  for (std::size_t i = 0; i < std::size(kRefused); ++i) {
    fs::path path = kRefused[i].make(dir_);
    for (auto mode : {OutputFile::Mode::Truncate, OutputFile::Mode::Append}) {
      OutputFile out = OutputFile::open(path.string(), mode);
      EXPECT_FALSE(out.isOpen()) << kRefused[i].what;
      EXPECT_EQ(out.problem(), expected[i]) << kRefused[i].what;
      EXPECT_FALSE(out.write("x")) << kRefused[i].what;
    }
    std::error_code ec;
    // The overlong name cannot be removed either; the error_code form keeps that from throwing out
    // of the test.
    fs::remove_all(path, ec);
  }
}

TEST_F(CheckedFileTest, WritingAPipeWithAReaderIsRefusedToo) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // O_NONBLOCK lets the read end open without a writer. With a reader present, opening the pipe
  // for writing would succeed, so the refusal has to come from the file's type.
  int reader = ::open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFile out = OutputFile::open((dir_ / "pipe").string(), OutputFile::Mode::Truncate);
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(out.problem(), "not a regular file (a pipe)");
  ::close(reader);
}

TEST_F(CheckedFileTest, WriteMakesANewFileEmptiesOrAppendsARegularOne) {
  {
    OutputFile fresh = OutputFile::open((dir_ / "new").string(), OutputFile::Mode::Truncate);
    ASSERT_TRUE(fresh.isOpen()) << fresh.problem();
    EXPECT_TRUE(fresh.write("first"));
    EXPECT_TRUE(fresh.close());
  }
  EXPECT_EQ(read(dir_ / "new"), "first");
  {
    OutputFile more = OutputFile::open((dir_ / "new").string(), OutputFile::Mode::Append);
    EXPECT_TRUE(more.write(" second"));
  }
  EXPECT_EQ(read(dir_ / "new"), "first second");
  fs::create_symlink("new", dir_ / "link");
  {
    // Truncating through the link empties its target, so the 12 bytes of "first second" give way
    // to the 5 of "third", and the link must not be replaced by a new file.
    OutputFile again = OutputFile::open((dir_ / "link").string(), OutputFile::Mode::Truncate);
    EXPECT_TRUE(again.write("third"));
  }
  EXPECT_EQ(read(dir_ / "new"), "third") << "a link's target is written";
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
}

TEST_F(CheckedFileTest, StreamWritesThroughItsBufferAndRefusesLikeTheFile) {
  {
    OutputFileStream out;
    EXPECT_FALSE(out.good()) << "not open yet";
    ASSERT_TRUE(out.open((dir_ / "lines").string(), OutputFile::Mode::Truncate));
    out << "one\n" << std::string(20000, 'x') << "\n";
    out.flush();
    EXPECT_TRUE(out.good());
    // Written after the flush and not flushed by hand, so the stream must pass on what it still
    // holds when it leaves scope.
    out << "two\n";
  }
  EXPECT_EQ(read(dir_ / "lines"), "one\n" + std::string(20000, 'x') + "\ntwo\n");

  OutputFileStream folder;
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(folder.open((dir_ / "folder").string(), OutputFile::Mode::Append));
  EXPECT_EQ(folder.problem(), "not a regular file (a directory)");
  EXPECT_FALSE(folder.good());
}

}  // namespace
}  // namespace cf

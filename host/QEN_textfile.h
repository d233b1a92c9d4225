// QEN host layer: text files and streams, as the runtime library provides them.
//
// A TextFile is opened by its caller for reading, writing or appending, positioned by reads, and closed by
// its caller; the readers of the connection table only read and write lines, characters and numbers.
// Line ends: LF, CR LF and a lone CR all end a line, and no read ever hands a CR of a line end to its caller.
// Failed reads raise EInOutError; its message names the line where the read failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qen {

//! The runtime's input/output error: a failed read or write, or a number field that holds no number.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//! The operating system failed to read a file (a failing disk, a dropped network mount): unlike a bad line or
//! number, the file cannot be read on, so a caller stepping through records stops instead of skipping one.
class EFileReadError : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

class TextFile {
 public:
  //! Character returned by ReadChar at the end of the file (the runtime's end-of-file mark, Ctrl-Z).
  static constexpr char EofChar = '\x1a';

  TextFile();
  ~TextFile();
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  //! Opens a file for reading; "-" reads standard input. Raises EInOutError when it cannot be opened.
  void Reset(const std::string& FileName);
  //! Opens an in-memory text for reading (tests, and texts that arrive as strings). FirstLineNo numbers the
  //! text's first line, for a text cut from a larger file: messages then name the line of that file.
  void ResetText(std::string Text, long FirstLineNo = 1);
  //! As ResetText, reading the text where it lies, without a copy: it must stay as it is until this file is
  //! closed or reopened.
  void ResetView(std::string_view Text, long FirstLineNo = 1);
  //! Creates (or truncates) a file for writing; "-" writes standard output.
  void Rewrite(const std::string& FileName);
  //! Opens an in-memory text for writing; Text() then returns what was written.
  void RewriteText();
  //! Opens a file for writing at its end, creating it when missing.
  void Append(const std::string& FileName);
  //! Flushes and closes (raising EInOutError when buffered text cannot be written); a closed file raises
  //! EInOutError on every read or write. Closing a closed file does nothing.
  void Close();

  bool IsOpen() const;
  bool IsReading() const;
  //! What an in-memory text file has written so far (RewriteText).
  const std::string& Text() const;
  //! What is left of the block of a file in hand (up to 64 KiB; the whole rest of an in-memory text), loading
  //! the next block when none is left, without reading it: a look ahead, say to tell the format of a pipe
  //! that cannot be opened twice. Valid until the next read. Empty at the end of the file.
  std::string_view PeekBlock();
  //! Bytes of the file read so far (the position of the next read from the file's start).
  std::int64_t Position() const;
  //! 1-based number of the line the next read starts in.
  long LineNo() const { return FLineNo; }

  // ---- reads ----
  //! True when no character is left.
  bool Eof();
  //! True at the end of a line or of the file.
  bool Eoln();
  //! Reads the rest of the current line (without its line end) and moves to the start of the next line.
  //! At the end of the file it gives the empty string. A line longer than 1 MiB is passed over without being
  //! kept, and raises EInOutError once the next line is reached.
  std::string ReadLn();
  //! As ReadLn, into Line (reusing its storage: the form for loops over large files).
  void ReadLn(std::string& Line);
  //! As ReadLn, without copying the line where it can be helped: the text stays valid until the next read
  //! from this file, or until it is closed or reopened. The form for parsers that look at a line once.
  //! False, with an empty Line, when the file has ended (where Eof is true).
  bool ReadLnView(std::string_view& Line);
  //! Whether the line the last ReadLn or ReadLnView gave holds a NUL byte (binary data in a text): found once
  //! per block of the file, so a reader that must reject such lines needs no search of its own per line.
  bool LastLineHasNul() const { return FLastNul; }
  //! Skips the rest of the current line and moves to the start of the next one.
  void SkipLn();
  //! Reads one character; a line end (LF, CR LF or CR) reads as one '\n'; EofChar at the end of the file.
  char ReadChar();
  //! Reads up to Count characters of the current line; stops before the line end, which stays unread.
  std::string ReadChars(int Count);
  //! Free-format integer: skips blanks, tabs and line ends, then takes the characters up to the next blank,
  //! tab or line end, which must form a decimal integer with an optional sign; 0 at the end of the file.
  //! The delimiter after the number stays unread. Raises EInOutError for any other token and for a value
  //! outside the 32-bit range.
  std::int32_t ReadInt();
  //! Free-format real, as ReadInt but with "." as decimal point (whatever the locale) and an optional
  //! exponent. A value too small for a double reads as 0; one too large raises.
  double ReadReal();

  // ---- writes ----
  void Write(std::string_view Text);
  void WriteLn(std::string_view Text = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  long FLineNo = 1;
  bool FLastNul = false;  // the line the last ReadLn or ReadLnView gave holds a NUL byte

  Impl& reading();  // raises unless open for reading
  int peek();       // next character, a line end as '\n'; -1 at the end
  int get();        // as peek, and consumes it (a whole CR LF)
  bool next_token(std::string& Token);
  [[noreturn]] void fail(const std::string& what) const;
};

//! A byte stream with a position, as the runtime provides it; the readers take lines through ReadLnStream.
class TStream {
 public:
  enum TSeekOrigin { soBeginning, soCurrent, soEnd };
  virtual ~TStream() = default;
  //! Reads up to Count bytes into Buffer; returns how many were read (0 at the end).
  virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
  //! Writes Count bytes; raises EInOutError when they cannot all be written.
  virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t Pos) { Seek(Pos, soBeginning); }
  std::int64_t Size();
  //! Writes text as bytes (no terminator added).
  void WriteString(std::string_view Text);
};

//! A stream held in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : FData(std::move(Bytes)) {}
  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  const std::string& Data() const { return FData; }

 private:
  std::string FData;
  std::int64_t FPos = 0;
};

//! A stream on a file. Modes: fmOpenRead, fmCreate (truncates), fmOpenReadWrite.
class TFileStream : public TStream {
 public:
  enum TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };
  //! Raises EInOutError when the file cannot be opened.
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  //! Raises EInOutError when the position cannot be set.
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

 private:
  std::FILE* FFile = nullptr;
  enum { opNone, opRead, opWrite } FLastOp = opNone;  // a C stream needs a seek between read and write
  // Read-ahead: bytes [FBufStart, FBufStart + FBufLen) of the file, the stream standing at FBufStart +
  // FBufPos. Line reading steps back over what it read beyond a line end; inside this window that costs
  // no system call.
  std::unique_ptr<char[]> FBuf;
  std::int64_t FBufStart = 0;
  std::int64_t FBufLen = 0;
  std::int64_t FBufPos = 0;
  void drop_read_ahead();  // moves the file to the stream's position and forgets the window
};

}  // namespace qen

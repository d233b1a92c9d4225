// QEN host layer: byte streams in memory and on files.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/QEN_textfile.h"

namespace qen {

std::int64_t TStream::Size() {
  const std::int64_t here = Seek(0, soCurrent);
  const std::int64_t size = Seek(0, soEnd);
  Seek(here, soBeginning);
  return size;
}

void TStream::WriteString(std::string_view Text) {
  if (!Text.empty()) Write(Text.data(), static_cast<std::int64_t>(Text.size()));
}

// ---- memory stream ----

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
  const auto size = static_cast<std::int64_t>(FData.size());
  if (Count <= 0 || FPos >= size) return 0;
  const std::int64_t n = std::min(Count, size - FPos);
  std::memcpy(Buffer, FData.data() + FPos, static_cast<std::size_t>(n));
  FPos += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  // A position beyond the end (after a seek there) leaves a gap of zero bytes, as a file would.
  const auto end = static_cast<std::size_t>(FPos + Count);
  if (end > FData.size()) FData.resize(end, '\0');
  std::memcpy(FData.data() + FPos, Buffer, static_cast<std::size_t>(Count));
  FPos += Count;
  return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = 0;
  if (Origin == soCurrent) base = FPos;
  if (Origin == soEnd) base = static_cast<std::int64_t>(FData.size());
  FPos = std::max<std::int64_t>(0, base + Offset);  // before the start is the start
  return FPos;
}

// ---- file stream ----

namespace {
constexpr std::size_t kFileReadAhead = 64 * 1024;

const char* fopen_mode(TFileStream::TFileMode Mode) {
  switch (Mode) {
    case TFileStream::fmOpenRead: return "rb";
    case TFileStream::fmCreate: return "w+b";
    case TFileStream::fmOpenReadWrite: return "r+b";
  }
  return "rb";
}
}  // namespace

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) {
  FFile = std::fopen(FileName.c_str(), fopen_mode(Mode));
  if (!FFile) throw EInOutError("cannot open '" + FileName + "': " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

void TFileStream::drop_read_ahead() {
  if (FBufLen == 0) return;
  const std::int64_t here = FBufStart + FBufPos;
  FBufLen = FBufPos = 0;
  FBufStart = here;
  if (fseeko(FFile, static_cast<off_t>(here), SEEK_SET) != 0)
    throw EInOutError(std::string("stream seek failed: ") + std::strerror(errno));
  FLastOp = opNone;
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  auto* out = static_cast<char*>(Buffer);
  std::int64_t done = 0;
  while (done < Count) {
    if (FBufPos < FBufLen) {
      const std::int64_t n = std::min(Count - done, FBufLen - FBufPos);
      std::memcpy(out + done, FBuf.get() + FBufPos, static_cast<std::size_t>(n));
      FBufPos += n;
      done += n;
      continue;
    }
    // The window is used up: the file stands at its end, which becomes the start of the next one.
    FBufStart += FBufLen;
    FBufLen = FBufPos = 0;
    // A C stream must be repositioned between a write and a following read; a seek to here does that.
    if (FLastOp == opWrite) std::fseek(FFile, 0, SEEK_CUR);
    FLastOp = opRead;
    // A read of a window's size or more goes straight into the caller's buffer: a window would only add a
    // copy of every byte (the record splitter reads whole blocks this way). The window stays empty.
    if (Count - done >= static_cast<std::int64_t>(kFileReadAhead)) {
      const std::size_t n = std::fread(out + done, 1, static_cast<std::size_t>(Count - done), FFile);
      if (n == 0) {
        if (std::ferror(FFile)) {
          std::clearerr(FFile);
          throw EInOutError(std::string("stream read failed: ") + std::strerror(errno));
        }
        break;
      }
      FBufStart += static_cast<std::int64_t>(n);
      done += static_cast<std::int64_t>(n);
      continue;
    }
    if (!FBuf) FBuf = std::make_unique<char[]>(kFileReadAhead);
    const std::size_t n = std::fread(FBuf.get(), 1, kFileReadAhead, FFile);
    if (n == 0) {
      if (std::ferror(FFile)) {
        std::clearerr(FFile);
        throw EInOutError(std::string("stream read failed: ") + std::strerror(errno));
      }
      break;
    }
    FBufLen = static_cast<std::int64_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  drop_read_ahead();
  if (FLastOp == opRead) std::fseek(FFile, 0, SEEK_CUR);
  FLastOp = opWrite;
  const std::size_t n = std::fwrite(Buffer, 1, static_cast<std::size_t>(Count), FFile);
  if (n != static_cast<std::size_t>(Count)) {
    std::clearerr(FFile);
    throw EInOutError(std::string("stream write failed: ") + std::strerror(errno));
  }
  FBufStart += Count;
  return Count;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const std::int64_t here = FBufStart + FBufPos;
  if (Origin != soEnd) {
    const std::int64_t target = Origin == soBeginning ? Offset : here + Offset;
    if (target >= FBufStart && target <= FBufStart + FBufLen && FBufLen > 0) {
      FBufPos = target - FBufStart;
      return target;
    }
  }
  drop_read_ahead();  // the file stands at the stream's position again, should the seek below fail
  const int whence = Origin == soEnd ? SEEK_END : SEEK_SET;
  const std::int64_t offset = Origin == soCurrent ? here + Offset : Offset;
  if (fseeko(FFile, static_cast<off_t>(offset), whence) != 0)
    throw EInOutError(std::string("stream seek failed: ") + std::strerror(errno));
  FLastOp = opNone;
  FBufStart = static_cast<std::int64_t>(ftello(FFile));
  return FBufStart;
}

}  // namespace qen

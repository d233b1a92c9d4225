// QEN host layer: the base and math services the package relies on (string trimming, line reading from
// streams, array types, sorting, decimal scanning, matrices and principal components), plus the runtime's
// rounding and random numbers.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qen {

class TStream;
class TComponent;

// ---- types ----
using TDoubleArray = std::vector<double>;       //!< dynamic, 0-based
using TIntArray = std::vector<std::int32_t>;    //!< dynamic, 0-based

//! Colour schemes of the structure display.
enum TColorScheme : std::uint8_t { csBlackWhite, csColored, csUserDefined };
//! Frame styles of the structure display, named by their look: none, a single grey line round the control, a
//! sunken or raised bevel, a raised ridge (bump) or a groove (etched), and a grey line one pixel in from the
//! right and bottom edges (fsOutline; every ordinal above it looks the same).
enum TFrameStyle : std::uint8_t { fsNone, fsSingle, fsLowered, fsRaised, fsBump, fsEtched, fsOutline };

//! Larger than any distance the package computes; the start value of nearest-atom searches.
inline constexpr double uc_MaxDouble = std::numeric_limits<double>::max();

// ---- base services ----
//! s without leading and trailing blanks (U+0020 only).
std::string StripLTBlanks(std::string_view s);
//! Next line of the stream without its line end (LF, CR LF or CR); EndOfStream turns true once the stream
//! has no more data. Mode is unused (callers pass 0).
std::string ReadLnStream(TStream& Stream, bool& EndOfStream, int Mode);
//! Appends one line to the named text file, creating it when missing. Raises EInOutError when it cannot.
void AppendToTextFile(const std::string& FileName, std::string_view Line);
//! Text of a boolean. Mode 1 gives "TRUE"/"FALSE"; any other mode gives "1"/"0".
std::string BoolToStr(bool Value, int Mode);

// ---- math services ----
//! Reads an unsigned decimal integer in Text from the 1-based position Pos and leaves Pos on the first
//! character after the digits. No digits give 0 with Pos unchanged. A value beyond 2^31-1 saturates there.
std::int32_t ScanDecimal(std::string_view Text, int& Pos);

//! Sorts Data in place, ascending when Ascending is true, descending otherwise (stable: equal values keep
//! their order), and returns in Index (resized to Data's length) the 1-based position each sorted value
//! had before sorting.
void SortArray(bool Ascending, TDoubleArray& Data, TIntArray& Index);
//! Sorts an array of integers in place, ascending when Ascending is true, descending otherwise.
void SortArray(std::int32_t* Data, int Count, bool Ascending);
template <std::size_t N>
void SortArray(std::int32_t (&Data)[N], bool Ascending) { SortArray(Data, static_cast<int>(N), Ascending); }

//! Places Value into the ordered array Data (ascending when Ascending is true) by shifting later entries one
//! place towards the end (the last one falls off); returns the 0-based index where it was placed, or -1 when
//! it falls beyond the last entry. KeepEqualFirst: an equal value goes after the entries equal to it.
int SortIntoArray(double* Data, int Count, double Value, bool Ascending, bool KeepEqualFirst);
//! Inserts Value at the 0-based Index, shifting later entries towards the end (the last one falls off).
//! An Index outside 0..Count-1 changes nothing.
void InsertIntoArray(std::int32_t* Data, int Count, std::int32_t Value, int Index);

//! A matrix of doubles addressed by 1-based column and row.
class TMatrix {
 public:
  explicit TMatrix(TComponent* AOwner = nullptr);
  ~TMatrix();
  TMatrix(const TMatrix&) = delete;
  TMatrix& operator=(const TMatrix&) = delete;

  //! Resizes to the given size; all values become 0.
  void Resize(int Columns, int Rows);
  int NrOfColumns() const { return FColumns; }
  int NrOfRows() const { return FRows; }
  //! Values outside the matrix are ignored (set) or read as 0 (get).
  void SetVal(int Column, int Row, double Value);
  double GetVal(int Column, int Row) const;

  //! Principal components of the block of columns FirstColumn..LastColumn (variables) and rows
  //! FirstRow..LastRow (objects). Scaling 0: raw cross-products X'X/n (axes through the origin);
  //! 1: centred on the column means (covariance, divided by n-1); 2: centred and standardised
  //! (correlation). Components are ordered by decreasing variance; each one's largest loading is positive.
  //! False for a block outside the matrix, a scaling outside 0..2 or a value that is not finite.
  //! The data are not changed: projecting the rows onto the components keeps their offset from the origin.
  bool CalcPrincComp(int FirstColumn, int LastColumn, int FirstRow, int LastRow, int Scaling);
  //! Loading of Variable (1-based within the block) on principal component Component (1 = largest spread);
  //! 0 outside the range or before a successful CalcPrincComp.
  double GetEigenResult(int Component, int Variable) const;
  //! Variance (eigenvalue) of a component; 0 outside the range.
  double GetEigenValue(int Component) const;

 private:
  int FColumns = 0;
  int FRows = 0;
  std::vector<double> FData;      // column-major
  std::vector<double> FLoadings;  // component-major: loading of variable v on component c
  std::vector<double> FEigenValues;
};

//! Free-function form used by the package: Matrix.CalcPrincComp(...).
bool CalcPrincComp(TMatrix& Matrix, int FirstColumn, int LastColumn, int FirstRow, int LastRow, int Scaling);

// ---- runtime ----
//! Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
std::int64_t Round(double x);
//! Uniform integer 0..n-1 (0 when n <= 0), from a 64-bit Mersenne Twister kept per thread. It starts from a
//! fixed seed, so a program's draws repeat from run to run; the package never reseeds it.
std::int32_t Random(std::int32_t n);
//! Restarts the calling thread's generator from Seed (tests, or a program that wants other draws).
void RandSeed(std::uint64_t Seed);

}  // namespace qen

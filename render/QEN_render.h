// QEN rendering: pictures of structures as PNG or SVG, for every program that exports one.
//
// Two styles. The classic one is the structure display control (QEN_ChemGrph.h): a PNG is the control's own
// painting (background and frame included), an SVG the same drawing sent into the box kMargin pixels inside a
// canvas of the same size, over the control's background: the box has the size and centre of the area the
// control fits a structure into, so both formats put every bond on the same pixels; labels are drawn in
// "Courier New" in both. The modern one is the library's depiction (QEN_Depict.h) on an antialiased raster or
// an SVG document: the structure fills the picture, labels in element colours, white or transparent
// background, the matches of a pattern highlighted.
//
// Structure files give y growing upwards, while the control draws a larger y lower: a renderer mirrors its
// copy of each table (RenderOptions::YUp), so structures look as other programs show them; the caller's table
// is never changed.
//
// Drawing needs the Qt backend: create a qen::qt::HeadlessApp (or any QGuiApplication with the backend
// installed) before the first picture. Each Renderer and GridPage is used by one thread at a time; separate
// objects may draw on separate threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chemgrph/QEN_ChemGrph.h"
#include "chemgrph/QEN_Depict.h"
#include "host/QEN_vector.h"

class QImage;

namespace qen::render {

enum class Format { Png, Svg };
enum class RenderStyle { Classic, Modern };

//! The picture format a file name asks for by its extension (".png" or ".svg", any case); none otherwise.
std::optional<Format> FormatOfFile(std::string_view FileName);

//! Label modes by name: "skeleton" (charged atoms and atoms without bonds), "hetero" (also every atom that is
//! not carbon), "all", "numbers" (atom numbers instead of symbols).
std::optional<TCGDispMode> ModeFromName(std::string_view Name);
//! The name of a label mode; "" for a value that is no mode.
std::string ModeName(TCGDispMode Mode);
//! Every mode name, in the order of the modes: skeleton, hetero, all, numbers.
const std::vector<std::string>& ModeNames();
//! Styles by name: "classic", "modern".
std::optional<RenderStyle> StyleFromName(std::string_view Name);
std::string StyleName(RenderStyle Style);
const std::vector<std::string>& StyleNames();

//! The free margin the control keeps on each side of a structure, in pixels.
inline constexpr std::int32_t kMargin = 8;
//! The largest picture a bitmap holds: 32767 pixels a side and 2^26 pixels in all.
inline constexpr std::int64_t kMaxSide = 32767;
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
//! Whether a picture of Width x Height pixels can be made (each side 1..kMaxSide, at most kMaxPixels).
bool FitsPicture(std::int64_t Width, std::int64_t Height);

//! How a structure is drawn. A plain aggregate: new ways of drawing add a field with a default that keeps
//! today's pictures.
struct RenderOptions {
  RenderStyle Style = RenderStyle::Classic;
  TCGDispMode Mode = dmHeteroOnly;  //!< which atoms are labelled
  std::int32_t Width = 300;         //!< picture size in pixels (a grid: the size of one cell)
  std::int32_t Height = 200;
  //! Classic: longest mean bond length in pixels; 0 or less: the structure fills the picture.
  std::int32_t MaxBond = 30;
  bool Straighten = false;  //!< straighten the drawing first (OptimizeMolShape, random moves)
  bool YUp = true;          //!< mirror y so that a larger y is drawn higher, as files mean it
  bool Transparent = false;  //!< modern: no background (a PNG with an alpha channel)
  //! Modern: atoms to highlight, bit i for atom i; a bond between two highlighted atoms is highlighted too.
  std::uint64_t HighlightAtoms = 0;
  //! Modern: a pattern whose every match in each drawn table is highlighted as well (bond types compared).
  std::shared_ptr<const TCTab> HighlightPattern;
};

// ---- a display control as it stands ----

//! Copies Tab into the control's Structure, mirrored in y when YUp, and laid out in 2-D first when it has no
//! coordinates of its own (every atom on one point: a structure read from SMILES); Tab itself is not changed.
//! The control is told of the change once, so a control that paints paints once.
void LoadTable(TChemGraph& Control, const TCTab& Tab, bool YUp);
//! Straightens the control's structure (OptimizeMolShape towards its mean bond length rounded to whole
//! coordinate units), painting once at the end unless painting is suppressed. Returns "" or why it cannot.
std::string Straighten(TChemGraph& Control);

//! The control's own painting (background, frame, structure) encoded as PNG. Paints the control once.
std::vector<std::uint8_t> ControlPng(TChemGraph& Control);
//! The control's structure as an SVG document of the control's size: its background, then bonds and labels in
//! the box kMargin inside, with its display mode and MaxBondLeng. Title: the structure's name. The drawing
//! replaces the transform the mouse is read with; a control on screen paints again afterwards.
std::string ControlSvg(TChemGraph& Control);

// ---- pictures of tables ----

//! One display control, set up once by the options, that draws one table after another.
class Renderer {
 public:
  //! A size that does not fit a picture (FitsPicture) raises the host's EOutOfResources.
  explicit Renderer(const RenderOptions& Options);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  //! Loads a copy of Tab (mirrored, and straightened when asked) without painting. Returns "" or why it
  //! cannot be drawn (then nothing is to be drawn until the next load succeeds).
  std::string Load(const TCTab& Tab);

  //! The loaded table as PNG bytes or an SVG document.
  std::vector<std::uint8_t> Png();
  std::string Svg();
  //! The loaded table written to a file in the given format; false when the file cannot be written.
  bool Write(const std::string& FileName, Format Type);

  //! Draws the loaded table into the cell (Left, Top, Left + Width, Top + Height) of a canvas, in the classic
  //! style: bonds and labels in the box kMargin inside it, nothing else (the canvas's colours are given back).
  void DrawInCell(TCanvas& Canvas, std::int32_t Left, std::int32_t Top);
  //! The same in the modern style: the depiction fitted into the cell of a vector canvas.
  void DrawInCell(TVectorCanvas& Canvas, double Left, double Top);
  //! How the modern style draws the loaded table: label mode and highlighted atoms.
  TDepictOptions DepictOptions() const;

  const RenderOptions& Options() const { return FOptions; }
  //! The control that draws (its Structure holds the loaded copy).
  TChemGraph& Control() { return *FControl; }

 private:
  RenderOptions FOptions;
  std::unique_ptr<TChemGraph> FControl;
  bool FLoaded = false;
  //! The modern style's pixels, kept from one PNG to the next.
  std::unique_ptr<QImage> FRaster;
};

//! The picture of one table: Load, then Png or Svg. Throws std::invalid_argument with the reason when the
//! size does not fit a picture or the table cannot be drawn.
std::vector<std::uint8_t> RenderPng(const TCTab& Tab, const RenderOptions& Options);
std::string RenderSvg(const TCTab& Tab, const RenderOptions& Options);
//! The same, written to a file in the format its extension names; false when the file cannot be written.
bool RenderToFile(const TCTab& Tab, const RenderOptions& Options, const std::string& FileName);

//! A page of Columns x Rows cells, filled row by row: each cell is a table drawn as Renderer::DrawInCell
//! draws it, with a caption beneath (cut and ended with "..." when wider than the cell); classic cells are
//! outlined in grey. Options give the cell size, the style and how each table is drawn.
class GridPage {
 public:
  //! Title: the SVG document's title. The page must fit a picture (PageFits).
  GridPage(const RenderOptions& Cell, std::int32_t Columns, std::int32_t Rows, Format Type,
           const std::string& Title = {});
  ~GridPage();
  GridPage(const GridPage&) = delete;
  GridPage& operator=(const GridPage&) = delete;

  //! The height of a caption line beneath each cell, in pixels (it depends on the style and cell size).
  static std::int32_t CaptionHeight(const RenderOptions& Cell);
  //! The page size for a cell size and a grid, in pixels (the caption lines included).
  static std::int64_t PageWidth(const RenderOptions& Cell, std::int32_t Columns);
  static std::int64_t PageHeight(const RenderOptions& Cell, std::int32_t Rows);
  static bool PageFits(const RenderOptions& Cell, std::int32_t Columns, std::int32_t Rows);

  std::int32_t Cells() const { return FColumns * FRows; }
  std::int32_t Placed() const { return FPlaced; }
  bool Full() const { return FPlaced >= Cells(); }

  //! Draws Tab into the next free cell with Caption beneath. Returns "" or why it was not drawn (no cell is
  //! used then); "the page is full" once every cell is used.
  std::string Add(const TCTab& Tab, const std::string& Caption);
  //! Fills the next free cell with a note that a record was not drawn, and why, with Caption beneath. False
  //! when the page is full.
  bool AddNotDrawn(const std::string& Caption, const std::string& Why);

  //! The page as PNG bytes or an SVG document (in the format given at construction; the other one is empty).
  //! Either ends the page: later Adds draw nothing.
  std::vector<std::uint8_t> Png();
  std::string Svg();
  //! The page written to a file in the format given at construction; false when it cannot be written.
  bool Write(const std::string& FileName);

 private:
  class Page;
  RenderOptions FCell;
  std::int32_t FColumns, FRows;
  std::int32_t FPlaced = 0;
  std::int32_t FCaptionHeight;
  Renderer FRenderer;
  std::unique_ptr<Page> FPage;
};

}  // namespace qen::render

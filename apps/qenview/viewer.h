// qenview: a desktop viewer for structure files, built on the structure display and formula controls.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "cform/QEN_cform.h"
#include "chemgrph/QEN_ChemGrph.h"
#include "host/qt/QEN_controlwidget.h"

class QLabel;
class QListWidget;
class QActionGroup;

namespace qenview {

//! The structure view: the control's own picture with the ring or chain next to the cursor drawn over it,
//! in every display mode, placed through the transform of the control's last drawing.
class StructureView : public qen::qt::ControlWidget {
 public:
  StructureView(qen::TChemGraph* Graph, QWidget* Parent);
  //! Atoms to outline, in order; closed draws the last one back to the first (a ring).
  void SetHighlight(std::vector<int> Atoms, bool Closed);
  const std::vector<int>& Highlight() const { return FAtoms; }
  bool HighlightClosed() const { return FClosed; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  qen::TChemGraph* FGraph;
  std::vector<int> FAtoms;
  bool FClosed = false;
};

//! One record of the open file as read.
struct Record {
  std::unique_ptr<qen::TCTab> tab;
  bool rejected = false;
  std::string error;  //!< the reader's reason when the record was read with a fault
};

class Viewer : public QMainWindow {
 public:
  Viewer();
  ~Viewer() override;

  //! Reads every record of a file (up to a limit) and shows the first; false, with the reason in the status
  //! bar, when the file cannot be read.
  bool OpenFile(const QString& FileName);
  //! Shows record Index (0-based) of the open file.
  void ShowRecord(int Index);
  int CurrentRecord() const { return FCurrent; }
  int RecordCount() const { return static_cast<int>(FRecords.size()); }

  qen::TChemGraph& Graph() { return FGraph; }
  StructureView& View() { return *FView; }
  //! The text of the status bar's message about the mouse (nearest atom and its distance).
  QString MouseText() const;

  //! Straightens the shown structure (the file stays as it is).
  void Straighten();
  //! Writes the view as a PNG (the control's painting) or SVG (the same drawing in a box); false on failure.
  bool Export(const QString& FileName);

 private:
  void BuildMenus();
  void MouseOverStructure(int Atom, double Dist, double X, double Y);
  void ShowFormula(const qen::TCTab& Tab);

  qen::TChemGraph FGraph{nullptr};
  qen::TMolForm FFormula{nullptr};
  StructureView* FView = nullptr;
  qen::qt::ControlWidget* FFormulaView = nullptr;
  QListWidget* FList = nullptr;
  QLabel* FMouseLabel = nullptr;
  QLabel* FRecordLabel = nullptr;
  QActionGroup* FModes = nullptr;
  QActionGroup* FFrames = nullptr;
  std::vector<Record> FRecords;
  QString FFileName;
  int FCurrent = -1;
  bool FCut = false;  // the file holds more records than the list shows
};

}  // namespace qenview

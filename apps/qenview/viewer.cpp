// qenview: the main window. A record list on the left; the structure, with its formula beneath, on the right;
// the atom nearest to the mouse in the status bar.
//
// Files give y growing upwards, while the control draws a larger y lower, so the control gets a mirrored copy
// of each record (the rendering layer's LoadTable): structures look as in other programs, and the file's tables
// stay as read. Exports are the rendering layer's pictures of the control as it stands.
#include "apps/qenview/viewer.h"

#include <QActionGroup>
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_structreader.h"
#include "render/QEN_render.h"

namespace qenview {

namespace {

// More records than this are not kept: a viewer steps through files by hand.
constexpr int kMaxRecords = 20000;

const char* const kModeNames[] = {"&Skeleton", "&Hetero atoms", "&All atoms", "Atom &numbers"};
const char* const kFrameNames[] = {"None", "Single line", "Lowered", "Raised", "Bump", "Etched", "Outline"};

}  // namespace

// ---- the structure view ----

StructureView::StructureView(qen::TChemGraph* Graph, QWidget* Parent)
    : ControlWidget(Graph, Parent, Sizing::FollowWidget), FGraph(Graph) {
  setMinimumSize(160, 120);
}

void StructureView::SetHighlight(std::vector<int> Atoms, bool Closed) {
  if (Atoms == FAtoms && Closed == FClosed) return;
  FAtoms = std::move(Atoms);
  FClosed = Closed;
  update();
}

void StructureView::leaveEvent(QEvent*) { SetHighlight({}, false); }

void StructureView::paintEvent(QPaintEvent* event) {
  ControlWidget::paintEvent(event);
  if (FAtoms.empty() || control() == nullptr) return;
  const qen::TChemGraphTransform& t = FGraph->LastTransform();
  const qen::TCTab& s = *FGraph->Structure;
  QPainterPath path;
  for (std::size_t k = 0; k < FAtoms.size(); ++k) {
    const double x = s.GetCoords(FAtoms[k], 1) * t.Scale + t.OffsetX, y = s.GetCoords(FAtoms[k], 2) * t.Scale + t.OffsetY;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    k == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
  }
  if (FClosed) path.closeSubpath();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Wide and translucent, so bonds and labels stay readable beneath, whatever the display mode labels.
  p.setPen(QPen(QColor(255, 150, 0, 120), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (FAtoms.size() == 1) p.drawPoint(path.currentPosition());
  else p.drawPath(path);
}

// ---- the window ----

Viewer::Viewer() {
  setWindowTitle("qenview");
  FGraph.SetSuppressPaint(true);
  FGraph.Font()->SetName("Courier New");
  FGraph.SetDispMode(qen::dmHeteroOnly);
  FGraph.SetMaxbondleng(50);  // a window has room for larger drawings than the 30-pixel default
  FGraph.SetSuppressPaint(false);
  FGraph.SetOnMoveOverStruct([this](qen::TObject*, std::int32_t atom, double dist, qen::TShiftState, double x, double y) {
    MouseOverStructure(atom, dist, x, y);
  });

  FFormula.SetWidth(360);
  FFormula.Font()->SetSize(14);
  FFormula.SetHeight(34);
  FFormula.Clear();

  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  FView = new StructureView(&FGraph, right);
  FView->resize(520, 380);
  FFormulaView = new qen::qt::ControlWidget(&FFormula, right, qen::qt::ControlWidget::Sizing::FollowControl);
  rightLayout->addWidget(FView, 1);
  rightLayout->addWidget(FFormulaView, 0, Qt::AlignHCenter);

  FList = new QListWidget;
  FList->setMinimumWidth(180);
  connect(FList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != FCurrent) ShowRecord(row);
  });

  auto* split = new QSplitter;
  split->addWidget(FList);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  setCentralWidget(split);

  FMouseLabel = new QLabel;
  FRecordLabel = new QLabel;
  statusBar()->addWidget(FMouseLabel, 1);
  statusBar()->addPermanentWidget(FRecordLabel);
  BuildMenus();
  resize(760, 480);
}

Viewer::~Viewer() {
  FGraph.SetOnMoveOverStruct(nullptr);
}

void Viewer::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open...", QKeySequence::Open, [this] {
    const QString name = QFileDialog::getOpenFileName(
        this, "Open a structure file", QFileInfo(FFileName).path(),
        "Structure files (*.mol *.sdf *.sd *.ctab *.contab *.ctabg);;All files (*)");
    if (!name.isEmpty()) OpenFile(name);
  });
  file->addAction("&Export picture...", QKeySequence("Ctrl+E"), [this] {
    const QString name = QFileDialog::getSaveFileName(this, "Export the picture", QString(), "PNG picture (*.png);;SVG drawing (*.svg)");
    if (!name.isEmpty() && !Export(name)) QMessageBox::warning(this, "qenview", "Cannot write " + name);
  });
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, qApp, &QApplication::quit);

  QMenu* records = menuBar()->addMenu("&Record");
  records->addAction("&Next", QKeySequence(Qt::Key_PageDown), [this] { ShowRecord(FCurrent + 1); });
  records->addAction("&Previous", QKeySequence(Qt::Key_PageUp), [this] { ShowRecord(FCurrent - 1); });
  records->addAction("&First", QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ShowRecord(0); });
  records->addAction("&Last", QKeySequence(Qt::CTRL | Qt::Key_End), [this] { ShowRecord(RecordCount() - 1); });
  records->addSeparator();
  records->addAction("S&traighten", QKeySequence("Ctrl+T"), [this] { Straighten(); });

  QMenu* view = menuBar()->addMenu("&View");
  FModes = new QActionGroup(this);
  for (int m = 0; m < 4; ++m) {
    QAction* a = view->addAction(kModeNames[m]);
    a->setCheckable(true);
    a->setShortcut(QKeySequence(Qt::Key_1 + m));
    a->setChecked(m == FGraph.DisplayMode());
    FModes->addAction(a);
    connect(a, &QAction::triggered, this, [this, m] {
      FGraph.SetDispMode(static_cast<qen::TCGDispMode>(m));
      FView->update();
    });
  }
  view->addSeparator();
  QMenu* frames = view->addMenu("&Frame");
  FFrames = new QActionGroup(this);
  for (int f = 0; f < 7; ++f) {
    QAction* a = frames->addAction(kFrameNames[f]);
    a->setCheckable(true);
    a->setChecked(f == FGraph.FrameStyle());
    FFrames->addAction(a);
    connect(a, &QAction::triggered, this, [this, f] {
      FGraph.SetFrameStyle(static_cast<qen::TFrameStyle>(f));
      FView->update();
    });
  }
}

bool Viewer::OpenFile(const QString& FileName) {
  std::vector<Record> records;
  bool cut = false;
  try {
    qen::StructureReader input(FileName.toStdString());
    qen::StructRecord rec;
    for (;;) {
      auto tab = std::make_unique<qen::TCTab>(nullptr);
      if (!input.next(*tab, rec)) break;
      if (static_cast<int>(records.size()) == kMaxRecords) {
        cut = true;
        break;
      }
      records.push_back({std::move(tab), rec.rejected, rec.ok ? std::string() : rec.error});
    }
  } catch (const std::exception& e) {
    statusBar()->showMessage(QString::fromStdString(e.what()));
    return false;
  }
  if (records.empty()) {
    statusBar()->showMessage(FileName + " holds no structure");
    return false;
  }
  FRecords = std::move(records);
  FFileName = FileName;
  FCurrent = -1;
  const QSignalBlocker block(FList);
  FList->clear();
  for (int i = 0; i < RecordCount(); ++i) {
    const Record& r = FRecords[static_cast<std::size_t>(i)];
    QString name = QString::fromStdString(r.tab->StrucName()).trimmed();
    if (r.rejected) name = "(not read)";
    auto* item = new QListWidgetItem(QString("%1  %2").arg(i + 1).arg(name), FList);
    if (r.rejected) item->setForeground(Qt::gray);
  }
  FCut = cut;
  ShowRecord(0);
  if (cut) statusBar()->showMessage(QString("Only the first %1 records are shown").arg(kMaxRecords));
  return true;
}

void Viewer::ShowRecord(int Index) {
  if (Index < 0 || Index >= RecordCount()) return;
  FCurrent = Index;
  const Record& r = FRecords[static_cast<std::size_t>(Index)];
  qen::render::LoadTable(FGraph, *r.tab, true);  // paints once
  const qen::TCTab& s = *FGraph.Structure;
  FView->SetHighlight({}, false);
  FView->update();
  ShowFormula(s);
  {
    const QSignalBlocker block(FList);
    FList->setCurrentRow(Index);
  }
  const QString name = QString::fromStdString(s.StrucName()).trimmed();
  setWindowTitle(QString("%1 - %2 - qenview").arg(name.isEmpty() ? QString("record %1").arg(Index + 1) : name,
                                                  QFileInfo(FFileName).fileName()));
  // A file cut short says so beside the record number for as long as it is shown.
  FRecordLabel->setText(QString("record %1 of %2%3")
                            .arg(Index + 1)
                            .arg(RecordCount())
                            .arg(FCut ? QString(" (the first %1 of the file)").arg(kMaxRecords) : QString()));
  FMouseLabel->clear();
  if (!r.error.empty())
    statusBar()->showMessage(QString("record %1: %2").arg(Index + 1).arg(QString::fromStdString(r.error)));
  else
    statusBar()->clearMessage();
}

void Viewer::ShowFormula(const qen::TCTab& Tab) {
  // Every entry with its mass number ("12C6 1H6 16O"), so isotopes survive; the control shows mass numbers only
  // where they differ from the element's usual one.
  qen::TFormulaRec f;
  if (Tab.NAtoms() > 0 && Tab.CalcMolecularFormula(f))
    FFormula.SetMolFormula(qen::FormulaText(f, qen::ivAlways, false));
  else
    FFormula.Clear();
  FFormulaView->update();
}

void Viewer::MouseOverStructure(int Atom, double Dist, double X, double Y) {
  if (Atom <= 0) {
    FMouseLabel->clear();
    FView->SetHighlight({}, false);
    return;
  }
  const qen::TCTab& s = *FGraph.Structure;
  std::string label;
  FGraph.ConstructElemSymb(Atom, label);
  // Distance and position in the unit of the file (Angstrom for molfiles), through the table's frame.
  const qen::TCoordFrame frame = s.WriteCoordFrame();
  QString text = QString("atom %1 %2  distance %3  at x %4, y %5")
                     .arg(Atom)
                     .arg(QString::fromStdString(label))
                     .arg(Dist * frame.Scale, 0, 'f', 3)
                     .arg(frame.Offset[0] + X * frame.Scale, 0, 'f', 3)
                     .arg(frame.Offset[1] - Y * frame.Scale, 0, 'f', 3);  // the file's y
  qen::RingType ring;
  FGraph.FindRingNextToCursor(static_cast<float>(X), static_cast<float>(Y), ring);
  std::vector<int> atoms;
  if (ring.RingSize > 0) {
    for (int k = 1; k <= ring.RingSize; ++k) atoms.push_back(ring.AtList[k]);
    text += QString("  ring of %1").arg(ring.RingSize);
    FView->SetHighlight(atoms, true);
  } else {
    qen::AtListType chain;
    const int n = FGraph.FindChainNexttoCursor(static_cast<float>(X), static_cast<float>(Y), chain);
    for (int k = 1; k <= std::min(n, qen::MaxAtoms); ++k)
      if (chain.AtList[k] >= 1 && chain.AtList[k] <= s.NAtoms()) atoms.push_back(chain.AtList[k]);
    if (!atoms.empty()) text += QString("  chain of %1").arg(atoms.size());
    FView->SetHighlight(atoms, false);
  }
  FMouseLabel->setText(text);
}

QString Viewer::MouseText() const { return FMouseLabel->text(); }

void Viewer::Straighten() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string why = qen::render::Straighten(FGraph);
  QApplication::restoreOverrideCursor();
  if (!why.empty()) {
    QString text = QString::fromStdString(why);
    text[0] = text[0].toUpper();
    statusBar()->showMessage(text);
    return;
  }
  FView->SetHighlight({}, false);
  FView->update();
  statusBar()->showMessage("Straightened (the file is unchanged)", 4000);
}

bool Viewer::Export(const QString& FileName) {
  const auto type = qen::render::FormatOfFile(FileName.toStdString());
  if (!type) {
    statusBar()->showMessage("Cannot write " + FileName + ": name the picture .png or .svg", 4000);
    return false;
  }
  // The picture written is the modern depiction of the structure as the view shows it (straightened or not),
  // at the view's size and with its labels: the style qenchem draw and the Python package give by default.
  qen::render::RenderOptions o;
  o.Style = qen::render::RenderStyle::Modern;
  o.Mode = FGraph.DisplayMode();
  o.Width = FGraph.Width();
  o.Height = FGraph.Height();
  o.YUp = false;  // the view's table is mirrored already
  bool ok = false;
  try {
    QByteArray bytes;
    if (*type == qen::render::Format::Svg) {
      const std::string svg = qen::render::RenderSvg(*FGraph.Structure, o);
      bytes = QByteArray(svg.data(), static_cast<qsizetype>(svg.size()));
    } else {
      const std::vector<std::uint8_t> png = qen::render::RenderPng(*FGraph.Structure, o);
      bytes = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    }
    QFile f(FileName);
    ok = !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  } catch (const std::exception&) {
    ok = false;
  }
  statusBar()->showMessage(ok ? "Written: " + FileName : "Cannot write " + FileName, 4000);
  return ok;
}

}  // namespace qenview

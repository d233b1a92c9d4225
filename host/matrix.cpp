// QEN host layer: the math package's matrix and its principal component analysis, on Eigen.
//
// The analysis diagonalises the k x k cross-product matrix of the chosen block (k variables, n objects)
// with Eigen's self-adjoint solver. Scaling selects which matrix that is:
//   0  raw cross-products          C = X'X / n              (no centring: axes through the origin)
//   1  covariance                  C = Xc'Xc / (n - 1)      (centred on the column means)
//   2  correlation                 as 1, each centred column divided by its standard deviation
// (n - 1 becomes 1 for a single object). The matrix itself is never changed: with scaling 1 the axes pass
// through the centroid, but a caller that projects the matrix's rows onto them gets coordinates that keep
// the structure's offset; centring the result is the caller's decision.
//
// Components come in order of decreasing variance. Each eigenvector's sign is fixed so that its
// largest-magnitude loading is positive (the first one on near ties), so a rotation built from the loadings
// repeats exactly from run to run.
#include <Eigen/Dense>
#include <cmath>

#include "host/QEN_base.h"

namespace qen {

TMatrix::TMatrix(TComponent* /*AOwner*/) {}
TMatrix::~TMatrix() = default;

void TMatrix::Resize(int Columns, int Rows) {
  if (Columns < 0) Columns = 0;
  if (Rows < 0) Rows = 0;
  FColumns = Columns;
  FRows = Rows;
  FData.assign(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows), 0.0);
  FLoadings.clear();
  FEigenValues.clear();
}

void TMatrix::SetVal(int Column, int Row, double Value) {
  if (Column < 1 || Column > FColumns || Row < 1 || Row > FRows) return;
  FData[static_cast<std::size_t>(Column - 1) * static_cast<std::size_t>(FRows) + static_cast<std::size_t>(Row - 1)] =
      Value;
}

double TMatrix::GetVal(int Column, int Row) const {
  if (Column < 1 || Column > FColumns || Row < 1 || Row > FRows) return 0.0;
  return FData[static_cast<std::size_t>(Column - 1) * static_cast<std::size_t>(FRows) +
               static_cast<std::size_t>(Row - 1)];
}

namespace {

// Flips v so that its largest-magnitude entry is positive; on near ties the first such entry decides,
// so rounding noise in the solver cannot flip an axis between runs on the same data.
void fix_sign(Eigen::Ref<Eigen::VectorXd> v) {
  const double biggest = v.cwiseAbs().maxCoeff();
  if (biggest == 0.0) return;
  for (Eigen::Index i = 0; i < v.size(); ++i) {
    if (std::abs(v(i)) >= biggest * (1.0 - 1e-9)) {
      if (v(i) < 0) v = -v;
      return;
    }
  }
}

}  // namespace

bool TMatrix::CalcPrincComp(int FirstColumn, int LastColumn, int FirstRow, int LastRow, int Scaling) {
  FLoadings.clear();
  FEigenValues.clear();
  if (FirstColumn < 1 || LastColumn > FColumns || FirstColumn > LastColumn) return false;
  if (FirstRow < 1 || LastRow > FRows || FirstRow > LastRow) return false;
  if (Scaling < 0 || Scaling > 2) return false;

  const Eigen::Index k = LastColumn - FirstColumn + 1;
  const Eigen::Index n = LastRow - FirstRow + 1;
  Eigen::MatrixXd x(n, k);
  for (Eigen::Index v = 0; v < k; ++v)
    for (Eigen::Index o = 0; o < n; ++o) {
      const double value = GetVal(FirstColumn + static_cast<int>(v), FirstRow + static_cast<int>(o));
      if (!std::isfinite(value)) return false;
      x(o, v) = value;
    }

  Eigen::MatrixXd c;
  if (Scaling == 0) {
    c = (x.transpose() * x) / static_cast<double>(n);
  } else {
    x.rowwise() -= x.colwise().mean();
    if (Scaling == 2) {
      // A constant column has no spread to scale; it stays all zero and contributes nothing.
      for (Eigen::Index v = 0; v < k; ++v) {
        const double norm = x.col(v).norm();
        if (norm > 0) x.col(v) *= std::sqrt(static_cast<double>(std::max<Eigen::Index>(n - 1, 1))) / norm;
      }
    }
    c = (x.transpose() * x) / static_cast<double>(std::max<Eigen::Index>(n - 1, 1));
  }
  if (!c.allFinite()) return false;  // overflow of huge values

  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(c);
  if (solver.info() != Eigen::Success) return false;

  // Eigen orders eigenvalues ascending; components are wanted largest spread first.
  FEigenValues.resize(static_cast<std::size_t>(k));
  FLoadings.resize(static_cast<std::size_t>(k * k));
  for (Eigen::Index comp = 0; comp < k; ++comp) {
    const Eigen::Index src = k - 1 - comp;
    Eigen::VectorXd v = solver.eigenvectors().col(src);
    fix_sign(v);
    FEigenValues[static_cast<std::size_t>(comp)] = std::max(0.0, solver.eigenvalues()(src));
    for (Eigen::Index var = 0; var < k; ++var) FLoadings[static_cast<std::size_t>(comp * k + var)] = v(var);
  }
  return true;
}

double TMatrix::GetEigenResult(int Component, int Variable) const {
  const int k = static_cast<int>(FEigenValues.size());
  if (Component < 1 || Component > k || Variable < 1 || Variable > k) return 0.0;
  return FLoadings[static_cast<std::size_t>((Component - 1) * k + (Variable - 1))];
}

double TMatrix::GetEigenValue(int Component) const {
  const int k = static_cast<int>(FEigenValues.size());
  if (Component < 1 || Component > k) return 0.0;
  return FEigenValues[static_cast<std::size_t>(Component - 1)];
}

bool CalcPrincComp(TMatrix& Matrix, int FirstColumn, int LastColumn, int FirstRow, int LastRow, int Scaling) {
  return Matrix.CalcPrincComp(FirstColumn, LastColumn, FirstRow, LastRow, Scaling);
}

}  // namespace qen

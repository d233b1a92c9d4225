// The compiled module qen._qen: each topic file binds its own names (see qenpy.h).
#include "python/src/qenpy.h"

PYBIND11_MODULE(_qen, m) {
  m.doc() = "QEN chemistry components: the compiled core of the qen package.";
  // The substructure search keeps no step trace unless asked for one.
  qen::TCTab::SetSubStrucTraceFile("");
  qenpy::bind_formula(m);
  qenpy::bind_elements(m);
  qenpy::bind_molecule(m);
  qenpy::bind_reading(m);
  qenpy::bind_drawing(m);
}

// Uses each unit of an installed QEN through its public headers only; exits 0 when every answer is right.
#include <cstdio>
#include <string>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "chemgrph/QEN_ChemGrph.h"
#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"
#ifdef CONSUMER_WITH_QT
#include "host/qt/QEN_qthost.h"
#endif

namespace {
int failures = 0;
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: wrong: %s\n", what);
    ++failures;
  }
}
}  // namespace

int main() {
#ifdef CONSUMER_WITH_QT
  qen::qt::HeadlessApp app;
#endif
  check(qen::CElemSymb(26) == "Fe", "element 26 is Fe");

  qen::TMolForm formula(nullptr);
  formula.SetVisible(false);
  formula.SetMolFormula("C2 H6 O");
  check(formula.NominalMolWgt() == 46, "nominal mass of C2H6O");

  const std::string ethanol =
      "ethanol\n  consumer\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
      "    0.0000    0.0000    0.0000 C   0  0\n    1.0000    0.0000    0.0000 C   0  0\n"
      "    2.0000    0.0000    0.0000 O   0  0\n  1  2  1  0\n  2  3  1  0\nM  END\n";
  qen::TextFile in;
  in.ResetText(ethanol);
  qen::TCTab tab(nullptr);
  check(tab.ReadFromMDLMolFile(in), "molfile read");
  check(tab.NAtoms() == 3 && tab.CheckConnect(2, 3) == 1, "three atoms, C-O bonded");

  qen::TChemGraph graph(nullptr);
  graph.Structure->CopyFrom(tab);
  check(graph.Structure->NAtoms() == 3, "the display holds the structure");
  if (failures == 0) std::puts("consumer: all checks passed");
  return failures == 0 ? 0 : 1;
}
